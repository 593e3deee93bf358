#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One figure of the benchmark: ours, measured several times after a warm-up,
// judged by its median against a peer measured in the same run on the same
// data (the ratio of the medians), against a fixed amount, or both.
struct Figure
{
    QString name;
    double target = 0; // the largest acceptable ours/peer of the medians; 0: none
    // A fixed amount in `unit` that ours must not exceed (or, with
    // higherIsBetter, must reach); 0: none.
    double limit = 0;
    bool higherIsBetter = false;
    QString unit = QStringLiteral("ms");
    std::function<double()> ours; // one measurement
    std::function<double()> peer; // one measurement; may be empty
    // Instead of peer: every run of the peer at once (a peer program that
    // keeps its connection and times each run itself), warm-up not included.
    std::function<QList<double>(int runs)> peerRuns;
};

// The outcome of one figure.
struct FigureResult
{
    QString name;
    bool met = false;
    QString why; // what missed, or the failure
};

// Runs every figure and prints, per figure, one line
//   BENCH <name> ours=<min>/<median>/<max> peer=<min>/<median>/<max>
//         ratio=<r> target=<t> limit=<l><unit> ok|MISS
// (min/median/max of the runs). A figure that fails counts as missed.
QList<FigureResult> runFigures(const QList<Figure> &figures, int runs);

// Whether the medians meet the figure's targets; why not in *why.
bool meets(const Figure &f, double ours, double peer, QString *why);

double median(QList<double> values);
QString formatValue(double v);

// Runs a program and returns its standard output; throws on failure.
QString runProgram(const QString &program, const QStringList &args, int timeoutMs = 600000);
