#include "contractqueries.h"
#include "operatorlogin.h"
#include "reliabilitytally.h"
#include "testdb.h"
#include "tformgzt.h"
#include "tformhtcx.h"
#include "tformyskcx.h"
#include "windowcommands.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

// The PostgreSQL server stops in the middle of a session with windows open:
// every command then reports the error, nothing crashes, and once the server
// is back nothing was half-written. The shared test cluster keeps running;
// the test starts a cluster of its own and removes it at the end.
class TestServerLoss : public QObject
{
    Q_OBJECT

    QString m_bin; // the server's programs
    QString m_folder; // the private cluster, owned by the user postgres
    QString m_port;
    QStringList m_as; // runs a program as the user postgres
    bool m_running = false;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;

    bool asPostgres(const QStringList &command, QString *output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_as.first(), m_as.mid(1) + command);
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit
            && p.exitCode() == 0;
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    bool pgCtl(const QStringList &arguments, QString *output = nullptr)
    {
        return asPostgres(QStringList { m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                                        m_folder + QStringLiteral("/data") }
                              + arguments,
                          output);
    }

    bool startServer(QString *output)
    {
        m_running
            = pgCtl({ QStringLiteral("-l"), m_folder + QStringLiteral("/log"), QStringLiteral("-w"),
                      QStringLiteral("-o"),
                      QStringLiteral(
                          "-p %1 -k %2 -c listen_addresses=127.0.0.1 -c timezone=UTC -c fsync=off")
                          .arg(m_port, m_folder),
                      QStringLiteral("start") },
                    output);
        return m_running;
    }

    bool stopServer()
    {
        const bool ok
            = pgCtl({ QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop") });
        if (ok)
            m_running = false;
        return ok;
    }

    // A port that the shared cluster and other tests are unlikely to use; a
    // taken one makes the start fail and another is tried.
    static QString somePort()
    {
        return QString::number(40000 + QRandomGenerator::global()->bounded(20000));
    }

    // Every row of the commands' tables, read over a fresh connection.
    QStringList dump()
    {
        QStringList out;
        Tdbhouse check(QStringLiteral("losscheck"));
        QString error;
        if (!check.open(m_tdb->settings(), &error))
            return { error };
        for (const QString &t : WindowCommands::tables()) {
            QSqlQuery q(check.connection());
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

    // Starts the private cluster; skips when the machine does not allow it.
    void startPrivateCluster()
    {
        m_bin = qEnvironmentVariable("HETONG_TEST_PG_BIN");
        if (m_bin.isEmpty() || !QFileInfo::exists(m_bin + QStringLiteral("/initdb")))
            QSKIP("HETONG_TEST_PG_BIN does not name the server's programs (./dev test sets it)");
        // The server runs as the user postgres, as ./dev starts its cluster.
        if (QFileInfo::exists(QStringLiteral("/usr/sbin/runuser")) && geteuid() == 0)
            m_as = { QStringLiteral("/usr/sbin/runuser"), QStringLiteral("-u"),
                     QStringLiteral("postgres"), QStringLiteral("--") };
        else
            m_as = { QStringLiteral("sudo"), QStringLiteral("-n"), QStringLiteral("-u"),
                     QStringLiteral("postgres") };
        if (!asPostgres({ QStringLiteral("true") }))
            QSKIP("cannot run programs as the user postgres to start a private server");

        QTemporaryDir parent(QDir::tempPath() + QStringLiteral("/hetong-loss-XXXXXX"));
        parent.setAutoRemove(false);
        m_folder = parent.path();
        QVERIFY(QProcess::execute(QStringLiteral("chown"), { QStringLiteral("postgres"), m_folder })
                    == 0
                || QProcess::execute(QStringLiteral("sudo"),
                                     { QStringLiteral("-n"), QStringLiteral("chown"),
                                       QStringLiteral("postgres"), m_folder })
                    == 0);
        QString output;
        QVERIFY2(asPostgres({ m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"),
                              m_folder + QStringLiteral("/data"), QStringLiteral("-U"),
                              QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
                              QStringLiteral("-E"), QStringLiteral("UTF8"),
                              QStringLiteral("--locale=C.UTF-8") },
                            &output),
                 qPrintable(output));
        for (int attempt = 0; attempt < 3 && !m_running; ++attempt) {
            m_port = somePort();
            startServer(&output);
        }
        QVERIFY2(m_running, qPrintable(output));
    }

private Q_SLOTS:
    void cleanupTestCase()
    {
        if (m_folder.isEmpty())
            return;
        m_db.reset();
        m_prompter.reset();
        m_settings.reset();
        m_tdb.reset();
        if (m_running)
            stopServer();
        // The files belong to the user postgres.
        if (!asPostgres({ QStringLiteral("rm"), QStringLiteral("-rf"),
                          m_folder + QStringLiteral("/data") }))
            qWarning("cannot remove %s", qPrintable(m_folder));
        QDir(m_folder).removeRecursively();
    }

    void everyCommandReportsTheLoss()
    {
        if (TestDatabase::current() != QLatin1String("postgres"))
            QSKIP("the embedded database has no server to stop");
        startPrivateCluster();
        if (!m_running)
            return;
        // A database on the private server, and a session with every window
        // open on its command.
        const QByteArray shared = qgetenv("HETONG_TEST_PG");
        qputenv("HETONG_TEST_PG", QStringLiteral("127.0.0.1:%1").arg(m_port).toUtf8());
        m_tdb = std::make_unique<TestDatabase>(QStringLiteral("postgres"));
        qputenv("HETONG_TEST_PG", shared);

        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<TGlobal>(m_dir->filePath(QStringLiteral("hetong.ini")));
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("adoacccon"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        const auto op = OperatorLogin::find(m_db.get(), QStringLiteral("admin"));
        QVERIFY(op);
        session().operatorCode = op->code;
        session().userId = op->userId;
        m_prompter = std::make_unique<ScriptedPrompter>();
        WindowCommands windows(m_db.get(), m_settings.get(), m_prompter.get(), m_dir->path());
        windows.seed();
        QList<QPair<QString, WindowCommands::Command>> commands;
        for (const QString &name : WindowCommands::names())
            commands.append({ name, windows.command(name) });
        // Windows that read on connections of their own, open on what they
        // read while the server ran: the receivables statistics, the home
        // screen, and a contract list longer than its first page.
        {
            Query add(m_db.get(), QStringLiteral("more"));
            for (int i = 0; i <= ContractQueries::listPageSize; ++i) {
                add.prepare(QStringLiteral("insert into h_htb(zddjh,htbh,khmc,qdrq,zje)"
                                           " values(:zddjh,:htbh,'上海宏达机械有限公司',:qdrq,1)"));
                add.setParam(QStringLiteral("zddjh"),
                             QStringLiteral("2024010100900%1").arg(i, 3, 10, QLatin1Char('0')));
                add.setParam(QStringLiteral("htbh"), QStringLiteral("HT-L%1").arg(i));
                add.setParam(QStringLiteral("qdrq"), QDate(2024, 1, 1));
                add.exec();
            }
        }
        session().loginOk = true;
        auto statsWindow = std::make_unique<TFormyskcx>();
        auto homeWindow = std::make_unique<TFormgzt>(nullptr);
        auto listWindow = std::make_unique<TFormhtcx>();
        TFormyskcx &stats = *statsWindow;
        TFormgzt &home = *homeWindow;
        TFormhtcx &list = *listWindow;
        for (QWidget *w : { static_cast<QWidget *>(&stats), static_cast<QWidget *>(&home),
                            static_cast<QWidget *>(&list) }) {
            w->resize(1000, 700);
            w->show();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!stats.isReading() && !home.isReading(), 30000);
        list.fromField()->setText(QString());
        list.toField()->setText(QString());
        list.button(QStringLiteral("查询"))->click();
        QCOMPARE(list.grid()->model()->rowCount(), ContractQueries::listPageSize);
        QVERIFY(m_prompter->messages.isEmpty());
        // Each waits for its read; the message comes when the read has failed.
        commands.append({ QStringLiteral("统计 (background)"), [&] {
                             stats.button(QStringLiteral("统计"), 0)->click();
                             QTRY_VERIFY_WITH_TIMEOUT(!stats.isReading(), 30000);
                         } });
        commands.append({ QStringLiteral("工作台 刷新 (background)"), [&] {
                             home.refresh();
                             QTRY_VERIFY_WITH_TIMEOUT(!home.isReading(), 30000);
                         } });
        commands.append({ QStringLiteral("合同列表 next page (background)"), [&] {
                             list.grid()->model()->fetchMore(QModelIndex());
                             QTRY_VERIFY_WITH_TIMEOUT(!m_prompter->messages.isEmpty(), 30000);
                         } });
        const QStringList before = dump();

        QVERIFY(stopServer());
        ReliabilityTally t;
        t.faults = 1;
        QStringList silent; // commands that did not say the connection is lost
        for (const auto &c : std::as_const(commands)) {
            m_prompter->reset();
            c.second();
            ++t.operations;
            // Said in the operator's words, not only the driver's.
            if (m_prompter->messages.isEmpty()
                || !m_prompter->messages.first().contains(QStringLiteral("连接已断开")))
                silent << c.first + QStringLiteral(" (%1)").arg(m_prompter->messages.join(u'/'));
        }

        QString output;
        QVERIFY2(startServer(&output), qPrintable(output));
        const QStringList after = dump();
        t.lost = silent.size() + (after != before ? 1 : 0);
        t.record(QStringLiteral("tst_serverloss"));

        // The windows go before the data module they use.
        commands.clear();
        listWindow.reset();
        homeWindow.reset();
        statsWindow.reset();
        m_db.reset();
        m_prompter.reset();
        m_settings.reset();
        m_tdb.reset(); // drops the database while the server runs

        QVERIFY2(silent.isEmpty(),
                 qPrintable(QStringLiteral("not reported: ") + silent.join(QStringLiteral(", "))));
        QCOMPARE(after, before);
    }
};

HETONG_DB_TEST_MAIN(TestServerLoss)

#include "tst_serverloss.moc"
