// hetong-bench: the client's speed and memory against peers measured in the
// same run on the same data. Prints one line per figure:
//   BENCH <name> ours=<value> peer=<value> ratio=<ours/peer> target=<ratio>
//
// usage: hetong-bench [--runs N] [FIGURE...]   (no figure names: all of them)
// The PostgreSQL figures (..._pg) run when HETONG_TEST_PG names a server
// (host:port) on which the user postgres may create a database.

#include "benchmark.h"
#include "benchtarget.h"
#include "connectionsettings.h"
#include "dashboardfigure.h"
#include "exportfigures.h"
#include "historyfigures.h"
#include "importfigures.h"
#include "listfigures.h"
#include "startupfigure.h"
#include "tdbhouse.h"
#include "tglobal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdio>
#include <stdexcept>

namespace {

const QStringList allFigures = {
    QStringLiteral("list100k"),       QStringLiteral("listmem100k"),
    QStringLiteral("xls65k"),         QStringLiteral("xlsx65k"),
    QStringLiteral("import50k"),      QStringLiteral("stats100k"),
    QStringLiteral("startup"),        QStringLiteral("list100k_pg"),
    QStringLiteral("stats100k_pg"),   QStringLiteral("import50k_pg"),
    QStringLiteral("historysave"),    QStringLiteral("history100k"),
    QStringLiteral("historysave_pg"), QStringLiteral("dashboard100k"),
};

QString adminProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hetong-admin"));
}

QString writeSettings(const QString &workDir, const QString &name, const QString &database)
{
    const QString ini = QDir(workDir).filePath(name + QStringLiteral(".ini"));
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the benchmark settings");
    f.write(
        QStringLiteral("[Database]\r\nDriver=sqlite\r\nDatabase=%1\r\n").arg(database).toUtf8());
    return ini;
}

// A demo database made by the admin tool, kept between runs in the work
// folder so a second run starts at once.
QString demoDatabase(const QString &workDir, int contracts)
{
    const QString name = QStringLiteral("bench%1.db").arg(contracts);
    const QString file = QDir(workDir).filePath(name);
    if (QFile::exists(file))
        return file;
    const QString ini = writeSettings(workDir, QStringLiteral("bench%1").arg(contracts), name);
    std::fprintf(stderr, "creating a demo database of %d contracts...\n", contracts);
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    runProgram(adminProgram(),
               { QStringLiteral("demo"), QString::number(contracts), QStringLiteral("--settings"),
                 ini, QStringLiteral("--database"), part },
               1800000);
    for (const char *side : { "", "-wal", "-shm" }) {
        if (QFile::exists(part + QLatin1String(side))
            && !QFile::rename(part + QLatin1String(side), file + QLatin1String(side)))
            throw std::runtime_error("cannot keep the demo database");
    }
    return file;
}

// The demo data of `contracts` contracts in a database of its own on the
// PostgreSQL server, made afresh by the admin tool.
PgTarget pgDemoDatabase(const QString &workDir, const QString &server, int contracts)
{
    PgTarget t;
    t.host = server.section(u':', 0, 0);
    t.port = server.section(u':', 1, 1);
    t.user = QStringLiteral("postgres");
    t.database = QStringLiteral("hetong_bench");
    PgTarget admin = t;
    admin.database = QStringLiteral("postgres");
    runProgram(QStringLiteral("psql"),
               psqlArguments(admin) << QStringLiteral(
                   "-c") << QStringLiteral("drop database if exists %1").arg(t.database));
    runProgram(QStringLiteral("psql"),
               psqlArguments(admin)
                   << QStringLiteral("-c") << QStringLiteral("create database %1").arg(t.database));
    const QString ini
        = writeSettings(workDir, QStringLiteral("benchpg"), QStringLiteral("unused.db"));
    const QStringList connection = { QStringLiteral("--settings"), ini,
                                     QStringLiteral("--driver"),   QStringLiteral("postgres"),
                                     QStringLiteral("--server"),   t.host,
                                     QStringLiteral("--port"),     t.port,
                                     QStringLiteral("--database"), t.database,
                                     QStringLiteral("--user"),     t.user };
    std::fprintf(stderr, "creating a demo database of %d contracts on PostgreSQL...\n", contracts);
    runProgram(adminProgram(), QStringList { QStringLiteral("init-db") } + connection);
    runProgram(adminProgram(),
               QStringList { QStringLiteral("demo"), QString::number(contracts) } + connection,
               1800000);
    return t;
}

void openDatabase(Tdbhouse &db, const ConnectionSettings &cs)
{
    QString error;
    if (!db.open(cs, &error))
        throw std::runtime_error(error.toStdString());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString workDir = QDir(binDir).filePath(QStringLiteral("../bench-work"));
    QDir().mkpath(workDir);
    int runs = 5;
    QSet<QString> wanted;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--runs") && i + 1 < argc) {
            runs = std::max(1, QByteArray(argv[++i]).toInt());
        } else if (allFigures.contains(a)) {
            wanted.insert(a);
        } else {
            std::fprintf(stderr, "usage: hetong-bench [--runs N] [FIGURE...]\nfigures: %s\n",
                         qPrintable(allFigures.join(u' ')));
            return 2;
        }
    }
    if (wanted.isEmpty())
        wanted = QSet<QString>(allFigures.cbegin(), allFigures.cend());
    const auto any = [&](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (wanted.contains(QLatin1String(n)))
                return true;
        }
        return false;
    };
    const auto keep = [&](const QList<Figure> &figures) {
        QList<Figure> out;
        for (const Figure &f : figures) {
            if (wanted.contains(f.name))
                out << f;
        }
        return out;
    };

    TGlobal settings(QDir(workDir).filePath(QStringLiteral("hetong.ini")));
    int failures = 0;
    try {
        Tdbhouse db;
        BenchTarget sqlite;
        sqlite.workDir = workDir;
        sqlite.sqliteFile = demoDatabase(workDir, 100000);
        ConnectionSettings cs;
        cs.backend = Backend::Sqlite;
        cs.database = sqlite.sqliteFile;
        openDatabase(db, cs);

        if (any({ "xls65k", "xlsx65k" }))
            failures += runFigures(keep(exportFigures(&db, workDir, binDir)), runs);
        if (any({ "list100k", "listmem100k" }))
            failures += runFigures(keep(listFigures(sqlite, 100000)), runs);
        if (any({ "stats100k" }))
            failures += runFigures(statsFigures(sqlite), runs);
        if (any({ "import50k" })) {
            // Into a copy of the small demo database, on a connection of its own.
            BenchTarget small = sqlite;
            small.sqliteFile = QDir(workDir).filePath(QStringLiteral("import.db"));
            for (const char *side : { "", "-wal", "-shm" })
                QFile::remove(small.sqliteFile + QLatin1String(side));
            if (!QFile::copy(demoDatabase(workDir, 10000), small.sqliteFile))
                throw std::runtime_error("cannot copy the demo database");
            Tdbhouse importDb(QStringLiteral("benchimport"));
            ConnectionSettings ics = cs;
            ics.database = small.sqliteFile;
            openDatabase(importDb, ics);
            failures += runFigures(importFigures(&importDb, small, binDir), runs);
        }
        if (any({ "historysave", "history100k" })) {
            BenchTarget history = sqlite;
            history.sqliteFile = historyDatabase(workDir, demoDatabase(workDir, 10000));
            ConnectionSettings hcs = cs;
            hcs.database = history.sqliteFile;
            failures += runFigures(keep(historyFigures(history, hcs)), runs);
        }
        if (any({ "dashboard100k" }))
            failures += runFigures(dashboardFigures(sqlite, binDir), runs);
        if (any({ "startup" }))
            failures += runFigures({ startupFigure(workDir, binDir, sqlite.sqliteFile) }, runs);

        if (any({ "list100k_pg", "stats100k_pg", "import50k_pg", "historysave_pg" })) {
            const QString server = qEnvironmentVariable("HETONG_TEST_PG");
            if (server.isEmpty()) {
                std::fprintf(
                    stderr,
                    "no PostgreSQL server (HETONG_TEST_PG): the _pg figures are left out\n");
            } else {
                BenchTarget pg;
                pg.suffix = QStringLiteral("_pg");
                pg.workDir = workDir;
                pg.pg = pgDemoDatabase(workDir, server, 100000);
                ConnectionSettings pcs;
                pcs.backend = Backend::Postgres;
                pcs.server = pg.pg->host;
                pcs.port = pg.pg->port;
                pcs.database = pg.pg->database;
                pcs.user = pg.pg->user;
                openDatabase(db, pcs);
                if (any({ "list100k_pg" }))
                    failures += runFigures(listFigures(pg, 100000), runs);
                if (any({ "stats100k_pg" }))
                    failures += runFigures(statsFigures(pg), runs);
                if (any({ "import50k_pg" }))
                    failures += runFigures(importFigures(&db, pg, binDir), runs);
                if (any({ "historysave_pg" }))
                    failures += runFigures(historyFigures(pg, pcs), runs);
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
