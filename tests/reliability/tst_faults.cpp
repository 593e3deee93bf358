#include "operatorlogin.h"
#include "reliabilitytally.h"
#include "testdb.h"
#include "tformkhcx.h"
#include "tformmain.h"
#include "windowcommands.h"

#include <QAction>
#include <QApplication>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <future>
#include <memory>

// Every command that writes more than one statement, with a later statement
// failing: the database refuses it (a trigger) or, on PostgreSQL, the
// connection is cut while it runs. Afterwards the tables are exactly as they
// were, the window said so, and the window goes on working. And commands
// whose statement cannot read its table: the window reports the error
// itself, nothing leaves the command through Qt's signal code, and once the
// table is back the same command does its work.
class TestFaults : public QObject
{
    Q_OBJECT

    using Command = WindowCommands::Command;

    QTemporaryDir m_dir;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<Tdbhouse> m_check; // a second client that looks and cleans up
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<WindowCommands> m_commands;
    ReliabilityTally m_tally;

    static constexpr int killLock = 4711;
    static constexpr const char *faultText = "fault injected";

    bool run(Tdbhouse *db, const QString &sql)
    {
        QSqlQuery q(db->connection());
        if (!q.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    }

    // Every row of the tables, as text, seen by the second client.
    QStringList dump()
    {
        QStringList out;
        for (const QString &t : WindowCommands::tables()) {
            QSqlQuery q(m_check->connection());
            if (!q.exec(QStringLiteral("select * from %1").arg(t))) {
                out << t + QStringLiteral(": ") + q.lastError().text();
                continue;
            }
            QStringList rows;
            while (q.next()) {
                QStringList values;
                const QSqlRecord r = q.record();
                for (int c = 0; c < r.count(); ++c)
                    values << r.fieldName(c) + u'=' + q.value(c).toString();
                rows << t + u':' + values.join(u'|');
            }
            rows.sort();
            out << rows;
        }
        return out;
    }

    // The database refuses every statement of the kind on the table.
    bool refuse(const QString &table, const QString &event)
    {
        if (m_tdb->backend() == QLatin1String("sqlite")) {
            return run(m_check.get(),
                       QStringLiteral("CREATE TRIGGER t_fault BEFORE %1 ON %2 "
                                      "BEGIN SELECT RAISE(ABORT, '%3'); END")
                           .arg(event, table, QLatin1String(faultText)));
        }
        return run(m_check.get(),
                   QStringLiteral("CREATE FUNCTION f_fault() RETURNS trigger AS $$ BEGIN "
                                  "RAISE EXCEPTION '%1'; END $$ LANGUAGE plpgsql")
                       .arg(QLatin1String(faultText)))
            && run(m_check.get(),
                   QStringLiteral("CREATE TRIGGER t_fault BEFORE %1 ON %2 FOR EACH "
                                  "ROW EXECUTE FUNCTION f_fault()")
                       .arg(event, table));
    }

    // The statement waits for a lock a second connection holds; that
    // connection then ends the waiting client's backend.
    bool waitForKill(const QString &table, const QString &event)
    {
        return run(m_check.get(),
                   QStringLiteral("CREATE FUNCTION f_fault() RETURNS trigger AS $$ BEGIN "
                                  "PERFORM pg_advisory_lock(%1); RAISE EXCEPTION '%2'; END $$ "
                                  "LANGUAGE plpgsql")
                       .arg(killLock)
                       .arg(QLatin1String(faultText)))
            && run(m_check.get(),
                   QStringLiteral("CREATE TRIGGER t_fault BEFORE %1 ON %2 FOR EACH "
                                  "ROW EXECUTE FUNCTION f_fault()")
                       .arg(event, table));
    }

    void removeFault()
    {
        run(m_check.get(),
            QStringLiteral("DROP TRIGGER t_fault%1")
                .arg(m_tdb->backend() == QLatin1String("sqlite")
                         ? QString()
                         : QStringLiteral(" ON ") + m_faultTable));
        if (m_tdb->backend() != QLatin1String("sqlite"))
            run(m_check.get(), QStringLiteral("DROP FUNCTION f_fault()"));
    }
    QString m_faultTable;

    // A window command that reads a table, and whether it did its work.
    struct ReadingCommand
    {
        Command run;
        std::function<bool()> done;
    };

    int operatorsCoded(const QString &code)
    {
        QSqlQuery q(m_check->connection());
        q.prepare(QStringLiteral("select count(*) from userk where dm=?"));
        q.addBindValue(code);
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    ReadingCommand readingCommand(const QString &name)
    {
        Tdbhouse *db = m_db.get();
        if (name == QLatin1String("customer list query")) {
            auto w = std::make_shared<TFormkhcx>();
            return { [w] { w->button(QStringLiteral("查询"))->click(); },
                     [db] { return db->qkhcx->isOpen() && db->qkhcx->rowCount() == 1; } };
        }
        if (name == QLatin1String("note phrase lookup")) {
            run(m_check.get(), QStringLiteral("insert into x_zyb(zymc) values('货款')"));
            auto e = std::make_shared<TFormxzhk>();
            e->noteField()->setText(QStringLiteral("货"));
            return { [e] { e->button(QStringLiteral("选择"))->click(); },
                     [e] { return e->noteField()->text() == QStringLiteral("货款"); } };
        }
        if (name == QLatin1String("operator deletion")) {
            auto w = std::make_shared<Tuserfm>();
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->show();
            if (!QTest::qWaitFor(
                    [w] { return w->cursor()->state() == OperatorCursor::State::Browse; }))
                qWarning("the operator window did not settle");
            const Query *q = w->cursor()->query();
            int row = 0;
            while (row < q->rowCount()
                   && q->textAt(row, q->columnIndex(QStringLiteral("dm"))) != QLatin1String("bob"))
                ++row;
            QTableView *g = w->grid();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                              g->visualRect(g->model()->index(row, 0)).center());
            return { [w] { w->button(QStringLiteral("删除"))->click(); },
                     [this] { return operatorsCoded(QStringLiteral("bob")) == 0; } };
        }
        if (name == QLatin1String("operator window from the menu")) {
            auto m = std::make_shared<TFormmain>(nullptr, m_settings.get(), db);
            return { [m] { m->taskAction(QStringLiteral("Tuserfm"))->trigger(); },
                     [m] { return m->taskWindow(QStringLiteral("Tuserfm")) != nullptr; } };
        }
        qFatal("unknown command %s", qPrintable(name));
    }

    // A thread with its own connection that holds the lock and ends the
    // backend that waits for it. Returns whether it ended one.
    std::future<bool> startKiller()
    {
        const ConnectionSettings s = m_tdb->settings();
        auto held = std::make_shared<std::promise<void>>();
        std::future<void> ready = held->get_future();
        std::future<bool> done = std::async(std::launch::async, [s, held] {
            bool killed = false;
            {
                QSqlDatabase c
                    = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("killer"));
                c.setHostName(s.server);
                c.setPort(s.port.toInt());
                c.setDatabaseName(s.database);
                c.setUserName(s.user);
                if (c.open()) {
                    QSqlQuery q(c);
                    q.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(killLock));
                    held->set_value();
                    for (int i = 0; i < 500 && !killed; ++i) {
                        q.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_locks "
                                              "where locktype='advisory' and objid=%1 and not "
                                              "granted")
                                   .arg(killLock));
                        killed = q.next() && q.value(0).toBool();
                        if (!killed)
                            QThread::msleep(20);
                    }
                    q.exec(QStringLiteral("select pg_advisory_unlock_all()"));
                    q.finish();
                    c.close();
                } else {
                    held->set_value();
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("killer"));
            return killed;
        });
        ready.wait();
        return done;
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<TGlobal>(m_dir.filePath(QStringLiteral("hetong.ini")));
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("adoacccon"));
        m_check = std::make_unique<Tdbhouse>(QStringLiteral("faultcheck"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        QVERIFY2(m_check->open(m_tdb->settings(), &error), qPrintable(error));
        const auto op = OperatorLogin::find(m_db.get(), QStringLiteral("admin"));
        QVERIFY(op);
        session().operatorCode = op->code;
        session().userId = op->userId;
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_commands = std::make_unique<WindowCommands>(m_db.get(), m_settings.get(),
                                                      m_prompter.get(), m_dir.path());
        m_commands->seed();
    }

    void cleanup()
    {
        // A command that failed before its window opened leaves its modal
        // action waiting; it must not act on the next command's dialog.
        ModalDriver::cancelPending();
        m_commands.reset();
        m_prompter.reset();
        m_check.reset();
        m_db.reset();
        m_tdb.reset();
        m_settings.reset();
    }

    void cleanupTestCase()
    {
        m_tally.record(QStringLiteral("tst_faults"));
        m_tally = ReliabilityTally(); // the next backend counts afresh
    }

    void laterStatementFails_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("table"); // written by a later statement
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("dropConnection");
        const struct
        {
            const char *command;
            const char *table;
            const char *event;
        } cases[] = {
            { "contract save", "h_hkb", "INSERT" }, // the deposit receipt
            { "contract change", "h_htb", "INSERT" }, // after the old row's delete
            { "customer change", "h_khxxb", "INSERT" },
            { "goods change", "h_spmcb", "INSERT" },
            { "receipt entry", "h_htb", "UPDATE" }, // the contract's amounts
            { "receipt deletion", "h_htb", "UPDATE" },
            { "goods import", "h_spmcb", "INSERT" },
            { "print row", "h_htbdy", "INSERT" },
            { "seller contact save", "h_cjxx", "INSERT" },
            { "operator save", "userk", "UPDATE" },
        };
        // The history row of each write goes in last: when it is refused,
        // the write is undone with it.
        const char *const recorded[] = {
            "contract save", "contract change",     "customer change",
            "goods change",  "receipt entry",       "receipt deletion",
            "goods import",  "seller contact save", "operator save",
        };
        for (const char *command : recorded) {
            QTest::addRow("%s, history refused", command)
                << QString::fromUtf8(command) << QStringLiteral("h_xgjl")
                << QStringLiteral("INSERT") << false;
        }
        const bool postgres = TestDatabase::current() == QLatin1String("postgres");
        for (const auto &c : cases) {
            QTest::addRow("%s, refused", c.command)
                << QString::fromUtf8(c.command) << QString::fromLatin1(c.table)
                << QString::fromLatin1(c.event) << false;
            if (postgres)
                QTest::addRow("%s, connection dropped", c.command)
                    << QString::fromUtf8(c.command) << QString::fromLatin1(c.table)
                    << QString::fromLatin1(c.event) << true;
        }
    }
    void laterStatementFails()
    {
        QFETCH(QString, command);
        QFETCH(QString, table);
        QFETCH(QString, event);
        QFETCH(bool, dropConnection);

        Command run = m_commands->command(command);
        const QStringList before = dump();
        m_faultTable = table;
        QVERIFY(dropConnection ? waitForKill(table, event) : refuse(table, event));
        m_prompter->reset();

        std::future<bool> killer;
        if (dropConnection)
            killer = startKiller();
        run();
        ++m_tally.faults;
        ++m_tally.operations;
        if (dropConnection)
            QVERIFY2(killer.get(), "the client's connection was not dropped");
        removeFault();

        const QStringList after = dump();
        const QStringList shown = m_prompter->messages;
        if (after != before || shown.isEmpty())
            ++m_tally.lost;
        QCOMPARE(after, before);
        // Said once, with the database's reason; a lost connection may be
        // said again by the window's refresh that follows.
        QVERIFY(!shown.isEmpty());
        if (!dropConnection) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().contains(QLatin1String(faultText)), qPrintable(shown.first()));
        } else {
            QVERIFY2(shown.first().contains(QStringLiteral("连接已断开")),
                     qPrintable(shown.first()));
        }

        // The window goes on: the same command again. With the connection
        // gone it says so again; otherwise it goes through. The goods import
        // writes on a connection of its own, opened for each import, so the
        // window's connection is untouched and the next import goes through.
        m_prompter->reset();
        run();
        ++m_tally.operations;
        if (dropConnection && command != QLatin1String("goods import")) {
            QVERIFY(!m_prompter->messages.isEmpty());
            QCOMPARE(dump(), before);
        } else {
            for (const QString &m : std::as_const(m_prompter->messages))
                QVERIFY2(!m.contains(QLatin1String(faultText)), qPrintable(m));
            QVERIFY2(dump() != before, "the command did not store anything");
        }
    }

    void statementCannotRead_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("table"); // read by the command's statement
        QTest::newRow("customer list query") << "customer list query"
                                             << "h_khxxb";
        QTest::newRow("note phrase lookup") << "note phrase lookup"
                                            << "x_zyb";
        QTest::newRow("operator deletion") << "operator deletion"
                                           << "userk";
        QTest::newRow("operator window from the menu") << "operator window from the menu"
                                                       << "userk";
    }
    void statementCannotRead()
    {
        QFETCH(QString, command);
        QFETCH(QString, table);
        const ReadingCommand c = readingCommand(command);
        const QString gone = table + QStringLiteral("_gone");
        QVERIFY(run(m_check.get(), QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, gone)));
        m_prompter->reset();
        try {
            c.run();
        } catch (...) {
            run(m_check.get(), QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(gone, table));
            QFAIL("an error left the command");
        }
        QVERIFY(run(m_check.get(), QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(gone, table)));
        // Said once, with the database's reason.
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY2(m_prompter->messages.first().contains(table),
                 qPrintable(m_prompter->messages.first()));
        QVERIFY(!c.done());

        // The window goes on: the same command again does its work.
        m_prompter->reset();
        c.run();
        QCOMPARE(m_prompter->messages, QStringList());
        QVERIFY(c.done());
    }
};

HETONG_DB_TEST_MAIN(TestFaults)

#include "tst_faults.moc"
