/*
 * Runs the program once for each desk size and tells every run its size through the environment. A
 * process started without that variable gets an invalid size from current() and is expected to
 * call runEach(), which writes an offscreen screen configuration and starts the same executable
 * again. In that child current() returns the size, so it does the real work instead of starting
 * more processes.
 */
#include "desksizes.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const char sizeVariable[] = "HETONG_DESK_SIZE";

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The offscreen platform's configuration: one screen of the size, at
// 96 dpi, with window frames.
QByteArray screenConfig(const QSize &size)
{
    const QJsonObject screen { { QStringLiteral("name"), QStringLiteral("desk") },
                               { QStringLiteral("x"), 0 },
                               { QStringLiteral("y"), 0 },
                               { QStringLiteral("width"), size.width() },
                               { QStringLiteral("height"), size.height() },
                               { QStringLiteral("logicalDpi"), 96 },
                               { QStringLiteral("logicalBpi"), 96 },
                               { QStringLiteral("dpr"), 1 } };
    const QJsonObject config { { QStringLiteral("synchronousWindowSystemEvents"), false },
                               { QStringLiteral("windowFrameMargins"), true },
                               { QStringLiteral("screens"), QJsonArray { screen } } };
    return QJsonDocument(config).toJson();
}

} // namespace

namespace DeskSizes {

QList<QSize> all()
{
    return { QSize(1366, 768), QSize(1024, 768) };
}

QSize current()
{
    const QStringList parts = qEnvironmentVariable(sizeVariable).split(u'x');
    // An unset variable splits into one empty part, which gives the invalid size; "1024x768" gives
    // two parts.
    if (parts.size() != 2)
        return QSize();
    return QSize(parts.at(0).toInt(), parts.at(1).toInt());
}

QString suffix(const QSize &size)
{
    if (size == all().constFirst())
        return QString();
    return QStringLiteral("-%1").arg(size.width());
}

int runEach(int argc, char **argv)
{
    // The parent needs an application object only for its own path and arguments; the children
    // create theirs.
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    int status = 0;
    for (const QSize &size : all()) {
        const QString configFile = dir.filePath(sizeText(size) + QStringLiteral(".json"));
        QFile config(configFile);
        if (!config.open(QIODevice::WriteOnly) || config.write(screenConfig(size)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(configFile));
            return 1;
        }
        // Closing flushes the configuration to disk before the child reads it.
        config.close();

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + configFile);
        env.insert(QString::fromLatin1(sizeVariable), sizeText(size));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
        // -1 waits without a time limit; false here includes a program that could not be started.
        const bool ended = run.waitForFinished(-1);
        // A failed start or a crash has no usable exit code and counts as 1.
        const int code = !ended || run.exitStatus() != QProcess::NormalExit ? 1 : run.exitCode();
        if (code != 0) {
            std::fprintf(stderr, "at %s: exit code %d\n", qPrintable(sizeText(size)), code);
            // Later sizes still run after a failure, but the first code stays: runs ending in 2
            // and then 1 return 2.
            if (status == 0)
                status = code;
        }
    }
    return status;
}

} // namespace DeskSizes
