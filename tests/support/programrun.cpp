/*
 * Runs a child process to its end, feeding it the given input, and returns its exit code and
 * output.
 */
#include "programrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

ProgramRun ProgramRun::start(const QString &program,
                             const QStringList &arguments,
                             const QByteArray &input,
                             const QProcessEnvironment &env,
                             int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    ProgramRun r;
    if (!p.waitForStarted())
        return r;
    p.write(input);
    // Marks the end of input, without which a child that reads to the end would wait until the
    // timeout.
    p.closeWriteChannel();
    // On a timeout the QProcess destructor kills the child, and its output so far is dropped.
    if (!p.waitForFinished(timeoutMs))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QString ProgramRun::adminProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hetong-admin"));
}
