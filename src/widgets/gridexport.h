#pragma once

#include "workbookwriter.h"

#include <QString>

#include <functional>

class QAbstractItemModel;
class QHeaderView;
class QTableView;
class QWidget;

// The "导出Excel" command of the list windows: writes the records of a grid
// to a workbook the operator names, then opens it.
//
// The sheet holds the titles of the grid's visible columns in row 1, in the
// order the grid shows them, then one row per record from the first record
// on, whatever row is current. Cell values are the models' typed values
// (Qt::EditRole: double, QDateTime, QString; the display text when a model
// has none); titles are the header's display texts. The grid itself is left
// as it was, current row included.
//
// .xls (Excel 97-2003) is the proposed format, .xlsx the second choice of
// the save dialog. A list longer than the chosen format's sheet asks whether
// to go on, and writes only the records that fit.
class GridExport
{
public:
    // Exports the view's model as the view shows its columns. True when a
    // file was written.
    static bool exportGrid(QTableView *view);
    // The same for a model shown through header; parent owns the dialogs.
    static bool exportModel(QAbstractItemModel *model, const QHeaderView *header, QWidget *parent);

    // Opens the written workbook for the operator; false when nothing could
    // open it. The default hands the file to the desktop's handler for its
    // type; tests put their own in place (an empty function restores it).
    using Opener = std::function<bool(const QString &fileName)>;
    static void setOpener(Opener opener);

    // The two choices of the save dialog, .xls first.
    static QString xlsFilter();
    static QString xlsxFilter();

    // The format of a name typed in the save dialog: the one its ending
    // names exactly (".xls", ".xlsx"), else the one of the chosen filter.
    static WorkbookWriter::Format formatFor(const QString &name, const QString &filter);
    // The name saved under: the format's suffix is appended unless the name
    // already ends with it, compared case-sensitively ("report.XLS" becomes
    // "report.XLS.xls").
    static QString completeFileName(const QString &name, WorkbookWriter::Format format);

    // Records the progress window appears for.
    static constexpr int progressThreshold = 2000;
};
