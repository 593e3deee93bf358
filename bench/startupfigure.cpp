#include "startupfigure.h"

#include "databasesetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace {

// The milliseconds the client takes from Enter at its login to a usable main
// window, as it times them itself.
double loginTime(const QString &client, const QString &password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HETONG_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("HETONG_BENCH_LOGIN"), password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(client, {});
    if (!p.waitForFinished(120000))
        p.kill();
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("login "))
            return line.mid(6).toDouble();
    }
    throw std::runtime_error("the client did not report its login");
}

} // namespace

double timeToShown(const QString &program)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HETONG_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.remove(QStringLiteral("HETONG_BENCH_LOGIN"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    QByteArray out;
    double ms = -1;
    while (ms < 0 && p.waitForReadyRead(30000)) {
        out += p.readAllStandardOutput();
        if (out.contains("login shown"))
            ms = double(t.nsecsElapsed()) / 1e6;
    }
    if (!p.waitForFinished(30000))
        p.kill();
    if (ms < 0)
        throw std::runtime_error(
            QStringLiteral("%1 did not show its login window").arg(program).toStdString());
    return ms;
}

QList<Figure> startupFigures(const QString &workDir, const QString &binDir, const QString &database)
{
    // The client reads the settings file beside it: a copy of it in its own
    // folder, with a settings file that names the demo database.
    const QString dir = QDir(workDir).filePath(QStringLiteral("client"));
    QDir().mkpath(dir);
    const QString client = QDir(dir).filePath(QStringLiteral("hetong"));
    QFile::remove(client);
    if (!QFile::copy(QDir(binDir).filePath(QStringLiteral("hetong")), client))
        throw std::runtime_error("cannot copy the client");
    QFile ini(QDir(dir).filePath(QStringLiteral("hetong.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the client's settings");
    ini.write(QStringLiteral("[Database]\r\nDriver=sqlite\r\nDatabase=%1\r\n")
                  .arg(QFileInfo(database).absoluteFilePath())
                  .toUtf8());
    ini.close();

    // Both sides show their login at once, without the client's fixed
    // second before it.
    Figure f;
    f.name = QStringLiteral("startup");
    f.target = 1.5;
    f.ours = [client] { return timeToShown(client); };
    f.peer
        = [binDir] { return timeToShown(QDir(binDir).filePath(QStringLiteral("startup_peer"))); };

    // The password check is a deliberately slow hash; the rest (the
    // operator's menus, the home screen's figures of 100,000 contracts read
    // on their thread) must not add up to more than a second in all.
    Figure login;
    login.name = QStringLiteral("login");
    login.limit = 1000;
    login.ours = [client] {
        return loginTime(client, QString::fromLatin1(DatabaseSetup::adminDefaultPassword));
    };
    return { f, login };
}
