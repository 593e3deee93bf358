/*
 * Presses keys in the receivables windows and checks what follows: a query's reset signal, the row
 * count of a model, the focus, a text or a closed window. Each test has a database with contract
 * HT-001 and a ScriptedPrompter that collects messages, while the Enter handling is installed on
 * the application once for all tests. A test shows its window and waits until it is active, as
 * focus and keys depend on that, then sets the focus and sends the key. Where a key opens a
 * dialog, the answer is registered with ModalDriver beforehand, because the key click returns only
 * once the dialog has closed.
 */
#include "ageingmodel.h"
#include "datefield.h"
#include "enterkeys.h"
#include "fixture.h"
#include "modaldriver.h"
#include "scriptedprompter.h"
#include "session.h"
#include "textformat.h"
#include "tformhtskgl.h"
#include "tformxzhk.h"
#include "tformyskcx.h"
#include "tformzlfx.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>

// The receivables windows by keyboard: Enter in any condition runs the
// window's query, Enter in the receipt's note opens the phrases, the amount
// is selected when the clerk comes back to it, and a focused button takes
// Enter.
class TestReceivablesKeys : public QObject, private ReceivablesFixture
{
    Q_OBJECT

    std::unique_ptr<ScriptedPrompter> m_prompter;

    // A DateField is made of a line edit and a button, and the keys have to go to the line edit.
    // Other widgets are returned as they are, null included.
    static QWidget *target(QWidget *w)
    {
        if (auto *d = qobject_cast<DateField *>(w))
            return d->lineEdit();
        return w;
    }

    // The contract init() adds, as the collections window hands it over.
    static ReceiptContract fixtureContract()
    {
        // These figures repeat what init stores: 1234.5 in total less 300 paid leaves 934.5 owed.
        // Change them together.
        ReceiptContract c;
        c.number = QStringLiteral("HT-001");
        c.buyer = QStringLiteral("上海宏达机械有限公司");
        c.total = 1234.5;
        c.owed = 934.5;
        c.paid = 300;
        return c;
    }

private Q_SLOTS:
    // Installed on the application object, so it covers the windows of every test and must not be
    // repeated in init.
    void initTestCase() { EnterKeys::install(qApp); }
    void init()
    {
        QVERIFY(openDatabase());
        session().operatorCode = QStringLiteral("op7");
        addContract(QStringLiteral("HT-001"), QStringLiteral("上海宏达机械有限公司"), 1234.5, 300);
        // A new one for each test, so the list of messages starts empty.
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        // A handler whose dialog never came, as after a failed check, would otherwise answer the
        // first dialog of the next test.
        ModalDriver::cancelPending();
        m_prompter.reset();
        closeDatabase();
    }

    void collectionsConditionsTakeEnter_data()
    {
        QTest::addColumn<QString>("condition");
        // The caption serves both as the name of the row and as its value. It is UTF-8 in the
        // source and is converted for the comparison below.
        for (const char *c : { "买方", "合同编号", "签订日期从", "到", "已付清", "合同未完成" })
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    void collectionsConditionsTakeEnter()
    {
        QFETCH(QString, condition);
        TFormhtskgl w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The last two captions are radio buttons, found by their text; the final branch takes
        // whatever the others did not match.
        QWidget *f = condition == u"买方" ? w.buyerField()
            : condition == u"合同编号"    ? w.numberField()
            : condition == u"签订日期从"  ? target(w.fromField())
            : condition == u"到"          ? target(w.toField())
            : condition == u"已付清"      ? w.choice(condition, 0)
                                          : w.choice(condition, 1);
        // Stops here if no widget was found, before the null pointer is used.
        QVERIFY(f);
        f->setFocus(Qt::TabFocusReason);
        // Attached after the window is shown, so that only reads caused by Enter are counted.
        QSignalSpy reads(db->qhthz, &Query::reset);
        QTest::keyClick(f, Qt::Key_Return);
        QVERIFY(reads.count() > 0);
        // Enter runs the query but must not act as a dialog's default key and close the window.
        QVERIFY(w.isVisible());
    }

    void statisticsConditionsTakeEnter_data()
    {
        // The page is a column of its own because it also decides which of the two queries is
        // expected to run.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("condition");
        QTest::newRow("欠款汇总: 买方名称") << 0 << "owed buyer";
        QTest::newRow("还款明细: 买方名称") << 1 << "receipt buyer";
        QTest::newRow("还款明细: 还款日期从") << 1 << "from";
        QTest::newRow("还款明细: 到") << 1 << "to";
        QTest::newRow("还款明细: 按客户排序") << 1 << "order";
    }
    void statisticsConditionsTakeEnter()
    {
        QFETCH(int, page);
        QFETCH(QString, condition);
        TFormyskcx w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A widget on a hidden page cannot take the focus, so its page comes to the front first.
        w.pages()->setCurrentIndex(page);
        QWidget *f = condition == QLatin1String("owed buyer") ? w.owedBuyerField()
            : condition == QLatin1String("receipt buyer")     ? w.receiptBuyerField()
            : condition == QLatin1String("from")              ? target(w.fromField())
            : condition == QLatin1String("to")                ? target(w.toField())
                                                              : w.byBuyerChoice();
        f->setFocus(Qt::TabFocusReason);
        // Checked before the spies are attached, so that a read started by opening the window or
        // turning the page is not taken for the one Enter starts.
        QVERIFY(readEnded(&w));
        QSignalSpy owed(db->qzqk, &Query::reset);
        QSignalSpy receipts(db->qhkmx, &Query::reset);
        QTest::keyClick(f, Qt::Key_Return);
        QVERIFY(readEnded(&w));
        // Enter reads the list of its own page and leaves the other alone: on page 0 the first
        // count is above zero and the second is zero, on page 1 the reverse.
        QCOMPARE(owed.count() > 0, page == 0);
        QCOMPARE(receipts.count() > 0, page == 1);
    }

    // The ageing window reads its list when it opens; a contract added
    // afterwards shows only once a condition's Enter reads the list again.
    void ageingConditionsTakeEnter_data()
    {
        QTest::addColumn<QString>("condition");
        for (const char *c : { "买方名称", "签订日期从", "到", "截止日期" })
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    void ageingConditionsTakeEnter()
    {
        QFETCH(QString, condition);
        TFormzlfx w;
        // The window is a local variable; deleting itself on close would free it a second time.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.model()->rowCount(), 2); // the buyer and the total
        // A buyer who is not yet in the list, because the list has one row for each buyer: a
        // second contract of the same buyer would not change the count.
        addContract(QStringLiteral("HT-002"), QStringLiteral("南京丙方五金厂"), 600, 0);
        QWidget *f = condition == u"买方名称" ? w.buyerField()
            : condition == u"签订日期从"      ? target(w.fromField())
            : condition == u"到"              ? target(w.toField())
                                              : target(w.cutoffField());
        f->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f, Qt::Key_Return);
        // Two buyers and the total. It would still be 2 if Enter had not read the list again.
        QCOMPARE(w.model()->rowCount(), 3);
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // Each date of the ageing window has its ">>>": Tab reaches it from the
    // field, Enter on it opens the picker and nothing else, Esc closes the
    // picker leaving the date, and Enter in the picker writes the date and
    // moves on as in the other lists (from "签订日期从" to "到").
    void ageingDatesTakeThePicker_data()
    {
        // Only Enter in the first date moves the focus to another field; in the other five rows it
        // returns to the field the picker was opened from.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("签订日期从, Esc") << "from" << false << "from";
        QTest::newRow("签订日期从, Enter") << "from" << true << "to";
        QTest::newRow("到, Esc") << "to" << false << "to";
        QTest::newRow("到, Enter") << "to" << true << "to";
        QTest::newRow("截止日期, Esc") << "cutoff" << false << "cutoff";
        QTest::newRow("截止日期, Enter") << "cutoff" << true << "cutoff";
    }
    void ageingDatesTakeThePicker()
    {
        QFETCH(QString, field);
        QFETCH(bool, confirm);
        QFETCH(QString, focusAfter);
        TFormzlfx w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Turns the short names of the data rows into fields, for the one under test and again for
        // the one expected to have the focus at the end.
        const auto dateField = [&w](const QString &name) {
            return name == u"from" ? w.fromField() : name == u"to" ? w.toField() : w.cutoffField();
        };
        DateField *d = dateField(field);
        // The button shows only while its field has the focus, so it is checked before and after
        // the focus is set.
        QVERIFY(!d->button()->isVisible());
        // A fixed day in the past, so that a date left alone and today's date written by the
        // picker can be told apart.
        d->setText(QStringLiteral("2024-01-02"));
        d->lineEdit()->setFocus(Qt::TabFocusReason);
        QVERIFY(d->button()->isVisible());
        QCOMPARE(d->button()->text(), QStringLiteral(">>>"));
        QTest::keyClick(d->lineEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->button());

        // Added without reading the list. If Enter on the button also ran the query, the count
        // checked at the end would be 3 instead of 2.
        addContract(QStringLiteral("HT-002"), QStringLiteral("南京丙方五金厂"), 600, 0);
        QString opened;
        // Has to be in place before the key below. The class name is noted first, as the dialog is
        // gone once the key has closed it.
        ModalDriver::onNextModal([&opened, confirm](QWidget *m) {
            opened = QString::fromLatin1(m->metaObject()->className());
            QTest::keyClick(m, confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        QTest::keyClick(d->button(), Qt::Key_Return);
        QApplication::setActiveWindow(&w); // back to the front, as the window manager brings it
        QCOMPARE(opened, QStringLiteral("TBrDateForm"));
        // Enter confirms the picker without choosing a day and writes today, so the picker does
        // not start from the date in the field.
        QCOMPARE(d->text(),
                 confirm ? TextFormat::date(QDate::currentDate()) : QStringLiteral("2024-01-02"));
        QCOMPARE(QApplication::focusWidget(), dateField(focusAfter)->lineEdit());
        QCOMPARE(w.model()->rowCount(), 2); // the list was not read again
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // Tab goes through the conditions as they stand, each date's ">>>"
    // after it, then the commands and the list.
    void ageingTabOrder()
    {
        TFormzlfx w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QList<QWidget *> expected {
            w.buyerField(),
            w.fromField()->lineEdit(),
            w.fromField()->button(),
            w.toField()->lineEdit(),
            w.toField()->button(),
            w.cutoffField()->lineEdit(),
            w.cutoffField()->button(),
            w.button(QStringLiteral("统计")),
            w.button(QStringLiteral("打印")),
            w.button(QStringLiteral("导出Excel")),
            w.grid(),
        };
        w.buyerField()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> seen;
        // The widget is noted before the key is sent. Eleven widgets need ten Tabs, so none is
        // sent from the last one.
        for (int i = 0; i < expected.size(); ++i) {
            seen.append(QApplication::focusWidget());
            if (i + 1 < expected.size())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Compared as texts so that a failure can be read. Buttons go by their caption; the three
        // date edits share a class, so the horizontal position in the window is added to tell them
        // apart. A missing focus widget becomes a dash.
        const auto names = [](const QList<QWidget *> &ws) {
            QStringList out;
            for (QWidget *w : ws) {
                auto *b = qobject_cast<QPushButton *>(w);
                out.append(!w      ? QStringLiteral("-")
                               : b ? b->text()
                                   : QString::fromLatin1(w->metaObject()->className()) + u'@'
                                   + QString::number(w->mapTo(w->window(), QPoint()).x()));
            }
            return out;
        };
        QCOMPARE(names(seen), names(expected));
        // Shift+Tab walks back from the commands to the last date, whose
        // ">>>" has gone with the focus.
        QPushButton *query = w.button(QStringLiteral("统计"));
        // The focus jumps straight to the button, so no date has it and no date button is visible
        // when Shift+Tab looks for the previous stop.
        query->setFocus(Qt::TabFocusReason);
        QTest::keyClick(query, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w.cutoffField()->lineEdit());
    }

    void receiptEntryKeys()
    {
        TFormxzhk e;
        // The window gets its contract and number before it is shown, as there is no collections
        // window here to open it.
        e.setContract(fixtureContract());
        e.setReceiptNumber(QStringLiteral("HK24030500100001"));
        e.show();
        QVERIFY(QTest::qWaitForWindowActive(&e));

        for (const char *phrase : { "货款", "定金" }) {
            QSqlQuery q(db->connection());
            QVERIFY(q.exec(QStringLiteral("insert into x_zyb(zymc) values('%1')")
                               .arg(QString::fromUtf8(phrase))));
        }

        // Enter in the note opens the phrases, as "选择" does.
        QString opened;
        // Rejects the phrase list at once, since only its opening matters here. The cast relies on
        // the modal window being a QDialog.
        ModalDriver::onNextModal([&opened](QWidget *m) {
            opened = QString::fromLatin1(m->metaObject()->className());
            static_cast<QDialog *>(m)->reject();
        });
        e.noteField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(e.noteField(), Qt::Key_Return);
        QCOMPARE(opened, QStringLiteral("TFormdczyxx"));
        // Enter in the note must neither save nor close the receipt.
        QVERIFY(e.isVisible());
        QApplication::setActiveWindow(&e); // back to the front, as the window manager brings it

        // A refused amount typed again replaces the old one.
        e.amountField()->setText(QStringLiteral("12x"));
        QPushButton *save = e.button(QStringLiteral("保存"));
        save->setFocus(Qt::TabFocusReason);
        // The key goes to the button itself. The amount is refused with a message, and the window
        // stays open for the steps below.
        QTest::keyClick(save, Qt::Key_Return); // Enter on the focused 保存
        QCOMPARE(m_prompter->lastMessage(), QStringLiteral("还款金额“12x”不是有效的数字！"));
        e.manualNumberField()->setFocus(Qt::TabFocusReason);
        // The amount is reached by Tab from the field before it, the way a clerk comes back to it.
        QTest::keyClick(e.manualNumberField(), Qt::Key_Tab);
        // Retried for a while, because the selection may be made only after the focus event has
        // been handled.
        QTRY_COMPARE(e.amountField()->selectedText(), QStringLiteral("12x"));
        QTest::keyClicks(e.amountField(), QStringLiteral("100"));
        // Typing replaces the selected text. Without the selection the field would hold the old
        // characters as well, such as 12x100.
        QCOMPARE(e.amountField()->text(), QStringLiteral("100"));

        // Enter on the focused 返回 closes.
        QPushButton *back = e.button(QStringLiteral("返回"));
        back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(back, Qt::Key_Return);
        QVERIFY(!e.isVisible());
        // Closing this way must not count as a saved receipt for the caller, which is told apart
        // by the dialog's result.
        QCOMPARE(e.result(), int(QDialog::Rejected));
    }
    // Tab goes through the fields a clerk fills and the buttons, in the order
    // they stand, and comes round again.
    void receiptEntryTabOrder()
    {
        TFormxzhk e;
        e.setContract(fixtureContract());
        e.show();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        // The form's date field is found by its type, which works as long as it is the first
        // DateField among the children.
        auto *date = e.findChild<DateField *>();
        QVERIFY(date);
        // The walk starts at the amount, so the manual number, which comes just before it, stands
        // last.
        const QList<QWidget *> expected { e.amountField(),
                                          date->lineEdit(),
                                          date->button(),
                                          e.noteField(),
                                          e.button(QStringLiteral("选择")),
                                          e.button(QStringLiteral("保存")),
                                          e.button(QStringLiteral("返回")),
                                          e.manualNumberField() };
        e.amountField()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> seen;
        for (int i = 0; i < expected.size(); ++i) {
            seen.append(QApplication::focusWidget());
            // Unlike the ageing window's walk, a Tab is sent from the last widget too: eight
            // widgets, eight Tabs, and the final one has to lead back to the amount.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Buttons go by their caption, the other fields by object name and class, and a missing
        // focus widget by a dash, so that a wrong order can be read from the failure.
        auto names = [](const QList<QWidget *> &ws) {
            QStringList out;
            for (QWidget *w : ws) {
                auto *b = qobject_cast<QPushButton *>(w);
                out.append(w ? (b ? b->text()
                                  : w->objectName() + u'/'
                                        + QString::fromLatin1(w->metaObject()->className()))
                             : QStringLiteral("-"));
            }
            return out;
        };
        QCOMPARE(names(seen), names(expected));
        // Checks the eighth Tab, which the list of names does not cover.
        QCOMPARE(QApplication::focusWidget(), e.amountField());
    }
};

// As in the other test, the moc output follows the class because the class is defined in a source
// file.
HETONG_DB_TEST_MAIN(TestReceivablesKeys)
#include "tst_receivableskeys.moc"
