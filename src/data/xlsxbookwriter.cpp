/*
 * Builds the workbook in a temporary file and copies the finished bytes into a QSaveFile, so the
 * target keeps its earlier content until the commit succeeds. doOpen() prepares both files, the
 * sheet and the date formats that doAddRow() then uses. doFinish() closes the workbook before
 * copying it, and reset() releases whatever is still held, however far the work got.
 */
#include "xlsxbookwriter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

XlsxBookWriter::XlsxBookWriter()
    : WorkbookWriter(Format::Xlsx)
{
}

XlsxBookWriter::~XlsxBookWriter()
{
    // Once a base destructor runs, the members here are gone and virtual calls no longer reach
    // doCancel().
    cancel();
}

void XlsxBookWriter::reset()
{
    if (m_book) {
        // The library has no way to drop a workbook unwritten; it goes to the
        // temporary file, which is removed with it.
        workbook_close(m_book);
        m_book = nullptr;
    }
    // The sheet and both formats belonged to the workbook and were freed with it.
    m_sheet = nullptr;
    m_date = nullptr;
    m_dateTime = nullptr;
    if (m_out)
        m_out->cancelWriting();
    m_out.reset();
    m_temp.reset();
}

bool XlsxBookWriter::doOpen(int)
{
    reset();
    m_out = std::make_unique<QSaveFile>(fileName());
    if (!m_out->open(QIODevice::WriteOnly)) {
        setError(writeError(m_out->errorString()));
        reset();
        return false;
    }
    m_temp = std::make_unique<QTemporaryFile>(
        QDir::temp().filePath(QStringLiteral("hetong-xlsx-XXXXXX.xlsx")));
    if (!m_temp->open()) {
        setError(writeError(QStringLiteral("无法建立临时文件：") + m_temp->errorString()));
        reset();
        return false;
    }
    // Only the handle is closed: the file and its name stay until m_temp is destroyed, and the
    // library opens the path itself.
    m_temp->close();

    lxw_workbook_options options = {};
    // In this mode rows must arrive in ascending order, as a row already flushed cannot be written
    // again.
    options.constant_memory = LXW_TRUE;
    const QByteArray path = QFile::encodeName(m_temp->fileName());
    m_book = workbook_new_opt(path.constData(), &options);
    if (m_book)
        m_sheet = workbook_add_worksheet(m_book, nullptr);
    if (!m_book || !m_sheet) {
        setError(writeError(QStringLiteral("无法建立工作簿。")));
        reset();
        return false;
    }
    m_date = workbook_add_format(m_book);
    format_set_num_format(m_date, "yyyy-mm-dd");
    m_dateTime = workbook_add_format(m_book);
    format_set_num_format(m_dateTime, "yyyy-mm-dd h:mm:ss");
    return true;
}

bool XlsxBookWriter::doAddRow(int row, const QVariantList &values)
{
    // Surplus values are dropped and missing ones leave cells unwritten: five values for three
    // columns fill columns 0 to 2.
    const int count = std::min(int(values.size()), columnCount());
    for (int column = 0; column < count; ++column) {
        const Cell c = cell(values.at(column));
        lxw_error error = LXW_NO_ERROR;
        const auto r = lxw_row_t(row);
        const auto col = lxw_col_t(column);
        switch (c.kind) {
        case Cell::Empty:
            continue;
        case Cell::Number:
            error = worksheet_write_number(m_sheet, r, col, c.number, nullptr);
            break;
        // Dates are stored as serial numbers, and only the format makes them readable: 45000.5
        // with m_dateTime shows as 2023-03-15 12:00:00.
        case Cell::Date:
            error = worksheet_write_number(m_sheet, r, col, c.number, m_date);
            break;
        case Cell::DateTime:
            error = worksheet_write_number(m_sheet, r, col, c.number, m_dateTime);
            break;
        case Cell::Boolean:
            error = worksheet_write_boolean(m_sheet, r, col, c.number != 0, nullptr);
            break;
        case Cell::Text:
            error = worksheet_write_string(m_sheet, r, col, c.text.toUtf8().constData(), nullptr);
            break;
        }
        if (error != LXW_NO_ERROR) {
            setError(writeError(QString::fromUtf8(lxw_strerror(error))));
            return false;
        }
    }
    return true;
}

bool XlsxBookWriter::closeBook()
{
    const lxw_error error = workbook_close(m_book);
    // The library frees the workbook even when closing fails, so the pointer is cleared before the
    // check, or reset() would close it twice.
    m_book = nullptr;
    if (error != LXW_NO_ERROR) {
        setError(writeError(QString::fromUtf8(lxw_strerror(error))));
        return false;
    }
    QFile built(m_temp->fileName());
    if (!built.open(QIODevice::ReadOnly)) {
        setError(writeError(QStringLiteral("无法读取临时文件：") + built.errorString()));
        return false;
    }
    while (!built.atEnd()) {
        const QByteArray chunk = built.read(1 << 20);
        // An empty chunk before the end means a failed read; without this test the loop would
        // never finish.
        if (chunk.isEmpty() || m_out->write(chunk) != chunk.size()) {
            setError(writeError(chunk.isEmpty() ? built.errorString() : m_out->errorString()));
            return false;
        }
    }
    if (!m_out->commit()) {
        setError(writeError(m_out->errorString()));
        return false;
    }
    return true;
}

bool XlsxBookWriter::doFinish()
{
    // After a failure, reset() discards the uncommitted output; after a commit nothing is left to
    // cancel.
    const bool ok = closeBook();
    reset();
    return ok;
}

void XlsxBookWriter::doCancel()
{
    reset();
}
