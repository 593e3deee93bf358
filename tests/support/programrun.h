#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of a program the tests start: its exit code (-1 when it did not
// start, crashed or ran out of time) and what it wrote.
struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;

    static ProgramRun start(const QString &program,
                            const QStringList &arguments,
                            const QByteArray &input = QByteArray(),
                            const QProcessEnvironment &env
                            = QProcessEnvironment::systemEnvironment(),
                            int timeoutMs = 300000);
    // The admin tool built beside the test programs.
    static QString adminProgram();
};
