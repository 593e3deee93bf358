#pragma once

#include "workbookwriter.h"

#include <QByteArray>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Writes an Office Open XML workbook through libxlsxwriter in its constant
// memory mode: each row goes to the library's temporary sheet file as soon as
// it is complete, texts inline. The library builds the workbook directly in
// the new file beside the target.
class XlsxBookWriter : public WorkbookWriter
{
public:
    XlsxBookWriter();
    ~XlsxBookWriter() override;

protected:
    bool doOpen(int columnCount) override;
    bool doAddRow(int row, const Cell *cells, int count) override;
    bool doFinish() override;
    void doCancel() override;

private:
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_dateTime = nullptr;
    QByteArray m_utf8; // the text being written, zero-terminated
};
