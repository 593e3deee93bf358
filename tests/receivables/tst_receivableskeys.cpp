#include "datefield.h"
#include "enterkeys.h"
#include "fixture.h"
#include "modaldriver.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tformhtskgl.h"
#include "tformxzhk.h"
#include "tformyskcx.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>

// The receivables windows by keyboard: Enter in any condition runs the
// window's query, Enter in the receipt's note opens the phrases, the amount
// is selected when the clerk comes back to it, and a focused button takes
// Enter.
class TestReceivablesKeys : public QObject, private ReceivablesFixture
{
    Q_OBJECT

    std::unique_ptr<ScriptedPrompter> m_prompter;

    static QWidget *target(QWidget *w)
    {
        if (auto *d = qobject_cast<DateField *>(w))
            return d->lineEdit();
        return w;
    }

    // The contract init() adds, as the collections window hands it over.
    static ReceiptContract fixtureContract()
    {
        ReceiptContract c;
        c.number = QStringLiteral("HT-001");
        c.buyer = QStringLiteral("上海宏达机械有限公司");
        c.total = 1234.5;
        c.owed = 934.5;
        c.paid = 300;
        return c;
    }

private Q_SLOTS:
    void initTestCase() { EnterKeys::install(qApp); }
    void init()
    {
        QVERIFY(openDatabase());
        session().operatorCode = QStringLiteral("op7");
        addContract(QStringLiteral("HT-001"), QStringLiteral("上海宏达机械有限公司"), 1234.5, 300);
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        ModalDriver::cancelPending();
        m_prompter.reset();
        closeDatabase();
    }

    void collectionsConditionsTakeEnter_data()
    {
        QTest::addColumn<QString>("condition");
        for (const char *c : { "买方", "合同编号", "签订日期从", "到", "已付清", "合同未完成" })
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    void collectionsConditionsTakeEnter()
    {
        QFETCH(QString, condition);
        TFormhtskgl w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWidget *f = condition == u"买方" ? w.buyerField()
            : condition == u"合同编号"    ? w.numberField()
            : condition == u"签订日期从"  ? target(w.fromField())
            : condition == u"到"          ? target(w.toField())
            : condition == u"已付清"      ? w.choice(condition, 0)
                                          : w.choice(condition, 1);
        QVERIFY(f);
        f->setFocus(Qt::TabFocusReason);
        QSignalSpy reads(db->qhthz, &Query::reset);
        QTest::keyClick(f, Qt::Key_Return);
        QVERIFY(reads.count() > 0);
        QVERIFY(w.isVisible());
    }

    void statisticsConditionsTakeEnter_data()
    {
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
        w.pages()->setCurrentIndex(page);
        QWidget *f = condition == QLatin1String("owed buyer") ? w.owedBuyerField()
            : condition == QLatin1String("receipt buyer")     ? w.receiptBuyerField()
            : condition == QLatin1String("from")              ? target(w.fromField())
            : condition == QLatin1String("to")                ? target(w.toField())
                                                              : w.byBuyerChoice();
        f->setFocus(Qt::TabFocusReason);
        QSignalSpy owed(db->qzqk, &Query::reset);
        QSignalSpy receipts(db->qhkmx, &Query::reset);
        QTest::keyClick(f, Qt::Key_Return);
        QCOMPARE(owed.count() > 0, page == 0);
        QCOMPARE(receipts.count() > 0, page == 1);
    }

    void receiptEntryKeys()
    {
        TFormxzhk e;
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
        ModalDriver::onNextModal([&opened](QWidget *m) {
            opened = QString::fromLatin1(m->metaObject()->className());
            static_cast<QDialog *>(m)->reject();
        });
        e.noteField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(e.noteField(), Qt::Key_Return);
        QCOMPARE(opened, QStringLiteral("TFormdczyxx"));
        QVERIFY(e.isVisible());
        QApplication::setActiveWindow(&e); // back to the front, as the window manager brings it

        // A refused amount typed again replaces the old one.
        e.amountField()->setText(QStringLiteral("12x"));
        QPushButton *save = e.button(QStringLiteral("保存"));
        save->setFocus(Qt::TabFocusReason);
        QTest::keyClick(save, Qt::Key_Return); // Enter on the focused 保存
        QCOMPARE(m_prompter->lastMessage(), QStringLiteral("还款金额“12x”不是有效的数字！"));
        e.manualNumberField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(e.manualNumberField(), Qt::Key_Tab);
        QTRY_COMPARE(e.amountField()->selectedText(), QStringLiteral("12x"));
        QTest::keyClicks(e.amountField(), QStringLiteral("100"));
        QCOMPARE(e.amountField()->text(), QStringLiteral("100"));

        // Enter on the focused 返回 closes.
        QPushButton *back = e.button(QStringLiteral("返回"));
        back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(back, Qt::Key_Return);
        QVERIFY(!e.isVisible());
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
        auto *date = e.findChild<DateField *>();
        QVERIFY(date);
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
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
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
        QCOMPARE(QApplication::focusWidget(), e.amountField());
    }
};

HETONG_DB_TEST_MAIN(TestReceivablesKeys)
#include "tst_receivableskeys.moc"
