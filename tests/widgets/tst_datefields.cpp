/*
 * Drives the date picker, the date field and the numeric key filter through real widgets, mostly
 * with simulated clicks and keys. The picker tests set a start date, make a move and compare the
 * dialog, its calendar and its heading. The field tests open the picker from the field's button,
 * so they queue an action for the modal dialog first and check text and focus once it has closed.
 * Tests that depend on the keyboard focus need their window shown, and some need it active as
 * well.
 */
#include "datefield.h"
#include "enterkeys.h"
#include "modaldriver.h"
#include "numerickeyfilter.h"
#include "tbrdateform.h"
#include "textformat.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// The date picker's moves and keys, the date field's button in both of its
// behaviours, and the numeric key filter.
class TestDateFields : public QObject
{
    Q_OBJECT

    static QPushButton *button(QWidget *w, const QString &text)
    {
        // The text has to match exactly, with the "&" of the access key and any trailing blank, as
        // in "关闭&C ". A text that does not match gives a null pointer, which most callers use
        // without a check.
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    static QString heading(TBrDateForm &f)
    {
        // The heading is found by its 年. The year buttons contain that character too, but they are
        // not labels. Blanks are removed so that padding in the heading does not matter.
        for (QLabel *l : f.findChildren<QLabel *>()) {
            if (l->text().contains(u'年'))
                return l->text().remove(u' ');
        }
        return QString();
    }

private Q_SLOTS:
    // As the client's application object does.
    void initTestCase() { EnterKeys::install(qApp); }

    void pickerOpensOnToday()
    {
        TBrDateForm f;
        QCOMPARE(f.selectedDate(), QDate::currentDate());
        QCOMPARE(f.windowTitle(), QStringLiteral("选择日期"));
        // A button's text includes its access key, so this also pins the keys. The raw UTF-8 text
        // doubles as the failure message.
        for (const char *t : { "上年&P", "下年&N", "上月&S", "下月&X", "确定&Y", "关闭&C " })
            QVERIFY2(button(&f, QString::fromUtf8(t)), t);
    }

    void pickerMoves_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QDate>("result");
        // A day that the new month lacks becomes that month's last day: 31 March goes to 28
        // February, or to the 29th in a leap year.
        QTest::newRow("31 Mar back a month")
            << QDate(2023, 3, 31) << "上月&S" << QDate(2023, 2, 28);
        QTest::newRow("31 Mar leap year") << QDate(2024, 3, 31) << "上月&S" << QDate(2024, 2, 29);
        QTest::newRow("30 May on a month") << QDate(2024, 5, 30) << "下月&X" << QDate(2024, 6, 30);
        QTest::newRow("31 Jan on a month") << QDate(2024, 1, 31) << "下月&X" << QDate(2024, 2, 29);
        QTest::newRow("December on") << QDate(2024, 12, 15) << "下月&X" << QDate(2025, 1, 15);
        QTest::newRow("January back") << QDate(2024, 1, 15) << "上月&S" << QDate(2023, 12, 15);
        QTest::newRow("year back") << QDate(2024, 6, 1) << "上年&P" << QDate(2023, 6, 1);
        QTest::newRow("29 Feb a year on") << QDate(2024, 2, 29) << "下年&N" << QDate(2025, 2, 28);
        // The years stop at 1753 and 9999.
        QTest::newRow("into the first year") << QDate(1754, 3, 1) << "上年&P" << QDate(1753, 3, 1);
        // A year back would be 1752, so the button is disabled, click() does nothing and the date
        // stays.
        QTest::newRow("before the first year")
            << QDate(1753, 3, 1) << "上年&P" << QDate(1753, 3, 1);
        QTest::newRow("before the first month")
            << QDate(1753, 1, 31) << "上月&S" << QDate(1753, 1, 31);
        // The day stays 28 and does not jump to the end of January: the limit applies to the
        // resulting date only.
        QTest::newRow("into the first month")
            << QDate(1753, 2, 28) << "上月&S" << QDate(1753, 1, 28);
        QTest::newRow("into the last year") << QDate(9998, 7, 4) << "下年&N" << QDate(9999, 7, 4);
        QTest::newRow("after the last year") << QDate(9999, 7, 4) << "下年&N" << QDate(9999, 7, 4);
        QTest::newRow("after the last month")
            << QDate(9999, 12, 31) << "下月&X" << QDate(9999, 12, 31);
        QTest::newRow("into the last month")
            << QDate(9999, 11, 30) << "下月&X" << QDate(9999, 12, 30);
    }
    void pickerMoves()
    {
        QFETCH(QDate, start);
        QFETCH(QString, move);
        QFETCH(QDate, result);
        TBrDateForm f;
        // The buttons are enabled or disabled for the date set here, so it has to be set before
        // the click.
        f.setSelectedDate(start);
        button(&f, move)->click();
        QCOMPARE(f.selectedDate(), result);
        // A move that would leave the years is not offered.
        const QDate again = move.startsWith(u'上')
            ? (move.contains(u'年') ? result.addYears(-1) : result.addMonths(-1))
            : (move.contains(u'年') ? result.addYears(1) : result.addMonths(1));
        // Here "again" is the date a second identical move would give, with 上 meaning back and 年
        // meaning a year. After 1754-03-01 has gone back to 1753-03-01 it is 1752-03-01, so the
        // button must be disabled by then.
        QCOMPARE(button(&f, move)->isEnabled(),
                 again >= TBrDateForm::firstDate() && again <= TBrDateForm::lastDate());
        QCOMPARE(f.calendar()->selectedDate(), result);
        // Month and day carry no leading zero: 30 June 2024 reads 2024年6月30日.
        QCOMPARE(heading(f),
                 QStringLiteral("%1年%2月%3日")
                     .arg(result.year())
                     .arg(result.month())
                     .arg(result.day()));
        // Only days of the month shown can be chosen.
        QCOMPARE(f.calendar()->minimumDate(), QDate(result.year(), result.month(), 1));
    }

    void pickerKeys()
    {
        TBrDateForm f;
        f.setSelectedDate(QDate(2024, 3, 15));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The calendar may pass the focus to a widget inside it, so either place counts.
        QVERIFY(f.calendar()->hasFocus()
                || f.calendar()->isAncestorOf(QApplication::focusWidget()));
        // Simulated keys go straight to the widget named, so they are sent to the one with the
        // focus, as real keys would be.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(f.selectedDate(), QDate(2024, 3, 16));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // result() returns an int, and QCOMPARE wants the same type on both sides, hence the cast.
        QCOMPARE(f.result(), int(QDialog::Accepted));

        TBrDateForm g;
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QTest::keyClick(&g, Qt::Key_Escape);
        QCOMPARE(g.result(), int(QDialog::Rejected));
    }

    void pickerRefusesDatesOutsideTheYears_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("1752") << QDate(1752, 12, 31);
        QTest::newRow("year 1") << QDate(1, 1, 1);
        QTest::newRow("10000") << QDate(10000, 1, 1);
        QTest::newRow("invalid") << QDate();
    }
    void pickerRefusesDatesOutsideTheYears()
    {
        QFETCH(QDate, date);
        TBrDateForm f;
        // A date other than today is set first, so that a refused date can be told from a reset to
        // today.
        f.setSelectedDate(QDate(2024, 5, 6));
        f.setSelectedDate(date);
        QCOMPARE(f.selectedDate(), QDate(2024, 5, 6));
        // The calendar is compared as well, because a refused date must not leave it out of step
        // with the dialog.
        QCOMPARE(f.calendar()->selectedDate(), QDate(2024, 5, 6));
    }

    // Enter confirms the date moved to, whether the move came from a click
    // on a button or from its access key; a focused "关闭" takes Enter itself.
    void pickerEnterAfterMove_data()
    {
        // The last character of "how" is read by the test: the letter in "key P", the number of
        // Tab presses in "tab 2". The "move" column matters for clicks only.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("accepted");
        const QDate start(2024, 3, 15);
        QTest::newRow("click 上年") << "click"
                                    << "上年&P" << start.addYears(-1) << true;
        QTest::newRow("click 下年") << "click"
                                    << "下年&N" << start.addYears(1) << true;
        QTest::newRow("click 上月") << "click"
                                    << "上月&S" << start.addMonths(-1) << true;
        QTest::newRow("click 下月") << "click"
                                    << "下月&X" << start.addMonths(1) << true;
        QTest::newRow("Alt+P") << "key P" << QString() << start.addYears(-1) << true;
        QTest::newRow("Alt+X") << "key X" << QString() << start.addMonths(1) << true;
        // The down arrow moves one row in the calendar, which is a week: 15 March becomes 22
        // March.
        QTest::newRow("arrow key") << "arrow" << QString() << start.addDays(7) << true;
        QTest::newRow("Tab to 确定") << "tab 1" << QString() << start << true;
        // From the calendar the first Tab reaches 确定 and the second 关闭. Enter there rejects the
        // dialog, and the date stays as it was.
        QTest::newRow("Tab to 关闭") << "tab 2" << QString() << start << false;
    }
    void pickerEnterAfterMove()
    {
        QFETCH(QString, how);
        QFETCH(QString, move);
        QFETCH(QDate, date);
        QFETCH(bool, accepted);
        TBrDateForm f;
        f.setSelectedDate(QDate(2024, 3, 15));
        f.show();
        // Being exposed is not enough here: QApplication::focusWidget() is null until the window
        // is active.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        if (how == QLatin1String("click")) {
            // This sends real mouse events, which can move the focus to the button as a user's
            // click does; click() would leave the focus alone.
            QTest::mouseClick(button(&f, move), Qt::LeftButton);
        } else if (how.startsWith(QLatin1String("key "))) {
            // The letter keys are consecutive in Qt::Key, so P is Key_A + 15.
            QTest::keyClick(&f, Qt::Key(Qt::Key_A + how.back().unicode() - u'A'), Qt::AltModifier);
        } else if (how == QLatin1String("arrow")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        } else {
            for (int i = 0; i < how.back().digitValue(); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTRY_COMPARE(f.selectedDate(), date); // an access key clicks after a moment
        // The move alone must not close the dialog; only the Enter that follows may.
        QVERIFY(f.isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // The date is checked once more because an Enter handled by a move button would have moved
        // it a second time.
        QCOMPARE(f.selectedDate(), date);
    }

    // Only the days of the month are written in the calendar: the cells of
    // the weeks' days in the months before and after stay blank.
    void pickerShowsTheMonthOnly_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("March 2024 (from a Friday to a Sunday)") << QDate(2024, 3, 15);
        QTest::newRow("February 2015 (four whole weeks)") << QDate(2015, 2, 10);
        QTest::newRow("first month") << QDate(1753, 1, 1);
    }
    void pickerShowsTheMonthOnly()
    {
        QFETCH(QDate, date);
        TBrDateForm f;
        f.setSelectedDate(date);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // QCalendarWidget offers no access to its cells, so the test looks up the table view
        // inside it.
        auto *view = f.calendar()->findChild<QTableView *>();
        QVERIFY(view);
        const QImage picture = view->viewport()->grab().toImage();
        // The picture is measured in device pixels and the cell rectangles in logical ones. On a
        // screen with ratio 2, a cell starting at 40 starts at pixel 80.
        const qreal ratio = picture.devicePixelRatio();
        const auto blank = [&](const QRect &cell) {
            // Three pixels are left off on each side so that grid lines and frames do not count as
            // content.
            const QRect r(QPoint(int(cell.left() * ratio) + 3, int(cell.top() * ratio) + 3),
                          QPoint(int(cell.right() * ratio) - 3, int(cell.bottom() * ratio) - 3));
            // A cell is blank when all its pixels equal the first one, so the background colour
            // need not be known.
            const QRgb first = picture.pixel(r.topLeft());
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (picture.pixel(x, y) != first)
                        return false;
                }
            }
            return true;
        };
        const QAbstractItemModel *model = view->model();
        const int days = date.daysInMonth();
        int shown = 0;
        // Row 0 holds the names of the weekdays.
        for (int row = 1; row < model->rowCount(); ++row) {
            for (int col = 0; col < model->columnCount(); ++col) {
                const QModelIndex cell = model->index(row, col);
                const int day = cell.data().toInt();
                // Before the 1st in the first week, after the last day below.
                const bool outside = (row == 1 && day > 7) || (row >= 4 && day < 15);
                // From row 4 down, a day of the month shown is at least 15: if row 1 belongs
                // wholly to the month before, row 2 starts with the 1st and row 4 with the 15th.
                // The next month's days down there reach 14 at most.
                QCOMPARE(blank(view->visualRect(cell)), outside);
                if (!outside)
                    ++shown;
            }
        }
        // The count guards the rule above: each day has to turn up in the grid exactly once, 31
        // cells for March 2024 and 28 for February 2015.
        QCOMPARE(shown, days);
    }

    void fieldGetsPickedDate_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirm writes today") << true;
        QTest::newRow("close leaves the text") << false;
    }
    void fieldGetsPickedDate()
    {
        QFETCH(bool, confirm);
        QWidget w;
        auto *from = new DateField(DateField::ButtonMode::AlwaysShown, &w);
        auto *to = new QLineEdit(&w);
        from->setNextFocus(to);
        from->move(0, 0);
        to->move(0, 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Text that is no date must not keep the picker from opening, and closing the picker must
        // leave it as it is.
        from->setText(QStringLiteral("不是日期"));
        // The action is queued before the click, because the click returns only after the picker
        // has closed.
        ModalDriver::onNextModal([confirm](QWidget *m) {
            QVERIFY(qobject_cast<TBrDateForm *>(m));
            button(m, confirm ? QStringLiteral("确定&Y") : QStringLiteral("关闭&C "))->click();
        });
        from->button()->click();
        if (confirm) {
            QCOMPARE(from->text(), TextFormat::date(QDate::currentDate()));
            // QWidget::focusWidget() gives the focus within this window even when the window is
            // not active, and this test waits only for it to be exposed.
            QCOMPARE(w.focusWidget(), to);
        } else {
            QCOMPARE(from->text(), QStringLiteral("不是日期"));
        }
        QVERIFY(from->button()->isVisible()); // always shown
    }

    void buttonShownOnlyWithFocus()
    {
        QWidget w;
        auto *other = new QLineEdit(&w);
        auto *from = new DateField(DateField::ButtonMode::ShownWithFocus, &w);
        auto *to = new DateField(DateField::ButtonMode::ShownWithFocus, &w);
        from->setNextFocus(to->lineEdit());
        from->move(0, 40);
        to->move(0, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Focus events reach the fields only in an active window, and the buttons appear and
        // vanish with the focus.
        QApplication::setActiveWindow(&w);
        other->setFocus();
        QVERIFY(!from->button()->isVisible());
        from->lineEdit()->setFocus();
        QVERIFY(from->button()->isVisible());
        from->button()->setFocus(); // moving to its own button keeps it
        QVERIFY(from->button()->isVisible());
        other->setFocus();
        QVERIFY(!from->button()->isVisible());

        from->lineEdit()->setFocus();
        // The dialog is accepted without any move, so the date it returns is the one it opened
        // with, today.
        ModalDriver::onNextModal([](QWidget *m) { static_cast<QDialog *>(m)->accept(); });
        from->button()->click();
        QCOMPARE(from->text(), TextFormat::date(QDate::currentDate()));
        // The picked date moved the focus on to the next field, so this field's button hides
        // again.
        QVERIFY(!from->button()->isVisible());
        QCOMPARE(w.focusWidget(), to->lineEdit());
        // After the modal dialog the window has to be active once more, or the second field would
        // not get the focus that shows its button.
        QApplication::setActiveWindow(&w);
        QVERIFY(to->button()->isVisible());
    }

    // A picker opened from a button that shows only with the focus gives the
    // focus back to its field unless a date moved it on to the next field.
    void focusAfterPickerCloses_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("first"); // the field with a next one
        QTest::addColumn<bool>("back"); // the focus in the field again
        QTest::newRow("first field, closed") << false << true << true;
        QTest::newRow("first field, confirmed") << true << true << false;
        QTest::newRow("second field, closed") << false << false << true;
        // The second field has no next one, so even a confirmed date leaves the focus with it.
        QTest::newRow("second field, confirmed") << true << false << true;
    }
    void focusAfterPickerCloses()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, first);
        QFETCH(bool, back);
        QWidget w;
        auto *from = new DateField(DateField::ButtonMode::ShownWithFocus, &w);
        auto *to = new DateField(DateField::ButtonMode::ShownWithFocus, &w);
        auto *after = new QLineEdit(&w);
        // Only the first field gets a next one. For the second, the plain edit after it is where
        // the focus would land if it were not given back.
        from->setNextFocus(to->lineEdit());
        to->move(0, 40);
        after->move(0, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        DateField *field = first ? from : to;
        field->setText(QStringLiteral("2024-01-02"));
        field->lineEdit()->setFocus(Qt::TabFocusReason);
        // The button is reachable by Tab only because it became visible when its field got the
        // focus.
        QTest::keyClick(field->lineEdit(), Qt::Key_Tab); // to its button
        QCOMPARE(QApplication::focusWidget(), field->button());
        ModalDriver::onNextModal([confirm](QWidget *m) {
            QTest::keyClick(m, confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        QTest::keyClick(field->button(), Qt::Key_Return); // opens the picker
        // The window comes back to the front as the window manager brings it.
        QApplication::setActiveWindow(&w);
        // A confirmed date is today and not 2024-01-02: the picker does not start from the text in
        // the field.
        QCOMPARE(field->text(),
                 confirm ? TextFormat::date(QDate::currentDate()) : QStringLiteral("2024-01-02"));
        // The second choice applies to just one row, the first field confirmed; in the others the
        // focus is back in the field that opened the picker.
        QCOMPARE(QApplication::focusWidget(), back ? field->lineEdit() : to->lineEdit());
        // With the focus in it, the field shows its button.
        QCOMPARE(field->button()->isVisible(), back);
    }

    void numericFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "0123456789"
                                << "0123456789";
        QTest::newRow("sign and point") << "-1.5"
                                        << "-1.5";
        QTest::newRow("letters dropped") << "1a2B3"
                                         << "123";
        QTest::newRow("blank and plus dropped") << "1 +2"
                                                << "12";
    }
    void numericFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QLineEdit e;
        NumericKeyFilter::install(&e);
        e.show();
        QTest::keyClicks(&e, typed);
        QCOMPARE(e.text(), kept);
        // Backspace has to pass the filter: "-1.5" becomes "-1.".
        QTest::keyClick(&e, Qt::Key_Backspace);
        kept.chop(1);
        QCOMPARE(e.text(), kept);
        // The event has key code 0 and carries only its text, so the character has to be refused
        // without help from the key code.
        QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("一"));
        QApplication::sendEvent(&e, &chinese);
        QCOMPARE(e.text(), kept);
        e.setText(QStringLiteral("pasted abc")); // pasting is not filtered
        QCOMPARE(e.text(), QStringLiteral("pasted abc"));
    }
};

// Widgets need a QApplication, and initTestCase() installs the Enter handling on it before the
// first test runs.
QTEST_MAIN(TestDateFields)
#include "tst_datefields.moc"
