/*
 * Drives the collections window as an operator would, through its fields, radio buttons, grids and
 * command buttons, and checks the result in three places: the shared queries behind the two lists,
 * the database tables and what the prompter recorded. Each test starts from the same six contracts
 * and three receipts, put in before the window is built. Questions and file dialogs are answered
 * by the scripted prompter. Receipt entry is modal, so a callback has to be registered before the
 * click that opens it. Expected amounts are pairs of paid and owed, in that order.
 */
#include "datefield.h"
#include "fixture.h"
#include "gridexport.h"
#include "modaldriver.h"
#include "receiptstore.h"
#include "receivablesqueries.h"
#include "scriptedprompter.h"
#include "session.h"
#include "textformat.h"
#include "tformhtskgl.h"
#include "tformxzhk.h"
#include "workbookreader.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

// The collections window: its filters, the receipts of the chosen contract,
// new receipts through receipt entry, deleting receipts, completion and the
// export of the contract list.
class TestCollections : public QObject, private ReceivablesFixture
{
    Q_OBJECT

    static QString day(int offset)
    {
        // Dates are counted from the day of the run, so contracts stay on the same side of the
        // window's 30 day limit whenever the tests run.
        return TextFormat::date(QDate::currentDate().addDays(offset));
    }
    static QDateTime at(int offset)
    {
        // Midnight, because receipts are dated by day; saved receipts are expected to carry no
        // time of day either.
        return QDateTime(QDate::currentDate().addDays(offset), QTime(0, 0));
    }

    const QString beijing = QStringLiteral("北京华信电器有限公司");
    const QString nanjing = QStringLiteral("南京恒通五金厂");
    const QString shenzhen = QStringLiteral("深圳宏达机械有限公司");

    // The window is declared after the prompter and so is destroyed before it; cleanup() keeps the
    // same order when it resets them by hand.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TFormhtskgl> m_window;

    // Reads the numbers in the order the query returns them, so comparing this list checks the
    // sorting as well as the filter.
    QStringList listed(Query *q) { return columnOf(q, QStringLiteral("htbh")); }
    QString current(Query *q)
    {
        // A closed or empty query has no current row to read, so it gives an empty string and the
        // comparison fails plainly.
        return q->isOpen() && !q->isEmpty() ? q->text(QStringLiteral("htbh")) : QString();
    }
    QStringList receiptsShown() { return columnOf(db->qhkmxcx, QStringLiteral("zddh")); }

    void selectContract(const QString &htbh)
    {
        // The position in the query serves as the row of the grid, which holds as long as the grid
        // shows the query's rows unsorted and unfiltered. A contract the present filter leaves out
        // gives -1 and fails with its number as the message.
        const int row = listed(db->qhthz).indexOf(htbh);
        QVERIFY2(row >= 0, qPrintable(htbh));
        QTableView *g = m_window->contractGrid();
        // Moves the current index through the selection model, as a click would, so the window's
        // own reaction runs: the query has to follow the grid, which the comparison below checks.
        // A failure here only leaves this helper; the calling test still goes on, though it is
        // marked as failed.
        g->selectionModel()->setCurrentIndex(g->model()->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect
                                                 | QItemSelectionModel::Rows);
        QCOMPARE(current(db->qhthz), htbh);
    }

    // Runs "新增应收款" and saves amount (the owed amount shown when empty) in
    // the receipt entry that opens;
    // before saving, meanwhile() runs (another operator at work). Returns
    // what the entry showed as owed and paid.
    QStringList payThroughWindow(const QString &amount, const std::function<void()> &meanwhile = {})
    {
        QStringList shown;
        // Registered before the click, because the click does not come back until the entry has
        // closed. The callback runs during that click, which is why it may capture the locals and
        // parameters by reference.
        ModalDriver::onNextModal([&](QWidget *w) {
            auto *entry = qobject_cast<TFormxzhk *>(w);
            // Some other dialog is closed at once, since it would otherwise hold the test in its
            // modal loop. The returned list then stays empty and the caller's comparison fails.
            if (!entry) {
                w->close();
                return;
            }
            // Read before meanwhile() and before the save, so the list holds what the operator saw
            // on opening: number, owed, paid. Callers rely on this order, and the owed amount at
            // index 1 is also what gets paid when no amount is given.
            shown << entry->shownField(QStringLiteral("合同编号"))->text()
                  << entry->shownField(QStringLiteral("本张单据总欠"))->text()
                  << entry->shownField(QStringLiteral("本张单据已还款"))->text();
            if (meanwhile)
                meanwhile();
            // No amount given: what the entry shows as owed.
            entry->amountField()->setText(amount.isEmpty() ? shown.at(1) : amount);
            // A successful save closes the entry. A refused one leaves it open, and the reject()
            // that follows ends the modal loop so the click on the main window can return.
            entry->button(QStringLiteral("保存"))->click();
            if (entry->isVisible())
                entry->reject();
        });
        m_window->button(QStringLiteral("新增应收款"))->click();
        return shown;
    }

private Q_SLOTS:
    void init()
    {
        // Order matters from here on: the database comes first, then the operator and the rows,
        // then the prompter, and the window last, because it lists contracts as soon as it opens,
        // without a click on "查询".
        QVERIFY(openDatabase());
        session().operatorCode = QStringLiteral("admin");
        // The amounts are total and paid, so HT-001 owes 900 - 300 = 600, HT-002 owes 0 and HT-003
        // is overpaid by 50. HT-002 lies exactly on the 30 day limit, HT-004 one day before it and
        // HT-011 one day after today. Completion is "是", "否" or empty (HT-003); left out, it
        // counts as "否".
        addContract(QStringLiteral("HT-001"), beijing, 900, 300, QDate::currentDate());
        addContract(QStringLiteral("HT-002"), beijing, 500, 500, QDate::currentDate().addDays(-30),
                    QStringLiteral("是"));
        addContract(QStringLiteral("HT-003"), nanjing, 400, 450, QDate::currentDate().addDays(-10),
                    QString(""));
        addContract(QStringLiteral("HT-004"), nanjing, 100, 0, QDate::currentDate().addDays(-31),
                    QStringLiteral("否"));
        addContract(QStringLiteral("HT-010"), shenzhen, 200, 0, QDate::currentDate().addDays(-1),
                    QStringLiteral("是"));
        addContract(QStringLiteral("HT-011"), shenzhen, 300, 100, QDate::currentDate().addDays(1));
        // These rows do not change the contracts' amounts, so they are chosen to agree with them:
        // 300 for HT-001 and 300 + 200 = 500 for HT-002. HT-003 has 450 paid but no receipt, which
        // gives a contract with an empty receipt list.
        addReceipt(QStringLiteral("HK00000000100001"), QStringLiteral("HT-001"), beijing, 300,
                   at(0), QStringLiteral("定金"));
        addReceipt(QStringLiteral("HK00000000100002"), QStringLiteral("HT-002"), beijing, 300,
                   at(-30), QStringLiteral("定金"));
        addReceipt(QStringLiteral("HK00000000100003"), QStringLiteral("HT-002"), beijing, 200,
                   at(-20));
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_window = std::make_unique<TFormhtskgl>();
        // The unique_ptr owns the window. If closing it also deleted it, the reset in cleanup()
        // would delete it a second time.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->resize(1200, 700);
        m_window->show();
    }
    void cleanup()
    {
        // The window goes first, while the prompter and the database it works with still exist.
        m_window.reset();
        m_prompter.reset();
        closeDatabase();
    }

    // The last 30 days of every buyer, by buyer and contract number, with
    // the receipts of the first contract.
    void opening()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Formhtskgl"));
        QCOMPARE(m_window->fromField()->text(), day(-30));
        QCOMPARE(m_window->toField()->text(), day(0));
        QCOMPARE(m_window->fromField()->mode(), DateField::ButtonMode::ShownWithFocus);
        // HT-004, signed 31 days ago, and HT-011, dated tomorrow, fall just outside; HT-002,
        // signed exactly 30 days ago, is in. Both ends of the range are therefore inclusive.
        QCOMPARE(listed(db->qhthz), QStringList({ "HT-001", "HT-002", "HT-003", "HT-010" }));
        QCOMPARE(receiptsShown(), QStringList { "HK00000000100001" });
        QVERIFY(m_window->receiptGrid()->isColumnHidden(1)); // the manual number
        QCOMPARE(m_window->receiptGrid()->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("手动单号"));
        QVERIFY(m_prompter->messages.isEmpty());
    }

    void filters_data()
    {
        QTest::addColumn<QString>("buyer");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("completion");
        QTest::addColumn<QStringList>("expected");
        const QString all = QStringLiteral("所有");
        // With both dates empty there is no date limit, so HT-004 and HT-011 appear although the
        // opening list leaves them out.
        QTest::newRow("no condition")
            << ""
            << ""
            << ""
            << "" << all << all
            << QStringList { "HT-001", "HT-002", "HT-003", "HT-004", "HT-010", "HT-011" };
        QTest::newRow("buyer contains") << "华信"
                                        << ""
                                        << ""
                                        << "" << all << all << QStringList { "HT-001", "HT-002" };
        QTest::newRow("number begins") << ""
                                       << "HT-01"
                                       << ""
                                       << "" << all << all << QStringList { "HT-010", "HT-011" };
        // "01" occurs inside every number, as in HT-001, but the number is matched from its
        // beginning only, so nothing is listed. The buyer's name, by contrast, is matched
        // anywhere: "华信" is in the middle of it.
        QTest::newRow("number inside") << ""
                                       << "01"
                                       << ""
                                       << "" << all << all << QStringList {};
        // Paid up means that nothing is left to pay, not that the owed amount equals 0: HT-003
        // owes 400 - 450 = -50 and belongs here.
        QTest::newRow("paid up with overpaid")
            << ""
            << ""
            << ""
            << ""
            << "已付清" << all << QStringList { "HT-002", "HT-003" };
        QTest::newRow("owing") << ""
                               << ""
                               << ""
                               << ""
                               << "未付清" << all
                               << QStringList { "HT-001", "HT-004", "HT-010", "HT-011" };
        QTest::newRow("completed") << ""
                                   << ""
                                   << ""
                                   << "" << all << "合同完成" << QStringList { "HT-002", "HT-010" };
        // HT-003 has an empty completion state and matches neither "合同完成" nor "合同未完成"; only "所有"
        // lists it.
        QTest::newRow("not completed, empty left out")
            << ""
            << ""
            << ""
            << "" << all << "合同未完成" << QStringList { "HT-001", "HT-004", "HT-011" };
        QTest::newRow("from alone")
            << ""
            << "" << day(-1) << "" << all << all << QStringList { "HT-001", "HT-010", "HT-011" };
        QTest::newRow("to alone, that day included")
            << ""
            << ""
            << "" << day(-30) << all << all << QStringList { "HT-002", "HT-004" };
        // All conditions apply at once. The buyer, number and dates leave HT-010 and HT-011, both
        // still owing; HT-010 is completed, so only HT-011 remains.
        QTest::newRow("together") << "深圳"
                                  << "HT" << day(-5) << day(5) << "未付清"
                                  << "合同未完成" << QStringList { "HT-011" };
    }
    void filters()
    {
        QFETCH(QString, buyer);
        QFETCH(QString, number);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, payment);
        QFETCH(QString, completion);
        QFETCH(QStringList, expected);
        m_window->buyerField()->setText(buyer);
        m_window->numberField()->setText(number);
        m_window->fromField()->setText(from);
        m_window->toField()->setText(to);
        // The second argument tells the two groups of radio buttons apart, 0 for payment and 1 for
        // completion. It is needed because "所有" occurs in both.
        m_window->choice(payment, 0)->setChecked(true);
        m_window->choice(completion, 1)->setChecked(true);
        m_window->button(QStringLiteral("查询"))->click();
        QCOMPARE(listed(db->qhthz), expected);
        // A query puts the window on the first contract listed, so the receipts shown must be that
        // contract's, by date. They are read from the table here, and an empty contract list must
        // leave the receipt list empty too.
        const QStringList receipts = expected.isEmpty()
            ? QStringList()
            : values(QStringLiteral("select zddh from h_hkb where htbh='%1' order by djrq")
                         .arg(expected.first()),
                     QStringLiteral("zddh"));
        QCOMPARE(receiptsShown(), receipts);
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // Buyers in pinyin order (上海 shang before 深圳 shen) with names in
    // letters after the Chinese ones; the buyer's text and the number's beginning are found
    // whatever their letter case.
    void buyersInPinyinOrderWhateverTheCase_data()
    {
        QTest::addColumn<QString>("buyer");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("expected");
        // Sorting by character code would give acme, 上海, 北京, 南京, 深圳. Pinyin gives bei, nan, shang,
        // shen and then the letters, so HT-101 stands between HT-004 and HT-010, and HT-102 comes
        // last.
        QTest::newRow("everyone") << ""
                                  << "" << QStringList { "HT-001", "HT-002", "HT-003", "HT-004",
                                                         "HT-101", "HT-010", "HT-011", "HT-102" };
        QTest::newRow("letters in capitals") << "ACME"
                                             << "" << QStringList { "HT-102" };
        // HT-010 is not found: the text "ht-10" has to match the first five characters, and there
        // they are "HT-01".
        QTest::newRow("number in lower case") << ""
                                              << "ht-10" << QStringList { "HT-101", "HT-102" };
    }
    void buyersInPinyinOrderWhateverTheCase()
    {
        QFETCH(QString, buyer);
        QFETCH(QString, number);
        QFETCH(QStringList, expected);
        // Added after the window has read its list, so they show only once "查询" runs the query
        // again. The dates are emptied below because HT-004 and HT-011 lie outside the opening
        // range.
        addContract(QStringLiteral("HT-101"), QStringLiteral("上海机电"), 10, 0);
        addContract(QStringLiteral("HT-102"), QStringLiteral("acme贸易"), 20, 0);
        m_window->buyerField()->setText(buyer);
        m_window->numberField()->setText(number);
        m_window->fromField()->setText(QString());
        m_window->toField()->setText(QString());
        m_window->choice(QStringLiteral("所有"), 0)->setChecked(true);
        m_window->choice(QStringLiteral("所有"), 1)->setChecked(true);
        m_window->button(QStringLiteral("查询"))->click();
        QCOMPARE(listed(db->qhthz), expected);
    }

    // What each buyer owes is summed over most of the table: SQLite reads it
    // in its own order rather than through the buyer index, which orders the
    // groups at the cost of reading the table out of order.
    void owedPerBuyerReadsTheTableInOrder()
    {
        if (db->backend() != Backend::Sqlite)
            QSKIP("the plan is SQLite's");
        addContract(QStringLiteral("HT-101"), QStringLiteral("上海机电"), 10, 0);
        // Run for its side effect too: it leaves its statement in db->qzqk, whose text is
        // explained below. The new buyer among the totals shows that the query really ran over the
        // present rows.
        const ReceivablesQueries::OwedTotals totals
            = ReceivablesQueries::openOwedPerBuyer(db.get(), QString());
        QVERIFY(totals.perBuyer.contains(QStringLiteral("上海机电")));
        QSqlQuery plan(db->connection());
        QVERIFY(plan.prepare(QStringLiteral("explain query plan ") + db->qzqk->sql()));
        // The same placeholders need values before the plan can be asked for; "%%" is a pattern
        // that matches every buyer, as an empty name should.
        plan.bindValue(QStringLiteral(":khmc"), QStringLiteral("%%"));
        plan.bindValue(QStringLiteral(":wfkje"), 0.0);
        QVERIFY2(plan.exec(), qPrintable(plan.lastError().text()));
        QStringList steps;
        // SQLite returns one row for each step of the plan, with the readable description in the
        // fourth column.
        while (plan.next())
            steps << plan.value(3).toString();
        // Without this an empty plan would pass the next check, since it mentions no index either.
        QVERIFY(!steps.isEmpty());
        QVERIFY2(!steps.join(u'\n').contains(QStringLiteral("INDEX")),
                 qPrintable(steps.join(u'\n')));
    }

    // A date condition that is no date is named, and the lists stay.
    void badDate()
    {
        selectContract(QStringLiteral("HT-002"));
        // February has no 30th in any year, so the text looks like a date but is none.
        m_window->toField()->setText(QStringLiteral("2024-02-30"));
        m_window->button(QStringLiteral("查询"))->click();
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->lastMessage().contains(QStringLiteral("签订日期到“2024-02-30”")));
        // HT-002 is still current and its two receipts are still shown. Had the query run again,
        // the window would have gone back to the first contract, HT-001.
        QCOMPARE(listed(db->qhthz), QStringList({ "HT-001", "HT-002", "HT-003", "HT-010" }));
        QCOMPARE(current(db->qhthz), QStringLiteral("HT-002"));
        QCOMPARE(receiptsShown(), QStringList({ "HK00000000100002", "HK00000000100003" }));
    }

    // Choosing a contract makes it the current row and shows its receipts.
    void chosenContract()
    {
        selectContract(QStringLiteral("HT-002"));
        QCOMPARE(db->qhthz->text(QStringLiteral("zddjh")), zddjh(QStringLiteral("HT-002")));
        QCOMPARE(receiptsShown(), QStringList({ "HK00000000100002", "HK00000000100003" }));
        // From a contract with receipts to one without: the receipts of HT-002 must go away and
        // not stay behind.
        selectContract(QStringLiteral("HT-003"));
        QCOMPARE(db->qhthz->text(QStringLiteral("zddjh")), zddjh(QStringLiteral("HT-003")));
        QCOMPARE(receiptsShown(), QStringList());
    }

    // Two receipts one after the other: each entry starts from the amounts
    // the one before left, and the list comes back to the contract paid.
    void receiptsInTurn()
    {
        // No contract is selected first, because the window opens on HT-001. The entry shows 600
        // owed and 300 paid.
        QCOMPARE(payThroughWindow(QStringLiteral("250")), QStringList({ "HT-001", "600", "300" }));
        QCOMPARE(m_prompter->lastMessage(), QStringLiteral("数据保存成功！"));
        // Paid is 300 + 250 = 550 and owed 600 - 250 = 350. The list must show the new 350 as
        // well, so it has to be read again after the save.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(550.0, 350.0));
        QCOMPARE(current(db->qhthz), QStringLiteral("HT-001"));
        QCOMPARE(db->qhthz->text(QStringLiteral("wfkje")), QStringLiteral("350"));
        QCOMPARE(receiptsShown().size(), 2);

        // Opening with 350 and 550 shows that the entry takes its figures from the list as read
        // again. Then 550 + 100.5 = 650.5 is paid and 249.5 owed.
        QCOMPARE(payThroughWindow(QStringLiteral("100.5")),
                 QStringList({ "HT-001", "350", "550" }));
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(650.5, 249.5));

        selectContract(QStringLiteral("HT-010"));
        QCOMPARE(payThroughWindow(QStringLiteral("200")), QStringList({ "HT-010", "200", "0" }));
        QCOMPARE(current(db->qhthz), QStringLiteral("HT-010"));
        // HT-010 had no receipt before, so the one just saved is the only row.
        QCOMPARE(db->qhkmxcx->rowCount(), 1);
        QCOMPARE(db->qhkmxcx->text(QStringLiteral("htbh")), QStringLiteral("HT-010"));
    }

    // After a receipt is saved both lists run again: the contract list
    // stands on the contract paid, though another operator added one listed
    // before it meanwhile, and the receipt list on the receipt stored,
    // wherever its date puts it.
    void savedReceiptShown_data()
    {
        QTest::addColumn<QString>("htbh");
        QTest::addColumn<int>("days"); // the receipt's date, from today
        QTest::addColumn<int>("receiptRow");
        // HT-002 has receipts dated 30 and 20 days ago. One of today comes third, at row 2; one of
        // 25 days ago falls between them, at row 1. HT-001 has only today's deposit, so a receipt
        // of tomorrow gets row 1.
        QTest::newRow("latest of its contract") << "HT-002" << 0 << 2;
        QTest::newRow("between two") << "HT-002" << -25 << 1;
        QTest::newRow("after the deposit") << "HT-001" << 1 << 1;
    }
    void savedReceiptShown()
    {
        QFETCH(QString, htbh);
        QFETCH(int, days);
        QFETCH(int, receiptRow);
        selectContract(htbh);
        QString stored;
        ModalDriver::onNextModal([&](QWidget *w) {
            auto *entry = qobject_cast<TFormxzhk *>(w);
            if (!entry) {
                w->close();
                return;
            }
            entry->amountField()->setText(QStringLiteral("10"));
            entry->dateField()->setText(day(days));
            // 安 an: before every other buyer in pinyin order.
            addContract(QStringLiteral("HT-100"), QStringLiteral("安达公司"), 50, 0);
            entry->button(QStringLiteral("保存"))->click();
            // Read after the save, since saving may replace the number offered by the next free
            // one if it was taken meanwhile.
            stored = entry->receiptNumber();
            if (entry->isVisible())
                entry->reject();
        });
        m_window->button(QStringLiteral("新增应收款"))->click();

        QCOMPARE(m_prompter->lastMessage(), QStringLiteral("数据保存成功！"));
        // The new contract at the top moves every other one down by a row, so going back to the
        // old row number would land on the wrong contract. The window has to find its contract
        // again by what it is.
        QCOMPARE(listed(db->qhthz).value(0), QStringLiteral("HT-100"));
        QCOMPARE(current(db->qhthz), htbh);
        QCOMPARE(db->qhkmxcx->row(), receiptRow);
        QCOMPARE(db->qhkmxcx->text(QStringLiteral("zddh")), stored);
        // The query's row and the grid's current row are separate positions and both must be on
        // the stored receipt, because deleting works on the current one.
        QCOMPARE(m_window->receiptGrid()->currentIndex().row(), receiptRow);
    }

    // Another operator pays the same contract while the entry is open: both
    // payments count.
    void otherOperatorMeanwhile()
    {
        // A connection of its own under another name, opened with the same settings, so the second
        // payment comes from outside the window's connection.
        Tdbhouse other(QStringLiteral("other-operator"));
        QString error;
        QVERIFY2(other.openConnection(tdb->settings(), &error), qPrintable(error));
        // The 100 is recorded after the entry has shown its figures and before it saves, so those
        // figures are out of date by then.
        const QStringList shown = payThroughWindow(QStringLiteral("250"), [&] {
            NewReceipt r;
            r.contractNumber = QStringLiteral("HT-001");
            r.buyer = beijing;
            r.amount = 100;
            r.date = QDate::currentDate();
            ReceiptStore::record(&other, r);
        });
        QCOMPARE(shown, QStringList({ "HT-001", "600", "300" }));
        // 300 + 100 + 250 = 650 paid and 900 - 650 = 250 owed. A save that worked from the 600 and
        // 300 on screen would store 550 and 350 and lose the other payment. The three receipts are
        // the deposit and these two.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(650.0, 250.0));
        QCOMPARE(receiptsShown().size(), 3);
    }

    // A contract paid in instalments, the last one being what the entry
    // shows as owed: it owes exactly 0, is listed under "已付清" only, and
    // its buyer owes nothing.
    void paidToExactlyZero_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("deposit");
        QTest::addColumn<QStringList>("payments"); // then the rest
        QTest::addColumn<QString>("rest");
        QTest::newRow("deposit and the rest")
            << 95077.07 << 20916.96 << QStringList {} << "74160.11";
        QTest::newRow("three instalments")
            << 12345.67 << 0.0 << QStringList { "3333.33", "4444.44" } << "4567.9";
        // Plain double arithmetic fails here: 0.3 less three times 0.1 leaves about
        // -0.00000000000000003, not 0. The owed amount has to be rounded as money on the way.
        QTest::newRow("tenths") << 0.3 << 0.0 << QStringList { "0.1", "0.1" } << "0.1";
        QTest::newRow("deposit and two payments")
            << 1000.1 << 200.2 << QStringList { "300.3", "400.4" } << "99.2";
    }
    void paidToExactlyZero()
    {
        QFETCH(double, total);
        QFETCH(double, deposit);
        QFETCH(QStringList, payments);
        QFETCH(QString, rest);
        const QString buyer = QStringLiteral("杭州精诚机电有限公司");
        addContract(QStringLiteral("HT-020"), buyer, total, deposit);
        if (deposit != 0)
            addReceipt(QStringLiteral("HK00000000100020"), QStringLiteral("HT-020"), buyer, deposit,
                       at(0), QStringLiteral("定金"));
        m_window->buyerField()->setText(QStringLiteral("精诚"));
        m_window->button(QStringLiteral("查询"))->click();
        selectContract(QStringLiteral("HT-020"));
        // No new selection between the payments: after each save the window comes back to the
        // contract paid.
        for (const QString &amount : std::as_const(payments))
            payThroughWindow(amount);
        // The empty amount makes the helper pay exactly the text shown as owed. For the three
        // instalments this is 12345.67 - 3333.33 - 4444.44, shown as "4567.9" without a trailing
        // zero.
        QCOMPARE(payThroughWindow(QString()).value(1), rest);

        // Pairs are compared with ==, without the tolerance QCOMPARE allows for a plain double, so
        // the smallest remainder makes this fail.
        QCOMPARE(amounts(QStringLiteral("HT-020")), std::make_pair(total, 0.0));
        m_window->choice(QStringLiteral("已付清"), 0)->setChecked(true);
        m_window->button(QStringLiteral("查询"))->click();
        QCOMPARE(listed(db->qhthz), QStringList { QStringLiteral("HT-020") });
        QCOMPARE(db->qhthz->text(QStringLiteral("wfkje")), QStringLiteral("0"));
        m_window->choice(QStringLiteral("未付清"), 0)->setChecked(true);
        m_window->button(QStringLiteral("查询"))->click();
        QCOMPARE(listed(db->qhthz), QStringList());
        // A buyer whose contracts owe nothing in sum gets no row at all, not a row with 0.
        ReceivablesQueries::openOwedPerBuyer(db.get(), buyer);
        QCOMPARE(db->qzqk->rowCount(), 0);
    }

    void deleteReceipt()
    {
        selectContract(QStringLiteral("HT-002"));
        // The first click is answered with no. The question names the receipt that is current,
        // which is the oldest one after selecting the contract, and the amounts stay as they were.
        m_prompter->answers << false;
        m_window->button(QStringLiteral("删除应收款"))->click();
        QCOMPARE(
            m_prompter->questions,
            QStringList { QStringLiteral("您确定要删除自动单号为：HK00000000100002记录吗？") });
        QCOMPARE(amounts(QStringLiteral("HT-002")), std::make_pair(500.0, 0.0));

        // The deposit goes back like any receipt; the list stays on the
        // contract whose receipts it shows.
        m_window->button(QStringLiteral("删除应收款"))->click();
        // No answer was queued for this click, and the deletion goes through. The deposit of 300
        // is taken off again: 500 - 300 = 200 paid, 300 owed.
        QCOMPARE(amounts(QStringLiteral("HT-002")), std::make_pair(200.0, 300.0));
        QCOMPARE(current(db->qhthz), QStringLiteral("HT-002"));
        QCOMPARE(db->qhthz->text(QStringLiteral("djje")), QStringLiteral("200"));
        QCOMPARE(receiptsShown(), QStringList { "HK00000000100003" });
        QVERIFY(m_prompter->messages.isEmpty());

        // Deleted meanwhile by another operator: said, and nothing reversed twice.
        QVERIFY(ReceiptStore::remove(db.get(), ListedReceipt::fromCurrentRow(*db->qhkmxcx)));
        // The store has just removed the last receipt and reversed its 200, but the window still
        // lists it. The click therefore works on a row that no longer exists in the table.
        m_window->button(QStringLiteral("删除应收款"))->click();
        // The 200 is reversed once, giving 0 and 500; a second reversal would give -200 and 700.
        QCOMPARE(amounts(QStringLiteral("HT-002")), std::make_pair(0.0, 500.0));
        QVERIFY(m_prompter->lastMessage().contains(QStringLiteral("已不存在")));
        QCOMPARE(receiptsShown(), QStringList());

        // Nothing to delete: nothing asked.
        m_prompter->reset();
        // The prompter was reset through the arrow, which clears what it recorded. With a dot the
        // unique_ptr itself would be emptied and this click would have no prompter.
        m_window->button(QStringLiteral("删除应收款"))->click();
        QVERIFY(m_prompter->questions.isEmpty());
    }

    void completion_data()
    {
        QTest::addColumn<QString>("htbh");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("said"); // message, or the question asked
        QTest::addColumn<QString>("result");
        // A state that is already set is refused with a message before anything is asked, so the
        // answer in this row is never used.
        QTest::newRow("already completed")
            << "HT-002"
            << "合同完成" << true << "此合同已经是完成状态，不能再设置"
            << "是";
        QTest::newRow("already not completed")
            << "HT-001"
            << "合同完成取消" << true << "此合同已经是未完成状态，不用取消"
            << "否";
        QTest::newRow("complete, no")
            << "HT-001"
            << "合同完成" << false << "您确定要把合同编号为:HT-001记录设置为完成状态吗？"
            << "否";
        QTest::newRow("complete") << "HT-001"
                                  << "合同完成" << true
                                  << "您确定要把合同编号为:HT-001记录设置为完成状态吗？"
                                  << "是";
        QTest::newRow("not complete")
            << "HT-010"
            << "合同完成取消" << true
            << "您确定要把合同编号为:HT-010的合同状态设置为没有完成状态吗？"
            << "否";
        // HT-003 has an empty state, which counts as neither completed nor not completed, so both
        // commands ask and then store a definite "是" or "否".
        QTest::newRow("neither, complete")
            << "HT-003"
            << "合同完成" << true << "您确定要把合同编号为:HT-003记录设置为完成状态吗？"
            << "是";
        QTest::newRow("neither, not complete")
            << "HT-003"
            << "合同完成取消" << true
            << "您确定要把合同编号为:HT-003的合同状态设置为没有完成状态吗？"
            << "否";
    }
    void completion()
    {
        QFETCH(QString, htbh);
        QFETCH(QString, command);
        QFETCH(bool, answer);
        QFETCH(QString, said);
        QFETCH(QString, result);
        selectContract(htbh);
        m_prompter->answers << answer;
        m_window->button(command)->click();
        // The two lists joined must hold exactly one text. This covers both kinds of row: a
        // refusal is one message and no question, and a change is one question with no message
        // after it.
        QCOMPARE(m_prompter->messages + m_prompter->questions, QStringList { said });
        QCOMPARE(values(QStringLiteral("select sfwc from h_htb where htbh='%1'").arg(htbh),
                        QStringLiteral("sfwc")),
                 QStringList { result });
        QCOMPARE(current(db->qhthz), htbh);
        QCOMPARE(db->qhthz->text(QStringLiteral("sfwc")), result);
    }

    // A contract replaced by another operator since the list was read is
    // not marked, and the operator is told.
    void completionOfChangedContract()
    {
        // The number, buyer and amounts are the same again, but it is a new row, and the window
        // still holds the old one. Marking by contract number alone would hit the new row, so the
        // window must check more than that.
        exec(QStringLiteral("delete from h_htb where htbh= :htbh"),
             { { QStringLiteral("htbh"), QStringLiteral("HT-001") } });
        addContract(QStringLiteral("HT-001"), beijing, 900, 300, QDate::currentDate(),
                    QStringLiteral("否"));
        m_window->button(QStringLiteral("合同完成"))->click();
        QCOMPARE(m_prompter->questions.size(), 1);
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->lastMessage().contains(QStringLiteral("HT-001")));
        QCOMPARE(values(QStringLiteral("select sfwc from h_htb where htbh='HT-001'"),
                        QStringLiteral("sfwc")),
                 QStringList { QStringLiteral("否") });
    }

    // The contract list goes to the workbook, not the receipts.
    void exportContracts()
    {
        QTemporaryDir dir;
        // Replaces the step that opens the finished workbook, so no other program starts during
        // the test. The opener is set for the whole class and is therefore put back right after
        // the export.
        GridExport::setOpener([](const QString &) { return true; });
        // Queued as the answer to the file dialog the export is about to show.
        m_prompter->files << dir.filePath(QStringLiteral("收款.xlsx"));
        m_window->button(QStringLiteral("导出汇总到Excel"))->click();
        GridExport::setOpener({});
        WorkbookReader book;
        QVERIFY2(book.open(dir.filePath(QStringLiteral("收款.xlsx"))),
                 qPrintable(book.errorString()));
        QCOMPARE(book.row(0),
                 QStringList({ "合同编号", "买方名称", "电话", "签订日期", "交货日期", "总数量",
                               "总金额", "已付金额", "未付款金额", "合同完成否" }));
        // The heading and the four contracts of the opening range. Column 8 is the owed amount,
        // 900 - 300 = 600 for HT-001.
        QCOMPARE(book.rowCount(), 5);
        QCOMPARE(book.cell(1, 0), QStringLiteral("HT-001"));
        QCOMPARE(book.cell(1, 8), QStringLiteral("600"));

        // An empty list exports nothing and asks nothing.
        m_prompter->reset();
        m_window->buyerField()->setText(QStringLiteral("没有这个买方"));
        m_window->button(QStringLiteral("查询"))->click();
        m_window->button(QStringLiteral("导出汇总到Excel"))->click();
        // A recorded caption would mean that a file dialog was shown, so an empty list has to be
        // noticed before asking for a file name.
        QVERIFY(m_prompter->fileCaptions.isEmpty());
    }
};

// The Q_OBJECT class is declared in this source file and not in a header, so moc's output has to
// be included below it, or its meta-object would be missing when linking.
HETONG_DB_TEST_MAIN(TestCollections)

#include "tst_collections.moc"
