#pragma once

#include "benchmark.h"
#include "benchtarget.h"

// The contract list window driven offscreen with empty conditions:
// list100k the first screen (first page, count and total), list100k_full
// that and then every row read as scrolling to the end reads them (against
// the C peer running the same statements over one connection), listmem100k
// the memory the whole list takes against the same rows as CSV.
// stats100k: the receivables window's "统计". On PostgreSQL only the times
// (list100k_pg, list100k_full_pg, stats100k_pg).
QList<Figure> listFigures(const BenchTarget &target, int expectedRows);
QList<Figure> statsFigures(const BenchTarget &target);

// The longest the window may stop answering, in milliseconds.
constexpr double stallLimitMs = 250;

// The names of the stall figures on one database; an empty name leaves the
// figure out.
struct StallNames
{
    QString list; // 查询 until the first screen and the count are shown
    QString save; // a contract save and the list's refresh after it
    QString stats; // 统计 of the receivables window until it is shown
    QString scroll; // the grid scrolled down until every row is read
};
// The figures of the longest gap in the GUI thread's 10 ms ticks, judged
// against stallLimitMs.
QList<Figure> stallFigures(const StallNames &names, int expectedRows);

// Resident memory of this process in bytes.
qint64 residentBytes();
