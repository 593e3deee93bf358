#pragma once

#include "benchmark.h"
#include "benchtarget.h"

class Tdbhouse;

// import50k: the goods import of a workbook of 50,000 rows through the import
// operation, against xlrd reading the same file and inserting the rows in
// one transaction (with sqlite3, or with psql for import50k_pg). `db` is the
// database the import writes to; its goods are emptied before every run.
QList<Figure> importFigures(Tdbhouse *db, const BenchTarget &target, const QString &peerDir);

// The import through its window, "导入资料信息" (reading, progress, the goods
// list read again): into an empty goods table and replacing every row of
// the table against the C peer (FreeXL and SQLite: the same rows deleted by
// name and model and inserted, in one transaction); the longest stall of the
// window during it (limit 250 ms), and of a 500,000-row .xlsx import. On the
// data module's database, an SQLite file; an empty name leaves the figure out.
struct ImportNames
{
    QString empty; // import50k_empty
    QString replace; // import50k_replace
    QString stall; // import50k_stall
    QString bigStall; // import500k
};
QList<Figure>
importWindowFigures(const BenchTarget &target, const QString &peerDir, const ImportNames &names);
