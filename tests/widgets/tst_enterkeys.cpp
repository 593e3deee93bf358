/*
 * Sends key events to real, focused widgets and counts the clicks that result. The Enter handling
 * is installed on the application object before the first test, so it is in force for each window
 * built later. A test builds its own window, attaches signal spies, moves the focus, and only then
 * sends keys, because a spy counts nothing emitted before it exists. In a dialog a second spy
 * watches the default button, to show whether Enter went there instead of to the button under
 * test.
 */
#include "datefield.h"
#include "enterkeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

// Enter as the client's application object sets it up: a focused button is
// pressed in a plain window as in a dialog, and a field wired to a button
// presses it instead of the dialog's default button.
class TestEnterKeys : public QObject
{
    Q_OBJECT

    // A window of the kind asked for, with a field, a push button, a tool
    // button, a check box and, in a dialog, a default button.
    struct Window
    {
        // Owns the widgets behind the raw pointers below, which are its children; they are valid
        // as long as this window lives.
        std::unique_ptr<QWidget> window;
        QLineEdit *field = nullptr;
        QPushButton *push = nullptr;
        QToolButton *tool = nullptr;
        QCheckBox *check = nullptr;
        // Stays null in a plain window, and the tests take that as the sign that there is no
        // default button to watch.
        QPushButton *fallback = nullptr; // the dialog's default button

        // Any name not listed gives the field, and the "field" rows rely on that.
        QWidget *byName(const QString &name) const
        {
            if (name == QLatin1String("push"))
                return push;
            if (name == QLatin1String("tool"))
                return tool;
            if (name == QLatin1String("check"))
                return check;
            return field;
        }
    };

    static Window make(bool dialog)
    {
        Window w;
        if (dialog)
            w.window = std::make_unique<QDialog>();
        else
            w.window = std::make_unique<QWidget>();
        QWidget *p = w.window.get();
        w.field = new QLineEdit(p);
        w.push = new QPushButton(QStringLiteral("保存"), p);
        w.tool = new QToolButton(p);
        w.tool->setFocusPolicy(Qt::StrongFocus);
        w.check = new QCheckBox(QStringLiteral("选项"), p);
        // A push button in a QDialog is auto-default unless told otherwise: it would become the
        // default on taking focus and press itself on Enter. With this off, a press by Enter has
        // to come from EnterKeys.
        w.push->setAutoDefault(false);
        if (dialog) {
            w.fallback = new QPushButton(QStringLiteral("确定"), p);
            w.fallback->setAutoDefault(false);
            w.fallback->setDefault(true);
        }
        // There is no layout, so the children are stacked 30 pixels apart; otherwise they would
        // all lie at the same spot.
        int y = 0;
        for (QWidget *c : p->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            c->move(0, y);
            y += 30;
        }
        return w;
    }

    // A widget has the focus only while its window is active, so the window must be shown and
    // active before setFocus can be checked.
    static void showAndFocus(QWidget *window, QWidget *focus)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        focus->setFocus(Qt::TabFocusReason);
        QVERIFY(focus->hasFocus());
    }

private Q_SLOTS:
    void initTestCase()
    {
        EnterKeys::install(qApp);
        EnterKeys::install(qApp); // a second call adds nothing
    }

    void focusedButton_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("pressed"); // clicks of the focused button
        QTest::addColumn<int>("fallback"); // clicks of the dialog's default button

        // The columns are declared as int, and a value streamed into a row must have the column's
        // exact type, hence these constants and the int casts below.
        const int none = Qt::NoModifier;
        const int keypad = Qt::KeypadModifier;
        for (const bool dialog : { false, true }) {
            const QByteArray in = dialog ? "dialog: " : "window: ";
            // Clicks the default button gets when the focused widget leaves Enter alone: one in a
            // dialog, none in a plain window.
            const int otherwise = dialog ? 1 : 0;
            QTest::newRow(in + "Return on a push button")
                << dialog << "push" << int(Qt::Key_Return) << none << 1 << 0;
            QTest::newRow(in + "keypad Enter on a push button")
                << dialog << "push" << int(Qt::Key_Enter) << keypad << 1 << 0;
            QTest::newRow(in + "Return on a tool button")
                << dialog << "tool" << int(Qt::Key_Return) << none << 1 << 0;
            // Nothing is pressed in the dialog either, since QDialog passes Return to its default
            // button only without modifiers.
            QTest::newRow(in + "Shift+Return is not Enter")
                << dialog << "push" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0 << 0;
            QTest::newRow(in + "Space as before")
                << dialog << "push" << int(Qt::Key_Space) << none << 1 << 0;
            QTest::newRow(in + "a check box leaves Enter to its window")
                << dialog << "check" << int(Qt::Key_Return) << none << 0 << otherwise;
            QTest::newRow(in + "a field leaves Enter to its window")
                << dialog << "field" << int(Qt::Key_Return) << none << 0 << otherwise;
        }
    }
    void focusedButton()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, pressed);
        QFETCH(int, fallback);

        Window w = make(dialog);
        auto *target = w.byName(focus);
        // Null for the line edit, which then gets no click spy. The check box is a button too, but
        // is judged below by its state: it starts unchecked, so a click would leave it checked.
        auto *button = qobject_cast<QAbstractButton *>(target);
        std::unique_ptr<QSignalSpy> clicks;
        if (button)
            clicks = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
        std::unique_ptr<QSignalSpy> defaults;
        if (w.fallback)
            defaults = std::make_unique<QSignalSpy>(w.fallback, &QAbstractButton::clicked);
        showAndFocus(w.window.get(), target);

        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (focus == QLatin1String("check"))
            QCOMPARE(w.check->isChecked(), false);
        else if (clicks)
            QCOMPARE(clicks->count(), pressed);
        // Without a default button there is nothing to count, so the row itself must ask for 0.
        if (defaults)
            QCOMPARE(defaults->count(), fallback);
        else
            QCOMPARE(fallback, 0);
    }

    void heldKeyClicksOnce()
    {
        Window w = make(false);
        QSignalSpy clicks(w.push, &QAbstractButton::clicked);
        showAndFocus(w.window.get(), w.push);
        QTest::keyPress(w.push, Qt::Key_Return);
        // QTest::keyPress sends a fresh press, so the repeats of a held key are built by hand with
        // the auto-repeat flag set. sendEvent takes them through the application, as it does real
        // keys.
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                             true);
            QApplication::sendEvent(w.push, &repeat);
        }
        // The count is taken after the release, so a click on the press, on a repeat or on the
        // release would each show. Four presses and one release must give one click.
        QTest::keyRelease(w.push, Qt::Key_Return);
        QCOMPARE(clicks.count(), 1);
    }

    void fieldPressesItsButton_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("dateField");
        QTest::newRow("field in a window") << false << false;
        QTest::newRow("field in a dialog, not its default button") << true << false;
        QTest::newRow("date field through its line") << false << true;
        QTest::newRow("date field in a dialog") << true << true;
    }
    void fieldPressesItsButton()
    {
        QFETCH(bool, dialog);
        QFETCH(bool, dateField);
        Window w = make(dialog);
        QWidget *field = w.field;
        QLineEdit *typed = w.field;
        // The date field as a whole is wired to the button, while the keys go to the line edit
        // inside it, so the wiring has to reach that inner widget.
        if (dateField) {
            auto *date = new DateField(DateField::ButtonMode::ShownWithFocus, w.window.get());
            date->move(200, 0);
            field = date;
            typed = date->lineEdit();
        }
        EnterKeys::pressOnEnter({ field }, w.push);
        QSignalSpy clicks(w.push, &QAbstractButton::clicked);
        std::unique_ptr<QSignalSpy> defaults;
        if (w.fallback)
            defaults = std::make_unique<QSignalSpy>(w.fallback, &QAbstractButton::clicked);
        showAndFocus(w.window.get(), typed);

        QTest::keyClicks(typed, QStringLiteral("ab"));
        QCOMPARE(typed->text(), QStringLiteral("ab")); // other keys type as before
        QTest::keyClick(typed, Qt::Key_Return);
        QTest::keyClick(typed, Qt::Key_Enter, Qt::KeypadModifier);
        // One click for Return and one for the keypad's Enter.
        QCOMPARE(clicks.count(), 2);
        if (defaults)
            QCOMPARE(defaults->count(), 0);
        QCOMPARE(QApplication::focusWidget(), typed);

        // A disabled button is not pressed, and the key goes nowhere else.
        w.push->setEnabled(false);
        QTest::keyClick(typed, Qt::Key_Return);
        // The spies keep counting from the start of the test, so an unchanged 2 means the disabled
        // button added no click.
        QCOMPARE(clicks.count(), 2);
        if (defaults)
            QCOMPARE(defaults->count(), 0);
    }
};

QTEST_MAIN(TestEnterKeys)
#include "tst_enterkeys.moc"
