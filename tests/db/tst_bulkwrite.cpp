#include "bulkwriter.h"
#include "dberror.h"
#include "sqlitelibrary.h"
#include "sqlitestatement.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "transaction.h"

#include <QApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <optional>

using Strategy = BulkWriter::Strategy;
using Value = BulkWriter::Value;
Q_DECLARE_METATYPE(BulkWriter::Strategy)

// The bulk writer in every way it writes on the backend: statements on
// SQLite's own handle, COPY on PostgreSQL, the driver's own statements in
// batches and row by row. Texts must arrive exactly as given, rows replace
// the stored rows of their keys, a refused row must fail the write with the
// server's reason, and the connection must stay usable for the statements
// after it.
class TestBulkWrite : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;
    bool m_refusing = false; // refuseNegativePrices() was called

    static bool onSqlite() { return TestDatabase::current() == QLatin1String("sqlite"); }

    static QList<Strategy> strategies()
    {
        return { onSqlite() ? Strategy::SqliteHandle : Strategy::PostgresCopy, Strategy::Statements,
                 Strategy::RowByRow };
    }

    static const char *nameOf(Strategy s)
    {
        switch (s) {
        case Strategy::SqliteHandle:
            return "sqlite handle";
        case Strategy::PostgresCopy:
            return "copy";
        case Strategy::Statements:
            return "statements";
        case Strategy::RowByRow:
            break;
        }
        return "row by row";
    }

    static void addStrategyColumn() { QTest::addColumn<Strategy>("strategy"); }

    static void addStrategyRows()
    {
        addStrategyColumn();
        for (const Strategy s : strategies())
            QTest::newRow(nameOf(s)) << s;
    }

    static BulkWriter::Target goods(const QStringList &keys = {})
    {
        return { QStringLiteral("h_spmcb"),
                 { QStringLiteral("spmc"), QStringLiteral("gg"), QStringLiteral("dj") },
                 keys };
    }

    using Rows = QList<std::tuple<QString, QString, double>>;

    // Writes the rows into h_spmcb (spmc, gg, dj) in one transaction.
    void write(Strategy strategy, const Rows &rows, const QStringList &keys = {})
    {
        Transaction tx(m_db.get());
        BulkWriter writer(m_db.get(), goods(keys), strategy);
        QCOMPARE(writer.strategy(), strategy);
        for (const auto &[spmc, gg, dj] : rows)
            writer.add({ spmc, gg, dj });
        writer.finish();
        tx.commit();
    }

    int goodsCount()
    {
        QSqlQuery q(m_db->connection());
        if (!q.exec(QStringLiteral("select count(*) from h_spmcb")) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // The goods stored, "spmc|gg|dj" in the order of their identities.
    QStringList stored()
    {
        QSqlQuery q(m_db->connection());
        if (!q.exec(QStringLiteral("select spmc,gg,dj from h_spmcb order by iid")))
            return { q.lastError().text() };
        QStringList out;
        while (q.next()) {
            out << q.value(0).toString() + u'|' + q.value(1).toString() + u'|'
                    + QString::number(q.value(2).toDouble());
        }
        return out;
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
        m_refusing = true;
    }

private Q_SLOTS:
    // One database per backend, the goods emptied before each test.
    void initTestCase() { m_tdb = std::make_unique<TestDatabase>(TestDatabase::current()); }
    void cleanupTestCase() { m_tdb.reset(); }

    void init()
    {
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("test"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        QSqlQuery q(m_db->connection());
        QVERIFY(q.exec(QStringLiteral("delete from h_spmcb")));
    }
    void cleanup()
    {
        SqliteLibrary::force(std::nullopt);
        if (m_refusing) {
            QSqlQuery q(m_db->connection());
            QVERIFY(q.exec(onSqlite() ? QStringLiteral("drop trigger refuse")
                                      : QStringLiteral("alter table h_spmcb drop constraint "
                                                       "negative_price")));
            m_refusing = false;
        }
        m_db.reset();
    }

    // Texts with the characters COPY's text format escapes, an empty text
    // and NULL kept apart, characters outside the BMP, prices exact.
    void valuesArriveUnchanged_data()
    {
        addStrategyColumn();
        QTest::addColumn<QString>("spmc");
        QTest::addColumn<QString>("gg");
        QTest::addColumn<double>("dj");
        for (const Strategy s : strategies()) {
            const auto row = [s](const char *name) {
                return &(QTest::addRow("%s: %s", nameOf(s), name) << s);
            };
            // clang-format off
            *row("chinese") << "不锈钢阀门" << "XH-1" << 12.5;
            *row("tab and newlines") << "a\tb" << "c\nd\re" << 0.1;
            *row("backslashes") << "C:\\货\\" << "\\N" << -3.25;
            *row("copy end marker") << "\\." << "." << 1e300;
            *row("empty text") << "" << "x" << 0.0;
            *row("null") << QString() << QString() << 7.0;
            *row("outside the BMP") << "阀门😀" << "𠀀" << 123456789.123;
            // clang-format on
        }
    }
    void valuesArriveUnchanged()
    {
        QFETCH(Strategy, strategy);
        QFETCH(QString, spmc);
        QFETCH(QString, gg);
        QFETCH(double, dj);
        write(strategy,
              { { spmc, gg, dj }, { QStringLiteral("next"), QStringLiteral("row"), 1.0 } });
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

    // With keys, the stored rows of a written key go, once, before the first
    // row with it: rows written later with the same key are all kept, also
    // across statements (and, for COPY, across chunks, where the copy is
    // ended to delete and started again). Keys needing escapes in a JSON
    // text or outside the BMP are found too.
    void replacesStoredKeys_data()
    {
        addStrategyColumn();
        QTest::addColumn<int>("fillers");
        for (const Strategy s : strategies()) {
            QTest::addRow("%s: one statement", nameOf(s)) << s << 10;
            QTest::addRow("%s: several statements", nameOf(s)) << s << 250;
            if (s == Strategy::PostgresCopy)
                QTest::addRow("%s: several chunks", nameOf(s)) << s << 20000;
        }
    }
    void replacesStoredKeys()
    {
        QFETCH(Strategy, strategy);
        QFETCH(int, fillers);
        const QString odd = QStringLiteral("引\"号\\反斜\t𠀀");
        write(strategy,
              { { QStringLiteral("A"), QStringLiteral("1"), 1 },
                { QStringLiteral("B"), QStringLiteral("1"), 2 },
                { QStringLiteral("A"), QStringLiteral("2"), 3 },
                { odd, QStringLiteral("1"), 4 },
                { QStringLiteral("A"), QStringLiteral("1"), 5 } });

        Rows rows { { QStringLiteral("A"), QStringLiteral("1"), 10 } };
        for (int i = 0; i < fillers; ++i)
            rows.append(
                { QStringLiteral("填充行填充行%1").arg(i), QStringLiteral("XH-%1").arg(i), i });
        rows.append({ QStringLiteral("A"), QStringLiteral("1"), 11 });
        rows.append({ QStringLiteral("A"), QStringLiteral("2"), 13 });
        rows.append({ odd, QStringLiteral("1"), 14 });
        rows.append({ QStringLiteral("B"), QStringLiteral("2"), 15 });
        write(strategy, rows, { QStringLiteral("spmc"), QStringLiteral("gg") });

        const QStringList all = stored();
        QCOMPARE(all.size(), 1 + fillers + 5);
        QCOMPARE(all.first(), QStringLiteral("B|1|2"));
        QCOMPARE(all.at(1), QStringLiteral("A|1|10"));
        QCOMPARE(all.at(2), QStringLiteral("填充行填充行0|XH-0|0"));
        QCOMPARE(all.mid(all.size() - 4),
                 (QStringList { "A|1|11", "A|2|13", odd + "|1|14", "B|2|15" }));
    }

    // A row refused far into the write: the error names the reason, the
    // writer takes no more rows, the transaction keeps nothing, and the
    // connection goes on working. Row by row, the add() of that very row
    // fails.
    void refusedRowKeepsNothing_data() { addStrategyRows(); }
    void refusedRowKeepsNothing()
    {
        QFETCH(Strategy, strategy);
        refuseNegativePrices();
        Rows rows;
        for (int i = 0; i < 5000; ++i)
            rows.append(
                { QStringLiteral("商品%1").arg(i), QStringLiteral("XH"), i == 4321 ? -1 : i });
        QString message;
        int added = 0;
        {
            Transaction tx(m_db.get());
            BulkWriter writer(m_db.get(), goods(), strategy);
            try {
                for (const auto &[spmc, gg, dj] : rows) {
                    writer.add({ spmc, gg, dj });
                    ++added;
                }
                writer.finish();
                tx.commit();
            } catch (const DbError &e) {
                message = e.message();
            }
            QVERIFY_THROWS_EXCEPTION(DbError,
                                     writer.add({ QStringLiteral("a"), QStringLiteral("b"), 1.0 }));
        }
        QVERIFY2(message.contains(onSqlite() ? QStringLiteral("negative price")
                                             : QStringLiteral("negative_price")),
                 qPrintable(message));
        if (strategy == Strategy::RowByRow)
            QCOMPARE(added, 4321);
        QCOMPARE(goodsCount(), 0);

        rows.removeAt(4321);
        write(strategy, rows);
        QCOMPARE(goodsCount(), 4999);
    }

    // A write left unfinished by a failure elsewhere keeps nothing once the
    // transaction is rolled back, whatever the writer had sent.
    void unfinishedWriteKeepsNothing_data() { addStrategyRows(); }
    void unfinishedWriteKeepsNothing()
    {
        QFETCH(Strategy, strategy);
        write(strategy, { { QStringLiteral("stored"), QStringLiteral("1"), 1.0 } });
        try {
            Transaction tx(m_db.get());
            BulkWriter writer(m_db.get(), goods({ QStringLiteral("spmc") }), strategy);
            for (int i = 0; i < 250; ++i)
                writer.add({ QStringLiteral("stored"), QString::number(i), 2.0 });
            throw DbError(QStringLiteral("stopped"));
        } catch (const DbError &) {
        }
        QCOMPARE(stored(), QStringList { "stored|1|1" });
        write(strategy, { { QStringLiteral("a"), QStringLiteral("b"), 1.0 } });
        QCOMPARE(goodsCount(), 2);
    }

    // A table or column the database does not have fails the writer at once
    // with the reason.
    void unknownTarget_data()
    {
        addStrategyColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("named");
        for (const Strategy s : strategies()) {
            QTest::addRow("%s: table", nameOf(s)) << s << "no_table"
                                                  << "spmc"
                                                  << "no_table";
            QTest::addRow("%s: column", nameOf(s)) << s << "h_spmcb"
                                                   << "no_column"
                                                   << "no_column";
            QTest::addRow("%s: key column", nameOf(s)) << s << "h_spmcb"
                                                       << ""
                                                       << "no_key";
        }
    }
    void unknownTarget()
    {
        QFETCH(Strategy, strategy);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, named);
        BulkWriter::Target target { table, { QStringLiteral("gg") }, {} };
        if (column.isEmpty()) {
            // A key column the table lacks.
            target.columns << named;
            target.keys << named;
        } else {
            target.columns << column;
        }
        Transaction tx(m_db.get());
        QString message;
        try {
            BulkWriter writer(m_db.get(), target, strategy);
        } catch (const DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(named), qPrintable(message));
    }

    // Faults the writer's own rules catch: a row of the wrong size, a key
    // that is a number or not a column, a target without columns, rows after
    // the end. Nothing of the write is kept.
    void callerFaults_data()
    {
        addStrategyColumn();
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        for (const Strategy s : strategies()) {
            const auto row = [s](const char *fault) {
                return &(QTest::addRow("%s: %s", nameOf(s), fault)
                         << s << QString::fromLatin1(fault));
            };
            *row("too few values") << "一行有 2 个值，应有 3 个";
            *row("too many values") << "一行有 4 个值，应有 3 个";
            *row("number as key") << "键 spmc 的值必须是文本";
            *row("key not a column") << "键 pyzjh 不是写入的列";
            *row("no columns") << "没有指定表或列";
            *row("row after finish") << "已经结束";
            *row("finish twice") << "已经结束";
        }
    }
    void callerFaults()
    {
        QFETCH(Strategy, strategy);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        BulkWriter::Target target = goods({ QStringLiteral("spmc") });
        if (fault == QLatin1String("key not a column"))
            target.keys = { QStringLiteral("pyzjh") };
        else if (fault == QLatin1String("no columns"))
            target.columns.clear();
        QString caught;
        {
            Transaction tx(m_db.get());
            try {
                BulkWriter writer(m_db.get(), target, strategy);
                writer.add({ QStringLiteral("first"), QStringLiteral("row"), 1.0 });
                if (fault == QLatin1String("too few values"))
                    writer.add({ QStringLiteral("a"), QStringLiteral("b") });
                else if (fault == QLatin1String("too many values"))
                    writer.add({ QStringLiteral("a"), QStringLiteral("b"), 1.0, 2.0 });
                else if (fault == QLatin1String("number as key"))
                    writer.add({ 1.0, QStringLiteral("b"), 1.0 });
                writer.finish();
                if (fault == QLatin1String("row after finish"))
                    writer.add({ QStringLiteral("a"), QStringLiteral("b"), 1.0 });
                else if (fault == QLatin1String("finish twice"))
                    writer.finish();
            } catch (const DbError &e) {
                caught = e.message();
            }
        }
        QVERIFY2(caught.contains(message), qPrintable(caught));
        QCOMPARE(goodsCount(), 0);
    }

    // A way for the other backend is refused, not tried on this connection.
    void wayOfAnotherBackend()
    {
        const Strategy other = onSqlite() ? Strategy::PostgresCopy : Strategy::SqliteHandle;
        Transaction tx(m_db.get());
        QString message;
        try {
            BulkWriter writer(m_db.get(), goods(), other);
        } catch (const DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(onSqlite() ? QStringLiteral("不是PostgreSQL连接")
                                             : QStringLiteral("不是SQLite连接")),
                 qPrintable(message));
    }

    // The look-up of the SQLite library under a driver, on the drivers this
    // machine has: Qt's SQLite driver here runs on the system's SQLite, as
    // this program does; the others carry no SQLite at all.
    void driverLibrary_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("shared");
        QTest::newRow("sqlite") << "QSQLITE" << true;
        QTest::newRow("postgres") << "QPSQL" << false;
        QTest::newRow("odbc") << "QODBC" << false;
    }
    void driverLibrary()
    {
        QFETCH(QString, driver);
        QFETCH(bool, shared);
        if (!QSqlDatabase::isDriverAvailable(driver))
            QSKIP("driver not installed");
        const QString name = QStringLiteral("library-") + driver;
        {
            const QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
            QCOMPARE(SqliteLibrary::lookUp(db.driver()), shared);
            QCOMPARE(SqliteLibrary::sharedWith(db.driver()), shared);
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The fastest way follows the look-up: on SQLite its handle only while
    // the driver shares this program's library, otherwise the driver's own
    // statements, which write the same rows; statements on the handle are
    // then refused.
    void fastestFollowsTheLibrary_data()
    {
        // -1: looked up; 0 and 1: the answer forced.
        QTest::addColumn<int>("forced");
        QTest::addColumn<Strategy>("expected");
        if (onSqlite()) {
            QTest::newRow("looked up") << -1 << Strategy::SqliteHandle;
            QTest::newRow("same library") << 1 << Strategy::SqliteHandle;
            QTest::newRow("other library") << 0 << Strategy::Statements;
        } else {
            QTest::newRow("looked up") << -1 << Strategy::PostgresCopy;
            QTest::newRow("other library") << 0 << Strategy::PostgresCopy;
        }
    }
    void fastestFollowsTheLibrary()
    {
        QFETCH(int, forced);
        QFETCH(Strategy, expected);
        SqliteLibrary::force(forced < 0 ? std::nullopt : std::optional<bool>(forced == 1));
        QCOMPARE(BulkWriter::fastest(m_db.get()), expected);
        {
            Transaction tx(m_db.get());
            BulkWriter writer(m_db.get(), goods());
            QCOMPARE(writer.strategy(), expected);
            for (int i = 0; i < 150; ++i)
                writer.add({ QStringLiteral("货%1").arg(i), QStringLiteral("型"), i * 0.5 });
            writer.finish();
            tx.commit();
        }
        QCOMPARE(goodsCount(), 150);
        QCOMPARE(stored().last(), QStringLiteral("货149|型|74.5"));
        if (onSqlite() && forced == 0) {
            QVERIFY_THROWS_EXCEPTION(DbError,
                                     SqliteStatement(m_db.get(), QStringLiteral("select 1")));
            QVERIFY_THROWS_EXCEPTION(DbError,
                                     BulkWriter(m_db.get(), goods(), Strategy::SqliteHandle));
        }
    }
};

HETONG_DB_TEST_MAIN(TestBulkWrite)
#include "tst_bulkwrite.moc"
