#include "datefield.h"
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
#include <QTest>

// The date picker's moves and keys, the date field's button in both of its
// behaviours, and the numeric key filter.
class TestDateFields : public QObject
{
    Q_OBJECT

    static QPushButton *button(QWidget *w, const QString &text)
    {
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    static QString heading(TBrDateForm &f)
    {
        for (QLabel *l : f.findChildren<QLabel *>()) {
            if (l->text().contains(u'年'))
                return l->text().remove(u' ');
        }
        return QString();
    }

private Q_SLOTS:
    void pickerOpensOnToday()
    {
        TBrDateForm f;
        QCOMPARE(f.selectedDate(), QDate::currentDate());
        QCOMPARE(f.windowTitle(), QStringLiteral("选择日期"));
        for (const char *t : { "上年&P", "下年&N", "上月&S", "下月&X", "确定&Y", "关闭&C " })
            QVERIFY2(button(&f, QString::fromUtf8(t)), t);
    }

    void pickerMoves_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QDate>("result");
        QTest::newRow("31 Mar back a month")
            << QDate(2023, 3, 31) << "上月&S" << QDate(2023, 2, 28);
        QTest::newRow("31 Mar leap year") << QDate(2024, 3, 31) << "上月&S" << QDate(2024, 2, 29);
        QTest::newRow("30 May on a month") << QDate(2024, 5, 30) << "下月&X" << QDate(2024, 6, 30);
        QTest::newRow("31 Jan on a month") << QDate(2024, 1, 31) << "下月&X" << QDate(2024, 2, 29);
        QTest::newRow("December on") << QDate(2024, 12, 15) << "下月&X" << QDate(2025, 1, 15);
        QTest::newRow("January back") << QDate(2024, 1, 15) << "上月&S" << QDate(2023, 12, 15);
        QTest::newRow("year back") << QDate(2024, 6, 1) << "上年&P" << QDate(2023, 6, 1);
        QTest::newRow("29 Feb a year on") << QDate(2024, 2, 29) << "下年&N" << QDate(2025, 2, 28);
    }
    void pickerMoves()
    {
        QFETCH(QDate, start);
        QFETCH(QString, move);
        QFETCH(QDate, result);
        TBrDateForm f;
        f.setSelectedDate(start);
        button(&f, move)->click();
        QCOMPARE(f.selectedDate(), result);
        QCOMPARE(f.calendar()->selectedDate(), result);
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
        QVERIFY(f.calendar()->hasFocus()
                || f.calendar()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(f.selectedDate(), QDate(2024, 3, 16));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.result(), int(QDialog::Accepted));

        TBrDateForm g;
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QTest::keyClick(&g, Qt::Key_Escape);
        QCOMPARE(g.result(), int(QDialog::Rejected));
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
        from->setText(QStringLiteral("不是日期"));
        ModalDriver::onNextModal([confirm](QWidget *m) {
            QVERIFY(qobject_cast<TBrDateForm *>(m));
            button(m, confirm ? QStringLiteral("确定&Y") : QStringLiteral("关闭&C "))->click();
        });
        from->button()->click();
        if (confirm) {
            QCOMPARE(from->text(), TextFormat::date(QDate::currentDate()));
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
        ModalDriver::onNextModal([](QWidget *m) { static_cast<QDialog *>(m)->accept(); });
        from->button()->click();
        QCOMPARE(from->text(), TextFormat::date(QDate::currentDate()));
        QVERIFY(!from->button()->isVisible());
        QCOMPARE(w.focusWidget(), to->lineEdit());
        QApplication::setActiveWindow(&w);
        QVERIFY(to->button()->isVisible());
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
        QTest::keyClick(&e, Qt::Key_Backspace);
        kept.chop(1);
        QCOMPARE(e.text(), kept);
        QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("一"));
        QApplication::sendEvent(&e, &chinese);
        QCOMPARE(e.text(), kept);
        e.setText(QStringLiteral("pasted abc")); // pasting is not filtered
        QCOMPARE(e.text(), QStringLiteral("pasted abc"));
    }
};

QTEST_MAIN(TestDateFields)
#include "tst_datefields.moc"
