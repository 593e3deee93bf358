/*
 * Runs the Query statement objects of a Tdbhouse, with their grid model, against a real test
 * database and checks what is stored, read back, shown and left behind after a failure. init()
 * gives every test function and data row its own TestDatabase and open Tdbhouse, and cleanup()
 * drops them again, so the expected row counts start from an empty h_htb. Rows mostly go in
 * through insertContract() on the query qin and are read through other queries such as qcx and
 * qhtcx. Preparing a query closes its previous result, so a test must finish with one before it
 * reuses the same object, also indirectly through count().
 */
#include "databasesetup.h"
#include "dberror.h"
#include "passwordhash.h"
#include "query.h"
#include "querymodel.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "textformat.h"
#include "transaction.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// The statement objects on every backend: binding, reading, locating, and
// what a failure leaves behind with and without a transaction.
class TestQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // Declared after m_tdb so that it is destroyed before it: members go in reverse order, and the
    // connection has to end before the database it was opened on.
    std::unique_ptr<Tdbhouse> m_db;

    // Runs on qin, so results open in the reading queries stay as they are. qdrq is a QVariant to
    // let tests pass a QDate, which is stored as midnight, or a QDateTime. htbh has to be unique:
    // a repeated one makes exec() throw DbError, which the two failure tests use. Columns not
    // listed here, such as djje, sfwc and iid, are left to the database.
    void insertContract(const QString &zddjh,
                        const QString &htbh,
                        const QString &khmc,
                        const QVariant &qdrq,
                        double zje)
    {
        Query *q = m_db->qin;
        q->prepare(QStringLiteral("insert into h_htb(zddjh,htbh,khmc,qdrq,zje,bzsm,jhrq)"
                                  " values(:zddjh,:htbh,:khmc,:qdrq,:zje,:bzsm,:jhrq)"));
        q->setParam(QStringLiteral("zddjh"), zddjh);
        q->setParam(QStringLiteral("htbh"), htbh);
        q->setParam(QStringLiteral("khmc"), khmc);
        q->setParam(QStringLiteral("qdrq"), qdrq);
        q->setParam(QStringLiteral("zje"), zje);
        // One column gets an empty text and the next a NULL, so that nullsAndEmptyTexts() can tell
        // the two apart in a single row.
        q->setParam(QStringLiteral("bzsm"), QString(""));
        q->setParam(QStringLiteral("jhrq"), QVariant());
        q->exec();
    }

    // Counts rows of h_htb; the argument is appended as it stands, so it has to be a whole clause
    // with its own "where". It prepares qcx, so a result a test still has open there is lost.
    int count(const QString &where = QString())
    {
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select count(*) as expr1001 from h_htb ") + where);
        return int(q->scalar().toLongLong());
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, and skips the test when a
    // check in here fails, so tests can use m_db without asking whether it is open.
    void init()
    {
        // The database comes first because its settings are what the connection is opened with.
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("test"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
    }
    // Also called after a failed test. The connection goes before the database, in the same order
    // the members would be destroyed.
    void cleanup()
    {
        m_db.reset();
        m_tdb.reset();
    }

    // text() gives an empty string for NULL and for a stored "" alike, and number() gives 0 for
    // NULL, so only value().isNull() shows which of them the row holds.
    void nullsAndEmptyTexts()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                       QDate(2024, 3, 5), 10);
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select * from h_htb"));
        q->open();
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->text(QStringLiteral("jhrq")), QString());
        QVERIFY(!q->dateTime(QStringLiteral("jhrq")).isValid());
        QVERIFY(q->value(QStringLiteral("jhrq")).isNull());
        QCOMPARE(q->text(QStringLiteral("bzsm")), QString());
        QVERIFY(!q->value(QStringLiteral("bzsm")).isNull()); // empty text, not NULL
        QCOMPARE(q->number(QStringLiteral("djje")), 0.0); // NULL number
        // A value at midnight is shown as a date alone, while dateTime() returns the full moment
        // 00:00. datesCompareAsDates() has the counterpart, where 15:30 brings the time into the
        // text.
        QCOMPARE(q->text(QStringLiteral("qdrq")), QStringLiteral("2024-03-05"));
        QCOMPARE(q->dateTime(QStringLiteral("qdrq")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        QCOMPARE(q->text(QStringLiteral("KHMC")), QStringLiteral("甲")); // names ignore case
        QCOMPARE(q->text(QStringLiteral("sfwc")), QStringLiteral("否")); // column default
        // A misspelt column name throws instead of reading as an empty text, which would look just
        // like a NULL.
        QVERIFY_THROWS_EXCEPTION(DbError, q->text(QStringLiteral("nosuchcolumn")));
    }

    // The run observer sees each statement as it goes out, open, exec or
    // scalar, with the values bound to it then; a statement that fails to
    // prepare is seen as well, and once reset nothing is seen.
    void runObserverSeesStatementsWithTheirValues()
    {
        // Static so that the lambda can use it without a capture. It keeps its content between
        // runs, hence the clear().
        static QStringList seen;
        seen.clear();
        // The observer is set on the class and not on one query, so it sees qin and qcx alike. The
        // earlier one is kept and put back below, because it would otherwise go on recording
        // statements of later tests.
        const Query::RunObserver before = Query::setRunObserver([](const Query &q) {
            seen << q.sql() + u'|' + q.param(QStringLiteral("khmc")).toString();
        });
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                       QDate(2024, 3, 5), 10);
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select htbh from h_htb where khmc= :khmc"));
        q->setParam(QStringLiteral("khmc"), QStringLiteral("甲"));
        q->open();
        // Changing a value does not run anything. The statement stays prepared, so scalar() sends
        // the same text with the new value and the observer reports 乙.
        q->setParam(QStringLiteral("khmc"), QStringLiteral("乙"));
        q->scalar();
        q->prepare(QStringLiteral("select nosuchcolumn from h_htb"));
        QVERIFY_THROWS_EXCEPTION(DbError, q->open());
        Query::setRunObserver(before);
        q->prepare(QStringLiteral("select htbh from h_htb"));
        q->open(); // unseen

        // The four are the insert, open() with 甲, scalar() with 乙 and the open() that fails on an
        // unknown column.
        QCOMPARE(seen.size(), 4);
        QVERIFY2(seen.at(0).startsWith(QLatin1String("insert into h_htb")), qPrintable(seen.at(0)));
        QVERIFY(seen.at(0).endsWith(QStringLiteral("|甲")));
        // The last entry ends in a bare "|" because prepare() had already forgotten the value of
        // khmc.
        QCOMPARE(seen.mid(1),
                 (QStringList { QStringLiteral("select htbh from h_htb where khmc= :khmc|甲"),
                                QStringLiteral("select htbh from h_htb where khmc= :khmc|乙"),
                                QStringLiteral("select nosuchcolumn from h_htb|") }));
    }

    // prepare() starts a statement afresh: the result of the one before is
    // closed (its grid empties) and its parameters are forgotten, so a value
    // bound for another statement is never taken by mistake. add() appends
    // the optional lines.
    void prepareStartsAfresh()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                       QDate(2024, 3, 5), 10);
        // qhtcx feeds the grid model qhtcx_s, so the row count of the model shows whether the grid
        // follows its query.
        Query *q = m_db->qhtcx;
        q->prepare(QStringLiteral("select * from h_htb where khmc=:khmc"));
        q->setParam(QStringLiteral("khmc"), QStringLiteral("甲"));
        q->open();
        QCOMPARE(m_db->qhtcx_s->rowCount(), 1);

        // Created after the first open(), so it counts just the reset caused by the second
        // prepare().
        QSignalSpy resets(q, &Query::reset);
        // The parameter name is reused on purpose for another column. Had the old value 甲
        // survived, open() would quietly search the contract numbers for a customer name and find
        // nothing instead of throwing.
        q->prepare(QStringLiteral("select * from h_htb where htbh=:khmc"));
        QVERIFY(!q->isOpen());
        QCOMPARE(m_db->qhtcx_s->rowCount(), 0);
        QCOMPARE(resets.count(), 1);
        QVERIFY(!q->param(QStringLiteral("khmc")).isValid());
        QVERIFY_THROWS_EXCEPTION(DbError, q->open()); // the parameter has no value

        // Lines can still be added after the refused open(). add() puts a line break before the
        // new text, and its parameter is bound like those of the first line.
        q->add(QStringLiteral(" and zje>:zje"));
        QCOMPARE(q->sql(), QStringLiteral("select * from h_htb where htbh=:khmc\n and zje>:zje"));
        q->setParam(QStringLiteral("khmc"), QStringLiteral("HT-1"));
        // The row has zje 10, which is above 5, so both conditions hold and one row is found.
        q->setParam(QStringLiteral("zje"), 5.0);
        q->open();
        QCOMPARE(q->rowCount(), 1);
        // prepare() replaces the whole text, so the line appended with add() is gone too.
        q->prepare(QStringLiteral("select * from h_htb"));
        QCOMPARE(q->sql(), QStringLiteral("select * from h_htb"));
    }

    // scalar(): the first column of the first row, a null value when there
    // is no row or the value is NULL; the result is not kept.
    void scalarReadsOneValue_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("expected"); // null: none
        QTest::newRow("a number") << "select zje from h_htb where htbh=:htbh" << QVariant(10.0);
        QTest::newRow("a text") << "select khmc,zje from h_htb where htbh=:htbh"
                                << QVariant(QStringLiteral("甲"));
        QTest::newRow("a count") << "select count(*) from h_htb where htbh=:htbh"
                                 << QVariant(qint64(1));
        QTest::newRow("no row") << "select zje from h_htb where htbh<>:htbh" << QVariant();
        QTest::newRow("NULL") << "select jhrq from h_htb where htbh=:htbh" << QVariant();
        // An aggregate without group by returns one row even when nothing matches, and that row
        // holds NULL. "no row" above has an empty result instead; both must come out as a null
        // value.
        QTest::newRow("sum of no rows")
            << "select sum(zje) from h_htb where htbh<>:htbh" << QVariant();
    }
    void scalarReadsOneValue()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, expected);
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                       QDate(2024, 3, 5), 10);
        Query *q = m_db->qcx;
        q->prepare(sql);
        q->setParam(QStringLiteral("htbh"), QStringLiteral("HT-1"));
        const QVariant v = q->scalar();
        // scalar() leaves the query closed, so its caller has only the returned value and cannot
        // go on reading columns.
        QVERIFY(!q->isOpen());
        QCOMPARE(v.isNull(), expected.isNull());
        // Compared as texts because the number type may differ between drivers: 10.0 as a double
        // and 10 as an integer both read "10".
        if (!expected.isNull())
            QCOMPARE(v.toString(), expected.toString());
    }

    // Only a null QVariant binds NULL. A text binds as a text however it was
    // made: the null QString of a field never touched stores "" and finds a
    // stored "", as an empty one does.
    void onlyNullVariantBindsNull_data()
    {
        QTest::addColumn<QVariant>("bound");
        QTest::addColumn<bool>("storedNull");
        QTest::addColumn<QString>("storedText");
        // In Qt 6 a QVariant holding a null QString is not itself null, which is what sets this
        // row apart from the typed null below.
        QTest::newRow("null QString") << QVariant(QString()) << false << "";
        QTest::newRow("empty QString") << QVariant(QString(QLatin1String(""))) << false << "";
        QTest::newRow("text") << QVariant(QStringLiteral("甲")) << false << "甲";
        QTest::newRow("null QVariant") << QVariant() << true << "";
        // This variant knows its type but holds no value, so isNull() is true and it binds NULL
        // just as the untyped one does.
        QTest::newRow("typed null QVariant")
            << QVariant(QMetaType::fromType<QString>()) << true << "";
    }
    void onlyNullVariantBindsNull()
    {
        QFETCH(QVariant, bound);
        QFETCH(bool, storedNull);
        QFETCH(QString, storedText);
        Query *q = m_db->qin;
        q->prepare(QStringLiteral("insert into h_khxxb(khmc,khdz,djh) values(:khmc,:khdz,:djh)"));
        q->setParam(QStringLiteral("khmc"), QStringLiteral("甲"));
        q->setParam(QStringLiteral("khdz"), bound);
        q->setParam(QStringLiteral("djh"), QStringLiteral("K1"));
        q->exec();

        // As stored, read by the driver itself.
        QSqlQuery raw(m_db->connection());
        QVERIFY(raw.exec(QStringLiteral("select khdz from h_khxxb")));
        QVERIFY(raw.next());
        // isNull() is the check that counts here: toString() gives "" for NULL and for an empty
        // text, which is why both kinds of row expect the same storedText.
        QCOMPARE(raw.isNull(0), storedNull);
        QCOMPARE(raw.value(0).toString(), storedText);

        // The same value as a condition finds the row unless it is NULL.
        q = m_db->qcx;
        q->prepare(QStringLiteral("select count(*) from h_khxxb where khdz=:khdz"));
        q->setParam(QStringLiteral("khdz"), bound);
        // In SQL a comparison with NULL is never true, not even against a stored NULL, so the null
        // rows count 0. The others find the one row just inserted.
        QCOMPARE(q->scalar().toLongLong(), storedNull ? 0 : 1);
    }

    // The counterpart of the scalar() case for an opened result: there is one row, its NULL reads
    // as 0.0 through number() and as an empty text through text(), so a total needs no special
    // case for "nothing found".
    void sumOverNoRowsReadsZero()
    {
        Query *q = m_db->qsum;
        q->prepare(QStringLiteral("select sum(zje) as expr1001 from h_htb where khmc=:khmc"));
        q->setParam(QStringLiteral("khmc"), QStringLiteral("无此客户"));
        q->open();
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->number(QStringLiteral("expr1001")), 0.0);
        QCOMPARE(q->text(QStringLiteral("expr1001")), QString());
    }

    void likeWildcardsLiveInValues_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("found");
        QTest::newRow("anywhere") << "%机械%" << 2;
        QTest::newRow("beginning") << "上海%" << 1;
        // A percent sign inside the value keeps its wildcard meaning, so three of them match all
        // three names.
        QTest::newRow("typed percent") << "%%%" << 3;
        // The underscore stands for exactly one character, here the percent sign that follows 100
        // in the third name.
        QTest::newRow("typed underscore") << "%100_%" << 1;
        // Were the quotes read as SQL, the condition would no longer be a plain pattern. Bound as
        // a value, it is a text that none of the names contains.
        QTest::newRow("quote is data") << "%' or '1'='1%" << 0;
    }
    // The pattern goes into the parameter unchanged: the statement adds no wildcards of its own,
    // and those in the value still work.
    void likeWildcardsLiveInValues()
    {
        QFETCH(QString, pattern);
        QFETCH(int, found);
        insertContract(QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("上海机械厂"),
                       QDate(2024, 1, 1), 1);
        insertContract(QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("北京机械厂"),
                       QDate(2024, 1, 1), 1);
        insertContract(QStringLiteral("A3"), QStringLiteral("3"), QStringLiteral("百分之100%商行"),
                       QDate(2024, 1, 1), 1);
        Query *q = m_db->qhtcx;
        q->prepare(QStringLiteral("select * from h_htb where khmc like :khmc"));
        q->setParam(QStringLiteral("khmc"), pattern);
        q->open();
        QCOMPARE(q->rowCount(), found);
    }

    // Stores texts that contain a quote, a complete statement and a word with a colon, and expects
    // them back as plain data.
    void valuesNeverBecomeSql()
    {
        const QString evil = QStringLiteral("x'); delete from h_htb; --");
        insertContract(QStringLiteral("A1"), QStringLiteral("1"), evil, QDate(2024, 1, 1), 1);
        // The colon word sits in a value, so it must not be looked up as a parameter, which would
        // fail for want of a value.
        insertContract(QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("it's :notaparam"),
                       QDate(2024, 1, 1), 1);
        // Both rows are still there, so the delete inside the first text was not run.
        QCOMPARE(count(), 2);
        Query *q = m_db->qcx;
        // :k appears twice but is set once; one setParam() serves every place that uses the name.
        q->prepare(QStringLiteral("select khmc from h_htb where khmc=:k or khmc=:k"));
        q->setParam(QStringLiteral("k"), evil);
        q->open();
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->text(QStringLiteral("khmc")), evil);
    }

    void datesCompareAsDates()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("甲"),
                       QDate(2024, 3, 1), 1);
        insertContract(QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("甲"),
                       QDate(2024, 3, 5), 1);
        insertContract(QStringLiteral("A3"), QStringLiteral("3"), QStringLiteral("甲"),
                       QDateTime(QDate(2024, 3, 5), QTime(15, 30)), 1);
        insertContract(QStringLiteral("A4"), QStringLiteral("4"), QStringLiteral("甲"),
                       QDate(2024, 3, 10), 1);
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select * from h_htb where qdrq>=:rq1 and qdrq<=:rq2"
                                  " order by qdrq"));
        q->setParam(QStringLiteral("rq1"), QDate(2024, 3, 2));
        // The upper bound is the last second of the day. With the bare date, which means midnight,
        // A3 at 15:30 would be left out. A1 lies before the range and A4 after it, so A2 and A3
        // remain.
        q->setParam(QStringLiteral("rq2"), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
        q->open();
        QCOMPARE(q->rowCount(), 2);
        QCOMPARE(q->text(QStringLiteral("zddjh")), QStringLiteral("A2"));
        // open() leaves the cursor on the first row. The first next() reaches A3, the second goes
        // past the last row and makes eof() true.
        q->next();
        QCOMPARE(q->text(QStringLiteral("qdrq")), QStringLiteral("2024-03-05 15:30:00"));
        q->next();
        QVERIFY(q->eof());
    }

    // The wall-clock reading comes back unchanged whatever the client's and
    // the server's time zones are (ctest runs the client in Asia/Shanghai,
    // the test cluster in UTC).
    void dateTimesKeepTheirReading_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDateTime>("read");
        const auto at = [](int y, int m, int d, int h, int min, int sec) {
            return QDateTime(QDate(y, m, d), QTime(h, min, sec));
        };
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << at(2024, 3, 5, 0, 0, 0);
        // One second from midnight, a shift by a time zone in either direction becomes easy to
        // see: going back even one hour changes the date as well.
        QTest::newRow("just after midnight")
            << QVariant(at(2024, 3, 5, 0, 0, 1)) << at(2024, 3, 5, 0, 0, 1);
        QTest::newRow("last second of the year")
            << QVariant(at(2024, 12, 31, 23, 59, 59)) << at(2024, 12, 31, 23, 59, 59);
        QTest::newRow("leap day") << QVariant(at(2024, 2, 29, 8, 0, 0)) << at(2024, 2, 29, 8, 0, 0);
    }
    void dateTimesKeepTheirReading()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDateTime, read);
        insertContract(QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("甲"), stored, 1);
        Query *q = m_db->qcx;
        // The same value is stored and then used as the condition, so the row is found only if
        // both are converted alike. A shift on one of the two sides gives no row.
        q->prepare(QStringLiteral("select qdrq from h_htb where qdrq=:rq"));
        q->setParam(QStringLiteral("rq"), stored);
        q->open();
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->dateTime(QStringLiteral("qdrq")), read);
        QCOMPARE(q->text(QStringLiteral("qdrq")), TextFormat::dateTime(read));
    }

    void locateByPrefixIgnoringCase()
    {
        insertContract(QStringLiteral("2024a001"), QStringLiteral("1"), QStringLiteral("甲"),
                       QDate(2024, 1, 1), 1);
        insertContract(QStringLiteral("2024B002"), QStringLiteral("2"), QStringLiteral("乙"),
                       QDate(2024, 1, 1), 2);
        insertContract(QStringLiteral("2024b003"), QStringLiteral("3"), QStringLiteral("丙"),
                       QDate(2024, 1, 1), 3);
        Query *q = m_db->qhtcx;
        // Ordering by zje fixes the positions: 2024a001 is row 0, 2024B002 row 1 and 2024b003 row
        // 2.
        q->prepare(QStringLiteral("select * from h_htb order by zje"));
        q->open();
        // Two numbers begin with 2024b when case is ignored, and the cursor stops at the earlier
        // one, row 1.
        QVERIFY(q->locate(QStringLiteral("zddjh"), QStringLiteral("2024b")));
        QCOMPARE(q->row(), 1);
        QVERIFY(q->locate(QStringLiteral("ZDDJH"), QStringLiteral("2024B003")));
        QCOMPARE(q->row(), 2);
        // A search without a match returns false and leaves the cursor where it was, on row 2.
        QVERIFY(!q->locate(QStringLiteral("zddjh"), QStringLiteral("2025")));
        QCOMPARE(q->row(), 2);
    }

    // A result read on another connection moves to a query of this one in
    // one step: the grid sees one reset, the query left behind is closed and
    // without statement, and a paged result reads its further pages on its
    // new query's connection.
    void resultMovesToAnotherQuery()
    {
        for (int i = 1; i <= 5; ++i)
            insertContract(QStringLiteral("2024%1").arg(i), QString::number(i),
                           QStringLiteral("甲"), QDate(2024, 1, i), i);
        // Declared outside the block because the result has to outlive the Tdbhouse it was read
        // with, which is destroyed at the closing brace.
        std::shared_ptr<Query::Result> result;
        {
            // The second house gets a name of its own, so that its connection exists beside the
            // one of m_db, but it is opened with the same settings and sees the five rows.
            Tdbhouse other(QStringLiteral("test-other"));
            QString error;
            QVERIFY2(other.openConnection(m_db->settings(), &error), qPrintable(error));
            Query *from = other.qhtcx;
            from->prepare(QStringLiteral("select * from h_htb where zje> :zje "));
            from->setParam(QStringLiteral("zje"), 0.0);
            // Pages of two rows, keyed by zddjh: open() reads two of the five rows and leaves
            // three for later.
            from->setPaging({ { QStringLiteral("zddjh"), QStringLiteral("zddjh") } }, 2);
            from->open();
            QCOMPARE(from->rowCount(), 2);
            result = from->takeResult();
            QVERIFY(!from->isOpen());
            QVERIFY(from->sql().isEmpty());
            QCOMPARE(from->columnIndex(QStringLiteral("zddjh")), -1);
        }
        Query *to = m_db->qhtcx;
        QueryModel *m = m_db->qhtcx_s;
        m->setColumns({ { QStringLiteral("zddjh"), QStringLiteral("自动单号") } });
        // Created after setColumns(), so that just the signals of adoptResult() are counted.
        QSignalSpy resets(m, &QAbstractItemModel::modelReset);
        to->adoptResult(*result);
        QCOMPARE(resets.count(), 1);
        QVERIFY(to->isOpen());
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(to->text(QStringLiteral("zddjh")), QStringLiteral("20241"));
        // The parameter values travel with the result, since the statement needs them again for
        // its further pages.
        QCOMPARE(to->param(QStringLiteral("zje")).toDouble(), 0.0);
        QVERIFY(to->canFetchMore());
        // The connection that read the first page is gone by now, so the other three rows can only
        // come over the connection of the new query. The list below shows that no row is missing,
        // doubled or out of order where the pages meet.
        to->fetchAll();
        QStringList numbers;
        for (int r = 0; r < to->rowCount(); ++r)
            numbers << to->textAt(r, to->columnIndex(QStringLiteral("zddjh")));
        QCOMPARE(numbers, QStringList({ "20241", "20242", "20243", "20244", "20245" }));
    }

    // With no transaction open each insert stands for itself, so the refused second one takes
    // nothing of the first with it.
    void failureWithoutTransactionKeepsFirstStatement()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                       QDate(2024, 1, 1), 1);
        // The second insert breaks the unique contract number.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 insertContract(QStringLiteral("A2"), QStringLiteral("HT-1"),
                                                QStringLiteral("乙"), QDate(2024, 1, 1), 1));
        QCOMPARE(count(), 1);
    }

    void failureInsideTransactionLeavesNothing()
    {
        // The refused statement is freed after the rollback, when the
        // server accepts that again.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
        try {
            // When the second insert throws, tx is destroyed uncommitted before the handler is
            // entered, and that undoes the first insert as well. The count after the block is
            // therefore 0 and not 1.
            Transaction tx(m_db.get());
            insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                           QDate(2024, 1, 1), 1);
            insertContract(QStringLiteral("A2"), QStringLiteral("HT-1"), QStringLiteral("乙"),
                           QDate(2024, 1, 1), 1);
            tx.commit();
            QFAIL("the duplicate contract number was accepted");
        } catch (const DbError &) {
        }
        QCOMPARE(count(), 0);
        {
            // The same numbers are used again on the same connection and the same query: this
            // works only if the rollback removed the first row and left both usable.
            Transaction tx(m_db.get());
            insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                           QDate(2024, 1, 1), 1);
            tx.commit();
        }
        QCOMPARE(count(), 1);
    }

    // Deletes a contract and inserts it again with equal contents. The new row has another iid, so
    // a remembered iid tells a replaced row from the one read earlier even though zddjh is the
    // same.
    void replacingRowGivesNewIdentity()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                       QDate(2024, 1, 1), 1);
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select iid from h_htb where zddjh=:z"));
        q->setParam(QStringLiteral("z"), QStringLiteral("A1"));
        q->open();
        const qint64 before = q->whole(QStringLiteral("iid"));
        m_db->qup->prepare(QStringLiteral("delete from h_htb where zddjh=:z"));
        m_db->qup->setParam(QStringLiteral("z"), QStringLiteral("A1"));
        // exec() returns the number of rows affected, so this confirms that the old row was really
        // deleted.
        QCOMPARE(m_db->qup->exec(), 1);
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                       QDate(2024, 1, 1), 1);
        q->open(); // the same statement and values once more
        QVERIFY(q->whole(QStringLiteral("iid")) != before);
    }

    void modelShowsTextsAndTypedValues()
    {
        // In floating point 3 * 1.1 is slightly more than 3.3 (3.3000000000000003), so the row
        // shows whether the grid rounds such noise away.
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                       QDate(2024, 3, 5), 3 * 1.1);
        QueryModel *m = m_db->qhtcx_s;
        // These columns set the order of the grid, independent of the select: index 1 is zje and
        // index 2 is qdrq in the checks below.
        m->setColumns({ { QStringLiteral("khmc"), QStringLiteral("买方") },
                        { QStringLiteral("zje"), QStringLiteral("金额") },
                        { QStringLiteral("qdrq"), QStringLiteral("签订日期") } });
        Query *q = m_db->qhtcx;
        q->prepare(QStringLiteral("select * from h_htb"));
        q->open();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("金额"));
        QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("3.3"));
        // The display role carries the formatted text, the edit role the typed value, so code that
        // calculates or compares should read the latter.
        QCOMPARE(m->data(m->index(0, 1), Qt::EditRole).metaType().id(), int(QMetaType::Double));
        QCOMPARE(m->data(m->index(0, 2)).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(m->data(m->index(0, 2), Qt::EditRole).toDateTime().date(), QDate(2024, 3, 5));
        q->close();
        QCOMPARE(m->rowCount(), 0);
    }

    // The grid model keeps Qt's item model rules while its statement opens,
    // opens again with fewer and more rows, in another order, and closes.
    void modelKeepsItemModelRules_data()
    {
        QTest::addColumn<bool>("gridColumns"); // else every column of the result
        QTest::newRow("every column") << false;
        QTest::newRow("grid columns") << true;
    }
    void modelKeepsItemModelRules()
    {
        QFETCH(bool, gridColumns);
        QList<QueryModel::Column> columns;
        // The last column names a field the result does not have. The model has to keep it as a
        // column and still obey the rules.
        if (gridColumns)
            columns = { { QStringLiteral("htbh"), QStringLiteral("合同编号") },
                        { QStringLiteral("zje"), QStringLiteral("金额") },
                        { QStringLiteral("nosuchfield"), QStringLiteral("无") } };
        for (int i = 1; i <= 3; ++i)
            insertContract(QStringLiteral("A%1").arg(i), QStringLiteral("HT-%1").arg(i),
                           QStringLiteral("甲"), QDate(2024, 3, i), i);
        QueryModel *m = m_db->qhtcx_s;
        // Checks the model at once and again whenever it signals a change, and reports violations
        // as test failures. It is attached before setColumns() so that this change is watched too.
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m->setColumns(columns);
        Query *q = m_db->qhtcx;
        // The order is joined into the text because column names and "desc" cannot be bound; the
        // limit is a value and goes in as a parameter.
        const auto open = [q](const QString &order, double below) {
            q->prepare(QStringLiteral("select * from h_htb where zje<:zje order by ") + order);
            q->setParam(QStringLiteral("zje"), below);
            q->open();
        };

        open(QStringLiteral("zje"), 100);
        QCOMPARE(m->rowCount(), 3);
        // Of the amounts 1, 2 and 3, the limit 2.5 leaves two.
        open(QStringLiteral("zje"), 2.5); // fewer rows
        QCOMPARE(m->rowCount(), 2);
        for (int i = 4; i <= 6; ++i)
            insertContract(QStringLiteral("A%1").arg(i), QStringLiteral("HT-%1").arg(i),
                           QStringLiteral("乙"), QDate(2024, 3, i), i);
        open(QStringLiteral("zje"), 100); // more rows
        QCOMPARE(m->rowCount(), 6);
        // Without grid columns the model follows the result, so the position has to be asked from
        // the query; with them zje is the second column, index 1.
        const int zje = columns.isEmpty() ? q->columnIndex(QStringLiteral("zje")) : 1;
        QCOMPARE(m->data(m->index(0, zje)).toString(), QStringLiteral("1"));
        open(QStringLiteral("zje desc"), 100); // another order
        QCOMPARE(m->data(m->index(0, zje)).toString(), QStringLiteral("6"));
        // An ascending sort would bring 1 to the top. The 6 stays, so the call on the model
        // changes nothing.
        m->sort(zje, Qt::AscendingOrder); // the statement decides the order
        QCOMPARE(m->data(m->index(0, zje)).toString(), QStringLiteral("6"));
        open(QStringLiteral("zje"), 0); // no rows
        QCOMPARE(m->rowCount(), 0);
        open(QStringLiteral("zje"), 100);
        q->close();
        QCOMPARE(m->rowCount(), 0);
        // With grid columns set, all three remain after closing. Without them the columns came
        // from the result and go with it, which makes 0.
        QCOMPARE(m->columnCount(), int(columns.size()));
    }

    // Relies on the operator row that a new test database already has. The stored text must be a
    // hash that accepts the default password and refuses a different one.
    void builtInOperatorIsHashed()
    {
        Query *q = m_db->userk;
        q->prepare(QStringLiteral("select * from userk where dm=:tj1 "));
        q->setParam(QStringLiteral("tj1"), QStringLiteral("admin"));
        q->open();
        QCOMPARE(q->rowCount(), 1);
        const QString pd = q->text(QStringLiteral("pd"));
        QVERIFY(PasswordHash::isHash(pd));
        QVERIFY(PasswordHash::verify(pd, QString::fromLatin1(DatabaseSetup::adminDefaultPassword)));
        QVERIFY(!PasswordHash::verify(pd, QStringLiteral("0123456")));
    }

    void missingTablesAreNamed()
    {
        // Passing false gives a database without the application's tables, so the test can create
        // one of them itself. It is declared before db and so outlives its connection.
        TestDatabase bare(TestDatabase::current(), false);
        Tdbhouse db(QStringLiteral("bare"));
        QString error;
        // openConnection() only connects and accepts a database without tables, whereas open()
        // below also insists on the tables.
        QVERIFY(db.openConnection(bare.settings(), &error));
        QSqlQuery make(db.connection());
        QVERIFY(make.exec(QStringLiteral("create table userk (dm varchar(50))")));
        db.close();
        QVERIFY(!db.open(bare.settings(), &error));
        QVERIFY2(error.contains(QStringLiteral("h_htb")) && error.contains(QStringLiteral("h_hkb")),
                 qPrintable(error));
        // userk now exists, so the message lists just what is absent. The column it was made with
        // plays no part in this check.
        QVERIFY(!error.contains(QStringLiteral("userk")));
        // A refused open() does not leave a half-usable connection behind.
        QVERIFY(!db.isOpen());
    }

    // The database from init() has its tables already, so setting it up again has to return false
    // and give a reason.
    void initRefusesDatabaseWithTables()
    {
        QString error;
        QVERIFY(!DatabaseSetup::initDatabase(m_db.get(), &error));
        QVERIFY(!error.isEmpty());
    }
};

HETONG_DB_TEST_MAIN(TestQuery)
#include "tst_query.moc"
