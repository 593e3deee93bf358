/*
 * Turns the first worksheet of an Excel file into rows of text. The leading bytes of the file, not
 * its name, choose between two readers: FreeXL for the compound document, and minizip with
 * QXmlStreamReader for the zip package. The .xlsx path follows relationships from the package to
 * the workbook and on to the sheet, and must have the shared strings and style kinds loaded before
 * it reads cells, which refer to both by index. Both paths share the row list, the row and column
 * counts, the progress function and the stop flag. Errors met while reading go through one helper
 * that drops the rows gathered so far.
 */
#include "workbookreader.h"

#include "compoundfile.h"
#include "textformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <freexl.h>
#include <unzip.h>

#include <cmath>
#include <optional>

namespace {

// Sheets are capped at the larger format's size, so a damaged cell address
// cannot make the reader allocate without bound.
constexpr int maxSheetRows = 1048576;
constexpr int maxSheetColumns = 16384;

enum class DateKind { None, Date, DateTime, Time };

// A spreadsheet date number as date and time, rounded to the second.
std::optional<QDateTime> dateFromSerial(double serial, bool from1904)
{
    // Checked before the multiplication: rounding a value that is not finite, or too large for the
    // integer type, has no defined result.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return std::nullopt;
    // Rounded as a whole before it is split, so that a carry reaches the day: 1.999999 gives
    // 172800 seconds, which is day 2 at 0:00:00, not day 1 at 24:00:00.
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    const qint64 days = seconds / 86400;
    seconds %= 86400;
    QDate date;
    // The 1900 system counts a 29 February 1900 as day 60, so the base date shifts by one around
    // it: day 59 is 28 February (from 31 December 1899) and day 61 is 1 March (from 30 December
    // 1899). The 1904 system has no such gap.
    if (from1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days >= 1 && days < 60)
        date = QDate(1899, 12, 31).addDays(days);
    else if (days == 0)
        date = QDate(1899, 12, 31); // a time of day alone
    else
        return std::nullopt; // 29 February 1900, which never was
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)));
}

// Falls back to the plain number whenever the serial cannot be shown in the requested kind, so a
// cell with a date format and an odd value still yields its value.
QString dateText(double serial, DateKind kind, bool from1904)
{
    const auto dt = dateFromSerial(serial, from1904);
    if (!dt)
        return TextFormat::decimal(serial);
    // In the 1900 system a serial below 1 carries no day: 0.5 gives the number under a date format
    // and just the noon time under a date-and-time format. In the 1904 system serial 0 is a real
    // day, 1 January 1904.
    const bool timeOnly = !from1904 && serial < 1;
    switch (kind) {
    case DateKind::Date:
        return timeOnly ? TextFormat::decimal(serial) : TextFormat::date(dt->date());
    case DateKind::Time:
        return TextFormat::time(dt->time());
    case DateKind::DateTime:
        return timeOnly ? TextFormat::time(dt->time()) : TextFormat::dateTime(*dt);
    case DateKind::None:
        break;
    }
    return TextFormat::decimal(serial);
}

// What a number format shows: a date, a time, both, or neither.
DateKind dateKindOfFormat(const QString &code)
{
    // Collects, in lower case, the letters that act as format codes; literals and brackets are
    // left out first, because the tests below look for single letters anywhere in it.
    QString s;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Skips the next character as well, so that a literal such as \d is not taken for a
            // day.
            ++i; // an escaped character, a space as wide as it, a fill character
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            // A bracket that is not closed ends the scan; what was collected before it decides.
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"));
            // [h], [mm] and [s] are elapsed times and all count as an hour, so that [mm] is not
            // read as a month. Other brackets are dropped: the d of [Red] would otherwise make
            // 0.00 a date.
            if (elapsed.match(inner).hasMatch())
                s += u'h';
            i = end;
        } else if (c == u';') {
            break; // the first section decides
        } else {
            s += c.toLower();
        }
    }
    if (s.contains(QLatin1String("general")))
        return DateKind::None;
    // Worked out before the date, because m means month or minute: in mm:ss the s makes it a time
    // and m adds nothing, while in mmm alone it makes a date. yyyy-mm-dd h:mm has y and h and
    // gives both.
    const bool time = s.contains(u'h') || s.contains(u's') || s.contains(QLatin1String("am/pm"))
        || s.contains(QStringLiteral("上午/下午"));
    const bool date = s.contains(u'y') || s.contains(u'd') || (s.contains(u'm') && !time);
    if (date && time)
        return DateKind::DateTime;
    if (date)
        return DateKind::Date;
    if (time)
        return DateKind::Time;
    return DateKind::None;
}

// Covers formats known by number alone; readXlsx() asks here when the styles part holds no code
// for the id.
DateKind dateKindOfBuiltInFormat(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58))
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    return DateKind::None;
}

// ---- .xls ----------------------------------------------------------------

QString freexlReason(int code)
{
    // Serves failures of opening and of single cells alike; codes not listed fall to the general
    // text about a damaged file.
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或无法打开。");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足。");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("文件中的文字无法识别。");
    default:
        return QStringLiteral("文件已损坏，或不是Excel 97-2003工作簿。");
    }
}

// ---- .xlsx ---------------------------------------------------------------

// Told the number of bytes inflated after every read; false stops the
// reading, which then fails.
using ByteCounter = std::function<bool(qint64 bytes)>;

// One member of the zip archive, read as it is inflated.
class ZipEntryDevice : public QIODevice
{
public:
    // The counter is held by reference and must outlive the device. XlsxPackage::parse() passes
    // its own member and keeps the device on its stack.
    ZipEntryDevice(unzFile zip, qint64 size, const ByteCounter &counter)
        : m_zip(zip)
        , m_left(size)
        , m_counter(counter)
    {
    }

    // Inflating runs forward only, so the device offers no seeking.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // QIODevice::atEnd() of a sequential device tests this for zero, so the count of bytes
        // left decides when the XML reader sees the end.
        return std::max<qint64>(m_left, 0) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The cap of 1 MiB keeps the length within the types minizip takes and returns, and makes
        // the counter run at least once per MiB, so a stop takes effect soon.
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        if (n < 0) {
            setErrorString(QStringLiteral("解压失败"));
            return -1;
        }
        // An entry that ends before the size its header claims ends here;
        // otherwise readers would wait for the rest for ever.
        m_left = n == 0 ? 0 : m_left - n;
        // The chunk is dropped and the XML reader finds its input cut off, so parse() returns
        // false just as for damage. The caller tells the two apart by m_stopped.
        if (n > 0 && m_counter && !m_counter(n)) {
            setErrorString(QStringLiteral("已停止"));
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 m_left;
    const ByteCounter &m_counter;
};

// Owns the minizip handle, which has one current entry at a time. Both sizeOf() and parse() move
// it, so a handler running inside parse() must not call either of them on the same package.
class XlsxPackage
{
public:
    explicit XlsxPackage(const QString &fileName)
    {
        // A failed open leaves the handle null; callers ask isOpen() before using the other
        // methods.
        m_zip = unzOpen64(QFile::encodeName(fileName).constData());
    }
    ~XlsxPackage()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // A copy would close the same handle a second time.
    XlsxPackage(const XlsxPackage &) = delete;
    XlsxPackage &operator=(const XlsxPackage &) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    // Counts the bytes of the parts parsed from now on; an empty function
    // ends the counting.
    void setCounter(ByteCounter counter) { m_counter = std::move(counter); }
    // The inflated size of a part; 0 when it is missing.
    qint64 sizeOf(const QString &part)
    {
        unz_file_info64 info;
        // The 2 asks minizip to ignore case in names, since the spelling in a relationship may
        // differ from the one in the archive.
        if (unzLocateFile(m_zip, part.toUtf8().constData(), 2) != UNZ_OK
            || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return 0;
        return qint64(info.uncompressed_size);
    }
    // Parses one part with handler(QXmlStreamReader &); false when the part
    // is missing, damaged or not well-formed XML.
    template<typename Handler> bool parse(const QString &part, Handler handler)
    {
        if (unzLocateFile(m_zip, part.toUtf8().constData(), 2) != UNZ_OK)
            return false;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        // Uses whatever counter is set at this moment, so setCounter() has to come before parse().
        ZipEntryDevice device(m_zip, qint64(info.uncompressed_size), m_counter);
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QXmlStreamReader xml(&device);
        // The handler works on data not yet known to be sound; callers must look at the result of
        // parse() before relying on what it gathered.
        handler(xml);
        // Whatever the handler left unread still has to be well-formed.
        while (!xml.atEnd() && !xml.hasError())
            xml.readNext();
        const bool ok = !xml.hasError();
        // minizip reports a wrong checksum here, once the entry has been read to its end; the loop
        // above that reads the rest also serves this check.
        const bool crc = unzCloseCurrentFile(m_zip) == UNZ_OK;
        return ok && crc;
    }

private:
    unzFile m_zip = nullptr;
    ByteCounter m_counter;
};

// The relationships of a part: id -> (type, target as a part name).
struct Relationship
{
    // Compared by its ending, such as "/worksheet", because the transitional and strict variants
    // of the format use different prefixes.
    QString type;
    // Already resolved against the part that owns the relationship, without a leading slash, as
    // zip members are named.
    QString target;
};

// From the base xl/workbook.xml, worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml and
// ../a.xml becomes a.xml. A target with a leading slash counts from the package root and just
// loses the slash.
QString resolvePart(const QString &base, const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    const qsizetype slash = base.lastIndexOf(u'/');
    const QString dir = slash >= 0 ? base.left(slash + 1) : QString();
    return QDir::cleanPath(dir + target);
}

// xl/workbook.xml gives xl/_rels/workbook.xml.rels. An empty part stands for the package itself:
// no slash is found, left(0) is empty, and the result is _rels/.rels.
QString relationshipsOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
        + QStringLiteral(".rels");
}

bool readRelationships(XlsxPackage &zip, const QString &part, QHash<QString, Relationship> *rels)
{
    return zip.parse(relationshipsOf(part), [&](QXmlStreamReader &xml) {
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
                continue;
            const auto a = xml.attributes();
            // An external target is an address outside the archive, not a part name to resolve.
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            // When an id is repeated, the later entry replaces the earlier one.
            rels->insert(a.value(QLatin1String("Id")).toString(),
                         { a.value(QLatin1String("Type")).toString(),
                           resolvePart(part, a.value(QLatin1String("Target")).toString()) });
        }
    });
}

// Texts in the file format escape characters that XML cannot carry as
// _xHHHH_.
QString unescapeText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    // Matches do not overlap, which lets an escaped underscore protect a literal: _x005F_x000D_
    // becomes _x000D_, because the rest after the first match lacks its leading underscore.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = escape.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // Four hex digits always fit one UTF-16 unit; a character beyond that range comes as two
        // escapes in a row.
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The text of a shared string item or an inline string: its own <t>, or the
// <t> of each run; phonetic runs (<rPh>) are not part of the text.
QString readStringItem(QXmlStreamReader &xml)
{
    // Expects the reader on the start tag of the item and leaves it on the matching end tag, so
    // the caller's loop goes on with the next element.
    QString text;
    // Counts the open elements, the item itself being the first. A <t> is not counted, because
    // readElementText() consumes its end tag too.
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
                ++depth;
            } else if (xml.name() == QLatin1String("t")) {
                // Read even inside a phonetic run, where the text is then discarded, so that the
                // end tag does not upset the depth.
                const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!phonetic)
                    text += t;
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            --depth;
        }
    }
    return unescapeText(text);
}

// "BC12" -> column 54, row 11 (both from 0); false when it is no cell address.
bool parseCellRef(QStringView ref, int *row, int *column)
{
    // The letters are digits of base 26 that run from 1 to 26: B is 2, then 2 * 26 + 3 = 55 for
    // BC, and less 1 that is column 54. XFD gives 16384, the last one allowed.
    qsizetype i = 0;
    qint64 c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Tested inside the loop, so a long run of letters is refused before the sum can overflow.
        if (c > maxSheetColumns)
            return false;
        ++i;
    }
    // Refuses an address without letters or without a row number. The outputs are written only
    // when the whole address is valid.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > maxSheetRows)
        return false;
    *row = r - 1;
    *column = int(c - 1);
    return true;
}

bool isTrue(QStringView v)
{
    return v == QLatin1String("1") || v == QLatin1String("true");
}

} // namespace

void WorkbookReader::clear()
{
    // m_progress is left alone here; open() sets it after this call and drops it when it returns.
    m_stopped = false;
    m_fileName.clear();
    m_sheetName.clear();
    m_error.clear();
    m_rows.clear();
    m_rowCount = 0;
    m_columnCount = 0;
}

bool WorkbookReader::tell(qint64 done, qint64 total)
{
    // The flag is not taken back until the next clear(), so one refusal is enough even if a later
    // call would agree to go on.
    if (m_progress && !m_progress(done, total))
        m_stopped = true;
    return !m_stopped;
}

// Returns false so that a reader can end with it in one statement. It leaves m_stopped as it is,
// for stopped() to tell a stop from an error.
bool WorkbookReader::fail(const QString &reason)
{
    const QString name = QDir::toNativeSeparators(m_fileName);
    m_error = QStringLiteral("无法读取Excel文件“%1”：%2").arg(name, reason);
    m_rows.clear();
    m_rowCount = 0;
    m_columnCount = 0;
    return false;
}

QString WorkbookReader::cell(int row, int column) const
{
    // Stored rows differ in length, each ending at its last cell with text, so the column is
    // checked against this row and not against m_columnCount.
    if (row < 0 || row >= m_rows.size())
        return QString();
    const QStringList &r = m_rows.at(row);
    return column >= 0 && column < r.size() ? r.at(column) : QString();
}

QStringList WorkbookReader::row(int row) const
{
    // Works on a copy, so padding to the full width does not change the stored row. A row outside
    // the range gives m_columnCount empty texts.
    QStringList r = row >= 0 && row < m_rowCount ? m_rows.at(row) : QStringList();
    while (r.size() < m_columnCount)
        r.append(QString());
    if (r.size() > m_columnCount)
        r.resize(m_columnCount);
    return r;
}

void WorkbookReader::setCell(int row, int column, const QString &text)
{
    // Empty texts are ignored so that formatted but blank cells do not widen the used range.
    // Addresses past the caps are dropped without an error.
    if (text.isEmpty() || row < 0 || column < 0 || row >= maxSheetRows || column >= maxSheetColumns)
        return;
    if (m_rows.size() <= row)
        m_rows.resize(row + 1);
    QStringList &r = m_rows[row];
    if (r.size() <= column)
        r.resize(column + 1);
    r[column] = text;
    m_rowCount = std::max(m_rowCount, row + 1);
    m_columnCount = std::max(m_columnCount, column + 1);
}

bool WorkbookReader::open(const QString &fileName)
{
    return open(fileName, Progress());
}

bool WorkbookReader::open(const QString &fileName, const Progress &progress)
{
    clear();
    m_progress = progress;
    // Drops the progress function on every way out of open(), so that nothing it captured is kept
    // or called after the caller's variables are gone.
    struct Forget
    {
        Progress &p;
        ~Forget() { p = nullptr; }
    } forget { m_progress };
    m_fileName = fileName;
    const QString name = QDir::toNativeSeparators(fileName);
    QFile file(fileName);
    // A directory is not a file either and gets the same message.
    if (!QFileInfo(fileName).isFile()) {
        m_error = QStringLiteral("文件“%1”不存在。").arg(name);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("无法打开文件“%1”：%2").arg(name, file.errorString());
        return false;
    }
    const QByteArray magic = file.read(8);
    // Closed before a reader opens the file again by its name.
    file.close();
    if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return readXls();
    if (magic.startsWith("PK\x03\x04"))
        return readXlsx();
    m_error = QStringLiteral("文件“%1”不是Excel工作簿（.xls或.xlsx）。").arg(name);
    return false;
}

bool WorkbookReader::readXls()
{
    {
        // Must run before freexl_open(), which relies on the structure checked here. The block
        // frees the file's bytes before FreeXL loads the workbook.
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        const QString problem = CompoundFile::problem(file.readAll());
        if (!problem.isEmpty())
            return fail(problem);
    }
    const void *handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(m_fileName).constData(), &handle);
    // Closes the handle on each return below, including the one for a failed open that still left
    // a handle.
    struct Closer
    {
        const void *h;
        ~Closer()
        {
            if (h)
                freexl_close(h);
        }
    } closer { handle };
    if (rc != FREEXL_OK)
        return fail(freexlReason(rc));

    // FreeXL may open a protected workbook without an error, so protection is asked for
    // separately.
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED)
        return fail(QStringLiteral("工作簿有密码保护。"));
    unsigned int sheets = 0;
    // FreeXL also finds no sheet when it gives up on the workbook's shared
    // texts, as it does with a text of more than two records (about 8,000
    // characters and up).
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return fail(QStringLiteral("读不出工作表（文件可能已损坏，或含有过长的文字）。"));
    // The size and the cells are read from the active worksheet, so the selection has to come
    // first.
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
        return fail(QStringLiteral("无法打开第一个工作表。"));
    const char *sheetName = nullptr;
    // The name is optional: without it the sheet is still read and sheetName() stays empty.
    if (freexl_get_worksheet_name(handle, 0, &sheetName) == FREEXL_OK && sheetName)
        m_sheetName = QString::fromUtf8(sheetName);

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return fail(QStringLiteral("无法读取工作表的大小。"));
    rows = std::min<unsigned int>(rows, maxSheetRows);
    // Columns past the cap are still visited by the loop, where their text is dropped; an error in
    // one of them still fails the reading.
    const int kept = std::min<int>(columns, maxSheetColumns);
    // Row by row into their lists, without the bounds checks of setCell().
    m_rows.reserve(rows);
    for (unsigned int r = 0; r < rows; ++r) {
        // Asked at row 0 and then every 256 rows, to keep the cost of the call small beside that
        // of the cells.
        if (r % 256 == 0 && !tell(r, rows))
            return fail(QStringLiteral("读取已停止。"));
        // Stays empty until the first text, so blank rows allocate nothing. It is then widened
        // once to the full width and cut back at the end: with ten columns and texts in the first
        // and fourth, it goes to 10 and back to 4.
        QStringList line;
        int used = 0;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            const int vrc = freexl_get_cell_value(handle, r, c, &value);
            if (vrc != FREEXL_OK)
                return fail(QStringLiteral("第%1行第%2列：").arg(r + 1).arg(c + 1)
                            + freexlReason(vrc));
            QString text;
            switch (value.type) {
            case FREEXL_CELL_INT:
                text = QString::number(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = TextFormat::decimal(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QString::fromUtf8(value.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                text = QString::fromLatin1(value.value.text_value);
                break;
            // FreeXL delivers dates and times as text; this is parsed and written again so that
            // both file formats give the same form. Text that does not parse is kept as it came.
            case FREEXL_CELL_DATETIME: {
                const QString raw = QString::fromLatin1(value.value.text_value);
                const auto dt = TextFormat::parseDateTime(raw);
                text = dt ? TextFormat::dateTime(*dt) : raw;
                break;
            }
            case FREEXL_CELL_TIME: {
                const QTime t = QTime::fromString(QString::fromLatin1(value.value.text_value),
                                                  QStringLiteral("HH:mm:ss"));
                text = t.isValid() ? TextFormat::time(t)
                                   : QString::fromLatin1(value.value.text_value);
                break;
            }
            default:
                break;
            }
            if (text.isEmpty() || c >= kept)
                continue;
            if (line.isEmpty())
                line.resize(kept);
            line[c] = std::move(text);
            used = c + 1;
        }
        line.resize(used);
        // Blank rows are appended too, so that the position in the list remains the row number.
        m_rows.append(std::move(line));
        if (used > 0) {
            m_rowCount = int(r) + 1;
            m_columnCount = std::max(m_columnCount, used);
        }
    }
    // Cuts the blank rows at the end: of ten rows with the last text in the seventh, seven remain.
    m_rows.resize(m_rowCount);
    tell(rows, rows);
    return true;
}

bool WorkbookReader::readXlsx()
{
    XlsxPackage zip(m_fileName);
    if (!zip.isOpen())
        return fail(QStringLiteral("文件已损坏，或不是Excel工作簿。"));

    // The workbook part, named by the package relationships.
    QString workbookPart;
    {
        QHash<QString, Relationship> rels;
        // A failure here is not final: the workbook is then looked for under its usual name.
        if (readRelationships(zip, QString(), &rels)) {
            for (const Relationship &r : std::as_const(rels)) {
                if (r.type.endsWith(QLatin1String("/officeDocument"))) {
                    workbookPart = r.target;
                    break;
                }
            }
        }
        if (workbookPart.isEmpty())
            workbookPart = QStringLiteral("xl/workbook.xml");
    }
    QHash<QString, Relationship> rels;
    // Here a failure is final, since the sheet, the shared strings and the styles are found
    // through these relationships.
    if (!readRelationships(zip, workbookPart, &rels))
        return fail(QStringLiteral("文件已损坏，或不是Excel工作簿。"));

    // The first worksheet in tab order (chart sheets do not count).
    QString sheetPart;
    bool from1904 = false;
    const bool workbookOk = zip.parse(workbookPart, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                from1904 = isTrue(a.value(QLatin1String("date1904")));
            } else if (xml.name() == QLatin1String("sheet") && sheetPart.isEmpty()) {
                for (const QXmlStreamAttribute &attr : a) {
                    // The relationship id is the id attribute with a namespace. Any namespace is
                    // accepted, as its address differs between variants of the format.
                    if (attr.name() != QLatin1String("id") || attr.namespaceUri().isEmpty())
                        continue;
                    // An unknown id gives an empty relationship, which matches no type. sheetPart
                    // then stays empty and the next sheet is tried.
                    const Relationship r = rels.value(attr.value().toString());
                    if (r.type.endsWith(QLatin1String("/worksheet"))) {
                        sheetPart = r.target;
                        m_sheetName = a.value(QLatin1String("name")).toString();
                    }
                }
            }
        }
    });
    if (!workbookOk)
        return fail(QStringLiteral("文件已损坏，或不是Excel工作簿。"));
    if (sheetPart.isEmpty())
        return fail(QStringLiteral("工作簿中没有工作表。"));

    // Progress counts the bytes of the shared texts and the sheet, which is
    // where the time goes.
    qint64 total = zip.sizeOf(sheetPart);
    for (const Relationship &r : std::as_const(rels)) {
        if (r.type.endsWith(QLatin1String("/sharedStrings")))
            total += zip.sizeOf(r.target);
    }
    qint64 done = 0;
    // Holds done by reference, so the shared texts and the sheet add to one count: after 3 MB of
    // texts, a sheet of 7 MB starts at 3 of 10. The minimum covers sizes declared smaller than the
    // data.
    const ByteCounter counter = [this, &done, total](qint64 bytes) {
        done += bytes;
        return tell(std::min(done, total), total);
    };
    const QString stoppedText = QStringLiteral("读取已停止。");

    // Shared strings and the date formats of the cell styles.
    QStringList strings;
    QList<DateKind> styleKinds;
    // The hash has no fixed order, which does no harm here: texts and styles do not depend on each
    // other, just the sheet on both.
    for (const Relationship &r : std::as_const(rels)) {
        if (r.type.endsWith(QLatin1String("/sharedStrings"))) {
            zip.setCounter(counter);
            const bool ok = zip.parse(r.target, [&](QXmlStreamReader &xml) {
                while (!xml.atEnd() && !xml.hasError()) {
                    xml.readNext();
                    // Cells refer to a text by its position, so items without text have to be
                    // appended as well.
                    if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                        strings.append(readStringItem(xml));
                }
            });
            // Ends the counting, because the styles may come next and are not part of the total.
            zip.setCounter({});
            // Asked before ok, since a stop also makes parse() fail and would pass for a damaged
            // table.
            if (m_stopped)
                return fail(stoppedText);
            if (!ok)
                return fail(QStringLiteral("共享文字表已损坏。"));
        } else if (r.type.endsWith(QLatin1String("/styles"))) {
            QHash<int, QString> formats;
            const bool ok = zip.parse(r.target, [&](QXmlStreamReader &xml) {
                // Other lists in the styles part hold xf elements too; a cell's style number
                // counts those inside cellXfs.
                bool inCellXfs = false;
                while (!xml.atEnd() && !xml.hasError()) {
                    xml.readNext();
                    if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
                        inCellXfs = false;
                    if (!xml.isStartElement())
                        continue;
                    const auto a = xml.attributes();
                    if (xml.name() == QLatin1String("numFmt")) {
                        formats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                       a.value(QLatin1String("formatCode")).toString());
                    } else if (xml.name() == QLatin1String("cellXfs")) {
                        inCellXfs = true;
                    } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                        const int id = a.value(QLatin1String("numFmtId")).toInt();
                        // The number formats come before cellXfs in this part, so the table is
                        // filled by now. A code given in the file takes precedence over the
                        // built-in meaning of the id.
                        styleKinds.append(formats.contains(id) ? dateKindOfFormat(formats.value(id))
                                                               : dateKindOfBuiltInFormat(id));
                    }
                }
            });
            if (!ok)
                return fail(QStringLiteral("样式表已损坏。"));
        }
    }

    // The handler has no return value, so a bad cell leaves its message here, which also ends the
    // handler's loop.
    QString problem;
    zip.setCounter(counter);
    const bool sheetOk = zip.parse(sheetPart, [&](QXmlStreamReader &xml) {
        int row = -1;
        int column = -1;
        while (!xml.atEnd() && !xml.hasError() && problem.isEmpty()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                bool ok = false;
                const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                // The row number may be left out; the row then follows the previous one, and the
                // first is row 0.
                row = ok && r >= 1 ? r - 1 : row + 1;
                column = -1;
                continue;
            }
            if (xml.name() != QLatin1String("c"))
                continue;
            const auto a = xml.attributes();
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            const QStringView ref = a.value(QLatin1String("r"));
            // Without an address the cell follows the one before it: after C5 comes D5. An address
            // replaces both the row and the column.
            int r = row;
            int c = column + 1;
            if (!ref.isEmpty() && !parseCellRef(ref, &r, &c)) {
                problem = QStringLiteral("单元格地址“%1”无效。").arg(ref.toString());
                return;
            }
            // Keeps the row valid for a cell that appears before any row element, where row is
            // still -1.
            row = std::max(r, 0);
            column = c;
            QString value;
            QString inlineText;
            bool hasValue = false;
            while (!xml.atEnd() && !xml.hasError()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = readStringItem(xml);
                } else {
                    // Skips the formula and other children whole, so nothing nested in them is
                    // taken for a value.
                    xml.skipCurrentElement();
                }
            }
            QString text;
            if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (!hasValue) {
                // A cell with a format but no value. Its column has already been counted, so a
                // following cell without an address still lands in the right place.
                continue;
            } else if (type == QLatin1String("s")) {
                bool ok = false;
                // The index must lie within the loaded texts; without a shared string table, any
                // index is refused.
                const int index = value.toInt(&ok);
                if (!ok || index < 0 || index >= strings.size()) {
                    problem
                        = QStringLiteral("第%1行：共享文字序号%2无效。").arg(row + 1).arg(value);
                    return;
                }
                text = strings.at(index);
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                // Results of text formulas and error codes stand in the cell itself, not in the
                // shared table.
                text = unescapeText(value);
            } else if (type == QLatin1String("b")) {
                text = isTrue(value) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("d")) {
                const QDateTime dt = QDateTime::fromString(value, Qt::ISODate);
                text = dt.isValid() ? TextFormat::dateTime(dt) : value;
            } else {
                bool ok = false;
                const double number = value.trimmed().toDouble(&ok);
                if (!ok) {
                    // Content that is not a number is kept as written and not lost.
                    text = value;
                } else {
                    // A style number outside the table counts as no date format, and the value is
                    // shown as a plain number.
                    const DateKind kind = style >= 0 && style < styleKinds.size()
                        ? styleKinds.at(style)
                        : DateKind::None;
                    text = kind == DateKind::None ? TextFormat::decimal(number)
                                                  : dateText(number, kind, from1904);
                }
            }
            setCell(row, column, text);
        }
    });
    zip.setCounter({});
    // From the most specific cause to the least: a stop also makes the parse fail, and a bad cell
    // has its own message that the general one would hide.
    if (m_stopped)
        return fail(stoppedText);
    if (!problem.isEmpty())
        return fail(problem);
    if (!sheetOk)
        return fail(QStringLiteral("工作表已损坏。"));
    tell(total, total);
    return true;
}
