/*
 * Seeds an SQLite database with four contracts, starts two client processes on it and copies the
 * database again and again while they run. Afterwards the rules are checked with SQL on the
 * copies, and one from the middle is restored over the database. The order matters: the clients
 * must have ended before the receipt counts are compared and before the file is replaced. The two
 * static helpers take a file path rather than the test's connection, so they work alike on a copy,
 * the live database and the file kept by the restore.
 */
#include "contractstore.h"
#include "databasebackup.h"
#include "operatorlogin.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tglobal.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <vector>

// Copies of the embedded database taken while clients (hetong-stress) pay,
// delete receipts and save contracts: every copy is one consistent moment, so
// each contract's paid amount agrees with its receipts, and a copy put back
// after the clients are gone is such a database again.
class TestBackupWrites : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Broken rules in a database file: a paid amount that is not the sum of
    // the contract's receipts, an owed amount that is not the rest, a
    // contract number twice; "" when none.
    static QString broken(const QString &file)
    {
        // Qt keeps connections in a process-wide registry by name, and adding a name again
        // replaces the earlier connection. A fresh UUID keeps this check apart from the
        // connections of the test and of other checks.
        const QString name = QUuid::createUuid().toString(QUuid::Id128);
        QString found;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            // Read-only, so the check cannot alter the file it judges, and a missing file fails to
            // open instead of being created empty and found without faults.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open())
                return QStringLiteral("cannot open");
            QSqlQuery q(db);
            // The sum over no receipts is null, so coalesce turns it into 0 and a contract without
            // receipts must have djje 0. The tolerance of 0.005 absorbs floating-point remainders.
            // With zje 100000 and djje 100, wfkje has to be 99900; a receipt of 50 copied without
            // its contract update would give a difference of 50 and be reported.
            q.exec(QStringLiteral(
                "select htbh, djje, wfkje, zje, (select sum(hkje) from h_hkb r where "
                "r.htbh=c.htbh) from h_htb c where abs(coalesce(djje,0)-coalesce((select "
                "sum(hkje) from h_hkb r where r.htbh=c.htbh),0)) > 0.005 or "
                "abs(coalesce(wfkje,0)-(coalesce(zje,0)-coalesce(djje,0))) > 0.005"));
            if (q.next())
                found
                    = QStringLiteral("contract %1: djje %2 wfkje %3 zje %4 receipts %5")
                          .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString(), q.value(4).toString());
            q.exec(QStringLiteral("select htbh from h_htb group by htbh having count(*) > 1"));
            if (q.next())
                found += QStringLiteral(" contract %1 twice").arg(q.value(0).toString());
        }
        // Runs after the inner block has destroyed db and q, because Qt warns when a connection is
        // removed while a database or query object still uses it.
        QSqlDatabase::removeDatabase(name);
        return found;
    }

    // Takes the row count of h_hkb from the verification of the file; -1, which no real count can
    // be, stands for a failed verification or a table missing from the counts.
    static qint64 receipts(const QString &file)
    {
        DatabaseBackup::Counts counts;
        if (!DatabaseBackup::verify(file, &counts, nullptr))
            return -1;
        for (const DatabaseBackup::TableCount &c : std::as_const(counts)) {
            if (c.table == QLatin1String("h_hkb"))
                return c.rows;
        }
        return -1;
    }

private Q_SLOTS:
    void copiesWhileClientsWrite()
    {
        TestDatabase tdb(QStringLiteral("sqlite"));
        const QString database = tdb.settings().database;
        TGlobal settings(m_dir.filePath(QStringLiteral("hetong.ini")));
        QStringList contracts;
        {
            // The seeding connection lives in this block and is gone before the clients start.
            Tdbhouse db(QStringLiteral("seed"));
            QString error;
            QVERIFY2(db.open(tdb.settings(), &error), qPrintable(error));
            const auto op = OperatorLogin::find(&db, QStringLiteral("admin"));
            QVERIFY(op);
            session().operatorCode = op->code;
            session().userId = op->userId;
            for (int i = 1; i <= 4; ++i) {
                ContractStore::SaveRequest r;
                ContractFields &f = r.fields;
                f.cjmc = QStringLiteral("卖方");
                f.khmc = QStringLiteral("买方");
                f.htbh = QStringLiteral("BF-%1").arg(i);
                // The number is padded to three digits, so i = 1 gives 2024030500200001 and the
                // four contracts get different numbers. Their deposits run from 100 to 400.
                f.zddjh = QStringLiteral("2024030500200%1").arg(i, 3, 10, QLatin1Char('0'));
                f.qdrq = QStringLiteral("2024-03-05");
                for (ContractLine &l : f.lines)
                    l = {
                        {}, {}, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")
                    };
                f.zsl = QStringLiteral("1");
                f.zje = QStringLiteral("100000");
                f.djje = QString::number(i * 100);
                r.operatorCode = session().operatorCode;
                r.userId = session().userId;
                const ContractStore::SaveResult saved = ContractStore::save(&db, r, settings);
                QVERIFY2(saved.saved, qPrintable(saved.message));
                contracts << f.htbh;
            }
            QSqlQuery(db.connection())
                .exec(QStringLiteral("insert into x_zyb(zymc) values('货款')"));
        }

        const QString program
            = QCoreApplication::applicationDirPath() + QStringLiteral("/hetong-stress");
        QVERIFY2(QFileInfo::exists(program), qPrintable(program));
        std::vector<std::unique_ptr<QProcess>> clients;
        for (int id = 1; id <= 2; ++id) {
            auto p = std::make_unique<QProcess>();
            // Both clients get the same list, BF-1,BF-2,BF-3,BF-4, so they compete for the same
            // contracts; the id tells them apart.
            p->start(program,
                     { QStringLiteral("--driver"), QStringLiteral("sqlite"),
                       QStringLiteral("--database"), database, QStringLiteral("--id"),
                       QString::number(id), QStringLiteral("--contracts"), contracts.join(u','),
                       QStringLiteral("--rounds"), QStringLiteral("120") });
            QVERIFY(p->waitForStarted());
            clients.push_back(std::move(p));
        }
        const auto running = [&clients] {
            for (const auto &p : clients) {
                if (p->state() != QProcess::NotRunning)
                    return true;
            }
            return false;
        };

        // Copies one after another until the clients are done.
        QStringList copies;
        QStringList failures;
        // The limit of 200 ends the loop even if the clients keep running. File name and way of
        // copying follow from the number of copies made: copy-000 is taken without the flag,
        // copy-001 with it.
        while (running() && copies.size() < 200) {
            const QString copy = m_dir.filePath(
                QStringLiteral("copy-%1.db").arg(copies.size(), 3, 10, QLatin1Char('0')));
            QString error;
            // Every other copy is the client's daily copy: a few pages at a
            // time in one read transaction, stoppable.
            const std::atomic_bool neverStopped = false;
            const bool stoppable = copies.size() % 2;
            if (DatabaseBackup::backup(database, copy, nullptr, &error,
                                       stoppable ? &neverStopped : nullptr))
                copies << copy;
            else
                failures << error;
            // QProcess learns through the event loop that a client has ended; without handling
            // events here running() would stay true.
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        // Waiting is needed when the loop stopped at its limit. Failed copies are checked after
        // this, so that a failure there does not destroy QProcess objects whose clients still run.
        for (auto &p : clients) {
            QVERIFY2(p->state() == QProcess::NotRunning || p->waitForFinished(240000),
                     "a client did not end");
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        qInfo("%lld copies taken while the clients wrote", qint64(copies.size()));
        QVERIFY(copies.size() >= 2);
        // The clients wrote between the first copy and the end.
        QVERIFY(receipts(copies.first()) < receipts(database));

        for (const QString &copy : std::as_const(copies)) {
            const QString rules = broken(copy);
            QVERIFY2(rules.isEmpty(), qPrintable(QFileInfo(copy).fileName() + u' ' + rules));
        }

        // A copy taken in the middle goes back in place of the database.
        const QString middle = copies.at(copies.size() / 2);
        // Filled by restore with the path of a file that is checked below as a database of its
        // own.
        QString kept;
        QString error;
        DatabaseBackup::Counts counts;
        QCOMPARE(DatabaseBackup::restore(database, middle, &kept, &counts, &error),
                 DatabaseBackup::RestoreResult::Restored);
        QCOMPARE(receipts(database), receipts(middle));
        QVERIFY(broken(database).isEmpty());
        QVERIFY(broken(kept).isEmpty());
        // Opening through the ordinary database class shows that the program accepts the restored
        // file, beyond its rows agreeing.
        Tdbhouse reopened(QStringLiteral("reopened"));
        QVERIFY2(reopened.open(tdb.settings(), &error), qPrintable(error));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestBackupWrites tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_backupwrites.moc"
