#pragma once

#include "benchmark.h"
#include "benchtarget.h"
#include "connectionsettings.h"

// historysave: a contract save with its history row against the same save
// whose history insert goes nowhere (the peer connection shadows h_xgjl with
// a temporary view that drops every insert: the product is not touched).
// history100k: the 操作日志 query over 100,000 history rows, the window
// driven offscreen, against the sqlite3 shell running the same statement.
QList<Figure> historyFigures(const BenchTarget &target, const ConnectionSettings &cs);

// A copy of the demo database with 100,000 history rows of the last 29 days,
// kept in the work folder between runs; returns its file.
QString historyDatabase(const QString &workDir, const QString &demoFile);
