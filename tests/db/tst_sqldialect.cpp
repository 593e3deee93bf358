/*
 * Tries the dialect's pieces of SQL by running them: the ordering and search tests store notes in
 * h_zyb, read them back through a statement built from byName() and like(), and compare what comes
 * out. init() runs before each data row as well, so the notes of one case never show in the next.
 * The SQL Server texts are compared as strings, by carrying a SQLite or PostgreSQL statement over
 * to that dialect, which takes no connection to such a server.
 */
#include "query.h"
#include "sqldialect.h"
#include "sqlitelibrary.h"
#include "tdbhouse.h"
#include "testdb.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// The pieces of statement text in which the backends differ, on every
// backend: Chinese names in pinyin order, searches that ignore letter case,
// the plain order where the collation cannot be had, and the texts SQL
// Server gets.
class TestSqlDialect : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // Declared after m_tdb so that it is destroyed first, the same order cleanup() follows.
    std::unique_ptr<Tdbhouse> m_db;

    bool onSqlite() const { return m_db->backend() == Backend::Sqlite; }

    // Stores the texts in the order given. The rows of pinyinOrder_data() give them in another
    // order than the expected one, so a statement that did not sort would fail.
    void addNotes(Tdbhouse *db, const QStringList &texts)
    {
        for (const QString &t : texts) {
            Query *q = db->qin;
            q->prepare(QStringLiteral("insert into h_zyb(zy) values(:zy)"));
            q->setParam(QStringLiteral("zy"), t);
            q->exec();
        }
    }

    // The notes matching pattern (all without one), ordered by name.
    static QStringList notes(Tdbhouse *db, const QString &pattern = QString())
    {
        const SqlDialect &d = db->dialect();
        Query *q = db->qcx;
        // Null, not empty, stands for no condition. An empty pattern would still search, and like
        // '' matches just the empty notes.
        if (pattern.isNull()) {
            q->prepare(QStringLiteral("select zy from h_zyb order by %1 ")
                           .arg(d.byName(QStringLiteral("zy"))));
        } else {
            q->prepare(QStringLiteral("select zy from h_zyb where zy %1 :zy order by %2 ")
                           .arg(d.like(), d.byName(QStringLiteral("zy"))));
            q->setParam(QStringLiteral("zy"), pattern);
        }
        q->open();
        QStringList out;
        for (q->first(); !q->eof(); q->next())
            out << q->text(QStringLiteral("zy"));
        q->close();
        return out;
    }

    // Asks the server's own catalogue instead of the dialect, so that collationWhereAvailable()
    // has something independent to compare with. A query that fails counts as no collation.
    bool serverHasIcuChinese()
    {
        QSqlQuery q(m_db->connection());
        return q.exec(QStringLiteral("select 1 from pg_collation where collname = 'zh-x-icu'"))
            && q.next();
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
        // Takes back what sqliteWithoutOurLibraryKeepsPlainOrder() forces. It is done here because
        // a failed check leaves the test function at once, while cleanup() still runs.
        SqliteLibrary::force(std::nullopt);
        // The connection goes before the database it is open on.
        m_db.reset();
        m_tdb.reset();
    }

    void collationWhereAvailable()
    {
        const bool expected = onSqlite() ? true : serverHasIcuChinese();
        QCOMPARE(m_db->dialect().hasPinyinOrder(), expected);
        QCOMPARE(m_db->dialect().backend(), m_db->backend());
    }

    void pinyinOrder_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("ordered");
        // 厦 sorts under its reading sha, not under xia as the city is pronounced, so the order is
        // bei, nan, sha, shang and 厦门 comes before 上海.
        QTest::newRow("cities") << QStringList { "上海", "北京", "南京", "厦门" }
                                << QStringList { "北京", "南京", "厦门", "上海" };
        QTest::newRow("shorter name first")
            << QStringList { "北京市", "北京", "北" } << QStringList { "北", "北京", "北京市" };
        // 国 is guo and 华 is hua, so 中国 comes first once 中 is equal.
        QTest::newRow("second character decides")
            << QStringList { "中华", "中国", "中" } << QStringList { "中", "中国", "中华" };
        QTest::newRow("digits, Chinese, Latin")
            << QStringList { "Beijing", "北京", "1号", "（有限）" }
            << QStringList { "（有限）", "1号", "北京", "Beijing" };
        QTest::newRow("letter case left out")
            << QStringList { "delta", "Beta", "alpha", "Charlie" }
            << QStringList { "alpha", "Beta", "Charlie", "delta" };
        // Case decides last: abc and ABC differ in nothing else and stand lower case first, while
        // abd follows both because its third letter already differs.
        QTest::newRow("case only between equal names")
            << QStringList { "ABC", "abc", "abd" } << QStringList { "abc", "ABC", "abd" };
        // The third character separates the two Beijing buyers, 华 hua before 上 shang. Then come
        // hang and shang.
        QTest::newRow("buyers") << QStringList {
            "上海宏达", "北京上海贸易", "北京华信", "杭州五金"
        } << QStringList { "北京华信", "北京上海贸易", "杭州五金", "上海宏达" };
    }
    void pinyinOrder()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, ordered);
        // The skip cannot hide a dialect that wrongly reports no pinyin order, since
        // collationWhereAvailable() compares the same flag with the server's answer.
        if (!m_db->dialect().hasPinyinOrder())
            QSKIP("the server has no zh-x-icu collation");
        addNotes(m_db.get(), stored);
        QCOMPARE(notes(m_db.get()), ordered);
    }

    void caselessSearch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("lower case finds upper") << "%dn100%" << QStringList { "DN100闸阀" };
        // This order holds with and without pinyin order: 1 sorts before 5 when case is ignored,
        // and D before d by character code.
        QTest::newRow("mixed case finds both") << "%Dn%" << QStringList { "DN100闸阀", "dn50" };
        QTest::newRow("upper case finds lower") << "ABC%" << QStringList { "abc公司" };
        QTest::newRow("Chinese as typed") << "%闸阀" << QStringList { "DN100闸阀" };
        // A typed underscore stands for one character: d, n, 5 matches dn50, whereas DN100闸阀 has a
        // 1 in third place.
        QTest::newRow("wildcard typed") << "d_5%" << QStringList { "dn50" };
        QTest::newRow("nothing") << "%xyz%" << QStringList {};
    }
    void caselessSearch()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, found);
        addNotes(m_db.get(), { "DN100闸阀", "dn50", "abc公司" });
        QCOMPARE(notes(m_db.get(), pattern), found);
    }

    // A driver on a SQLite library of its own must not get our collation:
    // the names keep the column's order, and the statements still run.
    void sqliteWithoutOurLibraryKeepsPlainOrder()
    {
        if (!onSqlite())
            QSKIP("SQLite only");
        // Must come before the second connection is opened. m_db was opened in init() and is not
        // the one examined here.
        SqliteLibrary::force(false);
        // A second connection to the same database. Being local, it is gone before cleanup()
        // removes that database.
        Tdbhouse other(QStringLiteral("other"));
        QString error;
        QVERIFY2(other.openConnection(m_tdb->settings(), &error), qPrintable(error));
        QVERIFY(!other.dialect().hasPinyinOrder());
        QCOMPARE(other.dialect().byName(QStringLiteral("zy")), QStringLiteral("zy"));
        addNotes(&other, { "北京", "上海", "厦门", "南京" });
        // This is the order of the character codes, 上 4E0A, 北 5317, 南 5357, 厦 53A6. In pinyin
        // order 上海 would come last.
        QCOMPARE(notes(&other), (QStringList { "上海", "北京", "南京", "厦门" }));
        QCOMPARE(notes(&other, QStringLiteral("%京")), (QStringList { "北京", "南京" }));
    }

    void textsOnSqlServer_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("collation");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("onSqlServer");
        const int sqlite = int(Backend::Sqlite);
        const int postgres = int(Backend::Postgres);
        QTest::newRow("SQLite")
            << sqlite << true
            << "select * from h_khxxb where khmc like :khmc  order by khmc collate PINYIN "
            << "select * from h_khxxb where khmc like :khmc  order by khmc COLLATE "
               "Chinese_PRC_CI_AS ";
        // Two changes at once: each ilike becomes like, and the collation's quoted name gives way
        // to the unquoted one. The second sort column, which has no collation, stays as it is.
        QTest::newRow("PostgreSQL") << postgres << true
                                    << "select * from h_htb where khmc ilike :khmc  and htbh ilike "
                                       ":htbh  order by khmc collate \"zh-x-icu\",htbh "
                                    << "select * from h_htb where khmc like :khmc  and htbh like "
                                       ":htbh  order by khmc COLLATE Chinese_PRC_CI_AS,htbh ";
        // The collation is replaced in the conditions as well as in the order. The limit becomes
        // an offset and fetch clause, which SQL Server accepts only after an order by.
        QTest::newRow("a page of a list")
            << sqlite << true
            << "select * from h_htb where khmc like :khmc \n and (khmc collate PINYIN > :pagekey0 "
               "or khmc collate PINYIN = :pagekey0)\n order by khmc collate PINYIN, iid limit 200"
            << "select * from h_htb where khmc like :khmc \n and (khmc COLLATE Chinese_PRC_CI_AS > "
               ":pagekey0 or khmc COLLATE Chinese_PRC_CI_AS = :pagekey0)\n order by khmc COLLATE "
               "Chinese_PRC_CI_AS, iid offset 0 rows fetch next 200 rows only";
        // Without the collation the source text sorts by the bare column, so there is nothing to
        // replace there and none is added. Only ilike changes.
        QTest::newRow("PostgreSQL without the collation")
            << postgres << false << "select * from x_zyb where zymc ilike :zymc order by zymc "
            << "select * from x_zyb where zymc like :zymc order by zymc ";
        // "not indexed" is SQLite's own wording and is dropped together with one space, leaving
        // "h_htb where".
        QTest::newRow("a table read in its own order")
            << sqlite << true
            << "select khmc ,sum(wfkje) as expr1001  from h_htb not indexed where (khmc like "
               ":khmc   ) and wfkje> :wfkje  group by khmc order by khmc collate PINYIN"
            << "select khmc ,sum(wfkje) as expr1001  from h_htb where (khmc like :khmc   ) and "
               "wfkje> :wfkje  group by khmc order by khmc COLLATE Chinese_PRC_CI_AS";
        // The text must come back unchanged, down to its double and trailing spaces.
        QTest::newRow("nothing of a dialect")
            << sqlite << true << "select * from h_hkb where htbh= :htbh  order by djrq "
            << "select * from h_hkb where htbh= :htbh  order by djrq ";
    }
    void textsOnSqlServer()
    {
        QFETCH(int, from);
        QFETCH(bool, collation);
        QFETCH(QString, sql);
        QFETCH(QString, onSqlServer);
        // The flag chooses how the source dialect writes its order, because carriedTo() has to
        // recognise that writing in the text. The target is the same for all rows.
        const SqlDialect dialect = collation ? SqlDialect::withPinyinOrder(Backend(from))
                                             : SqlDialect::withoutPinyinOrder(Backend(from));
        const SqlDialect sqlServer = SqlDialect::withPinyinOrder(Backend::SqlServer);
        QCOMPARE(dialect.carriedTo(sql, sqlServer), onSqlServer);
        QCOMPARE(sqlServer.byName(QStringLiteral("khmc")),
                 QStringLiteral("khmc COLLATE Chinese_PRC_CI_AS"));
        QCOMPARE(sqlServer.like(), QStringLiteral("like"));
    }
};

HETONG_DB_TEST_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
