#include "benchmark.h"

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString formatValue(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 1);
}

QString runProgram(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed: %2")
                                     .arg(program, QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

int runFigures(const QList<Figure> &figures, int runs)
{
    int failures = 0;
    for (const Figure &f : figures) {
        try {
            f.ours(); // warm-up
            f.peer();
            QList<double> ours, peer;
            for (int i = 0; i < runs; ++i) {
                ours << f.ours();
                peer << f.peer();
            }
            const double o = median(ours);
            const double p = median(peer);
            const double ratio = p > 0 ? o / p : 0;
            std::printf("BENCH %s ours=%s peer=%s ratio=%s target=%s\n", qPrintable(f.name),
                        qPrintable(formatValue(o)), qPrintable(formatValue(p)),
                        qPrintable(QString::number(ratio, 'f', 3)),
                        qPrintable(QString::number(f.target, 'g', 3)));
            std::fflush(stdout);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "BENCH %s failed: %s\n", qPrintable(f.name), e.what());
            ++failures;
        }
    }
    return failures;
}
