/*
 * Counts a test program's work and keeps the running sum in a one-line text file. record() reads
 * the old line with parse(), adds its own counts through operator+= and writes the sum with
 * line(), so parse() and line() must agree on the key names.
 */
#include "reliabilitytally.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

ReliabilityTally &ReliabilityTally::operator+=(const ReliabilityTally &other)
{
    clients += other.clients;
    operations += other.operations;
    faults += other.faults;
    badInputs += other.badInputs;
    lost += other.lost;
    return *this;
}

QString ReliabilityTally::line() const
{
    return QStringLiteral("clients=%1 operations=%2 faults=%3 badinputs=%4 lost=%5")
        .arg(clients)
        .arg(operations)
        .arg(faults)
        .arg(badInputs)
        .arg(lost);
}

ReliabilityTally ReliabilityTally::parse(const QString &line)
{
    ReliabilityTally t;
    // Takes pairs in any order, ignores unknown keys and leaves missing ones at 0: "clients=2
    // lost=1" gives clients 2, lost 1 and zeros elsewhere.
    static const QRegularExpression field(QStringLiteral("(\\w+)=(\\d+)"));
    for (auto it = field.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        const qint64 n = m.captured(2).toLongLong();
        const QString key = m.captured(1);
        if (key == QLatin1String("clients"))
            t.clients = n;
        else if (key == QLatin1String("operations"))
            t.operations = n;
        else if (key == QLatin1String("faults"))
            t.faults = n;
        else if (key == QLatin1String("badinputs"))
            t.badInputs = n;
        else if (key == QLatin1String("lost"))
            t.lost = n;
    }
    return t;
}

void ReliabilityTally::record(const QString &program) const
{
    const QString dir = qEnvironmentVariable("HETONG_RELIABILITY_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString path = dir + u'/' + program + QStringLiteral(".tally");
    ReliabilityTally total;
    QFile in(path);
    // With no file yet, total stays at zero and this tally is written as it is.
    if (in.open(QIODevice::ReadOnly))
        total = parse(QString::fromUtf8(in.readAll()));
    in.close();
    total += *this;
    // QSaveFile replaces the old file only on commit(), so a failed write keeps the earlier
    // counts.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(total.line().toUtf8() + '\n');
        out.commit();
    }
}
