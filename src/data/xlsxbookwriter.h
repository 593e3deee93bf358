#pragma once

#include "workbookwriter.h"

#include <memory>

class QSaveFile;
class QTemporaryFile;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Writes an Office Open XML workbook through libxlsxwriter in its constant
// memory mode: each row goes to the library's temporary sheet file as soon as
// it is complete, texts inline. The library builds the workbook in a
// temporary file, which finish() then puts in place under the target name.
class XlsxBookWriter : public WorkbookWriter
{
public:
    XlsxBookWriter();
    ~XlsxBookWriter() override;

protected:
    bool doOpen(int columnCount) override;
    bool doAddRow(int row, const QVariantList &values) override;
    bool doFinish() override;
    void doCancel() override;

private:
    bool closeBook();
    void reset();

    std::unique_ptr<QSaveFile> m_out;
    std::unique_ptr<QTemporaryFile> m_temp;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_dateTime = nullptr;
};
