#include "dberror.h"
#include "postgrescopy.h"
#include "sqlitestatement.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "transaction.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <memory>

// The writers that bypass QSqlQuery for many rows: statements prepared on
// SQLite's own handle, COPY on PostgreSQL's. Texts must arrive exactly as
// given, a refused row must fail the write with the server's reason, and the
// connection must stay usable for the statements after it.
class TestBulkWrite : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;

    bool onSqlite() const { return m_db->backend() == Backend::Sqlite; }

    // Writes the rows into h_spmcb (spmc, gg, dj) the backend's bulk way.
    void write(const QList<std::tuple<QString, QString, double>> &rows)
    {
        if (onSqlite()) {
            SqliteStatement insert(m_db.get(),
                                   QStringLiteral("insert into h_spmcb(spmc,gg,dj) values(?,?,?)"));
            for (const auto &[spmc, gg, dj] : rows) {
                // Texts are bound from QString and from UTF-8.
                const QByteArray utf8 = gg.toUtf8();
                insert.bind(1, spmc);
                insert.bindUtf8(2, utf8);
                insert.bind(3, dj);
                insert.exec();
            }
        } else {
            PostgresCopy copy(m_db.get(), QStringLiteral("COPY h_spmcb(spmc,gg,dj) FROM STDIN"));
            for (const auto &[spmc, gg, dj] : rows) {
                copy.add(spmc);
                copy.add(gg);
                copy.add(dj);
                copy.endRow();
            }
            copy.finish();
        }
    }

    int goodsCount()
    {
        QSqlQuery q(m_db->connection());
        if (!q.exec(QStringLiteral("select count(*) from h_spmcb")) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // A check the test adds so that the database refuses a row.
    void refuseNegativePrices()
    {
        QSqlQuery q(m_db->connection());
        QVERIFY(q.exec(onSqlite()
                           ? QStringLiteral("create trigger refuse before insert on h_spmcb "
                                            "when new.dj < 0 begin select raise(abort, "
                                            "'negative price'); end")
                           : QStringLiteral("alter table h_spmcb add constraint negative_price "
                                            "check (dj >= 0)")));
    }

private Q_SLOTS:
    void init()
    {
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("test"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
    }
    void cleanup()
    {
        m_db.reset();
        m_tdb.reset();
    }

    // Texts with the characters COPY's text format escapes, an empty text
    // and NULL kept apart, characters outside the BMP, prices exact.
    void valuesArriveUnchanged_data()
    {
        QTest::addColumn<QString>("spmc");
        QTest::addColumn<QString>("gg");
        QTest::addColumn<double>("dj");
        QTest::newRow("chinese") << "不锈钢阀门" << "XH-1" << 12.5;
        QTest::newRow("tab and newlines") << "a\tb" << "c\nd\re" << 0.1;
        QTest::newRow("backslashes") << "C:\\货\\" << "\\N" << -3.25;
        QTest::newRow("copy end marker") << "\\." << "." << 1e300;
        QTest::newRow("empty text") << "" << "x" << 0.0;
        QTest::newRow("null") << QString() << QString() << 7.0;
        QTest::newRow("outside the BMP") << "阀门😀" << "𠀀" << 123456789.123;
    }
    void valuesArriveUnchanged()
    {
        QFETCH(QString, spmc);
        QFETCH(QString, gg);
        QFETCH(double, dj);
        {
            Transaction tx(m_db.get());
            write({ { spmc, gg, dj }, { QStringLiteral("next"), QStringLiteral("row"), 1.0 } });
            tx.commit();
        }
        QSqlQuery q(m_db->connection());
        QVERIFY(q.exec(QStringLiteral("select spmc,gg,dj from h_spmcb order by iid")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).isNull(), spmc.isNull());
        QCOMPARE(q.value(0).toString(), spmc);
        QCOMPARE(q.value(1).isNull(), gg.isNull());
        QCOMPARE(q.value(1).toString(), gg);
        QCOMPARE(q.value(2).toDouble(), dj);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("next"));
        QVERIFY(!q.next());
    }

    // A row refused far into the write: the error names the reason, the
    // transaction keeps nothing, and the connection goes on working.
    void refusedRowKeepsNothing()
    {
        refuseNegativePrices();
        QList<std::tuple<QString, QString, double>> rows;
        for (int i = 0; i < 5000; ++i)
            rows.append({ QStringLiteral("商品%1").arg(i), QStringLiteral("XH"), i == 4321 ? -1 : i });
        QString message;
        try {
            Transaction tx(m_db.get());
            write(rows);
            tx.commit();
        } catch (const DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(onSqlite() ? QStringLiteral("negative price")
                                             : QStringLiteral("negative_price")),
                 qPrintable(message));
        QCOMPARE(goodsCount(), 0);

        rows.removeAt(4321);
        Transaction tx(m_db.get());
        write(rows);
        tx.commit();
        QCOMPARE(goodsCount(), 4999);
    }

    // A write left unfinished by a failure elsewhere keeps nothing either.
    void unfinishedWriteKeepsNothing()
    {
        if (onSqlite())
            QSKIP("a SQLite statement writes its row at once");
        try {
            Transaction tx(m_db.get());
            PostgresCopy copy(m_db.get(), QStringLiteral("COPY h_spmcb(spmc,gg) FROM STDIN"));
            copy.add(QStringLiteral("a"));
            copy.add(QStringLiteral("b"));
            copy.endRow();
            throw DbError(QStringLiteral("stopped"));
        } catch (const DbError &) {
        }
        QCOMPARE(goodsCount(), 0);
        Transaction tx(m_db.get());
        write({ { QStringLiteral("a"), QStringLiteral("b"), 1.0 } });
        tx.commit();
        QCOMPARE(goodsCount(), 1);
    }

    // A statement the database cannot prepare, or a COPY it refuses to
    // start, fails at once with the reason.
    void badStatement()
    {
        QString message;
        try {
            if (onSqlite())
                SqliteStatement(m_db.get(), QStringLiteral("insert into no_table values(?)"));
            else
                PostgresCopy(m_db.get(), QStringLiteral("COPY no_table FROM STDIN"));
        } catch (const DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("no_table")), qPrintable(message));
        QCOMPARE(goodsCount(), 0);
    }
};

HETONG_DB_TEST_MAIN(TestBulkWrite)
#include "tst_bulkwrite.moc"
