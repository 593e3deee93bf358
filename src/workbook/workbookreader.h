#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Reads the first worksheet of a workbook file, Excel 97-2003 (.xls) or
// Office Open XML (.xlsx), whatever the file is named: the format is told by
// its content. Every cell comes as text:
//  - a number in the general decimal form (12, 3.5, -0.25);
//  - a number formatted as a date as yyyy-MM-dd, as a date and time as
//    yyyy-MM-dd H:mm:ss (the date alone at midnight), as a time as H:mm:ss;
//  - a logical value as TRUE or FALSE (1 or 0 from .xls, where FreeXL does
//    not tell them from numbers), an error value of .xlsx as its code (#N/A);
//  - text unchanged, blanks included; an empty cell as an empty text.
// Rows and columns count from 0 (row 0 is the sheet's first row); the used
// range runs from A1 to the last row and the last column holding a value.
//
// .xls files are read with FreeXL, which cannot read a text that runs over
// more than two records of the shared string table (from about 8,000
// characters up): such a text comes cut short, or the file is refused.
//
// The reader uses no GUI classes and keeps no state outside the object, so a
// worker thread may read with an object of its own.
class WorkbookReader
{
public:
    // Told now and then while open() reads the sheet, from the thread that
    // calls open(): done of total, in rows of an .xls sheet or in bytes of an
    // .xlsx's shared texts and sheet. Returning false stops the reading:
    // open() then fails and stopped() is true.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // Reads the file; false, with errorString(), when it cannot be read.
    bool open(const QString &fileName);
    bool open(const QString &fileName, const Progress &progress);
    void clear();
    // Whether the last open() was stopped by its progress function.
    bool stopped() const { return m_stopped; }

    QString fileName() const { return m_fileName; }
    QString sheetName() const { return m_sheetName; }
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    // An empty text outside the used range.
    QString cell(int row, int column) const;
    QStringList row(int row) const;
    QString errorString() const { return m_error; }

private:
    bool readXls();
    bool readXlsx();
    void setCell(int row, int column, const QString &text);
    bool fail(const QString &reason);
    bool tell(qint64 done, qint64 total);

    QString m_fileName;
    QString m_sheetName;
    QString m_error;
    QList<QStringList> m_rows;
    int m_rowCount = 0;
    int m_columnCount = 0;
    Progress m_progress;
    bool m_stopped = false;
};
