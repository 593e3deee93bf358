// hetong-bench: the client's speed and memory against peers measured in the
// same run on the same data, or against fixed limits. Prints one line per
// figure (min/median/max of the runs):
//   BENCH <name> ours=<min>/<med>/<max> peer=<min>/<med>/<max> ratio=<of medians>
//         target=<ratio> limit=<amount> ok|MISS (...)
// then a summary line; exits with 1 when any figure missed or failed.
//
// usage: hetong-bench [--runs N] [FIGURE...]   (no figure names: the default set)
// The PostgreSQL figures (..._pg) run when HETONG_TEST_PG names a server
// (host:port) on which the user postgres may create a database. The figures
// on a million contracts run only when named: their demo takes minutes.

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

// The figures of a run without names, and together with namedFigures the only names the command
// line takes. A name has to equal Figure::name to the letter, suffix included, because keep() in
// main compares the two; it also has to stand in the any() test of its group, or the group is
// never set up.
const QStringList allFigures = {
    QStringLiteral("list100k"),
    QStringLiteral("list100k_full"),
    QStringLiteral("listmem100k"),
    QStringLiteral("xls65k"),
    QStringLiteral("xlsx65k"),
    QStringLiteral("import50k"),
    QStringLiteral("import50k_empty"),
    QStringLiteral("import50k_replace"),
    QStringLiteral("stats100k"),
    QStringLiteral("list100k_stall"),
    QStringLiteral("save100k_stall"),
    QStringLiteral("stats100k_stall"),
    QStringLiteral("scroll100k_stall"),
    QStringLiteral("import50k_stall"),
    QStringLiteral("startup"),
    QStringLiteral("login"),
    QStringLiteral("list100k_pg"),
    QStringLiteral("list100k_full_pg"),
    QStringLiteral("stats100k_pg"),
    QStringLiteral("import50k_pg"),
    QStringLiteral("historysave"),
    QStringLiteral("history100k"),
    QStringLiteral("historysave_pg"),
    QStringLiteral("dashboard100k"),
    QStringLiteral("dashboard100k_start"),
};
// Run only when named.
const QStringList namedFigures = {
    QStringLiteral("list1m"),
    QStringLiteral("stats1m"),
    QStringLiteral("import500k"),
};

// Looked up beside this program and not on the PATH. Needs the QApplication to exist, since the
// folder is asked of it.
QString adminProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hetong-admin"));
}

// Writes a settings file for the admin tool over one of the same name and returns its path.
QString writeSettings(const QString &workDir, const QString &name, const QString &database)
{
    const QString ini = QDir(workDir).filePath(name + QStringLiteral(".ini"));
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the benchmark settings");
    f.write(
        QStringLiteral("[Database]\r\nDriver=sqlite\r\nDatabase=%1\r\n").arg(database).toUtf8());
    // f is closed, and so flushed, on leaving the function: the file is complete before the caller
    // starts the tool that reads it.
    return ini;
}

// A demo database made by the admin tool, kept between runs in the work
// folder so a second run starts at once.
QString demoDatabase(const QString &workDir, int contracts)
{
    const QString name = QStringLiteral("bench%1.db").arg(contracts);
    const QString file = QDir(workDir).filePath(name);
    // That the file exists is the only test made of it, so nothing half built may ever carry this
    // name. Deleting the file makes the next run build it again.
    if (QFile::exists(file))
        return file;
    const QString ini = writeSettings(workDir, QStringLiteral("bench%1").arg(contracts), name);
    std::fprintf(stderr, "creating a demo database of %d contracts...\n", contracts);
    // Built under another name and renamed once the tool is done. A run broken off midway leaves
    // only the .part file, which the next one removes and starts over.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    runProgram(adminProgram(),
               { QStringLiteral("demo"), QString::number(contracts), QStringLiteral("--settings"),
                 ini, QStringLiteral("--database"), part },
               1800000);
    // SQLite finds its write-ahead log by the database's name plus "-wal", so a log still there
    // has to move along with the file or the changes in it would be lost. Side files that don't
    // exist are passed over.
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
    // "localhost:5433" gives the host localhost and the port 5433; without a colon the port stays
    // empty.
    t.host = server.section(u':', 0, 0);
    t.port = server.section(u':', 1, 1);
    t.user = QStringLiteral("postgres");
    t.database = QStringLiteral("hetong_bench");
    // PostgreSQL can't drop the database a connection is on, and a new one is created from an
    // existing one, so both commands go through the database postgres.
    PgTarget admin = t;
    admin.database = QStringLiteral("postgres");
    runProgram(QStringLiteral("psql"),
               psqlArguments(admin) << QStringLiteral(
                   "-c") << QStringLiteral("drop database if exists %1").arg(t.database));
    // A psql call of its own: statements sharing one -c run as one transaction, in which
    // PostgreSQL allows neither drop database nor create database.
    runProgram(QStringLiteral("psql"),
               psqlArguments(admin)
                   << QStringLiteral("-c") << QStringLiteral("create database %1").arg(t.database));
    // writeSettings knows only the SQLite form, so the file gets a filler name and the real
    // connection is passed as options.
    const QString ini
        = writeSettings(workDir, QStringLiteral("benchpg"), QStringLiteral("unused.db"));
    const QStringList connection = { QStringLiteral("--settings"), ini,
                                     QStringLiteral("--driver"),   QStringLiteral("postgres"),
                                     QStringLiteral("--server"),   t.host,
                                     QStringLiteral("--port"),     t.port,
                                     QStringLiteral("--database"), t.database,
                                     QStringLiteral("--user"),     t.user };
    std::fprintf(stderr, "creating a demo database of %d contracts on PostgreSQL...\n", contracts);
    // The database was created empty a moment ago, so init-db goes before the demo data, over the
    // same connection options.
    runProgram(adminProgram(), QStringList { QStringLiteral("init-db") } + connection);
    runProgram(adminProgram(),
               QStringList { QStringLiteral("demo"), QString::number(contracts) } + connection,
               1800000);
    return t;
}

// Turns a failed open into an exception, which ends the whole run in main's catch. Also used on a
// Tdbhouse that is already open, to move it to another database.
void openDatabase(Tdbhouse &db, const ConnectionSettings &cs)
{
    QString error;
    if (!db.open(cs, &error))
        throw std::runtime_error(error.toStdString());
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before the QApplication, which picks its platform plugin when constructed. The
    // windows then need no display.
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
            // Text that is no number reads as 0, and 0 or less becomes 1. "--runs" as the last
            // argument has no value and ends in the usage message.
            runs = std::max(1, QByteArray(argv[++i]).toInt());
        } else if (allFigures.contains(a) || namedFigures.contains(a)) {
            wanted.insert(a);
        } else {
            std::fprintf(stderr,
                         "usage: hetong-bench [--runs N] [FIGURE...]\nfigures: %s\n"
                         "only when named: %s\n",
                         qPrintable(allFigures.join(u' ')), qPrintable(namedFigures.join(u' ')));
            return 2;
        }
    }
    if (wanted.isEmpty())
        wanted = QSet<QString>(allFigures.cbegin(), allFigures.cend());
    // Whether at least one of a group's figures is wanted; guards the group's setup, such as
    // creating a database.
    const auto any = [&](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (wanted.contains(QLatin1String(n)))
                return true;
        }
        return false;
    };
    // A group's function returns all its figures; this drops the ones not asked for before they
    // are run.
    const auto keep = [&](const QList<Figure> &figures) {
        QList<Figure> out;
        for (const Figure &f : figures) {
            if (wanted.contains(f.name))
                out << f;
        }
        return out;
    };

    // Declared outside the try and before the data module, so it outlives it.
    TGlobal settings(QDir(workDir).filePath(QStringLiteral("hetong.ini")));
    QList<FigureResult> results;
    try {
        Tdbhouse db;
        BenchTarget sqlite;
        sqlite.workDir = workDir;
        // Made and opened whichever figures are named: cs is the base of the other SQLite
        // settings, and db returns to it after each detour.
        sqlite.sqliteFile = demoDatabase(workDir, 100000);
        ConnectionSettings cs;
        cs.backend = Backend::Sqlite;
        cs.database = sqlite.sqliteFile;
        openDatabase(db, cs);

        if (any({ "xls65k", "xlsx65k" }))
            results += runFigures(keep(exportFigures(&db, workDir, binDir)), runs);
        // The count has to be the demo's own: the list counts as shown only when its status bar
        // says 100000, and with another number the wait would end in an exception.
        if (any({ "list100k", "list100k_full", "listmem100k" }))
            results += runFigures(keep(listFigures(sqlite, 100000)), runs);
        if (any({ "stats100k" }))
            results += runFigures(statsFigures(sqlite), runs);
        if (any({ "list100k_stall", "save100k_stall", "stats100k_stall", "scroll100k_stall" })) {
            // An unwanted figure gets an empty name, which leaves it out, so keep() isn't needed
            // here.
            const auto named = [&](const char *n) {
                return wanted.contains(QLatin1String(n)) ? QString::fromLatin1(n) : QString();
            };
            // The names go in by position, in the order of StallNames: list, save, stats, scroll.
            results
                += runFigures(stallFigures({ named("list100k_stall"), named("save100k_stall"),
                                             named("stats100k_stall"), named("scroll100k_stall") },
                                           100000),
                              runs);
        }
        if (any({ "import50k", "import50k_empty", "import50k_replace", "import50k_stall",
                  "import500k" })) {
            // Into a copy of the small demo database.
            BenchTarget small = sqlite;
            small.sqliteFile = QDir(workDir).filePath(QStringLiteral("import.db"));
            // QFile::copy doesn't overwrite, so the last copy has to go first, and its side files
            // with it: SQLite would take an old log for the new file's.
            for (const char *side : { "", "-wal", "-shm" })
                QFile::remove(small.sqliteFile + QLatin1String(side));
            if (!QFile::copy(demoDatabase(workDir, 10000), small.sqliteFile))
                throw std::runtime_error("cannot copy the demo database");
            ConnectionSettings ics = cs;
            ics.database = small.sqliteFile;
            if (any({ "import50k" })) {
                // The import operation alone, on a connection of its own.
                Tdbhouse importDb(QStringLiteral("benchimport"));
                openDatabase(importDb, ics);
                results += runFigures(importFigures(&importDb, small, binDir), runs);
            }
            // The window works on the data module's connection.
            openDatabase(db, ics);
            const auto named = [&](const char *n) {
                return wanted.contains(QLatin1String(n)) ? QString::fromLatin1(n) : QString();
            };
            // Also reached when only import50k is wanted; the four names are then empty.
            results += runFigures(
                importWindowFigures(small, binDir,
                                    { named("import50k_empty"), named("import50k_replace"),
                                      named("import50k_stall"), named("import500k") }),
                runs);
            // Back to the 100,000 contracts, so the groups below don't work on the import copy.
            openDatabase(db, cs);
        }
        if (any({ "historysave", "history100k" })) {
            BenchTarget history = sqlite;
            history.sqliteFile = historyDatabase(workDir, demoDatabase(workDir, 10000));
            ConnectionSettings hcs = cs;
            hcs.database = history.sqliteFile;
            results += runFigures(keep(historyFigures(history, hcs)), runs);
        }
        if (any({ "dashboard100k", "dashboard100k_start" }))
            results += runFigures(keep(dashboardFigures(sqlite, binDir)), runs);
        if (any({ "startup", "login" }))
            results += runFigures(keep(startupFigures(workDir, binDir, sqlite.sqliteFile)), runs);
        if (any({ "list1m", "stats1m" })) {
            ConnectionSettings big = cs;
            big.database = demoDatabase(workDir, 1000000);
            openDatabase(db, big);
            // Despite their names these two are stall figures, judged by the longest gap in the
            // window's answers and not against a peer. Save and scroll stay empty.
            results += runFigures(
                stallFigures({ wanted.contains(QLatin1String("list1m")) ? QStringLiteral("list1m")
                                                                        : QString(),
                               QString(),
                               wanted.contains(QLatin1String("stats1m")) ? QStringLiteral("stats1m")
                                                                         : QString(),
                               QString() },
                             1000000),
                runs);
            openDatabase(db, cs);
        }

        if (any({ "list100k_pg", "list100k_full_pg", "stats100k_pg", "import50k_pg",
                  "historysave_pg" })) {
            const QString server = qEnvironmentVariable("HETONG_TEST_PG");
            // A missing server is no failure: the figures add no result, and the exit code doesn't
            // change.
            if (server.isEmpty()) {
                std::fprintf(
                    stderr,
                    "no PostgreSQL server (HETONG_TEST_PG): the _pg figures are left out\n");
            } else {
                BenchTarget pg;
                // Appended to the figures' names, so "list100k" becomes "list100k_pg", the name
                // keep() looks for.
                pg.suffix = QStringLiteral("_pg");
                pg.workDir = workDir;
                pg.pg = pgDemoDatabase(workDir, server, 100000);
                ConnectionSettings pcs;
                pcs.backend = Backend::Postgres;
                pcs.server = pg.pg->host;
                pcs.port = pg.pg->port;
                pcs.database = pg.pg->database;
                pcs.user = pg.pg->user;
                // db stays on PostgreSQL from here on; a group that needs SQLite has to go before
                // this one or open cs again.
                openDatabase(db, pcs);
                if (any({ "list100k_pg", "list100k_full_pg" }))
                    results += runFigures(keep(listFigures(pg, 100000)), runs);
                if (any({ "stats100k_pg" }))
                    results += runFigures(statsFigures(pg), runs);
                // Runs on db itself and without a copy, as the whole database is made afresh by
                // the next run that needs it.
                if (any({ "import50k_pg" }))
                    results += runFigures(importFigures(&db, pg, binDir), runs);
                if (any({ "historysave_pg" }))
                    results += runFigures(historyFigures(pg, pcs), runs);
            }
        }
    } catch (const std::exception &e) {
        // Ends the run without the summary line, even when earlier groups have results.
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    QStringList missed;
    for (const FigureResult &r : results) {
        if (!r.met)
            missed << QStringLiteral("%1 (%2)").arg(r.name, r.why);
    }
    // The casts fit the sizes to %lld whatever the width of Qt's size type.
    std::printf("BENCH SUMMARY %lld figures, %lld missed%s%s\n", qlonglong(results.size()),
                qlonglong(missed.size()), missed.isEmpty() ? "" : ": ",
                qPrintable(missed.join(QStringLiteral("; "))));
    return missed.isEmpty() ? 0 : 1;
}
