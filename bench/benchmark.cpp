/*
 * Measures each figure, judges it by its medians and prints one line for it. runFigures gathers
 * the timings and passes their medians to meets, which compares them with the figure's target and
 * limit and words the reasons for a miss. A measurement reports failure by throwing, as runProgram
 * does; the exception ends that figure alone and the next one still runs.
 */
#include "benchmark.h"

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

QString spread(const QList<double> &values)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    const auto [lo, hi] = std::minmax_element(values.cbegin(), values.cend());
    return QStringLiteral("%1/%2/%3")
        .arg(formatValue(*lo), formatValue(median(values)), formatValue(*hi));
}

} // namespace

// Takes the list by value, so sorting leaves the caller's order alone. Sorted values 1 2 3 4 give
// (2 + 3) / 2 = 2.5; an empty list gives 0, which meets reads as a missing peer time.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Two decimals below 10, one from there on: 3.5 gives 3.50 and 48 gives 48.0.
QString formatValue(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 1);
}

QString runProgram(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished also returns false when the program could not be started or ran out of time.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed: %2")
                                     .arg(program, QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool meets(const Figure &f, double ours, double peer, QString *why)
{
    QStringList misses;
    // A ratio equal to the target still passes. With a target of 1.2, 130 ms against 100 ms gives
    // "ratio 1.300 > 1.2".
    if (f.target > 0) {
        if (peer <= 0)
            misses << QStringLiteral("no peer time");
        else if (ours / peer > f.target)
            misses << QStringLiteral("ratio %1 > %2")
                          .arg(QString::number(ours / peer, 'f', 3), QString::number(f.target));
    }
    // Checked even after a missed ratio, so both reasons can appear in *why.
    if (f.limit > 0) {
        if (f.higherIsBetter && ours < f.limit)
            misses << QStringLiteral("%1 < %2 %3")
                          .arg(formatValue(ours), formatValue(f.limit), f.unit);
        else if (!f.higherIsBetter && ours > f.limit)
            misses << QStringLiteral("%1 > %2 %3")
                          .arg(formatValue(ours), formatValue(f.limit), f.unit);
    }
    if (why)
        *why = misses.join(QStringLiteral(", "));
    return misses.isEmpty();
}

QList<FigureResult> runFigures(const QList<Figure> &figures, int runs)
{
    QList<FigureResult> results;
    for (const Figure &f : figures) {
        FigureResult r;
        r.name = f.name;
        try {
            f.ours(); // warm-up
            if (f.peer)
                f.peer();
            QList<double> ours, peer;
            // Ours and the peer take turns, so a slow spell of the machine falls on both sides.
            for (int i = 0; i < runs; ++i) {
                ours << f.ours();
                if (f.peer)
                    peer << f.peer();
            }
            // Replaces the list as a whole; a figure with peerRuns needs no peer.
            if (f.peerRuns)
                peer = f.peerRuns(runs);
            const double o = median(ours);
            const double p = median(peer);
            r.met = meets(f, o, p, &r.why);
            QString line = QStringLiteral("BENCH %1 ours=%2").arg(f.name, spread(ours));
            if (!peer.isEmpty())
                line += QStringLiteral(" peer=%1 ratio=%2")
                            .arg(spread(peer),
                                 p > 0 ? QString::number(o / p, 'f', 3) : QStringLiteral("-"));
            if (f.target > 0)
                line += QStringLiteral(" target=%1").arg(QString::number(f.target, 'g', 3));
            if (f.limit > 0)
                line += QStringLiteral(" limit=%1%2%3")
                            .arg(f.higherIsBetter ? QStringLiteral(">=") : QStringLiteral("<="),
                                 QString::number(f.limit, 'g', 4), f.unit);
            else
                line += QStringLiteral(" unit=%1").arg(f.unit);
            line += r.met ? QStringLiteral(" ok") : QStringLiteral(" MISS (%1)").arg(r.why);
            std::printf("%s\n", qPrintable(line));
        } catch (const std::exception &e) {
            // r.met keeps its initial false, which is what makes a failed figure count as missed.
            r.why = QString::fromLocal8Bit(e.what());
            std::printf("BENCH %s FAILED: %s\n", qPrintable(f.name), e.what());
        }
        std::fflush(stdout);
        results << r;
    }
    return results;
}
