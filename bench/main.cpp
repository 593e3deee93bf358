// hetong-bench: the client's speed and memory against peers measured in the
// same run on the same data. Prints one line per figure:
//   BENCH <name> ours=<value> peer=<value> ratio=<ours/peer> target=<ratio>

#include "benchmark.h"
#include "exportfigures.h"
#include "connectionsettings.h"
#include "tdbhouse.h"
#include "tglobal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

// A demo database made by the admin tool, kept between runs in the work
// folder so a second run starts at once.
QString demoDatabase(const QString &workDir, int contracts)
{
    const QString file = QDir(workDir).filePath(QStringLiteral("bench%1.db").arg(contracts));
    if (QFile::exists(file))
        return file;
    const QString ini = QDir(workDir).filePath(QStringLiteral("bench%1.ini").arg(contracts));
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the benchmark settings");
    f.write(QStringLiteral("[Database]\r\nDriver=sqlite\r\nDatabase=bench%1.db\r\n").arg(contracts).toUtf8());
    f.close();
    std::fprintf(stderr, "creating a demo database of %d contracts...\n", contracts);
    runProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hetong-admin")),
               {QStringLiteral("demo"), QString::number(contracts), QStringLiteral("--settings"), ini},
               1800000);
    return file;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString workDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bench-work"));
    QDir().mkpath(workDir);
    const QString peerDir = QCoreApplication::applicationDirPath();
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, QByteArray(argv[++i]).toInt());
    }
    TGlobal settings(QDir(workDir).filePath(QStringLiteral("hetong.ini")));
    try {
        demoDatabase(workDir, 10000);
        ConnectionSettings cs;
        cs.backend = Backend::Sqlite;
        cs.database = demoDatabase(workDir, 100000);
        Tdbhouse db;
        QString error;
        if (!db.open(cs, &error))
            throw std::runtime_error(error.toStdString());
        QList<Figure> figures;
        figures << exportFigures(&db, workDir, peerDir);
        return runFigures(figures, runs) == 0 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
}
