#pragma once

#include "benchmark.h"
#include "benchtarget.h"

// list100k and listmem100k: the contract list window driven offscreen with
// empty conditions; stats100k: the receivables window's "统计". On PostgreSQL
// only the times (list100k_pg, stats100k_pg).
QList<Figure> listFigures(const BenchTarget &target, int expectedRows);
QList<Figure> statsFigures(const BenchTarget &target);

// Resident memory of this process in bytes.
qint64 residentBytes();
