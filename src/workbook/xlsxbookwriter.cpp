/*
 * Turns rows of typed cells into libxlsxwriter calls and the library's error codes into this
 * writer's error text. Opening makes the workbook, one sheet and two date formats; rows then go to
 * that sheet, and closing the workbook packs the file and frees it all. The sheet and formats
 * belong to the workbook, so their pointers are cleared with it and not freed.
 */
#include "xlsxbookwriter.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <xlsxwriter.h>

XlsxBookWriter::XlsxBookWriter()
    : WorkbookWriter(Format::Xlsx)
{
}

XlsxBookWriter::~XlsxBookWriter()
{
    // Must be called here: once the base destructor runs, a virtual call no longer reaches
    // doCancel() of this class.
    cancel();
}

void XlsxBookWriter::doCancel()
{
    if (m_book) {
        // The library has no way to drop a workbook unwritten; it goes to the
        // new file, which is removed with it.
        workbook_close(m_book);
        m_book = nullptr;
    }
    m_sheet = nullptr;
    m_date = nullptr;
    m_dateTime = nullptr;
}

bool XlsxBookWriter::doOpen(int)
{
    // The library writes the file under its name itself.
    output()->close();
    lxw_workbook_options options = {};
    // In this mode a row is flushed when a later one begins, so rows must arrive in ascending
    // order.
    options.constant_memory = LXW_TRUE;
    const QByteArray path = QFile::encodeName(output()->fileName());
    m_book = workbook_new_opt(path.constData(), &options);
    if (m_book)
        m_sheet = workbook_add_worksheet(m_book, nullptr);
    if (!m_book || !m_sheet) {
        setError(writeError(QStringLiteral("无法建立工作簿。")));
        return false;
    }
    m_date = workbook_add_format(m_book);
    format_set_num_format(m_date, "yyyy-mm-dd");
    m_dateTime = workbook_add_format(m_book);
    format_set_num_format(m_dateTime, "yyyy-mm-dd h:mm:ss");
    return true;
}

bool XlsxBookWriter::doAddRow(int row, const Cell *cells, int count)
{
    const auto r = lxw_row_t(row);
    for (int column = 0; column < count; ++column) {
        const Cell &c = cells[column];
        lxw_error error = LXW_NO_ERROR;
        const auto col = lxw_col_t(column);
        switch (c.kind) {
        case Cell::Empty:
            // Goes on with the next column; the cell is left out of the sheet.
            continue;
        case Cell::Number:
            error = worksheet_write_number(m_sheet, r, col, c.number, nullptr);
            break;
        case Cell::Date:
            error = worksheet_write_number(m_sheet, r, col, c.number, m_date);
            break;
        case Cell::DateTime:
            error = worksheet_write_number(m_sheet, r, col, c.number, m_dateTime);
            break;
        case Cell::Boolean:
            error = worksheet_write_boolean(m_sheet, r, col, c.number != 0, nullptr);
            break;
        case Cell::Text: {
            QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
            // requiredSpace() is an upper limit, so the end of the text is where appendToBuffer()
            // stopped, not the buffer's size. The extra byte holds the terminator.
            m_utf8.resize(utf8.requiredSpace(c.text.size()) + 1);
            char *end = utf8.appendToBuffer(m_utf8.data(), c.text);
            *end = '\0';
            error = worksheet_write_string(m_sheet, r, col, m_utf8.constData(), nullptr);
            break;
        }
        }
        if (error != LXW_NO_ERROR) {
            setError(writeError(QString::fromUtf8(lxw_strerror(error))));
            return false;
        }
    }
    return true;
}

bool XlsxBookWriter::doFinish()
{
    const lxw_error error = workbook_close(m_book);
    // workbook_close() frees the workbook even when it fails; doCancel() would otherwise close it
    // a second time.
    m_book = nullptr;
    doCancel();
    if (error != LXW_NO_ERROR) {
        setError(writeError(QString::fromUtf8(lxw_strerror(error))));
        return false;
    }
    return true;
}
