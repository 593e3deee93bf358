#include "dberror.h"
#include "pagefetcher.h"
#include "query.h"
#include "querymodel.h"
#include "tdbhouse.h"
#include "testdb.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

// A statement object read a page at a time: every page continues after the
// last row read, so the pages together hold exactly the rows of the whole
// statement in its order, on every backend, whatever ties and NULLs the
// order columns hold.
class TestPagedQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;

    void insertContract(int n, const QVariant &khmc, const QVariant &qdrq, double zje)
    {
        Query *q = m_db->qin;
        q->prepare(QStringLiteral("insert into h_htb(zddjh,htbh,khmc,qdrq,zje)"
                                  " values(:zddjh,:htbh,:khmc,:qdrq,:zje)"));
        q->setParam(QStringLiteral("zddjh"), QStringLiteral("D%1").arg(n, 3, 10, QLatin1Char('0')));
        q->setParam(QStringLiteral("htbh"), QStringLiteral("HT-%1").arg(n));
        q->setParam(QStringLiteral("khmc"), khmc);
        q->setParam(QStringLiteral("qdrq"), qdrq);
        q->setParam(QStringLiteral("zje"), zje);
        q->exec();
    }

    // 72 contracts with many ties: six buyers (one NULL, one empty, names
    // that differ in letter case and that sort differently by pinyin and by
    // code point) by four signing dates (one NULL), three of each.
    void addTies()
    {
        const QList<QVariant> buyers { QVariant(QMetaType::fromType<QString>()),
                                       QStringLiteral(""),
                                       QStringLiteral("上海宏达"),
                                       QStringLiteral("北京鑫源"),
                                       QStringLiteral("abc"),
                                       QStringLiteral("ABC") };
        const QList<QVariant> dates { QVariant(QMetaType::fromType<QDateTime>()),
                                      QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                      QDateTime(QDate(2024, 3, 1), QTime(10, 30)),
                                      QDateTime(QDate(2023, 12, 31), QTime(0, 0)) };
        int n = 0;
        for (int round = 0; round < 3; ++round) {
            // Rounds insert in an order other than the list's, so the
            // identity decides among equal names and dates.
            for (qsizetype d = dates.size() - 1; d >= 0; --d)
                for (const QVariant &b : buyers) {
                    ++n;
                    insertContract(n, b, dates.at(d), n);
                }
        }
    }

    // The terms of the order; a bit of m_descending set makes its term
    // (buyer 1, date 2, identity 4) run from the greatest value down.
    int m_descending = 0;
    // Pages chosen by identity, and read whole; the buyer then never NULL.
    bool m_narrow = false;
    QList<Query::OrderTerm> order() const
    {
        return { { m_db->dialect().byName(QStringLiteral("khmc")), QStringLiteral("khmc"),
                   (m_descending & 1) != 0, QString(), m_narrow },
                 { QStringLiteral("qdrq"), QStringLiteral("qdrq"), (m_descending & 2) != 0 },
                 { QStringLiteral("iid"), QStringLiteral("iid"), (m_descending & 4) != 0 } };
    }

    static QStringList keys(const Query *q)
    {
        QStringList list;
        const int c = q->columnIndex(QStringLiteral("zddjh"));
        for (int r = 0; r < q->rowCount(); ++r)
            list << q->textAt(r, c);
        return list;
    }

    // The rows of the whole statement in the same order, read at once.
    QStringList wholeList(const QString &where)
    {
        Query *q = m_db->qcx;
        QStringList terms;
        for (const Query::OrderTerm &t : order())
            terms << t.expression + (t.descending ? QStringLiteral(" desc") : QString());
        q->prepare(QStringLiteral("select * from h_htb where ") + where
                   + QStringLiteral(" order by ") + terms.join(u','));
        q->open();
        const QStringList list = keys(q);
        q->close();
        return list;
    }

    // Every column of every row as text, one line a row.
    static QStringList rowTexts(const Query *q)
    {
        QStringList rows;
        for (int r = 0; r < q->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < q->columnCount(); ++c)
                row << (q->isNullAt(r, c) ? QStringLiteral("<null>") : q->textAt(r, c));
            rows << row.join(u'|');
        }
        return rows;
    }

    void openPaged(const QString &where, int pageSize)
    {
        Query *q = m_db->qhtcx;
        q->prepare(QStringLiteral("select * from h_htb where ") + where);
        q->setPaging(order(), pageSize);
        if (m_narrow)
            q->setPageIdentity(QStringLiteral("h_htb"), QStringLiteral("iid"));
        q->open();
    }

private Q_SLOTS:
    void init()
    {
        m_descending = 0;
        m_narrow = false;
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

    void pagesHoldTheWholeList_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("descending");
        QTest::addColumn<bool>("narrow");
        const QString all = QStringLiteral("1=1");
        QTest::newRow("one row a page") << all << 1 << 0 << false;
        QTest::newRow("a page ends inside a run of ties") << all << 7 << 0 << false;
        QTest::newRow("pages of the ties of one name") << all << 12 << 0 << false;
        QTest::newRow("the last page full") << all << 36 << 0 << false;
        QTest::newRow("one page less one row") << all << 71 << 0 << false;
        QTest::newRow("exactly one page") << all << 72 << 0 << false;
        QTest::newRow("one page with room") << all << 200 << 0 << false;
        QTest::newRow("a condition")
            << QStringLiteral("zje > 20 and qdrq is not null") << 5 << 0 << false;
        QTest::newRow("nothing matches") << QStringLiteral("zje < 0") << 5 << 0 << false;
        QTest::newRow("newest first: date and identity down") << all << 7 << 6 << false;
        QTest::newRow("everything down, one row a page") << all << 1 << 7 << false;
        QTest::newRow("buyer down, date up") << all << 5 << 1 << false;
        QTest::newRow("down, a condition") << QStringLiteral("zje > 20") << 4 << 6 << false;
        const QString named = QStringLiteral("khmc is not null");
        QTest::newRow("chosen by identity, one row a page") << named << 1 << 0 << true;
        QTest::newRow("chosen by identity, inside ties") << named << 7 << 0 << true;
        QTest::newRow("chosen by identity, buyer down") << named << 5 << 1 << true;
        QTest::newRow("chosen by identity, a condition")
            << QStringLiteral("khmc like '%' and zje > 20") << 4 << 6 << true;
    }
    void pagesHoldTheWholeList()
    {
        QFETCH(QString, where);
        QFETCH(int, pageSize);
        QFETCH(int, descending);
        QFETCH(bool, narrow);
        m_descending = descending;
        m_narrow = narrow;
        addTies();
        const QStringList whole = wholeList(where);

        openPaged(where, pageSize);
        Query *q = m_db->qhtcx;
        QCOMPARE(q->rowCount(), std::min<int>(pageSize, int(whole.size())));
        // The tester reads a page itself; every page after the first is
        // appended once.
        QSignalSpy appended(q, &Query::rowsAppended);
        QAbstractItemModelTester tester(m_db->qhtcx_s,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        int pages = 1;
        while (m_db->qhtcx_s->canFetchMore(QModelIndex())) {
            const int before = q->rowCount();
            m_db->qhtcx_s->fetchMore(QModelIndex());
            QVERIFY(q->rowCount() > before || !q->canFetchMore());
            QCOMPARE(m_db->qhtcx_s->rowCount(), q->rowCount());
            ++pages;
            QVERIFY(pages <= whole.size() + 2);
        }
        QCOMPARE(keys(q), whole);
        QCOMPARE(appended.count(), int(whole.isEmpty() ? 0 : (whole.size() - 1) / pageSize));
    }

    // fetchAll() reads what is left with one statement; open() again (the
    // list read anew) starts at the first page.
    void fetchAllAndReopen()
    {
        addTies();
        const QStringList whole = wholeList(QStringLiteral("1=1"));
        openPaged(QStringLiteral("1=1"), 10);
        Query *q = m_db->qhtcx;
        q->fetchMore();
        QCOMPARE(q->rowCount(), 20);
        QSignalSpy appended(q, &Query::rowsAboutToBeAppended);
        q->fetchAll();
        QCOMPARE(appended.count(), 1);
        QCOMPARE(appended.at(0).at(0).toInt(), 20);
        QCOMPARE(appended.at(0).at(1).toInt(), 71);
        QVERIFY(!q->canFetchMore());
        QCOMPARE(keys(q), whole);

        q->close();
        q->open();
        QCOMPARE(q->rowCount(), 10);
        QVERIFY(q->canFetchMore());
        // A new statement reads whole results again.
        q->prepare(QStringLiteral("select * from h_htb"));
        q->open();
        QCOMPARE(q->rowCount(), 72);
        QVERIFY(!q->canFetchMore());
    }

    // locate() reads on until a row begins with the text.
    void locateReadsOn()
    {
        addTies();
        openPaged(QStringLiteral("1=1"), 5);
        Query *q = m_db->qhtcx;
        const QStringList whole = wholeList(QStringLiteral("1=1"));
        QVERIFY(q->locate(QStringLiteral("zddjh"), QStringLiteral("D001")));
        QCOMPARE(q->text(QStringLiteral("zddjh")), QStringLiteral("D001"));
        QCOMPARE(q->row(), int(whole.indexOf(QStringLiteral("D001"))));
        QVERIFY(!q->locate(QStringLiteral("zddjh"), QStringLiteral("none")));
        QCOMPARE(q->text(QStringLiteral("zddjh")), QStringLiteral("D001"));
        QVERIFY(!q->canFetchMore());
    }

    // Pages follow the values of the last row read, not its position: rows
    // deleted or added meanwhile neither repeat nor hide the others.
    void changesBetweenPages()
    {
        addTies();
        const QStringList whole = wholeList(QStringLiteral("1=1"));
        openPaged(QStringLiteral("1=1"), 10);
        Query *q = m_db->qhtcx;
        // The last row read and the one after it go; a row that sorts
        // after every other (the last one's name and date, a new
        // identity) comes.
        Query *w = m_db->qup;
        w->prepare(QStringLiteral("delete from h_htb where zddjh = :a or zddjh = :b"));
        w->setParam(QStringLiteral("a"), whole.at(9));
        w->setParam(QStringLiteral("b"), whole.at(10));
        w->exec();
        w->prepare(QStringLiteral("insert into h_htb(zddjh,htbh,khmc,qdrq,zje) select "
                                  "'D900','HT-900',khmc,qdrq,1 from h_htb where zddjh = :z"));
        w->setParam(QStringLiteral("z"), whole.constLast());
        w->exec();
        q->fetchAll();
        QCOMPARE(keys(q),
                 whole.mid(0, 10) + whole.mid(11) + QStringList { QStringLiteral("D900") });
    }

    // A row read again after its record was saved takes the place of the
    // old values, unless an order value changed (the pages after it go on
    // from those values); the row of a deleted record leaves the list. The
    // other rows, the current record and the pages after them stay whole.
    void rowReplacedOrRemoved_data()
    {
        QTest::addColumn<int>("row"); // -1: the last row read
        QTest::addColumn<QString>("change"); // what the update sets; empty: delete
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("amount") << 3 << "zje = 999.5" << true;
        QTest::newRow("longer text") << 3 << "htbh = 'HT-3 第二版（补充协议）'" << true;
        QTest::newRow("emptied text") << 0 << "htbh = ''" << true;
        QTest::newRow("text to NULL") << 4 << "htbh = NULL" << true;
        QTest::newRow("a date not in the order") << 5 << "jhrq = qdrq" << true;
        QTest::newRow("last row read") << -1 << "zje = 1.25, htbh = 'X'" << true;
        QTest::newRow("buyer, an order value") << 3 << "khmc = 'zzz'" << false;
        QTest::newRow("signing date, an order value") << -1 << "qdrq = NULL" << false;
        // A record stored anew: the pages after the rows read never reach
        // a row that leads with other values than the last row read.
        QTest::newRow("new identity") << 3 << "iid = 5000" << true;
        QTest::newRow("new identity, last row read") << -1 << "iid = 5000" << false;
        QTest::newRow("first row deleted") << 0 << "" << true;
        QTest::newRow("row deleted") << 3 << "" << true;
        QTest::newRow("last row read deleted") << -1 << "" << true;
    }
    void rowReplacedOrRemoved()
    {
        QFETCH(int, row);
        QFETCH(QString, change);
        QFETCH(bool, inPlace);
        addTies();
        openPaged(QStringLiteral("1=1"), 10);
        Query *q = m_db->qhtcx;
        QueryModel model(q);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int rows = q->rowCount();
        QVERIFY(rows >= 10 && q->canFetchMore());
        if (row < 0)
            row = rows - 1;
        const QString iid = q->textAt(row, q->columnIndex(QStringLiteral("iid")));
        const QString key = q->textAt(row, q->columnIndex(QStringLiteral("zddjh")));
        const QStringList before = rowTexts(q);
        // The current record: another row than the one that changes.
        q->setRow(row == 0 ? 1 : row - 1);
        const QString current = q->text(QStringLiteral("zddjh"));

        QSqlQuery w(m_db->connection());
        if (change.isEmpty()) {
            QVERIFY(w.exec(QStringLiteral("delete from h_htb where iid = ") + iid));
            q->removeRow(row);
            QCOMPARE(q->rowCount(), rows - 1);
        } else {
            QVERIFY(w.exec(QStringLiteral("update h_htb set %1 where iid = %2").arg(change, iid)));
            QVERIFY(w.exec(QStringLiteral("select * from h_htb where zddjh = '%1'").arg(key)));
            QVERIFY(w.next());
            QCOMPARE(q->replaceRow(row, w.record()), inPlace);
        }
        QCOMPARE(q->text(QStringLiteral("zddjh")), current);
        if (!inPlace) {
            QCOMPARE(rowTexts(q), before);
            return;
        }
        // The list, read on to its end, holds every row as stored now, once;
        // in the statement's order but for a row whose identity changed.
        q->fetchAll();
        QStringList shown = rowTexts(q);
        Query *whole = m_db->qcx;
        QStringList terms;
        for (const Query::OrderTerm &t : order())
            terms << t.expression;
        whole->prepare(QStringLiteral("select * from h_htb order by ") + terms.join(u','));
        whole->open();
        QStringList stored = rowTexts(whole);
        whole->close();
        if (change.startsWith(QLatin1String("iid"))) {
            shown.sort();
            stored.sort();
        }
        QCOMPARE(shown, stored);
    }

    // Pages read in the background: fetchMore() returns before the rows are
    // there, the pages grow as the list is read on, and a page read for a
    // list that changed meanwhile is dropped and read again, so the list
    // ends up whole, each row once, in the statement's order.
    void backgroundPages_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("the list read anew") << "read anew";
        QTest::newRow("a row removed") << "row removed";
        QTest::newRow("a page read at once") << "read here";
    }
    void backgroundPages()
    {
        QFETCH(QString, meanwhile);
        addTies();
        QStringList expected = wholeList(QStringLiteral("1=1"));
        openPaged(QStringLiteral("1=1"), 5);
        Query *q = m_db->qhtcx;
        QueryModel *model = m_db->qhtcx_s;
        PageFetcher fetcher(q);
        model->setFetcher(&fetcher);
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy appended(q, &Query::rowsAppended);

        model->fetchMore(QModelIndex());
        QVERIFY(fetcher.isFetching());
        QCOMPARE(q->rowCount(), 5);
        if (meanwhile == QLatin1String("read anew")) {
            q->open();
        } else if (meanwhile == QLatin1String("row removed")) {
            q->removeRow(2);
            expected.removeAt(2);
        } else if (meanwhile == QLatin1String("read here")) {
            q->fetchMore();
            QCOMPARE(q->rowCount(), 10);
        }
        const int sync = int(appended.count());
        for (int pages = 0; q->canFetchMore() && pages < 50; ++pages) {
            model->fetchMore(QModelIndex());
            QTRY_VERIFY(!fetcher.isFetching());
        }
        QVERIFY(!model->canFetchMore(QModelIndex()));
        QCOMPARE(keys(q), expected);
        QCOMPARE(model->rowCount(), int(expected.size()));
        // Pages of five rows all through would take thirteen.
        QVERIFY2(appended.count() - sync <= 5, qPrintable(QString::number(appended.count())));
        model->setFetcher(nullptr);
    }

    // A page the background cannot read ends the list there, reported as a
    // page read at once is; a fetcher that goes while it reads leaves the
    // list as it was.
    void failedBackgroundPage()
    {
        addTies();
        openPaged(QStringLiteral("1=1"), 10);
        Query *q = m_db->qhtcx;
        QueryModel *model = m_db->qhtcx_s;
        {
            PageFetcher gone(q);
            model->setFetcher(&gone);
            model->fetchMore(QModelIndex());
            QVERIFY(gone.isFetching());
        }
        QCOMPARE(q->rowCount(), 10);
        QVERIFY(model->canFetchMore(QModelIndex()));

        PageFetcher fetcher(q);
        model->setFetcher(&fetcher);
        QSqlQuery rename(m_db->connection());
        QVERIFY(rename.exec(QStringLiteral("alter table h_htb rename to h_htb_gone")));
        QSignalSpy failed(model, &QueryModel::fetchFailed);
        model->fetchMore(QModelIndex());
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        QCOMPARE(q->rowCount(), 10);
        QVERIFY(!model->canFetchMore(QModelIndex()));
        model->setFetcher(nullptr);
    }

    // A page that cannot be read ends the list there: the rows read stay,
    // no further page is offered, the model reports it and never throws.
    void failedPage()
    {
        addTies();
        openPaged(QStringLiteral("1=1"), 10);
        Query *q = m_db->qhtcx;
        // Not a prepared statement: PostgreSQL prepares no ALTER.
        QSqlQuery rename(m_db->connection());
        QVERIFY(rename.exec(QStringLiteral("alter table h_htb rename to h_htb_gone")));
        QSignalSpy failed(m_db->qhtcx_s, &QueryModel::fetchFailed);
        m_db->qhtcx_s->fetchMore(QModelIndex());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        QCOMPARE(q->rowCount(), 10);
        QCOMPARE(m_db->qhtcx_s->rowCount(), 10);
        QVERIFY(!m_db->qhtcx_s->canFetchMore(QModelIndex()));
        QVERIFY_THROWS_EXCEPTION(DbError, q->open());
    }
};

HETONG_DB_TEST_MAIN(TestPagedQuery)
#include "tst_pagedquery.moc"
