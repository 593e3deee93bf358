/*
 * Drives the customer, goods and phrase windows with simulated keystrokes against a database that
 * is filled anew for each test row. One data-driven test opens a list or picker by class name,
 * types into a search field and presses Return; the other runs an editor modally and presses
 * Return on a button found by its caption. A last test tabs into the price field of the goods
 * editor. The windows take no arguments and work on the fixture's shared database, so init must
 * have built it before a window is made. The Enter handling is installed once on the application,
 * ahead of the first test.
 */
#include "customerstore.h"
#include "enterkeys.h"
#include "goodsstore.h"
#include "masterfixture.h"
#include "modaldriver.h"
#include "otherparams.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tformcpcx.h"
#include "tformdckhxx.h"
#include "tformdcsp.h"
#include "tformdczyxx.h"
#include "tformkhcx.h"
#include "tformxzcp.h"
#include "tformxzkh.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

#include <functional>

// The master-data windows by keyboard: Enter in the search text of the lists
// and pickers runs the search, Enter on the editors' focused buttons does
// what a click does, and the goods price is selected when the clerk comes to
// it.
class TestMasterdataKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<MasterFixture> m_fx;
    // Made anew in init, so an empty lastMessage() means that the row at hand gave no message.
    std::unique_ptr<ScriptedPrompter> m_prompter;

    // Valid only between init and cleanup, as m_fx is null outside them.
    Tdbhouse *db() const { return m_fx->db(); }

    // The list windows and pickers: the window, the search field (by its
    // place among the window's fields) and the statement its search reads.
    struct Search
    {
        std::unique_ptr<QWidget> window;
        // A child of window, so it lives only as long as window does.
        QLineEdit *field = nullptr;
        // Belongs to the fixture's database, not to this struct.
        Query *list = nullptr;
    };
    // Builds the window and pairs it with its statement. A name that matches none of the three
    // compared ones opens the phrase picker.
    Search open(const QString &name, int fieldIndex)
    {
        Search s;
        if (name == QLatin1String("TFormkhcx")) {
            s.window = std::make_unique<TFormkhcx>();
            s.list = db()->qkhcx;
        } else if (name == QLatin1String("TFormcpcx")) {
            s.window = std::make_unique<TFormcpcx>();
            s.list = db()->qcpcx;
        } else if (name == QLatin1String("TFormdckhxx")) {
            // A picker's statement is run here with no text before the window is built; the two
            // list windows above get no such call.
            CustomerStore::searchByName(db()->qdckhxx, QString());
            s.window = std::make_unique<TFormdckhxx>();
            s.list = db()->qdckhxx;
        } else if (name == QLatin1String("TFormdcsp")) {
            GoodsStore::pickerSearch(db()->qdcsp, QString());
            s.window = std::make_unique<TFormdcsp>();
            s.list = db()->qdcsp;
        } else {
            OtherParams::searchPhrases(db()->qzy, QString());
            s.window = std::make_unique<TFormdczyxx>();
            s.list = db()->qzy;
        }
        // The index follows the order of findChildren, so a field added to a window can shift the
        // numbers in the data rows. value() gives null past the end, which the caller checks.
        s.field = s.window->findChildren<QLineEdit *>().value(fieldIndex);
        return s;
    }

private Q_SLOTS:
    void initTestCase() { EnterKeys::install(qApp); }
    void init()
    {
        m_fx = std::make_unique<MasterFixture>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        session().userId = QStringLiteral("007");
        // One customer, one goods item and one phrase, none containing "zz". A search that ignored
        // the typed text would therefore find a row where the test expects 0.
        QVERIFY(m_fx->sql(
            QStringLiteral("insert into h_khxxb(khmc,khdh,djh) values('宏达','021-5555','C1')")));
        QVERIFY(m_fx->sql(QStringLiteral(
            "insert into h_spmcb(spmc,gg,dw,dj,pyzjh) values('水泵','IS65','台',1680,'SB')")));
        QVERIFY(m_fx->sql(QStringLiteral("insert into x_zyb(zymc) values('货款')")));
    }
    void cleanup()
    {
        // A waiting handler refers to locals of its test, so one left over from a test that ended
        // early must not run in a later one.
        ModalDriver::cancelPending();
        m_prompter.reset();
        m_fx.reset();
    }

    void searchFieldsTakeEnter_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("field");
        QTest::newRow("customer list: 客户名称") << "TFormkhcx" << 0;
        QTest::newRow("customer list: 电话") << "TFormkhcx" << 1;
        QTest::newRow("goods list: 名称/规格型号") << "TFormcpcx" << 0;
        QTest::newRow("customer picker") << "TFormdckhxx" << 0;
        QTest::newRow("goods picker") << "TFormdcsp" << 0;
        QTest::newRow("phrase picker") << "TFormdczyxx" << 0;
    }
    void searchFieldsTakeEnter()
    {
        QFETCH(QString, window);
        QFETCH(int, field);
        Search s = open(window, field);
        QVERIFY(s.field);
        s.window->show();
        // Without an active window, setFocus would not give the field the keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        s.field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(s.field, QStringLiteral("zz"));
        // Created after the typing, so a reset raised by the typing is not counted and the count
        // must come from Return.
        QSignalSpy reads(s.list, &Query::reset);
        QTest::keyClick(s.field, Qt::Key_Return);
        QVERIFY(reads.count() > 0);
        QCOMPARE(s.list->rowCount(), 0); // read with the text typed
        QVERIFY(s.window->isVisible()); // a picker is not ended by it
    }

    // Enter on a focused button of an editor is its click.
    void editorButtonsTakeEnter_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("typed"); // the required field filled in first
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        // Whether the required field ends up empty; looked at only in rows where the editor stays
        // open.
        QTest::addColumn<bool>("cleared");
        QTest::newRow("customer: 重填") << "TFormxzkh"
                                        << "重填" << true << "" << false << true;
        QTest::newRow("customer: 保存 refused")
            << "TFormxzkh"
            << "保存" << false << "客户名称不能为空！" << false << false;
        QTest::newRow("customer: 保存") << "TFormxzkh"
                                        << "保存" << true << "新增成功" << false << true;
        QTest::newRow("customer: 返回") << "TFormxzkh"
                                        << "返回" << true << "" << true << false;
        QTest::newRow("goods: 重填") << "TFormxzcp"
                                     << "重填" << true << "" << false << true;
        QTest::newRow("goods: 保存 refused")
            << "TFormxzcp"
            << "保存" << false << "规格型号不能为空！" << false << false;
        // The comparison is exact: this message ends with an exclamation mark, the customer
        // editor's success message does not.
        QTest::newRow("goods: 保存") << "TFormxzcp"
                                     << "保存" << true << "新增成功！" << false << true;
        QTest::newRow("goods: 取消") << "TFormxzcp"
                                     << "取消" << true << "" << true << false;
    }
    void editorButtonsTakeEnter()
    {
        QFETCH(QString, editor);
        QFETCH(QString, button);
        QFETCH(bool, typed);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        QFETCH(bool, cleared);
        std::unique_ptr<QDialog> d;
        QString required;
        if (editor == QLatin1String("TFormxzkh")) {
            auto *e = new TFormxzkh;
            e->refill();
            d.reset(e);
            required = QStringLiteral("khmc");
        } else {
            d = std::make_unique<TFormxzcp>();
            required = QStringLiteral("gg");
        }
        QLineEdit *f = d->findChild<QLineEdit *>(required);
        QVERIFY(f);
        if (typed)
            f->setText(QStringLiteral("新的"));
        bool visible = false;
        QString left;
        // Set before exec(), which blocks until the dialog closes. Capturing by reference works
        // because exec() returns while these locals still exist.
        ModalDriver::onNextModal([&](QWidget *m) {
            QVERIFY(QTest::qWaitForWindowActive(m));
            QPushButton *b = ::button(m, button);
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, Qt::Key_Return);
            visible = m->isVisible();
            left = f->text();
            // An editor that is still open must be ended here, or exec() would not return.
            if (visible)
                static_cast<QDialog *>(m)->reject();
        });
        d->exec();
        QCOMPARE(!visible, closes);
        QCOMPARE(m_prompter->lastMessage(), message);
        // A field never filled is expected to be empty too: in the refused rows cleared and typed
        // are both false, and !typed makes the expected value true.
        if (!closes)
            QCOMPARE(left.isEmpty(), cleared || !typed);
    }

    // A price shown for a change is selected when the clerk comes to it.
    void goodsPriceSelectedOnFocus()
    {
        TFormxzcp e;
        GoodsStore::Goods g;
        g.spmc = QStringLiteral("水泵");
        g.gg = QStringLiteral("IS65");
        g.dw = QStringLiteral("台");
        g.price = QStringLiteral("1680");
        e.edit(g);
        e.show();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        QLineEdit *unit = e.findChild<QLineEdit *>(QStringLiteral("dw"));
        QLineEdit *price = e.findChild<QLineEdit *>(QStringLiteral("dj"));
        unit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(unit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), price);
        // Keeps the event loop running until the text is selected or time runs out, so the
        // selection may follow the focus change.
        QTRY_COMPARE(price->selectedText(), QStringLiteral("1680"));
        // Typing replaces the selection, giving 1750; with nothing selected and the cursor at the
        // end it would give 16801750.
        QTest::keyClicks(price, QStringLiteral("1750"));
        QCOMPARE(price->text(), QStringLiteral("1750"));
    }
};

HETONG_DB_TEST_MAIN(TestMasterdataKeys)
#include "tst_masterdatakeys.moc"
