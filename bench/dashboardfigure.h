#pragma once

#include "benchmark.h"
#include "benchtarget.h"

// dashboard100k: the home screen offscreen, from its refresh until its
// figures and charts are drawn, against the sqlite3 shell running the very
// statements the refresh ran, in one process and one read transaction as the
// client reads them. dashboard100k_start: the same against the startup
// figure's peer (a minimal Qt program showing its window), with the startup
// figure's target: the home screen shows right after the login and takes no
// more than a start may.
QList<Figure> dashboardFigures(const BenchTarget &target, const QString &binDir);
