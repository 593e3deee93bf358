#pragma once

#include <QString>

// What a reliability test program did, written when it ends to
// $HETONG_RELIABILITY_DIR/<program>.tally as one line
// "clients=<n> operations=<n> faults=<n> badinputs=<n> lost=<n>".
// ./dev test adds the files of all programs into the suite's last line.
struct ReliabilityTally
{
    qint64 clients = 0;
    qint64 operations = 0;
    qint64 faults = 0;
    qint64 badInputs = 0;
    qint64 lost = 0; // invariant violations; must stay 0

    ReliabilityTally &operator+=(const ReliabilityTally &other);
    QString line() const;
    static ReliabilityTally parse(const QString &line);

    // Adds this tally to the program's file (created on first use), so a
    // program may record from several test functions and backends.
    void record(const QString &program) const;
};
