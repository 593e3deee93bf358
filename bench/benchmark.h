#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// One figure of the benchmark: ours against a peer measured in the same run
// on the same data, each the median of several runs after a warm-up.
struct Figure
{
    QString name;
    double target = 0; // the largest acceptable ours/peer
    QString unit = QStringLiteral("ms");
    std::function<double()> ours; // one measurement
    std::function<double()> peer;
};

// Runs every figure and prints "BENCH <name> ours=<v> peer=<v> ratio=<r> target=<t>".
int runFigures(const QList<Figure> &figures, int runs);

double median(QList<double> values);
QString formatValue(double v);

// Runs a program and returns its standard output; throws on failure.
QString runProgram(const QString &program, const QStringList &args, int timeoutMs = 600000);
