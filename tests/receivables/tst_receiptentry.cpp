/*
 * Tests receipt entry on its own, without the collections window: the dialog is built directly,
 * given a contract and a receipt number, filled in through its fields and saved by calling save().
 * Each test checks the outcome in the message given, the dialog's result and the tables for
 * receipts, contracts and note phrases. The contract handed to the dialog repeats the row stored
 * by init(), so the figures on screen and in the table agree at the start. Only the phrase lookup
 * opens a second dialog, answered by a callback registered before the click.
 */
#include "datefield.h"
#include "fixture.h"
#include "modaldriver.h"
#include "receivablesqueries.h"
#include "scriptedprompter.h"
#include "session.h"
#include "textformat.h"
#include "tformdczyxx.h"
#include "tformxzhk.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Receipt entry: what it shows, the checks of its save, the note phrase
// lookup and what a save stores.
class TestReceiptEntry : public QObject, private ReceivablesFixture
{
    Q_OBJECT

    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Never run with exec(), so it has no modal loop of its own here; save() and result() are
    // asked directly.
    std::unique_ptr<TFormxzhk> m_entry;

    // What the dialog is told about the contract, matching the row init() stores: 1234.5 - 300 =
    // 934.5 owed. A test that changes one side only, such as checks(), makes them differ on
    // purpose.
    ReceiptContract contract() const
    {
        ReceiptContract c;
        c.number = QStringLiteral("HT-001");
        c.buyer = QStringLiteral("上海宏达机械有限公司");
        c.phone = QStringLiteral("021-60001234");
        c.total = 1234.5;
        c.owed = 934.5;
        c.paid = 300;
        return c;
    }

    // Counts the receipts of all contracts, so one stored under a wrong contract number would be
    // noticed as well.
    int receiptCount()
    {
        return values(QStringLiteral("select zddh from h_hkb"), QStringLiteral("zddh")).size();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openDatabase());
        session().operatorCode = QStringLiteral("op7");
        addContract(QStringLiteral("HT-001"), QStringLiteral("上海宏达机械有限公司"), 1234.5, 300);
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_entry = std::make_unique<TFormxzhk>();
        // The contract and the number come from outside; the dialog does not fetch them when it is
        // built. A fixed number lets the tests name the receipt they expect.
        m_entry->setContract(contract());
        m_entry->setReceiptNumber(QStringLiteral("HK24030500100001"));
    }
    void cleanup()
    {
        // The dialog is destroyed before the prompter and the database it uses.
        m_entry.reset();
        m_prompter.reset();
        closeDatabase();
    }

    void shows()
    {
        QCOMPARE(m_entry->windowTitle(), QStringLiteral("应收管理"));
        QVERIFY(!(m_entry->windowFlags() & Qt::WindowCloseButtonHint));
        const QStringList labels { "合同编号",     "买方名称",       "本张单销售总额",
                                   "本张单据总欠", "本张单据已还款", "客户联系电话",
                                   "自动单号" };
        const QStringList texts { "HT-001", "上海宏达机械有限公司", "1234.5",          "934.5",
                                  "300",    "021-60001234",         "HK24030500100001" };
        // Labels and texts are matched by position, so the two lists must keep the same order and
        // length.
        for (int i = 0; i < labels.size(); ++i) {
            QLineEdit *f = m_entry->shownField(labels[i]);
            // The pointer is tested first, so a label the dialog does not know fails with its name
            // and is not dereferenced on the next line.
            QVERIFY2(f && f->isReadOnly(), qPrintable(labels[i]));
            QCOMPARE(f->text(), texts[i]);
        }
        QCOMPARE(m_entry->dateField()->text(), TextFormat::date(QDate::currentDate()));
        QCOMPARE(m_entry->dateField()->mode(), DateField::ButtonMode::AlwaysShown);
        QCOMPARE(m_entry->noteField()->maxLength(), 255);
        QVERIFY(m_entry->amountField()->text().isEmpty());
        QVERIFY(m_entry->manualNumberField()->text().isEmpty());
    }

    void checks_data()
    {
        QTest::addColumn<QString>("htbh");
        QTest::addColumn<QString>("khmc");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        // Several fields are empty here, yet only the contract number is named: the checks run in
        // a fixed order and stop at the first failure.
        QTest::newRow("no contract first") << ""
                                           << ""
                                           << ""
                                           << "2024-03-05"
                                           << "欠款单号不能为空！";
        QTest::newRow("no buyer") << "HT-001"
                                  << ""
                                  << "10"
                                  << "2024-03-05"
                                  << "客户名称单号不能为空！";
        // The date is empty too, so this row also shows that the amount is checked before the
        // date.
        QTest::newRow("no amount") << "HT-001"
                                   << "甲"
                                   << ""
                                   << ""
                                   << "还款金额不能为空！";
        QTest::newRow("amount no number") << "HT-001"
                                          << "甲"
                                          << "12元"
                                          << "2024-03-05"
                                          << "还款金额“12元”不是有效的数字！";
        QTest::newRow("no date") << "HT-001"
                                 << "甲"
                                 << "10"
                                 << ""
                                 << "登记日期不能为空！";
        QTest::newRow("date no date")
            << "HT-001"
            << "甲"
            << "10"
            << "2024-02-30"
            << "登记日期“2024-02-30”不是有效的日期，请按 2024-03-05 的格式输入！";
    }
    void checks()
    {
        QFETCH(QString, htbh);
        QFETCH(QString, khmc);
        QFETCH(QString, amount);
        QFETCH(QString, date);
        QFETCH(QString, message);
        ReceiptContract c = contract();
        c.number = htbh;
        c.buyer = khmc;
        // Replaces the contract set in init(), so that the number and buyer, which are read-only
        // on screen, can be made empty.
        m_entry->setContract(c);
        m_entry->amountField()->setText(amount);
        m_entry->dateField()->setText(date);
        // A phrase not yet in the table, to show that a refused save does not add it either.
        m_entry->noteField()->setText(QStringLiteral("新摘要"));
        QVERIFY(!m_entry->save());
        QCOMPARE(m_prompter->messages, QStringList { message });
        // Rejected is also the value a dialog starts with, so this says that it was not accepted,
        // not that it was closed.
        QCOMPARE(m_entry->result(), int(QDialog::Rejected));
        QCOMPARE(receiptCount(), 0);
        QCOMPARE(values(QStringLiteral("select zymc from x_zyb"), QStringLiteral("zymc")),
                 QStringList());
        // The contract's stored amounts, 300 paid and 934.5 owed, are as init() left them.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(300.0, 934.5));
    }

    // Only the required fields: empty manual number and note, no phrase,
    // today's date; the entry announces the receipt it stored, after the
    // message, and the contract's receipts show it.
    void saveRequiredOnly()
    {
        // The 300 paid is the contract's deposit.
        addReceipt(QStringLiteral("HK24030400100001"), QStringLiteral("HT-001"),
                   QStringLiteral("上海宏达机械有限公司"), 300,
                   QDateTime(QDate(2024, 3, 4), QTime(0, 0)), QStringLiteral("定金"));
        ReceivablesQueries::openContractReceipts(db.get(), QStringLiteral("HT-001"));
        QCOMPARE(db->qhkmxcx->rowCount(), 1);
        m_entry->amountField()->setText(QStringLiteral("234.5"));
        QStringList announced;
        // Notes the last message at the moment of the signal. If the signal came before the
        // message, the second entry would not be the success text and the comparison below would
        // fail.
        connect(m_entry.get(), &TFormxzhk::saved, this,
                [&](const QString &zddh) { announced << zddh << m_prompter->lastMessage(); });
        QVERIFY(m_entry->save());
        QCOMPARE(
            announced,
            QStringList({ QStringLiteral("HK24030500100001"), QStringLiteral("数据保存成功！") }));
        QCOMPARE(m_prompter->messages, QStringList { QStringLiteral("数据保存成功！") });
        QCOMPARE(m_entry->result(), int(QDialog::Accepted));
        // 300 + 234.5 = 534.5 paid and 934.5 - 234.5 = 700 owed.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(534.5, 700.0));
        // Opened again because the rows read before the save do not contain the new receipt.
        ReceivablesQueries::openContractReceipts(db.get(), QStringLiteral("HT-001"));
        QCOMPARE(db->qhkmxcx->rowCount(), 2);
        // The receipts come by date: the deposit is of 2024-03-04 and the new one of today, so it
        // is the second row.
        db->qhkmxcx->setRow(1);
        QCOMPARE(db->qhkmxcx->text(QStringLiteral("zddh")), QStringLiteral("HK24030500100001"));
        QCOMPARE(db->qhkmxcx->text(QStringLiteral("sddh")), QString());
        QCOMPARE(db->qhkmxcx->text(QStringLiteral("zy")), QString());
        QCOMPARE(db->qhkmxcx->text(QStringLiteral("czy")), QStringLiteral("op7"));
        // The stored date has no time of day, though the receipt is saved at some moment during
        // the day.
        QCOMPARE(db->qhkmxcx->dateTime(QStringLiteral("djrq")),
                 QDateTime(QDate::currentDate(), QTime(0, 0)));
        // An empty note is not kept as a phrase.
        QCOMPARE(values(QStringLiteral("select zymc from x_zyb"), QStringLiteral("zymc")),
                 QStringList());
    }

    // A number another operator stored meanwhile: the next one is stored and
    // shown, and the operator is told.
    void takenNumber()
    {
        addReceipt(QStringLiteral("HK24030500100001"), QStringLiteral("HT-001"),
                   QStringLiteral("上海宏达机械有限公司"), 1,
                   QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        m_entry->amountField()->setText(QStringLiteral("10"));
        m_entry->manualNumberField()->setText(QStringLiteral("手工-1"));
        m_entry->dateField()->setText(QStringLiteral("2023-12-31"));
        QVERIFY(m_entry->save());
        const QString stored = m_entry->receiptNumber();
        // The dialog still held the number from init(), which the row added above now occupies.
        // The save must move to a free number and show it, not fail or overwrite the other
        // receipt.
        QVERIFY(stored != QStringLiteral("HK24030500100001"));
        QVERIFY(m_prompter->lastMessage().startsWith(QStringLiteral("数据保存成功！")));
        QVERIFY(m_prompter->lastMessage().contains(stored));
        // Looked up by the new number, so the manual number and the typed date are proved to have
        // gone into this receipt and not into the one already there.
        QCOMPARE(values(QStringLiteral("select sddh from h_hkb where zddh='%1'").arg(stored),
                        QStringLiteral("sddh")),
                 QStringList { QStringLiteral("手工-1") });
        QCOMPARE(values(QStringLiteral("select djrq from h_hkb where zddh='%1'").arg(stored),
                        QStringLiteral("djrq")),
                 QStringList { QStringLiteral("2023-12-31") });
    }

    // A contract gone meanwhile: said, nothing stored, the entry stays open.
    void contractGone()
    {
        // Removes the contract after the dialog has been filled, so what it shows still looks
        // valid and only the save itself can find out.
        exec(QStringLiteral("delete from h_htb"));
        m_entry->amountField()->setText(QStringLiteral("10"));
        m_entry->noteField()->setText(QStringLiteral("新摘要"));
        QVERIFY(!m_entry->save());
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->lastMessage().contains(QStringLiteral("HT-001")));
        QCOMPARE(m_entry->result(), int(QDialog::Rejected));
        // Neither the receipt nor the new note phrase may stay behind when the contract cannot be
        // updated: all is stored or nothing.
        QCOMPARE(receiptCount(), 0);
        QCOMPARE(values(QStringLiteral("select zymc from x_zyb"), QStringLiteral("zymc")),
                 QStringList());
    }

    // "选择": no phrase leaves the note, one is taken at once, several open
    // the picker.
    void noteLookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pickerRows"); // 0: no picker
        QTest::addColumn<int>("chosenRow"); // -1: the picker is left with "返回"
        QTest::addColumn<QString>("note");
        QTest::newRow("none") << "无此摘要" << 0 << -1 << "无此摘要";
        QTest::newRow("one") << "质" << 0 << -1 << "质保金";
        // Two of the four phrases contain "货": 货款 at row 0 and 货款尾款 at row 1.
        QTest::newRow("several, chosen") << "货" << 2 << 1 << "货款尾款";
        QTest::newRow("several, back") << "货" << 2 << -1 << "货";
        // Row 0 is 定金 although 货款 is inserted first, so the picker's rows do not come in the order
        // of insertion.
        QTest::newRow("empty lists all") << "" << 4 << 0 << "定金";
    }
    void noteLookup()
    {
        QFETCH(QString, typed);
        QFETCH(int, pickerRows);
        QFETCH(int, chosenRow);
        QFETCH(QString, note);
        for (const char *p : { "货款", "定金", "质保金", "货款尾款" })
            exec(QStringLiteral("insert into x_zyb(zymc) values(:zymc)"),
                 { { QStringLiteral("zymc"), QString::fromUtf8(p) } });
        m_entry->noteField()->setText(typed);

        int rowsShown = 0;
        // Closes a picker that should not have opened, so the test ends.
        QTimer guard;
        guard.setSingleShot(true);
        // While a picker is open the click below does not return, but the picker's event loop
        // still runs timers, so the guard can fire inside it. If no picker opens, the click
        // returns at once and the guard ends with the function.
        connect(&guard, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        if (pickerRows > 0) {
            ModalDriver::onNextModal([&](QWidget *w) {
                auto *picker = qobject_cast<TFormdczyxx *>(w);
                // Counted while the picker is open, because the phrase query is closed again by
                // the end of the lookup.
                rowsShown = db->qzy->rowCount();
                if (picker && chosenRow >= 0) {
                    // The picker takes the query's current row, so the row has to be set before
                    // choose().
                    db->qzy->setRow(chosenRow);
                    picker->choose();
                } else {
                    // Closing stands for "返回" and must leave the typed note as it was. It also
                    // ends the modal loop if the dialog is not the picker.
                    w->close();
                }
            });
        } else {
            guard.start(3000);
        }
        m_entry->button(QStringLiteral("选择"))->click();
        QCOMPARE(rowsShown, pickerRows);
        QCOMPARE(m_entry->noteField()->text(), note);
        // The phrase query has to be closed whichever way the lookup ended: nothing found, one
        // taken, chosen or left.
        QVERIFY(!db->qzy->isOpen());
    }
};

HETONG_DB_TEST_MAIN(TestReceiptEntry)

#include "tst_receiptentry.moc"
