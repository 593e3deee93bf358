/*
 * Measures what the change history costs a contract save and how fast the history window lists
 * 100,000 rows. historyDatabase prepares the data and has to run before a connection to its file
 * is opened; historyFigures then sets up the connections, the window and the peer's script.
 * historysave runs the same save over two connections, one of which discards the history row. The
 * states are held by shared pointers because the figures' functions run after historyFigures has
 * returned.
 */
#include "historyfigures.h"

#include "contractstore.h"
#include "editorsave.h"
#include "query.h"
#include "recordcountbar.h"
#include "session.h"
#include "sqlpeer.h"
#include "tdbhouse.h"
#include "tformczrz.h"
#include "tglobal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// At 25 seconds apart the rows span 2,500,000 seconds, just under 29 days.
constexpr int historyRows = 100000;

// Handling events can post further ones, hence several passes instead of one.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(sql, q.lastError().text()).toStdString());
}

void open(Tdbhouse &db, const ConnectionSettings &cs)
{
    QString error;
    if (!db.open(cs, &error))
        throw std::runtime_error(error.toStdString());
}

// Both connections save the same contract and share the counter, so ours and the peer never write
// the same address in turn and each save has a change to record.
struct SaveState
{
    std::unique_ptr<TGlobal> settings;
    std::unique_ptr<Tdbhouse> db;
    std::unique_ptr<Tdbhouse> peer;
    QString zddjh;
    int saves = 0;

    // One save of the contract as the editor would make it after loading it:
    // its buyer's address changed (each save to another one).
    double save(Tdbhouse *on)
    {
        // Loaded anew each time and outside the timing: the save before, perhaps over the other
        // connection, has changed the row.
        const ContractStore::SaveRequest r = editorSave(on, zddjh, ++saves);
        QElapsedTimer t;
        t.start();
        const ContractStore::SaveResult result = ContractStore::save(on, r, *settings);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!result.saved)
            throw std::runtime_error(result.message.toStdString());
        return ms;
    }
};

// db stands before window because members are destroyed in reverse order: the window, which holds
// a pointer to the database, goes first.
struct LogState
{
    std::unique_ptr<Tdbhouse> db;
    std::unique_ptr<TFormczrz> window;
    QString expected; // the rows of the table: every one is of the last 30 days

    // Times one click on 查询 with the drawing that follows. Closing the list and counting the rows
    // come before the timer starts, and a list that shows another count than the table fails the
    // run.
    double run()
    {
        window->list()->close();
        settle();
        // The saves of historysave add rows.
        Query count(db.get(), QStringLiteral("bench_count"));
        count.prepare(QStringLiteral("select count(*) from h_xgjl"));
        expected = count.scalar().toString();
        QElapsedTimer t;
        t.start();
        window->button(QStringLiteral("查询"))->click();
        settle();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (window->countBar()->countText() != expected)
            throw std::runtime_error(QStringLiteral("the 操作日志 listed %1 rows, not %2")
                                         .arg(window->countBar()->countText(), expected)
                                         .toStdString());
        return ms;
    }
};

} // namespace

// Fills a copy under a .part name and renames it at the end, so an interrupted run leaves no
// half-filled history.db to be taken for a complete one. A history.db that exists is returned as
// it is; delete it to have it built again.
QString historyDatabase(const QString &workDir, const QString &demoFile)
{
    const QString file = QDir(workDir).filePath(QStringLiteral("history.db"));
    if (QFile::exists(file))
        return file;
    const QString part = file + QStringLiteral(".part");
    // Side files left by an interrupted run belong to the old copy and must not be read with the
    // new one.
    for (const char *side : { "", "-wal", "-shm" })
        QFile::remove(part + QLatin1String(side));
    if (!QFile::copy(demoFile, part))
        throw std::runtime_error("cannot copy the demo database");
    std::fprintf(stderr, "adding %d history rows...\n", historyRows);
    {
        Tdbhouse db(QStringLiteral("benchhistoryfill"));
        ConnectionSettings cs;
        cs.backend = Backend::Sqlite;
        cs.database = part;
        open(db, cs);
        static const char *const tables[] = { "h_htb", "h_hkb", "h_khxxb", "h_spmcb" };
        static const char *const operators[] = { "admin", "zhang", "li", "wang" };
        QSqlQuery q(db.connection());
        // One transaction for all rows; committing each insert by itself would take far longer.
        // IMMEDIATE takes the write lock at the start instead of at the first insert.
        run(q, QStringLiteral("BEGIN IMMEDIATE"));
        q.prepare(QStringLiteral("insert into h_xgjl(sj,czy,jqm,bm,jlh,dz,nr)"
                                 " values(?,?,?,?,?,?,?)"));
        // Newest first, 25 seconds apart: the last 29 days.
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < historyRows; ++i) {
            // Converted to the form the SQLite backend binds for a date and time.
            q.addBindValue(Query::toBindValue(Backend::Sqlite, now.addSecs(-25LL * i)));
            q.addBindValue(QString::fromLatin1(operators[i % 4]));
            q.addBindValue(QStringLiteral("PC-%1").arg(i % 7));
            q.addBindValue(QString::fromLatin1(tables[i % 4]));
            // The number is padded to 12 digits: row 7 gives 2024000000000007.
            q.addBindValue(QStringLiteral("2024%1").arg(i, 12, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("修改"));
            // Row 1234 reads from 1234号 to 1235号, and 已付款 from 234 to 334.
            q.addBindValue(
                QStringLiteral("买方地址: 北京市朝阳区建国路%1号 → 北京市朝阳区建国路%2号"
                               "\n已付款: %3 → %4")
                    .arg(i)
                    .arg(i + 1)
                    .arg(i % 1000)
                    .arg(i % 1000 + 100));
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        QSqlQuery commit(db.connection());
        run(commit, QStringLiteral("COMMIT"));
        // Moves the write-ahead log into the database file and empties it, so the renamed file
        // holds all rows by itself.
        run(commit, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("benchhistoryfill"));
    for (const char *side : { "", "-wal", "-shm" }) {
        if (QFile::exists(part + QLatin1String(side))
            && !QFile::rename(part + QLatin1String(side), file + QLatin1String(side)))
            throw std::runtime_error("cannot keep the history database");
    }
    return file;
}

QList<Figure> historyFigures(const BenchTarget &target, const ConnectionSettings &cs)
{
    // editorSave copies the operator from the session into each request, so it is set before the
    // first save.
    session().operatorCode = QStringLiteral("admin");
    QList<Figure> figures;

    auto save = std::make_shared<SaveState>();
    save->settings = std::make_unique<TGlobal>(
        QDir(target.workDir).filePath(QStringLiteral("historysave.ini")));
    save->db = std::make_unique<Tdbhouse>(QStringLiteral("benchhistory"));
    save->peer = std::make_unique<Tdbhouse>(QStringLiteral("benchhistorypeer"));
    open(*save->db, cs);
    open(*save->peer, cs);
    {
        // The contract saved: one with its deposit receipt alone.
        Query q(save->db.get(), QStringLiteral("bench_pick"));
        // Contract numbers with more than one receipt are left out; min makes the choice the same
        // on each start with the same data.
        q.prepare(QStringLiteral("select min(zddjh) from h_htb where htbh not in"
                                 " (select htbh from h_hkb group by htbh having count(*)>1)"));
        save->zddjh = q.scalar().toString();
        if (save->zddjh.isEmpty())
            throw std::runtime_error("no contract to save");
        // The peer's history inserts go to a temporary view of the same name,
        // found before the table, that keeps nothing.
        QSqlQuery s(save->peer->connection());
        if (target.pg) {
            // "where false" keeps the table's columns but shows no rows.
            run(s,
                QStringLiteral("create temporary view h_xgjl as"
                               " select * from public.h_xgjl where false"));
            // In PostgreSQL the rule turns each insert into the view into nothing, without an
            // error.
            run(s,
                QStringLiteral("create rule h_xgjl_none as on insert to pg_temp.h_xgjl"
                               " do instead nothing"));
        } else {
            run(s, QStringLiteral("create temp view h_xgjl as select * from main.h_xgjl where 0"));
            // A SQLite trigger needs at least one statement in its body; "select 1" fills that
            // place and stores nothing.
            run(s,
                QStringLiteral("create temp trigger h_xgjl_none instead of insert on h_xgjl"
                               " begin select 1; end"));
        }
        // The view has to pass for the history table on this connection; otherwise the two sides
        // would not be doing the same save.
        if (!save->peer->hasHistoryTable())
            throw std::runtime_error("the peer connection lost the history table");
    }
    Figure historySave;
    historySave.name = QStringLiteral("historysave") + target.suffix;
    historySave.target = 1.3;
    historySave.ours = [save] { return save->save(save->db.get()); };
    historySave.peer = [save] { return save->save(save->peer.get()); };
    figures << historySave;

    // The window figure is measured on SQLite only, which is why its name takes no suffix.
    if (target.pg)
        return figures;

    auto log = std::make_shared<LogState>();
    log->db = std::make_unique<Tdbhouse>(QStringLiteral("benchhistorylog"));
    open(*log->db, cs);
    log->window = std::make_unique<TFormczrz>(nullptr, log->db.get());
    log->window->resize(1280, 800);
    log->window->show();
    settle();
    // Runs once unrecorded, so work done only at the first query stays out of the peer's script.
    log->run();
    // The statements of a 查询 (the count and the first page), for the peer
    // to run them unchanged.
    QList<PeerStatement> statements;
    {
        // Lives for a single run, so the script holds the statements of one 查询 and no more.
        StatementRecorder recorder;
        log->run();
        statements = recorder.statements();
    }
    // The count the run compares with is no statement of the window's.
    statements.removeIf([](const PeerStatement &s) {
        return s.sql == QLatin1String("select count(*) from h_xgjl");
    });
    const QString script = target.writePeerScript(QStringLiteral("history"), statements);
    Figure history;
    history.name = QStringLiteral("history100k");
    // The list's first-screen budget. The peer, shown beside it, runs the
    // count and the first page and draws nothing: for a page of 200 rows the
    // window's drawing weighs as much as the statements.
    history.limit = 200;
    history.ours = [log] { return log->run(); };
    // The ratio is printed but not judged, since the figure has no target; the 200 ms limit alone
    // decides.
    history.peerRuns = [target, script](int runs) { return target.runPeer(script, runs); };
    figures << history;
    return figures;
}
