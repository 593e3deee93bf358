#pragma once

#include "benchmark.h"
#include "benchtarget.h"

class Tdbhouse;

// import50k: the goods import of a workbook of 50,000 rows through the import
// operation, against xlrd reading the same file and inserting the rows in
// one transaction (with sqlite3, or with psql for import50k_pg). `db` is the
// database the import writes to; its goods are emptied before every run.
QList<Figure> importFigures(Tdbhouse *db, const BenchTarget &target, const QString &peerDir);
