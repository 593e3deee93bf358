#pragma once

#include "dberror.h"

#include <QList>
#include <QString>

#include <functional>
#include <stop_token>

class Tdbhouse;
class WorkbookReader;

// The goods import: the first sheet of a workbook, row 1 titles, from row 2
// on one product per row with its name, model, unit and price in
// columns A to D.
namespace GoodsImport {

// A sheet row that imports: both name and model given.
struct Row
{
    int sheetRow = 0; // as the spreadsheet numbers it, from 2
    QString spmc;
    QString gg;
    QString dw;
    double dj = 0;
};

// The rows to import, in sheet order. Texts are trimmed; a price that does
// not read as a number (an empty cell included) is 0; rows without a name or
// a model are left out.
QList<Row> rowsOf(const WorkbookReader &book);

// A sheet row the database refused. message() names the row and says that
// nothing was imported.
class RowRefused : public DbError
{
public:
    RowRefused(int sheetRow, const QString &message)
        : DbError(message)
        , m_sheetRow(sheetRow)
    {
    }
    int sheetRow() const { return m_sheetRow; }

private:
    int m_sheetRow;
};

// The import was stopped before it committed: nothing was changed. Not a
// DbError, so that no caller takes it for a failure of the database.
class Stopped
{
};

// Called now and then with the sheet row reached.
using Progress = std::function<void(int sheetRow)>;

// Stores one goods row per name and model, replacing the stored rows
// with the same pair; of several sheet rows with one pair the last wins. The
// initials of the name go into pyzjh. Everything runs in one transaction,
// the history row of the import (导入, with the number of goods stored)
// included: when a row is refused, RowRefused names it and the goods stay as
// they were; any other failure throws DbError, equally with nothing changed.
// A stop asked for through stop breaks off the statement running (see
// Tdbhouse::canceller()) and
// is seen where progress is told and before the commit: the transaction is
// rolled back and Stopped thrown. Once the commit has begun the import ends
// as it would without the stop. Returns the number of goods rows stored.
int run(Tdbhouse *db,
        const QList<Row> &rows,
        const Progress &progress = Progress(),
        std::stop_token stop = {});

} // namespace GoodsImport
