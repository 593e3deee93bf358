/*
 * Drives the two password dialogs with simulated keys and clicks and checks what the boxes hold,
 * where the focus goes and how the dialogs close. No database is involved: TDialogfm hands over
 * what was typed, and Tmmlr1_fm checks its three boxes against each other. The dialogs are opened
 * with show() and not exec(), so the test keeps control and reads result() afterwards. Messages
 * end up in a ScriptedPrompter made before the dialog, and the focus checks rely on showActive()
 * having waited for an active window.
 */
#include "passwordbox.h"
#include "scriptedprompter.h"
#include "tdialogfm.h"
#include "tmmlr1_fm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The two password dialogs of the operator window: what their boxes accept,
// how Enter moves, and the checks of the change dialog.
class TestPasswordDialogs : public QObject
{
    Q_OBJECT

    static QPushButton *button(QWidget *w, const QString &text)
    {
        // Matches the exact caption among all buttons below w and gives null if there is none. The
        // callers click the result at once, so the caption must exist in the dialog.
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // QApplication::focusWidget() is null while the application has no active window, so the focus
    // checks would fail without this wait.
    static void showActive(QWidget *w)
    {
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

private Q_SLOTS:
    void boxesTakeNumericKeysOnly()
    {
        TDialogfm d(QStringLiteral("bob"));
        PasswordBox *box = d.passwordBox();
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        // Traced: 1 goes in, a is dropped, 2, the point and the minus go in, x is dropped, then 3,
        // 4 and 5 make seven characters and the rest is ignored. The box filters keys; it does not
        // check that they form a number.
        QTest::keyClicks(box, QStringLiteral("1a2.-x34567890"));
        // Letters are dropped; the eighth character does not fit.
        QCOMPARE(box->text(), QStringLiteral("12.-345"));
    }

    void entryDialogKeepsWhatTheBoxHolds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<int>("result");
        QTest::newRow("confirmed") << "1234"
                                   << "确定" << int(QDialog::Accepted);
        // Cancelling does not clear the box, so password() still gives 1234. A caller has to look
        // at the dialog's result, not at the text, to know whether it was confirmed.
        QTest::newRow("cancelled keeps the text") << "1234"
                                                  << "取消" << int(QDialog::Rejected);
        QTest::newRow("cancelled empty") << ""
                                         << "取消" << int(QDialog::Rejected);
        QTest::newRow("enter") << "56"
                               << "enter" << int(QDialog::Accepted);
    }
    void entryDialogKeepsWhatTheBoxHolds()
    {
        QFETCH(QString, typed);
        QFETCH(QString, closeWith);
        QFETCH(int, result);
        TDialogfm d(QStringLiteral("bob"));
        QCOMPARE(d.windowTitle(), QStringLiteral("对话输入框"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("codeLine"))->text(),
                 QStringLiteral("用户代码：bob"));
        showActive(&d);
        QTest::keyClicks(d.passwordBox(), typed);
        if (closeWith == QLatin1String("enter"))
            QTest::keyClick(d.passwordBox(), Qt::Key_Return);
        else
            button(&d, closeWith)->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), result);
        QCOMPARE(d.password(), typed);
    }

    void entryDialogIgnoresEnterInAnEmptyBox()
    {
        TDialogfm d(QStringLiteral("bob"));
        showActive(&d);
        // Enter confirms only a filled box; an empty password takes a deliberate click on "确定".
        QTest::keyClick(d.passwordBox(), Qt::Key_Return);
        QVERIFY(d.isVisible());
    }

    void changeDialogChecks_data()
    {
        // The rows fix the order of the checks: old empty, new empty, confirmation empty,
        // mismatch, not a number. "confirmation empty" also breaks the equality rule, but the
        // message for the empty box comes first.
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirmPw");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<int>("focusBox"); // 0 old, 1 new, 2 confirmation
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "请输入旧密码！" << 0;
        QTest::newRow("old empty") << ""
                                   << "1"
                                   << "1"
                                   << "请输入旧密码！" << 0;
        QTest::newRow("new empty") << "1"
                                   << ""
                                   << "2"
                                   << "请输入新确认密码！" << 1;
        QTest::newRow("confirmation empty") << "1"
                                            << "2"
                                            << ""
                                            << "请重输确认密码！" << 2;
        QTest::newRow("mismatch") << "1"
                                  << "22"
                                  << "23"
                                  << "新密码与确认密码不相符,请重输！" << 2;
        QTest::newRow("not a number") << "1"
                                      << "1.5"
                                      << "1.5"
                                      << "密码必须为数字值！" << 1;
        QTest::newRow("minus inside") << "1"
                                      << "1-5"
                                      << "1-5"
                                      << "密码必须为数字值！" << 1;
        // 0077 has to come back with its zeros, because passwords are compared as text. The -1 is
        // never used as an index: the test returns before it looks at the focus.
        QTest::newRow("accepted") << "123456"
                                  << "0077"
                                  << "0077"
                                  << "" << -1;
        // A minus in front makes a valid number, unlike the one inside 1-5.
        QTest::newRow("negative accepted") << "1"
                                           << "-42"
                                           << "-42"
                                           << "" << -1;
    }
    void changeDialogChecks()
    {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirmPw);
        QFETCH(QString, message);
        QFETCH(int, focusBox);
        // Made before the dialog and alive until after it, so that it records the messages instead
        // of a real message box stopping the test.
        ScriptedPrompter prompter;
        Tmmlr1_fm d(QStringLiteral("bob"));
        QCOMPARE(d.windowTitle(), QStringLiteral("密码录入框"));
        showActive(&d);
        QCOMPARE(QApplication::focusWidget(), d.oldBox());
        // setText() sends no key events, so neither Enter nor a focus move takes part and the
        // click alone starts the checks.
        d.oldBox()->setText(oldPw);
        d.newBox()->setText(newPw);
        d.confirmBox()->setText(confirmPw);
        button(&d, QStringLiteral("确定"))->click();
        if (message.isEmpty()) {
            QVERIFY(prompter.messages.isEmpty());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(d.oldPassword(), oldPw);
            QCOMPARE(d.newPassword(), newPw);
            return;
        }
        QCOMPARE(prompter.messages, QStringList { message });
        QCOMPARE(prompter.captions, QStringList { QStringLiteral("系统") });
        QVERIFY(d.isVisible());
        // The order has to match the numbers in the focusBox column.
        PasswordBox *boxes[] = { d.oldBox(), d.newBox(), d.confirmBox() };
        QCOMPARE(QApplication::focusWidget(), boxes[focusBox]);
    }

    void changeDialogEnterMovesOn()
    {
        ScriptedPrompter prompter;
        Tmmlr1_fm d(QStringLiteral("bob"));
        showActive(&d);
        // Enter goes on from a filled box only, so each of the first two boxes is tried empty and
        // then filled.
        QTest::keyClick(d.oldBox(), Qt::Key_Return); // empty: stays
        QCOMPARE(QApplication::focusWidget(), d.oldBox());
        QTest::keyClicks(d.oldBox(), QStringLiteral("1"));
        QTest::keyClick(d.oldBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.newBox());
        QTest::keyClick(d.newBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.newBox());
        QTest::keyClicks(d.newBox(), QStringLiteral("2"));
        QTest::keyClick(d.newBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.confirmBox());
        // The same digit as in the new box: the last Enter runs the checks of the button, and a
        // different one would stop at the mismatch message.
        QTest::keyClicks(d.confirmBox(), QStringLiteral("2"));
        QTest::keyClick(d.confirmBox(), Qt::Key_Return); // the same as "确定"
        QVERIFY(prompter.messages.isEmpty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.newPassword(), QStringLiteral("2"));
    }
};

// The dialogs need an application object but no database, so the plain Qt main is enough here.
QTEST_MAIN(TestPasswordDialogs)
#include "tst_passworddialogs.moc"
