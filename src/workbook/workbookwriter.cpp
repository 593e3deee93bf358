/*
 * Turns rows of QVariant values, or ready-made cells, into typed cells and passes them to a
 * format-specific subclass, which encodes them. A writer goes through open(), then addRow() or
 * addCells() once per sheet row, then finish() or cancel(); m_open guards that order. The bytes
 * collect in a temporary file beside the target, and finish() renames it over the target after the
 * subclass has completed it. Failures leave their text in m_error. writeTable() runs the whole
 * sequence for a table held in memory.
 */
#include "workbookwriter.h"

#include "textformat.h"
#include "xlsbookwriter.h"
#include "xlsxbookwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// How many characters of text a cell keeps: at most maxTextLength, and never
// half of a surrogate pair.
qsizetype keptLength(QStringView text)
{
    if (text.size() <= WorkbookWriter::maxTextLength)
        return text.size();
    qsizetype n = WorkbookWriter::maxTextLength;
    // If the last kept unit is a high surrogate, its partner lies just past the cut, so the length
    // drops to 32,766.
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

} // namespace

WorkbookWriter::WorkbookWriter(Format format)
    : m_format(format)
{
}

// Subclasses have to call cancel() in their own destructors, as XlsBookWriter does: once this one
// runs, the overrides of doCancel() can no longer be reached.
WorkbookWriter::~WorkbookWriter() = default;

std::unique_ptr<WorkbookWriter> WorkbookWriter::create(Format format)
{
    if (format == Format::Xlsx)
        return std::make_unique<XlsxBookWriter>();
    return std::make_unique<XlsBookWriter>();
}

WorkbookWriter::Format WorkbookWriter::formatOf(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? Format::Xlsx
                                                                          : Format::Xls;
}

QString WorkbookWriter::suffix(Format format)
{
    return format == Format::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
}

int WorkbookWriter::maxRows(Format format)
{
    // The xls writer stores row and column numbers in 16 bits, and its last row index, 65535, just
    // fits.
    return format == Format::Xlsx ? 1048576 : 65536;
}

int WorkbookWriter::maxColumns(Format format)
{
    return format == Format::Xlsx ? 16384 : 256;
}

QString WorkbookWriter::writeError(const QString &reason) const
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the file name is not
    // taken for a placeholder.
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(m_fileName), reason);
}

bool WorkbookWriter::open(const QString &fileName, int columnCount)
{
    if (m_open)
        cancel();
    // Set before the checks below, because writeError() puts m_fileName into its message.
    m_fileName = fileName;
    m_error.clear();
    m_rowCount = 0;
    m_columnCount = columnCount;
    if (fileName.isEmpty()) {
        m_error = QStringLiteral("没有指定要写入的文件名。");
        return false;
    }
    if (columnCount < 1 || columnCount > maxColumns(m_format)) {
        m_error = writeError(QStringLiteral("列数%1超出了工作表的范围（最多%2列）。")
                                 .arg(columnCount)
                                 .arg(maxColumns(m_format)));
        return false;
    }
    const QFileInfo target(fileName);
    // A rename may replace a read-only file, as it depends on the directory's permissions on many
    // systems, so this has to be asked beforehand.
    if (target.exists() && !target.isWritable()) {
        m_error = writeError(QStringLiteral("文件是只读的，不能覆盖。"));
        return false;
    }
    // The new file lies beside the target, so that putting it in place is a
    // rename on the same file system.
    m_output = std::make_unique<QTemporaryFile>(fileName + QStringLiteral(".XXXXXX"));
    if (!m_output->open()) {
        m_error = writeError(m_output->errorString());
        dropOutput();
        return false;
    }
    // A replaced file keeps its permissions, a new one gets the usual ones.
    const QFileDevice::Permissions permissions = target.exists()
        ? target.permissions()
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    m_output->setPermissions(permissions);
    // The output is already open here, so doOpen() may use output(). If it fails, m_open stays
    // false and cancel() would return at once; the cleanup is therefore done directly.
    m_open = doOpen(columnCount);
    if (!m_open) {
        doCancel();
        dropOutput();
    }
    return m_open;
}

bool WorkbookWriter::addRow(const QVariantList &values)
{
    const int count = std::min(int(values.size()), m_columnCount);
    // m_columnCount can be negative after a rejected open(), for example -1. The lower bound of 0
    // keeps that from becoming a huge size; addCells() then refuses the row.
    m_cells.resize(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        m_cells[size_t(i)] = cell(values.at(i));
    return addCells(m_cells.data(), count);
}

bool WorkbookWriter::addCells(const Cell *cells, int count)
{
    if (!m_open) {
        // An error text already there is kept, so the cause of a failed open() is still readable
        // after further calls.
        if (m_error.isEmpty())
            m_error = QStringLiteral("工作簿没有打开。");
        return false;
    }
    if (m_rowCount >= maxRows(m_format)) {
        m_error = writeError(QStringLiteral("工作表已满，此格式最多%1行。").arg(maxRows(m_format)));
        return false;
    }
    // m_rowCount serves as the zero-based index of the new row and goes up only once the row has
    // been taken.
    if (!doAddRow(m_rowCount, cells, std::min(count, m_columnCount)))
        return false;
    ++m_rowCount;
    return true;
}

bool WorkbookWriter::finish()
{
    if (!m_open) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("工作簿没有打开。");
        return false;
    }
    // Cleared first, so that a later cancel(), such as the one in a subclass destructor, does
    // nothing.
    m_open = false;
    const bool ok = doFinish() && replaceTarget();
    // Also reached when the workbook was completed but could not be renamed. The subclass lets go
    // of its data while output() still exists.
    if (!ok)
        doCancel();
    dropOutput();
    return ok;
}

void WorkbookWriter::cancel()
{
    if (!m_open)
        return;
    m_open = false;
    doCancel();
    dropOutput();
}

bool WorkbookWriter::replaceTarget()
{
    // doFinish() may have closed the file already. If not, flush() brings out write errors that
    // buffering has held back; the error() check below covers both cases.
    if (m_output->isOpen()) {
        if (!m_output->flush()) {
            m_error = writeError(m_output->errorString());
            return false;
        }
        m_output->close();
    }
    if (m_output->error() != QFileDevice::NoError) {
        m_error = writeError(m_output->errorString());
        return false;
    }
    // Replaces an existing file in one step, on every platform.
    std::error_code error;
    std::filesystem::rename(QFileInfo(m_output->fileName()).filesystemFilePath(),
                            QFileInfo(m_fileName).filesystemFilePath(), error);
    if (error) {
        m_error = writeError(QString::fromLocal8Bit(error.message()));
        return false;
    }
    // The file now bears the target's name, so dropOutput() has only the object to discard.
    m_output->setAutoRemove(false);
    return true;
}

void WorkbookWriter::dropOutput()
{
    m_output.reset(); // removes the unfinished file
    m_cells.clear();
}

bool WorkbookWriter::writeTable(const QString &fileName,
                                const QStringList &titles,
                                const QList<QVariantList> &records,
                                QString *error,
                                const Progress &progress)
{
    const auto writer = create(formatOf(fileName));
    // Before a successful open() the cancel() in here has no effect, so this serves every failure
    // below.
    auto fail = [&] {
        if (error)
            *error = writer->errorString();
        writer->cancel();
        return false;
    };
    // The widest row decides: 3 titles and a record of 5 values give 5 columns. An entirely empty
    // table still gets one, since open() rejects 0.
    int columns = int(titles.size());
    for (const QVariantList &record : records)
        columns = std::max(columns, int(record.size()));
    if (!writer->open(fileName, std::max(columns, 1)))
        return fail();
    QVariantList titleRow;
    titleRow.reserve(titles.size());
    for (const QString &title : titles)
        titleRow.append(title);
    if (!writer->addRow(titleRow))
        return fail();
    for (int i = 0; i < records.size(); ++i) {
        if (!writer->addRow(records.at(i)))
            return fail();
        // The title row is not counted. A cancelled run returns false with an empty error text,
        // which tells it from a failure.
        if (progress && !progress(i + 1)) {
            writer->cancel();
            if (error)
                error->clear();
            return false;
        }
    }
    if (!writer->finish())
        return fail();
    if (error)
        error->clear();
    return true;
}

double WorkbookWriter::roundToShownDigits(double value)
{
    // A value that is a whole number of hundredths below 10^15 has at most
    // 15 significant digits already; amounts and quantities mostly are.
    const double hundredths = std::nearbyint(value * 100);
    // 12.34 gives 1234 and passes unchanged. 0.1 + 0.2 is 0.30000000000000004, gives 30, and 30 /
    // 100 differs from it, so it takes the slower way through text and comes back as 0.3.
    if (std::abs(hundredths) < 1e15 && hundredths / 100 == value)
        return value;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    // from_chars() leaves its target alone when the result is out of range, as when the largest
    // double is rounded up; the original value then stands.
    double rounded = value;
    std::from_chars(text, end.ptr, rounded);
    return rounded;
}

double WorkbookWriter::serialDate(const QDateTime &dateTime)
{
    static const QDate epoch(1899, 12, 30);
    // Takes date and clock time as the value shows them, without converting time zones. Noon on
    // 1900-03-01 gives 61 days + 43200000 / 86400000 = 61.5.
    return double(epoch.daysTo(dateTime.date()))
        + double(dateTime.time().msecsSinceStartOfDay()) / 86400000.0;
}

WorkbookWriter::Cell WorkbookWriter::cell(const QVariant &value)
{
    Cell c;
    if (!value.isValid() || value.isNull())
        return c;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Integers are rounded as well: 1234567890123456789 keeps 15 digits and becomes
        // 1234567890123460000. Longer digit strings survive only as text.
        return numberCell(value.toDouble());
    case QMetaType::Bool:
        c.kind = Cell::Boolean;
        c.number = value.toBool() ? 1 : 0;
        return c;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime dt = value.typeId() == QMetaType::QDate
            ? QDateTime(value.toDate(), QTime(0, 0))
            : value.toDateTime();
        if (!dt.isValid())
            return c;
        const bool midnight = dt.time() == QTime(0, 0);
        // Date numbers below 61 stand for the spreadsheet's own idea of early
        // 1900 (it counts a 29 February 1900); such dates go out as text.
        if (dt.date() < QDate(1900, 3, 1)) {
            c.kind = Cell::Text;
            c.text = TextFormat::dateTime(dt);
            return c;
        }
        c.kind = midnight ? Cell::Date : Cell::DateTime;
        c.number = serialDate(dt);
        return c;
    }
    default:
        break;
    }
    QString text = value.toString();
    if (text.isEmpty())
        return c;
    text.truncate(keptLength(text));
    c.kind = Cell::Text;
    c.text = text;
    return c;
}

WorkbookWriter::Cell WorkbookWriter::textCell(QStringView text)
{
    Cell c;
    if (text.isEmpty())
        return c;
    c.kind = Cell::Text;
    // No characters are copied, unlike in cell(), whose text owns its data. Whoever keeps such a
    // text past the addCells() call needs a deep copy, as sharedString() of the xls writer makes
    // for its table.
    c.text = QString::fromRawData(text.constData(), keptLength(text));
    return c;
}

WorkbookWriter::Cell WorkbookWriter::numberCell(double value)
{
    Cell c;
    if (std::isfinite(value)) {
        c.kind = Cell::Number;
        c.number = roundToShownDigits(value);
    }
    return c;
}
