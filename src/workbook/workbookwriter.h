#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

// Writes one worksheet, row after row, to a new workbook file. The first row
// is normally the column titles. Rows go out as they come, so a sheet of
// 65,535 records by 54 columns never sits in memory as a whole.
//
// Cell values by type:
//  - double, float and the integer types: a number cell holding the number
//    to the 15 significant digits the client shows, as if typed in;
//  - QDate, QDateTime: a date cell formatted yyyy-mm-dd, with h:mm:ss behind it
//    when the time of day is not midnight (dates before 1900-03-01, which the
//    spreadsheet's date numbers do not cover reliably, become their text);
//  - bool: a logical cell;
//  - QString and anything else: a text cell, cut to 32,767 characters;
//  - an invalid or null value, or an empty text: an empty cell.
//
// The file appears under its name only when finish() succeeds; until then an
// existing file of that name stays as it was.
class WorkbookWriter
{
public:
    enum class Format {
        Xls, // Excel 97-2003 workbook (BIFF8)
        Xlsx // Office Open XML workbook
    };

    virtual ~WorkbookWriter();

    static std::unique_ptr<WorkbookWriter> create(Format format);
    // .xlsx (letter case ignored) is Xlsx, every other name Xls.
    static Format formatOf(const QString &fileName);
    static QString suffix(Format format); // ".xls", ".xlsx"
    // Sheet rows, the title row included: 65,536 and 1,048,576.
    static int maxRows(Format format);
    // Sheet columns: 256 and 16,384.
    static int maxColumns(Format format);
    // Longest text a cell holds.
    static constexpr int maxTextLength = 32767;

    Format format() const { return m_format; }

    // Starts the workbook for fileName with columnCount columns. False, with
    // errorString(), when the file cannot be written.
    bool open(const QString &fileName, int columnCount);
    // Appends the next sheet row; values beyond the column count are ignored,
    // missing ones are empty. False once the sheet is full or on a write error.
    bool addRow(const QVariantList &values);
    struct Cell;
    // The same with the values already made cells (see cell()).
    bool addCells(const Cell *cells, int count);
    // Completes the file and puts it in place under its name.
    bool finish();
    // Drops the unfinished workbook; nothing is written under the name.
    void cancel();

    bool isOpen() const { return m_open; }
    QString fileName() const { return m_fileName; }
    int columnCount() const { return m_columnCount; }
    int rowCount() const { return m_rowCount; } // sheet rows added so far
    QString errorString() const { return m_error; }

    // Called with the number of records written; returning false cancels.
    using Progress = std::function<bool(int records)>;

    // Writes titles in row 1 and one row per record below. The records must
    // fit the format's sheet; the format is taken from the file name.
    static bool writeTable(const QString &fileName,
                           const QStringList &titles,
                           const QList<QVariantList> &records,
                           QString *error = nullptr,
                           const Progress &progress = Progress());

    // How a value goes into a cell; shared by the formats.
    struct Cell
    {
        enum Kind { Empty, Number, Date, DateTime, Boolean, Text };
        Kind kind = Empty;
        double number = 0; // Number, Boolean (0 or 1), and the date number of Date, DateTime
        QString text; // Text
    };
    static Cell cell(const QVariant &value);
    // The cell of a text, which it refers to rather than copies: the text
    // must stay until the cell has been added.
    static Cell textCell(QStringView text);
    // The cell of a number (not a number or infinite: empty).
    static Cell numberCell(double value);
    // value rounded to 15 significant digits.
    static double roundToShownDigits(double value);
    // The spreadsheet's date number (days since 1899-12-30, time as the
    // fraction) of a date from 1900-03-01 on.
    static double serialDate(const QDateTime &dateTime);

protected:
    explicit WorkbookWriter(Format format);

    // The workbook is written to a new file beside the target (output()),
    // which takes the target's place once doFinish() has succeeded.
    virtual bool doOpen(int columnCount) = 0;
    virtual bool doAddRow(int row, const Cell *cells, int count) = 0;
    // Completes the workbook in output(); the file may be closed by then.
    virtual bool doFinish() = 0;
    // Drops what the format keeps besides the output.
    virtual void doCancel() = 0;

    QTemporaryFile *output() const { return m_output.get(); }
    void setError(const QString &text) { m_error = text; }
    // "无法写入文件“name”：reason"
    QString writeError(const QString &reason) const;

private:
    bool replaceTarget();
    void dropOutput();

    std::unique_ptr<QTemporaryFile> m_output;
    std::vector<Cell> m_cells; // the row addRow() converts
    Format m_format;
    QString m_fileName;
    QString m_error;
    int m_columnCount = 0;
    int m_rowCount = 0;
    bool m_open = false;
};
