/*
 * Sets several writers on one database and then compares what they say they did with what the
 * tables hold. The main test seeds shared contracts, starts the client processes, and merges the
 * tab-separated lines they print into one Reports. Once they have all ended, the check functions
 * read the tables through the test's own connection and add each mismatch to a common list, so one
 * disagreement does not hide the next. The second test needs no processes: it keeps a transaction
 * open on one connection while a thread imports the same goods on another. Both write a tally
 * before their final assertions, so a failed run is counted too.
 */
#include "contractstore.h"
#include "dberror.h"
#include "goodsimport.h"
#include "operatorlogin.h"
#include "query.h"
#include "reliabilitytally.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tglobal.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <future>
#include <memory>

// Several client processes (hetong-stress) at once on one database: receipts
// on the same contracts, contracts saved under the same numbers, customers
// added, goods imported and receipts deleted. Afterwards nothing is lost or
// stored twice, the amounts of every contract agree with its receipts, and
// every client that lost a collision got the system's message.
//
// HETONG_SOAK_SECONDS=<n> makes the clients run for that long, shared
// between the backends, instead of a fixed number of commands (./dev soak).
class TestConcurrency : public QObject
{
    Q_OBJECT

    // What the clients said they did.
    struct Reports
    {
        QHash<QString, QPair<QString, double>> receipts; // sddh -> contract, amount
        // Counted apart from the values: a second report of the same sddh overwrites the entry in
        // receipts and would otherwise go unseen.
        QHash<QString, int> receiptReports;
        QHash<QString, int> deleted; // sddh -> deletions reported
        QHash<QString, QString> contracts; // htbh -> zddjh
        // Clients compete for the same numbers, so each count must end at 1.
        QHash<QString, int> contractReports;
        QHash<QString, QString> customers; // djh -> name
        QHash<QString, int> lost; // kind -> collisions lost
        QHash<QString, int> ok; // kind -> commands that went through
        QStringList failures; // "kind: message" of the failures
        // The sum of the commands that went through, lost or failed, over all clients.
        qint64 operations = 0;
    };

    std::unique_ptr<TestDatabase> m_tdb;
    // The checking connection. Its one query object, qcx, is shared by values() and the check
    // functions, so each closes it before the next one prepares it.
    std::unique_ptr<Tdbhouse> m_db;
    QTemporaryDir m_dir;
    std::unique_ptr<TGlobal> m_settings;
    // Filled while the reports are read and the tables checked, and judged once at the end of the
    // test.
    QStringList m_violations;

    static constexpr int sharedContracts = 4;

    // Returns one column as text, one entry per row, and an empty list when there are no rows. It
    // takes over qcx, so it must not be called while a caller is still stepping through that
    // query.
    QStringList values(const QString &sql, const QString &column)
    {
        Query *q = m_db->qcx;
        q->prepare(sql);
        q->open();
        QStringList list;
        const int c = q->columnIndex(column);
        for (int r = 0; r < q->rowCount(); ++r)
            list << q->textAt(r, c);
        q->close();
        return list;
    }

    // Only the first 20 are printed, but all are kept. With 25 violations the log shows 20
    // warnings and the tally still records 25.
    void violation(const QString &what)
    {
        if (m_violations.size() < 20)
            qWarning("%s", qPrintable(what));
        m_violations << what;
    }

    // The contracts every client pays, each saved with a deposit as the
    // editor saves it.
    QStringList seedContracts()
    {
        QStringList numbers;
        // Number 1 becomes GX-1 with zddjh 2024030500100001, the counter being padded to three
        // digits; number 4 ends in 004.
        for (int i = 1; i <= sharedContracts; ++i) {
            ContractStore::SaveRequest r;
            ContractFields &f = r.fields;
            f.cjmc = QStringLiteral("卖方");
            f.khmc = QStringLiteral("买方");
            f.htbh = QStringLiteral("GX-%1").arg(i);
            f.zddjh = QStringLiteral("2024030500100%1").arg(i, 3, 10, QLatin1Char('0'));
            f.qdrq = QStringLiteral("2024-03-05");
            for (ContractLine &l : f.lines)
                l = { {}, {}, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") };
            f.zsl = QStringLiteral("1");
            f.zje = QStringLiteral("100000");
            // Each contract gets a different deposit, from 100 to 400. The deposit is itself
            // stored as a receipt, which is why checkContracts() can compare djje with the sum of
            // all receipts.
            f.djje = QString::number(i * 100);
            r.operatorCode = session().operatorCode;
            r.userId = session().userId;
            const ContractStore::SaveResult saved = ContractStore::save(m_db.get(), r, *m_settings);
            // QVERIFY returns without a value and so cannot be used in a function that returns a
            // list. Without its contracts the test has no meaning, so the program stops.
            if (!saved.saved)
                qFatal("seed contract not saved: %s", qPrintable(saved.message));
            numbers << f.htbh;
        }
        return numbers;
    }

    // The contract numbers are joined by commas, so none may contain one.
    QStringList clientArguments(int id, const QStringList &contracts, double seconds, int rounds)
    {
        const ConnectionSettings &s = m_tdb->settings();
        QStringList args { QStringLiteral("--driver"),    s.backendName(),
                           QStringLiteral("--database"),  s.database,
                           QStringLiteral("--id"),        QString::number(id),
                           QStringLiteral("--contracts"), contracts.join(u',') };
        // An SQLite database is named by its file alone; the others also need to be told where the
        // server is.
        if (s.backend != Backend::Sqlite) {
            args << QStringLiteral("--server") << s.server << QStringLiteral("--port") << s.port
                 << QStringLiteral("--user") << s.user;
        }
        // A running time takes precedence over a number of rounds; a client is given one or the
        // other.
        if (seconds > 0)
            args << QStringLiteral("--seconds") << QString::number(seconds);
        else
            args << QStringLiteral("--rounds") << QString::number(rounds);
        return args;
    }

    // Adds one client's output to r, so it is called once per client on the same object. Each line
    // is a record whose first field names its kind. A known kind with the wrong number of fields,
    // as when a message contains a tab, drops to the last branch and counts as a violation.
    void readReport(const QString &output, Reports &r)
    {
        const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList f = line.split(u'\t');
            const QString &what = f.at(0);
            if (what == QLatin1String("receipt") && f.size() == 5) {
                // Field 2 is not used; 3 is the contract and 4 the amount.
                r.receipts.insert(f[1], { f[3], f[4].toDouble() });
                ++r.receiptReports[f[1]];
            } else if (what == QLatin1String("deleted") && f.size() == 2) {
                ++r.deleted[f[1]];
            } else if (what == QLatin1String("contract") && f.size() == 3) {
                r.contracts.insert(f[1], f[2]);
                ++r.contractReports[f[1]];
            } else if (what == QLatin1String("customer") && f.size() == 3) {
                r.customers.insert(f[1], f[2]);
            } else if (what == QLatin1String("lost") && f.size() == 3) {
                // The loser of a collision is told by the system's own text.
                if (f[2].trimmed().isEmpty())
                    violation(QStringLiteral("a lost %1 without a message").arg(f[1]));
            } else if (what == QLatin1String("failed") && f.size() == 3) {
                r.failures << f[1] + QStringLiteral(": ") + f[2];
            } else if (what == QLatin1String("summary") && f.size() == 5) {
                // The labels are cut off by length: "ok=12", "lost=3" and "failed=0" give 12, 3
                // and 0 and add 15 operations. Text that is not a number counts as 0.
                const int ok = f[2].mid(3).toInt();
                const int lost = f[3].mid(5).toInt();
                const int failed = f[4].mid(7).toInt();
                // A missing kind starts at 0. Both hashes are filled together, so they have the
                // same keys.
                r.ok[f[1]] += ok;
                r.lost[f[1]] += lost;
                r.operations += ok + lost + failed;
            } else {
                violation(QStringLiteral("a client wrote an unknown line: %1").arg(line));
            }
        }
    }

    // Receipts are told apart by their manual number (sddh); a deleted
    // receipt's number may be drawn again.
    void checkReceipts(const Reports &r)
    {
        // Compares in both directions: each stored receipt must have been reported, and each
        // reported one must be stored or deleted.
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select zddh,sddh,htbh,hkje,zy from h_hkb"));
        q->open();
        QHash<QString, int> numbers;
        QHash<QString, int> stored; // sddh -> rows
        for (q->first(); !q->eof(); q->next()) {
            // Counted before deposits are skipped, because zddh must be unique over all receipts,
            // deposits included.
            ++numbers[q->text(QStringLiteral("zddh"))];
            // The clients write this note on their receipts, and it is what tells their rows from
            // the deposits saved with the contracts.
            if (q->text(QStringLiteral("zy")) != QStringLiteral("货款"))
                continue; // a deposit
            const QString sddh = q->text(QStringLiteral("sddh"));
            ++stored[sddh];
            // Contract and amount are compared as a pair and exactly, without the margin that
            // checkContracts() allows for sums.
            const QPair<QString, double> values { q->text(QStringLiteral("htbh")),
                                                  q->number(QStringLiteral("hkje")) };
            if (!r.receipts.contains(sddh))
                violation(QStringLiteral("receipt %1 stored but no client stored it").arg(sddh));
            else if (r.receipts.value(sddh) != values)
                violation(QStringLiteral("receipt %1 stored with other values").arg(sddh));
        }
        q->close();
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
            if (it.value() != 1)
                violation(
                    QStringLiteral("number %1 held by %2 receipts").arg(it.key()).arg(it.value()));
        }
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (it.value() != 1)
                violation(
                    QStringLiteral("receipt %1 stored %2 times").arg(it.key()).arg(it.value()));
        }
        for (auto it = r.receiptReports.cbegin(); it != r.receiptReports.cend(); ++it) {
            if (it.value() != 1)
                violation(
                    QStringLiteral("receipt %1 reported %2 times").arg(it.key()).arg(it.value()));
        }
        // Every receipt stored is still there or was deleted once, and only
        // stored receipts were deleted.
        for (auto it = r.receipts.cbegin(); it != r.receipts.cend(); ++it) {
            // value() gives 0 for a missing key, so the sum must be 1: stored 1 and deleted 0, or
            // 0 and 1. A sum of 0 is a lost receipt. A sum of 2 is a deletion that left the row in
            // place, or one that two clients both reported.
            const int times = stored.value(it.key()) + r.deleted.value(it.key());
            if (times != 1)
                violation(QStringLiteral("receipt %1: stored %2 times, deleted %3 times")
                              .arg(it.key())
                              .arg(stored.value(it.key()))
                              .arg(r.deleted.value(it.key())));
        }
        // The loop above only visits reported receipts and would miss a deletion of an unknown
        // one.
        for (auto it = r.deleted.cbegin(); it != r.deleted.cend(); ++it) {
            if (!r.receipts.contains(it.key()))
                violation(QStringLiteral("receipt %1 deleted but never stored").arg(it.key()));
        }
    }

    void checkContracts(const Reports &r)
    {
        // The paid amount is the deposit receipt plus the other receipts.
        QHash<QString, double> paid;
        // The database adds up the receipts per contract, and the query is closed before it is
        // prepared again for the contracts.
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select htbh,sum(hkje) as paid from h_hkb group by htbh"));
        q->open();
        for (q->first(); !q->eof(); q->next())
            paid.insert(q->text(QStringLiteral("htbh")), q->number(QStringLiteral("paid")));
        q->close();

        q->prepare(QStringLiteral("select htbh,zddjh,zje,djje,wfkje from h_htb"));
        q->open();
        QHash<QString, int> htbh;
        QHash<QString, int> zddjh;
        QHash<QString, QString> zddjhOf;
        for (q->first(); !q->eof(); q->next()) {
            const QString number = q->text(QStringLiteral("htbh"));
            ++htbh[number];
            ++zddjh[q->text(QStringLiteral("zddjh"))];
            zddjhOf.insert(number, q->text(QStringLiteral("zddjh")));
            const double zje = q->number(QStringLiteral("zje"));
            const double djje = q->number(QStringLiteral("djje"));
            const double wfkje = q->number(QStringLiteral("wfkje"));
            // Sums of doubles are not exact, so half a cent is allowed. A contract without
            // receipts compares with 0. A lost update shows up here: with a deposit of 200 and two
            // receipts of 50, djje must be 300, and 250 means one client overwrote the other.
            if (std::abs(djje - paid.value(number)) > 0.005)
                violation(QStringLiteral("contract %1: djje %2, receipts %3")
                              .arg(number)
                              .arg(djje)
                              .arg(paid.value(number)));
            // The open amount must follow the paid one: 100000 less 300 leaves 99700.
            if (std::abs(wfkje - (zje - djje)) > 0.005)
                violation(QStringLiteral("contract %1: wfkje %2, zje %3, djje %4")
                              .arg(number)
                              .arg(wfkje)
                              .arg(zje)
                              .arg(djje));
        }
        q->close();
        for (auto it = htbh.cbegin(); it != htbh.cend(); ++it) {
            if (it.value() > 1)
                violation(QStringLiteral("htbh %1 stored %2 times").arg(it.key()).arg(it.value()));
        }
        for (auto it = zddjh.cbegin(); it != zddjh.cend(); ++it) {
            if (it.value() > 1)
                violation(QStringLiteral("zddjh %1 stored %2 times").arg(it.key()).arg(it.value()));
        }
        // Covers only contracts the clients saved; the seeded ones are not in the reports. If two
        // clients both believe they saved one number, the count is 2.
        for (auto it = r.contractReports.cbegin(); it != r.contractReports.cend(); ++it) {
            if (it.value() != 1)
                violation(QStringLiteral("contract %1 reported saved by %2 clients")
                              .arg(it.key())
                              .arg(it.value()));
            // A contract reported but not stored has an empty zddjh here and is caught by the same
            // comparison.
            if (zddjhOf.value(it.key()) != r.contracts.value(it.key()))
                violation(QStringLiteral("contract %1 saved as %2 but stored as %3")
                              .arg(it.key(), r.contracts.value(it.key()), zddjhOf.value(it.key())));
        }
        // Looks from the receipts to the contracts, since the loop over h_htb cannot see a receipt
        // whose contract is absent.
        for (auto it = paid.cbegin(); it != paid.cend(); ++it) {
            if (!htbh.contains(it.key()))
                violation(
                    QStringLiteral("receipts of a contract %1 that is not stored").arg(it.key()));
        }
    }

    void checkCustomersAndGoods(const Reports &r)
    {
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select djh,khmc from h_khxxb"));
        q->open();
        QHash<QString, QString> stored;
        for (q->first(); !q->eof(); q->next()) {
            const QString djh = q->text(QStringLiteral("djh"));
            // Tested before the insert, which would replace the first name.
            if (stored.contains(djh))
                violation(QStringLiteral("customer number %1 stored twice").arg(djh));
            stored.insert(djh, q->text(QStringLiteral("khmc")));
        }
        q->close();
        for (auto it = r.customers.cbegin(); it != r.customers.cend(); ++it) {
            // A missing customer gives an empty name, so a lost row and a changed name are both
            // reported here.
            if (stored.value(it.key()) != it.value())
                violation(QStringLiteral("customer %1 (%2) lost").arg(it.key(), it.value()));
        }
        // Finds rows that no client reported. This counts on the table having no customers before
        // the clients start.
        if (stored.size() != r.customers.size())
            violation(QStringLiteral("%1 customers stored, %2 reported")
                          .arg(stored.size())
                          .arg(r.customers.size()));

        // Goods are identified by spmc and gg together: the same name with another gg is a
        // different article. Only pairs held by more than one row come back, so an empty list is
        // the good result.
        const QStringList pairs = values(QStringLiteral("select spmc,gg,count(*) as n from h_spmcb "
                                                        "group by spmc,gg having count(*) > 1"),
                                         QStringLiteral("spmc"));
        for (const QString &p : pairs)
            violation(QStringLiteral("goods %1 stored more than once").arg(p));
    }

private Q_SLOTS:
    void init()
    {
        m_violations.clear();
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("checker"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        m_settings = std::make_unique<TGlobal>(m_dir.filePath(QStringLiteral("hetong.ini")));
        // The seeded contracts are saved in this operator's name, so the code and id must come
        // from a row that is really in the database.
        const auto op = OperatorLogin::find(m_db.get(), QStringLiteral("admin"));
        QVERIFY(op);
        session().operatorCode = op->code;
        session().userId = op->userId;
    }

    void cleanup()
    {
        // The connection is closed before its database is taken away.
        m_db.reset();
        m_tdb.reset();
    }

    void clientsAtOnce()
    {
        const bool sqlite = m_tdb->backend() == QLatin1String("sqlite");
        // The embedded file is shared by the clients of one computer: two.
        const int clients = sqlite ? 2 : 6;
        // An unset or unreadable variable counts as 0, which selects the fixed number of rounds.
        // With 600 seconds and three backends, each backend gets 200.
        const double soak = qEnvironmentVariableIntValue("HETONG_SOAK_SECONDS")
            / double(TestDatabase::backends().size());
        const int rounds = sqlite ? 80 : 60;

        // Done before any client starts, so that all of them find the contracts they are to pay.
        const QStringList contracts = seedContracts();
        // The note the clients give is a known phrase already.
        QSqlQuery(m_db->connection())
            .exec(QStringLiteral("insert into x_zyb(zymc) values('货款')"));

        // The client program is expected in the same directory as this test.
        const QString program
            = QCoreApplication::applicationDirPath() + QStringLiteral("/hetong-stress");
        QVERIFY2(QFileInfo::exists(program), qPrintable(program));
        std::vector<std::unique_ptr<QProcess>> processes;
        // start() does not wait for the process to end, so the clients overlap. The ids begin at 1
        // and differ for each client. A QProcess can be neither copied nor moved, hence the
        // pointers.
        for (int id = 1; id <= clients; ++id) {
            auto p = std::make_unique<QProcess>();
            // Error output is kept apart, or it would end up among the report lines and be counted
            // as unknown ones.
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start(program, clientArguments(id, contracts, soak, rounds));
            processes.push_back(std::move(p));
        }
        Reports reports;
        // In milliseconds: the running time plus four minutes, so 200 seconds of soak give 440000.
        const int wait = int(soak * 1000) + 240000;
        for (auto &p : processes) {
            // A failed check returns at once, and the QProcess destructors then kill the clients
            // still running.
            QVERIFY2(p->waitForFinished(wait), "a client did not end");
            const QString errors = QString::fromUtf8(p->readAllStandardError());
            // Checked before the exit code, which means nothing after a crash.
            QVERIFY2(p->exitStatus() == QProcess::NormalExit, qPrintable(errors));
            QVERIFY2(p->exitCode() == 0, qPrintable(errors));
            readReport(QString::fromUtf8(p->readAllStandardOutput()), reports);
        }

        // The tables are read only after the last client has ended; earlier, a receipt could be
        // stored but not yet reported.
        checkReceipts(reports);
        checkContracts(reports);
        checkCustomersAndGoods(reports);
        // Losing a collision is an expected outcome and is not listed here; any other failure is a
        // violation.
        for (const QString &f : std::as_const(reports.failures))
            violation(QStringLiteral("a command failed without losing a collision: %1").arg(f));
        if (sqlite) {
            // SQLite answers with the single row "ok" when it finds nothing wrong, and with a row
            // per problem otherwise.
            const QStringList integrity = values(QStringLiteral("PRAGMA integrity_check"),
                                                 QStringLiteral("integrity_check"));
            if (integrity != QStringList { QStringLiteral("ok") })
                violation(QStringLiteral("the file is damaged: %1").arg(integrity.join(u' ')));
        }

        QStringList kinds;
        for (auto it = reports.ok.cbegin(); it != reports.ok.cend(); ++it)
            kinds << QStringLiteral("%1 ok=%2 lost=%3")
                         .arg(it.key())
                         .arg(it.value())
                         .arg(reports.lost.value(it.key()));
        // A QHash has no fixed order; sorting keeps the summary lines of different runs
        // comparable.
        kinds.sort();
        qInfo("%s: %d clients, %lld commands; %s", qPrintable(m_tdb->backend()), clients,
              reports.operations, qPrintable(kinds.join(QStringLiteral("; "))));

        ReliabilityTally t;
        t.clients = clients;
        t.operations = reports.operations;
        t.lost = m_violations.size();
        t.record(QStringLiteral("tst_concurrency"));

        // The full count is in the tally; the failure text shows the first five.
        QVERIFY2(m_violations.isEmpty(), qPrintable(m_violations.mid(0, 5).join(u'\n')));
        // The clients did collide: every one tries the same contract numbers.
        QVERIFY(reports.lost.value(QStringLiteral("contract")) > 0);
        // Without this, a run in which no receipt was ever stored would agree with itself and
        // pass.
        QVERIFY(reports.ok.value(QStringLiteral("receipt")) > 0);
    }

    // A client imports goods while another client's replacement of the same
    // goods is not yet committed: the import waits for it and replaces its
    // row, leaving one.
    void goodsReplacedOnceWhenClientsOverlap()
    {
        // Plays the client that holds the goods, on a connection separate from the one that reads
        // the result.
        Tdbhouse other(QStringLiteral("other"));
        QString error;
        QVERIFY2(other.open(m_tdb->settings(), &error), qPrintable(error));
        const bool sqlite = m_tdb->backend() == QLatin1String("sqlite");
        QSqlQuery q(other.connection());
        // In SQLite, IMMEDIATE takes the write lock right at the start, while a plain BEGIN waits
        // for the first write.
        QVERIFY(q.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")));
        // Deleting and inserting in one transaction makes the replacement that the import must
        // wait for. Its price is 1 and the importer's is 2, so the final price tells whose row
        // remained.
        QVERIFY(q.exec(QStringLiteral("delete from h_spmcb where spmc='离心水泵' and gg='IS65'")));
        QVERIFY(q.exec(
            QStringLiteral("insert into h_spmcb(spmc,gg,dw,dj) values('离心水泵','IS65','台',1)")));

        const ConnectionSettings settings = m_tdb->settings();
        // The async policy forces a new thread. With the default one the import could be put off
        // until get(), after the commit, and nothing would overlap. The settings are captured by
        // value, so the thread does not touch the test's members.
        std::future<QString> import = std::async(std::launch::async, [settings] {
            QString failure;
            {
                // A Qt database connection may only be used in the thread that created it, so it
                // is opened here. The inner scope closes it before the result is handed over.
                Tdbhouse db(QStringLiteral("importer"));
                if (!db.open(settings, &failure))
                    return failure;
                GoodsImport::Row r;
                r.sheetRow = 2;
                r.spmc = QStringLiteral("离心水泵");
                r.gg = QStringLiteral("IS65");
                r.dw = QStringLiteral("台");
                r.dj = 2;
                // A database error becomes the returned text and fails the comparison below with
                // its message. Another kind of exception would be thrown again by get().
                try {
                    GoodsImport::run(&db, { r });
                } catch (const DbError &e) {
                    failure = e.message();
                }
            }
            return failure;
        });
        // The import reaches the goods while the other client still holds them.
        QThread::msleep(300);
        // Must come before get(): the import waits for this transaction, and this thread would
        // otherwise wait for the import.
        QVERIFY(q.exec(QStringLiteral("COMMIT")));
        QCOMPARE(import.get(), QString());

        const QStringList prices
            = values(QStringLiteral("select dj from h_spmcb where spmc='离心水泵' and gg='IS65'"),
                     QStringLiteral("dj"));
        ReliabilityTally t;
        t.clients = 2;
        t.operations = 2;
        // No row at all counts as a loss just as two rows do.
        t.lost = prices.size() == 1 ? 0 : 1;
        t.record(QStringLiteral("tst_concurrency"));
        // Checks the number of rows and the winner at once: "1" alone would mean the import had no
        // effect, and two entries that it did not see the row committed before it.
        QCOMPARE(prices, QStringList { QStringLiteral("2") });
    }
};

HETONG_DB_TEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
