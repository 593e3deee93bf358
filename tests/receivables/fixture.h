/*
 * Gives receivables tests a database of their own and short helpers to fill and inspect it.
 * openDatabase() must succeed first, because the other non-static helpers work through db. Rows go
 * in through its query objects qin and qup and are read back through qcx, so the helpers share
 * those three queries, and each call prepares its statement afresh. closeDatabase() ends the
 * cycle, after which openDatabase() can start a new one.
 */
#pragma once

#include "query.h"
#include "tdbhouse.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

#include <memory>
#include <utility>

// A fresh database for each test function with the contracts and receipts
// the receivables tests need.
class ReceivablesFixture
{
public:
    // Declared before db, so that implicit destruction, which runs in reverse order, also drops db
    // first.
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<Tdbhouse> db;

    // A failed open is logged with its error text and reported as false, so the caller can stop
    // with QVERIFY. Both pointers are already set by then, and closeDatabase() still clears them.
    bool openDatabase()
    {
        tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        db = std::make_unique<Tdbhouse>(QStringLiteral("adoacccon"));
        QString error;
        if (!db->open(tdb->settings(), &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }
    void closeDatabase()
    {
        // db was opened with the settings of tdb, so it has to go before the database it works on.
        db.reset();
        tdb.reset();
    }

    // A contract owing zje - djje; sfwc NULL leaves the column's default.
    void addContract(const QString &htbh,
                     const QString &khmc,
                     double zje,
                     double djje,
                     const QDate &qdrq = QDate::currentDate(),
                     const QVariant &sfwc = QVariant())
    {
        Query *q = db->qin;
        q->prepare(
            QStringLiteral("insert into h_htb(zddjh,htbh,khmc,khdh,qdrq,zsl,zje,djje,wfkje)"
                           " values(:zddjh,:htbh,:khmc,:khdh,:qdrq,:zsl,:zje,:djje,:wfkje)"));
        q->setParam(QStringLiteral("zddjh"), zddjh(htbh));
        q->setParam(QStringLiteral("htbh"), htbh);
        q->setParam(QStringLiteral("khmc"), khmc);
        q->setParam(QStringLiteral("khdh"), QStringLiteral("010-6000%1").arg(htbh.right(3)));
        q->setParam(QStringLiteral("qdrq"), qdrq);
        q->setParam(QStringLiteral("zsl"), 1.0);
        q->setParam(QStringLiteral("zje"), zje);
        q->setParam(QStringLiteral("djje"), djje);
        // The owed amount is stored as computed and may be negative: 400 with 450 paid gives -50.
        q->setParam(QStringLiteral("wfkje"), zje - djje);
        q->exec();
        // Only an invalid QVariant, the default argument, skips this second statement. It is an
        // update of h_htb, so it also fails once blockContractUpdates() has run.
        if (sfwc.isValid())
            exec(QStringLiteral("update h_htb set sfwc= :sfwc where htbh= :htbh"),
                 { { QStringLiteral("sfwc"), sfwc }, { QStringLiteral("htbh"), htbh } });
    }

    // The automatic number a fixture contract gets: unique, sorted like htbh.
    static QString zddjh(const QString &htbh)
    {
        // Uniqueness rests on the last three characters of htbh: two numbers that end alike would
        // get the same value. A shorter number is used whole, so A1 gives 2024030500100A1.
        return QStringLiteral("2024030500100") + htbh.right(3);
    }

    // Writes h_hkb alone. The paid and owed amounts in h_htb are not adjusted here, so the caller
    // passes a matching djje to addContract().
    void addReceipt(const QString &zddh,
                    const QString &htbh,
                    const QString &khmc,
                    double hkje,
                    const QDateTime &djrq,
                    const QString &zy = QStringLiteral("货款"))
    {
        Query *q = db->qin;
        q->prepare(
            QStringLiteral("insert into h_hkb(zddh,sddh,htbh,zy,hkje,djrq,czy,khdh,khmc,bz)"
                           " values(:zddh,:sddh,:htbh,:zy,:hkje,:djrq,:czy,:khdh,:khmc,:bz)"));
        q->setParam(QStringLiteral("zddh"), zddh);
        q->setParam(QStringLiteral("sddh"), QVariant()); // NULL, as older rows have
        q->setParam(QStringLiteral("htbh"), htbh);
        q->setParam(QStringLiteral("zy"), zy);
        q->setParam(QStringLiteral("hkje"), hkje);
        q->setParam(QStringLiteral("djrq"), djrq);
        q->setParam(QStringLiteral("czy"), QStringLiteral("admin"));
        q->setParam(QStringLiteral("khdh"), QVariant());
        q->setParam(QStringLiteral("khmc"), khmc);
        q->setParam(QStringLiteral("bz"), QStringLiteral("应收款"));
        q->exec();
    }

    // Runs one statement on qup with named parameters, given without the colon.
    int exec(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {})
    {
        Query *q = db->qup;
        q->prepare(sql);
        for (const auto &p : params)
            q->setParam(p.first, p.second);
        return q->exec();
    }

    // The paid and owed amounts of a contract.
    std::pair<double, double> amounts(const QString &htbh)
    {
        Query *q = db->qcx;
        q->prepare(QStringLiteral("select djje,wfkje from h_htb where htbh= :htbh"));
        q->setParam(QStringLiteral("htbh"), htbh);
        q->open();
        // The figures are copied into the pair before the query is closed.
        const std::pair<double, double> r { q->number(QStringLiteral("djje")),
                                            q->number(QStringLiteral("wfkje")) };
        q->close();
        return r;
    }

    // One column of every row a select returns.
    QStringList values(const QString &sql, const QString &column)
    {
        Query *q = db->qcx;
        q->prepare(sql);
        q->open();
        const QStringList list = columnOf(q, column);
        q->close();
        return list;
    }

    // Waits until a window that reads beside itself (isReading()) has shown
    // what it read; false when it still reads after a long while.
    template<typename Window> static bool readEnded(const Window *w)
    {
        // Events are handled in slices of at most 50 ms, so isReading() and the 30 second limit
        // are checked again in between. The closing test asks the window once more, so a read that
        // ends in the last slice still counts.
        const QDeadlineTimer deadline(30000);
        while (w->isReading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return !w->isReading();
    }

    // A query that isn't open gives an empty list. The query is left open, and closing it is up to
    // the caller.
    static QStringList columnOf(Query *q, const QString &column)
    {
        QStringList list;
        if (!q->isOpen())
            return list;
        const int c = q->columnIndex(column);
        for (int r = 0; r < q->rowCount(); ++r)
            list << q->textAt(r, c);
        return list;
    }

    // Makes every later update of h_htb fail, to see what a failing second
    // statement leaves behind.
    void blockContractUpdates()
    {
        // Uses a query of its own on the same connection, which leaves qin, qup and qcx untouched.
        QSqlQuery q(db->connection());
        QStringList statements;
        if (db->backend() == Backend::Sqlite) {
            statements << QStringLiteral("CREATE TRIGGER t_block BEFORE UPDATE ON h_htb "
                                         "BEGIN SELECT RAISE(ABORT, 'blocked'); END");
        } else {
            // PostgreSQL triggers call a function, so the function must exist before the trigger
            // that names it; SQLite takes the body inline. Both fire per row, so an update that
            // matches no contract still passes.
            statements << QStringLiteral("CREATE FUNCTION f_block() RETURNS trigger AS $$ "
                                         "BEGIN RAISE EXCEPTION 'blocked'; END $$ LANGUAGE plpgsql")
                       << QStringLiteral("CREATE TRIGGER t_block BEFORE UPDATE ON h_htb "
                                         "FOR EACH ROW EXECUTE FUNCTION f_block()");
        }
        // A failing QVERIFY2 leaves only this helper: the remaining statements are skipped, while
        // the calling test runs on, marked as failed.
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text()));
    }
};
