#include "databasesetup.h"
#include "dberror.h"
#include "passwordhash.h"
#include "query.h"
#include "querymodel.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "textformat.h"
#include "transaction.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// The statement objects on every backend: binding, reading, locating, and
// what a failure leaves behind with and without a transaction.
class TestQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;

    void insertContract(const QString &zddjh, const QString &htbh, const QString &khmc,
                        const QVariant &qdrq, double zje)
    {
        Query *q = m_db->qin;
        q->close();
        q->clear();
        q->add(QStringLiteral("insert into h_htb(zddjh,htbh,khmc,qdrq,zje,bzsm,jhrq)"));
        q->add(QStringLiteral(" values(:zddjh,:htbh,:khmc,:qdrq,:zje,:bzsm,:jhrq)"));
        q->setParam(QStringLiteral("zddjh"), zddjh);
        q->setParam(QStringLiteral("htbh"), htbh);
        q->setParam(QStringLiteral("khmc"), khmc);
        q->setParam(QStringLiteral("qdrq"), qdrq);
        q->setParam(QStringLiteral("zje"), zje);
        q->setParam(QStringLiteral("bzsm"), QString(""));
        q->setParam(QStringLiteral("jhrq"), QVariant());
        q->exec();
    }

    int count(const QString &where = QString())
    {
        Query *q = m_db->qcx;
        q->close();
        q->clear();
        q->add(QStringLiteral("select count(*) as expr1001 from h_htb ") + where);
        q->open();
        const int n = int(q->whole(QStringLiteral("expr1001")));
        q->close();
        return n;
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

    void nullsAndEmptyTexts()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"),
                       QDate(2024, 3, 5), 10);
        Query *q = m_db->qcx;
        q->close();
        q->clear();
        q->add(QStringLiteral("select * from h_htb"));
        q->open();
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->text(QStringLiteral("jhrq")), QString());
        QVERIFY(!q->dateTime(QStringLiteral("jhrq")).isValid());
        QVERIFY(q->value(QStringLiteral("jhrq")).isNull());
        QCOMPARE(q->text(QStringLiteral("bzsm")), QString());
        QVERIFY(!q->value(QStringLiteral("bzsm")).isNull()); // empty text, not NULL
        QCOMPARE(q->number(QStringLiteral("djje")), 0.0);     // NULL number
        QCOMPARE(q->text(QStringLiteral("qdrq")), QStringLiteral("2024-03-05"));
        QCOMPARE(q->dateTime(QStringLiteral("qdrq")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        QCOMPARE(q->text(QStringLiteral("KHMC")), QStringLiteral("甲")); // names ignore case
        QCOMPARE(q->text(QStringLiteral("sfwc")), QStringLiteral("否")); // column default
        QVERIFY_THROWS_EXCEPTION(DbError, q->text(QStringLiteral("nosuchcolumn")));
    }

    void sumOverNoRowsReadsZero()
    {
        Query *q = m_db->qsum;
        q->close();
        q->clear();
        q->add(QStringLiteral("select sum(zje) as expr1001 from h_htb where khmc=:khmc"));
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
        QTest::newRow("typed percent") << "%%%" << 3;
        QTest::newRow("typed underscore") << "%100_%" << 1;
        QTest::newRow("quote is data") << "%' or '1'='1%" << 0;
    }
    void likeWildcardsLiveInValues()
    {
        QFETCH(QString, pattern);
        QFETCH(int, found);
        insertContract(QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("上海机械厂"), QDate(2024, 1, 1), 1);
        insertContract(QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("北京机械厂"), QDate(2024, 1, 1), 1);
        insertContract(QStringLiteral("A3"), QStringLiteral("3"), QStringLiteral("百分之100%商行"), QDate(2024, 1, 1), 1);
        Query *q = m_db->qhtcx;
        q->close();
        q->clear();
        q->add(QStringLiteral("select * from h_htb where khmc like :khmc"));
        q->setParam(QStringLiteral("khmc"), pattern);
        q->open();
        QCOMPARE(q->rowCount(), found);
    }

    void valuesNeverBecomeSql()
    {
        const QString evil = QStringLiteral("x'); delete from h_htb; --");
        insertContract(QStringLiteral("A1"), QStringLiteral("1"), evil, QDate(2024, 1, 1), 1);
        insertContract(QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("it's :notaparam"), QDate(2024, 1, 1), 1);
        QCOMPARE(count(), 2);
        Query *q = m_db->qcx;
        q->close();
        q->clear();
        q->add(QStringLiteral("select khmc from h_htb where khmc=:k or khmc=:k"));
        q->setParam(QStringLiteral("k"), evil);
        q->open();
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->text(QStringLiteral("khmc")), evil);
    }

    void datesCompareAsDates()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("甲"), QDate(2024, 3, 1), 1);
        insertContract(QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("甲"), QDate(2024, 3, 5), 1);
        insertContract(QStringLiteral("A3"), QStringLiteral("3"), QStringLiteral("甲"),
                       QDateTime(QDate(2024, 3, 5), QTime(15, 30)), 1);
        insertContract(QStringLiteral("A4"), QStringLiteral("4"), QStringLiteral("甲"), QDate(2024, 3, 10), 1);
        Query *q = m_db->qcx;
        q->close();
        q->clear();
        q->add(QStringLiteral("select * from h_htb where qdrq>=:rq1 and qdrq<=:rq2"));
        q->add(QStringLiteral(" order by qdrq"));
        q->setParam(QStringLiteral("rq1"), QDate(2024, 3, 2));
        q->setParam(QStringLiteral("rq2"), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
        q->open();
        QCOMPARE(q->rowCount(), 2);
        QCOMPARE(q->text(QStringLiteral("zddjh")), QStringLiteral("A2"));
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
        QTest::newRow("just after midnight") << QVariant(at(2024, 3, 5, 0, 0, 1)) << at(2024, 3, 5, 0, 0, 1);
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
        q->close();
        q->clear();
        q->add(QStringLiteral("select qdrq from h_htb where qdrq=:rq"));
        q->setParam(QStringLiteral("rq"), stored);
        q->open();
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->dateTime(QStringLiteral("qdrq")), read);
        QCOMPARE(q->text(QStringLiteral("qdrq")), TextFormat::dateTime(read));
    }

    void locateByPrefixIgnoringCase()
    {
        insertContract(QStringLiteral("2024a001"), QStringLiteral("1"), QStringLiteral("甲"), QDate(2024, 1, 1), 1);
        insertContract(QStringLiteral("2024B002"), QStringLiteral("2"), QStringLiteral("乙"), QDate(2024, 1, 1), 2);
        insertContract(QStringLiteral("2024b003"), QStringLiteral("3"), QStringLiteral("丙"), QDate(2024, 1, 1), 3);
        Query *q = m_db->qhtcx;
        q->close();
        q->clear();
        q->add(QStringLiteral("select * from h_htb order by zje"));
        q->open();
        QVERIFY(q->locate(QStringLiteral("zddjh"), QStringLiteral("2024b")));
        QCOMPARE(q->row(), 1);
        QVERIFY(q->locate(QStringLiteral("ZDDJH"), QStringLiteral("2024B003")));
        QCOMPARE(q->row(), 2);
        QVERIFY(!q->locate(QStringLiteral("zddjh"), QStringLiteral("2025")));
        QCOMPARE(q->row(), 2);
    }

    void failureWithoutTransactionKeepsFirstStatement()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"), QDate(2024, 1, 1), 1);
        // The second insert breaks the unique contract number.
        QVERIFY_THROWS_EXCEPTION(DbError, insertContract(QStringLiteral("A2"), QStringLiteral("HT-1"),
                                                         QStringLiteral("乙"), QDate(2024, 1, 1), 1));
        QCOMPARE(count(), 1);
    }

    void failureInsideTransactionLeavesNothing()
    {
        // The refused statement is freed after the rollback, when the
        // server accepts that again.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
        try {
            Transaction tx(m_db.get());
            insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"), QDate(2024, 1, 1), 1);
            insertContract(QStringLiteral("A2"), QStringLiteral("HT-1"), QStringLiteral("乙"), QDate(2024, 1, 1), 1);
            tx.commit();
            QFAIL("the duplicate contract number was accepted");
        } catch (const DbError &) {
        }
        QCOMPARE(count(), 0);
        {
            Transaction tx(m_db.get());
            insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"), QDate(2024, 1, 1), 1);
            tx.commit();
        }
        QCOMPARE(count(), 1);
    }

    void replacingRowGivesNewIdentity()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"), QDate(2024, 1, 1), 1);
        Query *q = m_db->qcx;
        q->close();
        q->clear();
        q->add(QStringLiteral("select iid from h_htb where zddjh=:z"));
        q->setParam(QStringLiteral("z"), QStringLiteral("A1"));
        q->open();
        const qint64 before = q->whole(QStringLiteral("iid"));
        m_db->qup->close();
        m_db->qup->clear();
        m_db->qup->add(QStringLiteral("delete from h_htb where zddjh=:z"));
        m_db->qup->setParam(QStringLiteral("z"), QStringLiteral("A1"));
        QCOMPARE(m_db->qup->exec(), 1);
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"), QDate(2024, 1, 1), 1);
        q->open(); // the same statement and values once more
        QVERIFY(q->whole(QStringLiteral("iid")) != before);
    }

    void modelShowsTextsAndTypedValues()
    {
        insertContract(QStringLiteral("A1"), QStringLiteral("HT-1"), QStringLiteral("甲"), QDate(2024, 3, 5), 3 * 1.1);
        QueryModel *m = m_db->qhtcx_s;
        m->setColumns({{QStringLiteral("khmc"), QStringLiteral("买方")},
                       {QStringLiteral("zje"), QStringLiteral("金额")},
                       {QStringLiteral("qdrq"), QStringLiteral("签订日期")}});
        Query *q = m_db->qhtcx;
        q->close();
        q->clear();
        q->add(QStringLiteral("select * from h_htb"));
        q->open();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("金额"));
        QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("3.3"));
        QCOMPARE(m->data(m->index(0, 1), Qt::EditRole).metaType().id(), int(QMetaType::Double));
        QCOMPARE(m->data(m->index(0, 2)).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(m->data(m->index(0, 2), Qt::EditRole).toDateTime().date(), QDate(2024, 3, 5));
        q->close();
        QCOMPARE(m->rowCount(), 0);
    }

    void builtInOperatorIsHashed()
    {
        Query *q = m_db->userk;
        q->close();
        q->clear();
        q->add(QStringLiteral("select * from userk where dm=:tj1 "));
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
        TestDatabase bare(TestDatabase::current(), false);
        Tdbhouse db(QStringLiteral("bare"));
        QString error;
        QVERIFY(db.openConnection(bare.settings(), &error));
        QSqlQuery make(db.connection());
        QVERIFY(make.exec(QStringLiteral("create table userk (dm varchar(50))")));
        db.close();
        QVERIFY(!db.open(bare.settings(), &error));
        QVERIFY2(error.contains(QStringLiteral("h_htb")) && error.contains(QStringLiteral("h_hkb")),
                 qPrintable(error));
        QVERIFY(!error.contains(QStringLiteral("userk")));
        QVERIFY(!db.isOpen());
    }

    void initRefusesDatabaseWithTables()
    {
        QString error;
        QVERIFY(!DatabaseSetup::initDatabase(m_db.get(), &error));
        QVERIFY(!error.isEmpty());
    }
};

HETONG_DB_TEST_MAIN(TestQuery)
#include "tst_query.moc"
