/*
 * Runs the delivery query window against a fresh contract fixture per test and compares its list,
 * status panels and saved days. Most tests insert dated contracts with addDue, build the window,
 * type the days and trigger the query by button or runQuery. The rows are then read back from the
 * shared query qtqcx, not from the grid, and the saved days from a newly built TGlobal. The last
 * test checks the limit calculation alone, on fixed dates.
 */
#include "contractfixture.h"
#include "contractqueries.h"
#include "statuspanels.h"
#include "tformtqcx.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// The delivery-date query: the limit of today plus the days typed, overdue
// contracts included, earliest first, and the days kept in the settings even
// when they are no number.
class TestDeliveryQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<ContractFixture> m_fx;

    // Delivery dates around today; U has none.
    void addDue()
    {
        // The amounts are distinct powers of two, so a total tells exactly which contracts were
        // summed: 15 is 1+2+4+8, that is P, Q, R and S. The rows go in out of date order, so a
        // list in the order P, Q, R, S, T can only come from sorting.
        const QDate today = QDate::currentDate();
        const QTime midnight(0, 0);
        m_fx->insertContract(QStringLiteral("S"), QStringLiteral("甲"), today, 8,
                             QDateTime(today.addDays(7), midnight));
        m_fx->insertContract(QStringLiteral("P"), QStringLiteral("甲"), today, 1,
                             QDateTime(today.addDays(-10), midnight));
        // R and Q share the day but not the time. A limit at today's midnight takes in Q and
        // leaves out R, and the sort must put Q before R.
        m_fx->insertContract(QStringLiteral("R"), QStringLiteral("甲"), today, 4,
                             QDateTime(today, QTime(9, 0)));
        m_fx->insertContract(QStringLiteral("Q"), QStringLiteral("甲"), today, 2,
                             QDateTime(today, midnight));
        m_fx->insertContract(QStringLiteral("T"), QStringLiteral("甲"), today, 16,
                             QDateTime(today.addDays(8), midnight));
        m_fx->insertContract(QStringLiteral("U"), QStringLiteral("甲"), today, 32);
    }

    static QString listed()
    {
        // The contract numbers are single letters, so joining them in row order shows both which
        // rows are listed and their order, and the length of the string is the row count.
        Query *q = Tdbhouse::instance()->qtqcx;
        QString keys;
        for (int r = 0; r < q->rowCount(); ++r)
            keys += q->textAt(r, q->columnIndex(QStringLiteral("zddjh")));
        return keys;
    }

    // Builds a second TGlobal on the same settings path, so the value compared is the one that was
    // stored, not the one held by the fixture's settings object.
    QString savedDays() const { return TGlobal(m_fx->settings.filePath()).strtqtsr; }

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each data row, so no contracts
    // or settings carry over. The windows are locals of the tests and are gone before cleanup
    // destroys the fixture.
    void init() { m_fx = std::make_unique<ContractFixture>(); }
    void cleanup() { m_fx.reset(); }

    void opensWithTheSavedDaysAndAnEmptyList()
    {
        // The contracts make the empty grid meaningful: there are rows that the open query could
        // show, and the window must still start with none.
        addDue();
        m_fx->settings.strtqtsr = QStringLiteral("5");
        Query *q = m_fx->db.qtqcx;
        q->add(QStringLiteral("select * from h_htb"));
        q->open(); // left open by someone else
        Tformtqcx w;
        QCOMPARE(w.objectName(), QStringLiteral("Tformtqcx"));
        QCOMPARE(w.windowTitle(), QStringLiteral("交货提前查询"));
        QCOMPARE(w.daysField()->text(), QStringLiteral("5"));
        QCOMPARE(w.grid()->model()->rowCount(), 0);
        QCOMPARE(w.grid()->model()->columnCount(), 8);
        QCOMPARE(w.grid()->model()->headerData(6, Qt::Horizontal).toString(),
                 QStringLiteral("付定金后交货天数"));
        QCOMPARE(w.grid()->columnWidth(1), 210);
    }

    void limit_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("kept");
        // With 0 days the limit is today at 00:00: P (1) and Q (2) pass, which gives 3, while R at
        // 9:00 is already past it.
        QTest::newRow("0: due today or overdue") << "0"
                                                 << "PQ"
                                                 << "3"
                                                 << "0";
        // S lies exactly on the limit of today plus 7 and counts, T is one day later and does not.
        QTest::newRow("7: the next week too") << "7"
                                              << "PQRS"
                                              << "15"
                                              << "7";
        // The limit is three days ago, so P, ten days overdue, is the only one left.
        QTest::newRow("negative: overdue that long") << "-3"
                                                     << "P"
                                                     << "1"
                                                     << "-3";
        // An empty field is run as 0, and the 0 is written back to the field and to the settings.
        QTest::newRow("empty: 0") << ""
                                  << "PQ"
                                  << "3"
                                  << "0";
        // Even a limit about a hundred years ahead leaves out U, which has no delivery date; its
        // 32 would make the total 63.
        QTest::newRow("far ahead") << "36500"
                                   << "PQRST"
                                   << "31"
                                   << "36500";
    }
    void limit()
    {
        QFETCH(QString, days);
        QFETCH(QString, keys);
        QFETCH(QString, total);
        QFETCH(QString, kept);
        addDue();
        Tformtqcx w;
        w.daysField()->setText(days);
        w.button(QStringLiteral("查询"))->click();
        QCOMPARE(w.daysField()->text(), kept);
        QCOMPARE(listed(), keys);
        QCOMPARE(w.statusPanels()->countText(), QString::number(keys.size()));
        QCOMPARE(w.statusPanels()->totalText(), total);
        QCOMPARE(savedDays(), kept);
        QVERIFY(m_fx->prompter.messages.isEmpty());
    }

    // Kept in the settings all the same, reported, and the list stays.
    void daysThatAreNoWholeNumber_data()
    {
        QTest::addColumn<QString>("days");
        QTest::newRow("text") << "abc";
        QTest::newRow("decimal") << "1.5";
        // This one does parse as a whole number, but the date it leads to is hundreds of thousands
        // of years away.
        QTest::newRow("beyond the calendar") << "99999999";
    }
    void daysThatAreNoWholeNumber()
    {
        QFETCH(QString, days);
        addDue();
        Tformtqcx w;
        // A valid run comes first, so that there is a list of four rows and a total of 15 that the
        // failing run could wrongly clear or replace.
        w.daysField()->setText(QStringLiteral("7"));
        QVERIFY(w.runQuery());
        w.daysField()->setText(days);
        w.button(QStringLiteral("查询"))->click();
        // The message must quote the text as typed, between curly quotation marks.
        QVERIFY(m_fx->prompter.lastMessage().contains(u'“' + days + u'”'));
        QCOMPARE(savedDays(), days);
        QCOMPARE(listed(), QStringLiteral("PQRS"));
        QCOMPARE(w.statusPanels()->countText(), QStringLiteral("4"));
        QCOMPARE(w.statusPanels()->totalText(), QStringLiteral("15"));
    }

    void limitIsTheStartOfTheDay()
    {
        // One day on from 28 February in a leap year is the 29th. Going back 59 days uses up the
        // 31 of January and 28 of February and ends on the last day of the year before.
        const QDate day(2024, 2, 28);
        QCOMPARE(ContractQueries::deliveryLimit(day, 1),
                 QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        QCOMPARE(ContractQueries::deliveryLimit(day, -59),
                 QDateTime(QDate(2023, 12, 31), QTime(0, 0)));
        // About 8200 years ahead, past the year 10000, there is no limit and the result tests as
        // false.
        QVERIFY(!ContractQueries::deliveryLimit(day, 3000000));
    }
};

HETONG_DB_TEST_MAIN(TestDeliveryQuery)
#include "tst_deliveryquery.moc"
