/*
 * Plays keystrokes and clicks into the contract editor and two query windows and checks what they
 * do. The editor tests go through one helper: it prepares an editor, shows it modally and runs the
 * test's key steps from inside the modal loop. The steps copy what they see into captured locals,
 * which are compared once the editor is done. The fixture, new for each test row, holds the
 * database, the settings and a prompter that gives preset answers and records messages and
 * questions. Enter handling is installed once on the application, before the first test.
 */
#include "contractfixture.h"
#include "contractform.h"
#include "datefield.h"
#include "enterkeys.h"
#include "modaldialog.h"
#include "modaldriver.h"
#include "tformhtcx.h"
#include "tformtqcx.h"
#include "tformxzhtr.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>

#include <functional>

// A clerk's day in the contracts windows by keyboard alone: Enter on the
// editor's buttons and in its lookup fields, Esc with and without changes,
// Tab through the form, and Enter in the conditions of the lists.
class TestContractKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<ContractFixture> m_fx;

    static QLineEdit *field(TFormxzhtr *e, const char *column)
    {
        return e->form()->edit(QString::fromLatin1(column));
    }

    // Opens the editor modally as the contract list does and runs steps on
    // it; whatever steps leave open is closed by "返回" afterwards.
    static void runEditor(const std::function<void(TFormxzhtr *)> &prepare,
                          const std::function<void(TFormxzhtr *)> &steps)
    {
        // The editor is prepared before it is shown, so steps meet it in the state that prepare
        // left it in.
        ModalDialog editor(new TFormxzhtr);
        prepare(editor.get());
        // The handler has to be registered before exec(), which blocks until the dialog is done.
        // Steps may capture the caller's locals by reference, because exec() returns while the
        // caller is still waiting in this helper.
        ModalDriver::onNextModal([steps](QWidget *m) {
            auto *e = qobject_cast<TFormxzhtr *>(m);
            QVERIFY(e);
            QVERIFY(QTest::qWaitForWindowActive(e));
            // A QVERIFY or QCOMPARE that fails inside steps returns from that lambda only. Control
            // then comes back here and the editor is still closed below, so exec() can end and the
            // test does not hang.
            steps(e);
            if (e->isVisible())
                e->closeButton()->click();
        });
        editor.exec();
        // Withdraws a handler still waiting for a dialog, for instance one that steps set up for a
        // picker that did not open.
        ModalDriver::cancelPending();
    }
    static void prepareNew(TFormxzhtr *e) { e->prepareNew(); }

    // A name for the focus widget as a clerk sees it.
    static QString focusName(TFormxzhtr *e)
    {
        // The result is either the object name of an edit or a label made up here, and it has to
        // match the strings in the Tab test's expected list.
        QWidget *w = QApplication::focusWidget();
        if (!w)
            return QStringLiteral("(none)");
        ContractForm *f = e->form();
        // The ">>>" buttons are recognised by pointer before the general button case further down,
        // which would return their bare caption and not say which field they belong to.
        if (w == f->customerButton())
            return QStringLiteral("khmc>>>");
        for (int n = 1; n <= ContractFields::lineCount; ++n) {
            if (w == f->goodsButton(n))
                return QStringLiteral("bdmc%1>>>").arg(n);
        }
        if (w == f->signingDate()->button())
            return QStringLiteral("qdrq>>>");
        if (w == f->deliveryDate()->button())
            return QStringLiteral("jhrq>>>");
        // The note box counts as focused whether the focus is on the box itself or on a child such
        // as its line edit.
        if (w == f->noteBox() || f->noteBox()->isAncestorOf(w))
            return QStringLiteral("zy");
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            return b->text();
        return w->objectName();
    }

private Q_SLOTS:
    void initTestCase() { EnterKeys::install(qApp); }
    // Qt Test calls this before each data row, not just once per test function, so recorded
    // questions and inserted rows do not carry over from one row to the next.
    void init() { m_fx = std::make_unique<ContractFixture>(); }
    void cleanup()
    {
        // Waiting handlers go first, so none is left over once the fixture they may refer to is
        // gone.
        ModalDriver::cancelPending();
        m_fx.reset();
    }

    // Enter on a focused button of the editor does what a click does.
    void editorButtonsTakeEnter_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message"); // the message it shows, if any
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("cleared"); // the typed buyer is gone
        QTest::newRow("重填") << "重填" << QString() << false << true;
        QTest::newRow("打印预览") << "打印预览"
                                  << "打印功能尚未安装" << false << false;
        QTest::newRow("保存 refuses a contract without seller") << "保存"
                                                                << "卖方不能为空" << false << false;
        QTest::newRow("返回 closes without a question") << "返回" << QString() << true << false;
        QTest::newRow("报表设计") << "报表设计"
                                  << "打印功能尚未安装" << false << false;
    }
    void editorButtonsTakeEnter()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        QFETCH(bool, cleared);
        // Starts as false, so a row that expects closing fails if the steps stop early.
        bool closed = false;
        QString buyer;
        runEditor(prepareNew, [&](TFormxzhtr *e) {
            // The typed buyer is the probe for the cleared column: 重填 must leave this field empty,
            // while after each other button the name must still be there.
            field(e, "khmc")->setText(QStringLiteral("某买方"));
            QPushButton *b = nullptr;
            // The button is found by its caption, so the strings in the data rows must equal the
            // captions exactly.
            for (QPushButton *p : e->findChildren<QPushButton *>()) {
                if (p->text() == button)
                    b = p;
            }
            QVERIFY(b);
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, Qt::Key_Return);
            closed = !e->isVisible();
            // Read inside the steps, because the editor is local to runEditor and out of reach
            // after it.
            buyer = field(e, "khmc")->text();
        });
        QCOMPARE(closed, closes);
        QCOMPARE(buyer.isEmpty(), cleared);
        // A null and an empty QString compare equal, so rows without a message simply expect an
        // empty last message.
        QCOMPARE(m_fx->prompter.lastMessage(), message);
        // Holds for 返回 too: it closes the editor without a question although a buyer has been
        // typed.
        QVERIFY(m_fx->prompter.questions.isEmpty());
    }

    // Enter in 买方 or in a goods line's name runs its lookup as ">>>" does.
    void lookupFieldsTakeEnter_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("filled"); // a field the choice fills
        QTest::addColumn<QString>("value");
        QTest::newRow("买方") << "khmc"
                              << "TFormdckhxx"
                              << "khdz"
                              << "上海市人民路1号";
        // addRow takes a printf format and arg() takes %1. For n = 1 the row is 产品名称1, Enter is
        // pressed in bdmc1, and gg1 must then hold IS65-50-160.
        for (int n = 1; n <= ContractFields::lineCount; ++n)
            QTest::addRow("产品名称%d", n) << QStringLiteral("bdmc%1").arg(n) << "TFormdcsp"
                                           << QStringLiteral("gg%1").arg(n) << "IS65-50-160";
    }
    void lookupFieldsTakeEnter()
    {
        QFETCH(QString, column);
        QFETCH(QString, picker);
        QFETCH(QString, filled);
        QFETCH(QString, value);
        // Both records are inserted for each row, whichever lookup is tested. The address and the
        // specification here are the values that the data rows expect back in the form.
        m_fx->exec(QStringLiteral(
            "insert into h_khxxb(khmc,khdz,djh) values('宏达','上海市人民路1号','D1')"));
        m_fx->exec(QStringLiteral("insert into h_spmcb(spmc,gg,dw,dj,pyzjh) "
                                  "values('水泵','IS65-50-160','台',1680,'SB')"));
        QString opened;
        QString got;
        QString focusAfter;
        runEditor(prepareNew, [&](TFormxzhtr *e) {
            QLineEdit *f = e->form()->edit(column);
            f->setFocus(Qt::TabFocusReason);
            // A second handler is set up from within the first, for the picker that opens on top
            // of the editor. It must be in place before Enter is pressed, and it accepts the
            // picker without choosing another row.
            ModalDriver::onNextModal([&opened](QWidget *m) {
                opened = QString::fromLatin1(m->metaObject()->className());
                static_cast<QDialog *>(m)->accept();
            });
            QTest::keyClick(f, Qt::Key_Return);
            // The filled field can be read at once, since the key click returns only after the
            // picker's own modal loop has ended.
            got = e->form()->edit(filled)->text();
            // Closing the picker does not ensure that the editor is active again at once, and
            // without an active window focusWidget() can be null.
            QApplication::setActiveWindow(e);
            focusAfter = QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                     : QString();
        });
        QCOMPARE(opened, picker);
        QCOMPARE(got, value);
        // This works because the edits carry their column name as object name.
        QCOMPARE(focusAfter, column); // the clerk goes on from the field
    }

    // Esc and closing the window give up typed work only when the clerk says
    // so; "返回" closes as it always did.
    void escapeAsksBeforeDroppingChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("how");
        // The answer counts only in rows where a question is expected, and there closed equals
        // answer: yes closes the editor, no keeps it open. In the other rows the editor must close
        // whatever the answer is.
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("blank, Esc") << ""
                                    << "Esc" << true << false << true;
        QTest::newRow("blank, window closed") << ""
                                              << "close" << true << false << true;
        QTest::newRow("buyer typed, Esc, keep on") << "buyer"
                                                   << "Esc" << false << true << false;
        QTest::newRow("buyer typed, Esc, give up") << "buyer"
                                                   << "Esc" << true << true << true;
        QTest::newRow("buyer typed, window closed, keep on") << "buyer"
                                                             << "close" << false << true << false;
        QTest::newRow("buyer typed, window closed, give up") << "buyer"
                                                             << "close" << true << true << true;
        QTest::newRow("freight chosen, Esc") << "freight"
                                             << "Esc" << false << true << false;
        QTest::newRow("terms typed, Esc") << "terms"
                                          << "Esc" << false << true << false;
        QTest::newRow("note typed, Esc") << "note"
                                         << "Esc" << false << true << false;
        // Expects the content to be compared with its starting state; a flag set by the first
        // keystroke would still ask here.
        QTest::newRow("typed and typed back, Esc") << "undone"
                                                   << "Esc" << false << false << true;
        QTest::newRow("after 重填, Esc") << "reset"
                                         << "Esc" << false << false << true;
        QTest::newRow("buyer typed, 返回") << "buyer"
                                           << "返回" << false << false << true;
        QTest::newRow("stored contract, Esc") << "stored"
                                              << "Esc" << false << false << true;
        QTest::newRow("stored contract changed, Esc") << "stored quantity"
                                                      << "Esc" << false << true << false;
    }
    void escapeAsksBeforeDroppingChanges()
    {
        QFETCH(QString, change);
        QFETCH(QString, how);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        const auto prepare = [&change](TFormxzhtr *e) {
            // Matches both "stored" and "stored quantity". The first makes no edit afterwards,
            // which checks that loading a contract does not itself count as a change.
            if (change.startsWith(QLatin1String("stored")))
                e->loadForChange(ContractFixture::sample(QStringLiteral("2024030500700001"),
                                                         QStringLiteral("HT-1")),
                                 1);
            else
                e->prepareNew();
        };
        m_fx->prompter.answers = { answer };
        bool visible = false;
        runEditor(prepare, [&](TFormxzhtr *e) {
            if (change == QLatin1String("buyer") || change == QLatin1String("undone")
                || change == QLatin1String("reset")) {
                // Three cases share this typing: "buyer" leaves it in place, "undone" deletes it
                // again and "reset" clears it through 重填.
                QTest::keyClicks(field(e, "khmc"), QStringLiteral("abc"));
            }
            if (change == QLatin1String("undone")) {
                // Three backspaces for the three letters of "abc"; the two have to be changed
                // together.
                for (int i = 0; i < 3; ++i)
                    QTest::keyClick(field(e, "khmc"), Qt::Key_Backspace);
            }
            if (change == QLatin1String("reset"))
                e->resetButton()->click();
            if (change == QLatin1String("freight"))
                e->form()->setFreightWay(1);
            if (change == QLatin1String("terms"))
                QTest::keyClicks(e->form()->termsEdit(), QStringLiteral("x"));
            if (change == QLatin1String("note"))
                QTest::keyClicks(e->form()->noteBox()->lineEdit(), QStringLiteral("x"));
            // The quantity must differ from the one in the sample contract, or there would be no
            // change to ask about.
            if (change == QLatin1String("stored quantity"))
                field(e, "sl1")->setText(QStringLiteral("4"));
            // Moves the focus to the same field in each case, so Esc starts from one place
            // whatever was edited before.
            field(e, "cjmc")->setFocus(Qt::TabFocusReason);
            if (how == QLatin1String("Esc"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                e->close();
            else
                QTest::keyClick(e->closeButton(), Qt::Key_Space);
            // Must be read before the steps end: runEditor then clicks 返回 on an editor that is
            // still open, and after that each row would look closed.
            visible = e->isVisible();
        });
        QCOMPARE(!visible, closed);
        // Comparing the whole list checks the wording and also that the question came exactly
        // once.
        QCOMPARE(m_fx->prompter.questions,
                 asked ? QStringList { QStringLiteral("合同内容已修改，确定放弃修改吗？") }
                       : QStringList());
    }

    // A saved new contract leaves a blank one behind: Esc has nothing to ask.
    void escapeAfterSaveClosesAtOnce()
    {
        // Starts as true, so a failed check inside the steps, which leaves the lambda early,
        // cannot pass for a closed editor.
        bool visible = true;
        runEditor(prepareNew, [&](TFormxzhtr *e) {
            // Seller, buyer and one quantity are what this test fills in before it expects the
            // save to succeed.
            field(e, "cjmc")->setText(QStringLiteral("江南机电"));
            field(e, "khmc")->setText(QStringLiteral("宏达"));
            field(e, "sl1")->setText(QStringLiteral("1"));
            QTest::keyClick(e->saveButton(), Qt::Key_Space);
            QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("新增成功！"));
            // Esc is pressed in the buyer field, which was filled before the save; typed text
            // still counted as a change would bring up the question.
            QTest::keyClick(field(e, "khmc"), Qt::Key_Escape);
            visible = e->isVisible();
        });
        QVERIFY(!visible);
        QVERIFY(m_fx->prompter.questions.isEmpty());
    }

    // Tab goes through the form as it reads; the computed line amounts and
    // the automatic number are passed by.
    void tabFollowsTheForm_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("new contract") << false;
        QTest::newRow("change of a stored one (no 重填)") << true;
    }
    void tabFollowsTheForm()
    {
        QFETCH(bool, change);
        // Entries are what focusName returns: column names for edits, names ending in ">>>" for
        // the small buttons, and captions for other buttons.
        QStringList expected = { "cjmc", "cjdh", "cjcz",    "khmc", "khmc>>>", "htbh",
                                 "qddz", "qdrq", "qdrq>>>", "jhrq", "jhrq>>>" };
        for (int n = 1; n <= ContractFields::lineCount; ++n) {
            // For n = 1 this gives bdmc1, bdmc1>>>, gg1, dw1, sl1 and dj1. The line's amount is
            // left out because Tab must skip it.
            for (const char *c : { "bdmc%1", "bdmc%1>>>", "gg%1", "dw%1", "sl%1", "dj%1" })
                expected << QString::fromLatin1(c).arg(n);
        }
        expected << "jhts"
                 << "zy"
                 << "zje"
                 << "bx"
                 << "1、买方自提"
                 << "1、买方负担"
                 << "djje"
                 << "djsm"
                 << "qtyd"
                 << "bzsm"
                 << "bzsm2"
                 << "khmc2"
                 << "khdz"
                 << "frdb"
                 << "wtdlr"
                 << "khdh"
                 << "khcz"
                 << "khyh"
                 << "khkh"
                 << "khyzbm";
        if (!change)
            expected << "重填";
        // The list ends with the field it began with, so the test also proves that Tab wraps round
        // from the last button to the first field.
        expected << "打印预览"
                 << "保存"
                 << "返回"
                 << "报表设计"
                 << "修改记录"
                 << "cjmc";

        // Only the goods lines' buttons are dropped, so this list is shorter by one entry per
        // line; khmc>>> and the date buttons stay in.
        QStringList backwards = expected;
        backwards.removeIf([](const QString &s) {
            return s.startsWith(QLatin1String("bdmc")) && s.endsWith(QLatin1String(">>>"));
        });
        QStringList seen;
        QStringList back;
        const auto prepare = [change](TFormxzhtr *e) {
            // Both rows use a blank contract. The change row only hides 重填, which is enough to
            // take it out of the Tab order.
            e->prepareNew();
            if (change)
                e->resetButton()->hide();
        };
        runEditor(prepare, [&](TFormxzhtr *e) {
            field(e, "cjmc")->setFocus(Qt::TabFocusReason);
            seen << focusName(e);
            // The starting field is already recorded, so one press fewer than there are entries is
            // needed, and the last one lands on cjmc again.
            for (int i = 1; i < expected.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                seen << focusName(e);
            }
            // Shift+Tab walks the same road backwards, where a goods line's
            // ">>>" stays hidden: it shows only once its field has the focus.
            for (int i = 1; i < backwards.size(); ++i) {
                // Shift+Tab reaches a widget as Key_Backtab with the Shift modifier, so that pair
                // is sent. The walk starts on cjmc, where the forward one ended.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                // Prepending turns the backward walk into reading order, so it can be compared
                // with a list written forwards.
                back.prepend(focusName(e));
            }
        });
        QCOMPARE(seen, expected);
        // The walk back started on the closing cjmc without recording it, so that entry is added
        // here to make the lengths match.
        back << backwards.last();
        QCOMPARE(back, backwards);
    }

    // Enter in any condition of the contract list runs its query.
    void contractListConditionsTakeEnter_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::newRow("客户名称") << "客户名称";
        QTest::newRow("合同编号") << "合同编号";
        QTest::newRow("签订日期从") << "签订日期从";
        QTest::newRow("到") << "到";
        QTest::newRow("到's >>> opens its picker instead") << "到>>>";
    }
    void contractListConditionsTakeEnter()
    {
        QFETCH(QString, condition);
        TFormhtcx w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The last branch serves both 到 and 到>>>; the second moves on from the field to its button
        // below.
        QWidget *f = condition == u"客户名称" ? w.customerField()
            : condition == u"合同编号"        ? w.numberField()
            : condition == u"签订日期从"      ? w.fromField()->lineEdit()
                                              : w.toField()->lineEdit();
        f->setFocus(Qt::TabFocusReason);
        bool picker = false;
        if (condition.endsWith(QLatin1String(">>>"))) {
            // The button is reached by Tab from its field, and the check below makes sure that
            // Enter will really go to it.
            QTest::keyClick(f, Qt::Key_Tab);
            f = w.toField()->button();
            QCOMPARE(QApplication::focusWidget(), f);
            // The picker is rejected, so no date is chosen and nothing but Enter itself could set
            // off the query.
            ModalDriver::onNextModal([&picker](QWidget *m) {
                picker = m->inherits("TBrDateForm");
                static_cast<QDialog *>(m)->reject();
            });
        }
        // Attached only after the window is shown and focused, so a query run while it opens is
        // not counted.
        QSignalSpy reads(m_fx->db.qhtcx, &Query::reset);
        QTest::keyClick(f, Qt::Key_Return);
        // Exactly one of the two must happen: for 到>>> the picker opens and there are no reads,
        // for the other conditions there is at least one read and no picker.
        QCOMPARE(reads.count() > 0, !picker);
        QCOMPARE(picker, condition.endsWith(QLatin1String(">>>")));
    }

    // The delivery query: Enter in the days runs it (and keeps the days), and
    // the days are selected when the clerk comes to them.
    void deliveryDaysTakeEnter()
    {
        // Must be set before the window is created, as its days field is expected to start out
        // with this value.
        m_fx->settings.strtqtsr = QStringLiteral("7");
        Tformtqcx w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit *days = w.daysField();
        QSignalSpy reads(m_fx->db.qtqcx, &Query::reset);
        // Focus goes to the grid first so that the days field really receives it afterwards;
        // setFocus() on a field that already has the focus would not count as coming to it.
        w.grid()->setFocus(Qt::TabFocusReason);
        days->setFocus(Qt::TabFocusReason);
        // Retries for a while, so the selection may also be made later from the event loop.
        QTRY_COMPARE(days->selectedText(), QStringLiteral("7"));
        // Typing replaces the selected 7 and gives 30. Without the selection the digits would be
        // added to it, giving 730 or 307.
        QTest::keyClicks(days, QStringLiteral("30"));
        QCOMPARE(days->text(), QStringLiteral("30"));
        // Typing alone must not run the query; this also gives the check after Enter a starting
        // count of zero.
        QCOMPARE(reads.count(), 0);
        QTest::keyClick(days, Qt::Key_Return);
        QVERIFY(reads.count() > 0);
        QCOMPARE(m_fx->settings.strtqtsr, QStringLiteral("30"));
    }
};

HETONG_DB_TEST_MAIN(TestContractKeys)
#include "tst_contractkeys.moc"
