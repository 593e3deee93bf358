// A window deleted while one of its dialogs is open: the dialog goes with
// it, the command that opened the dialog ends without touching either, and
// nothing is deleted twice. The dialogs run by exec() are made on the heap
// and held by a guarded pointer for this; one on the stack would be deleted
// by its parent and again at the end of its scope.

#include "contractstore.h"
#include "customerstore.h"
#include "datefield.h"
#include "goodsstore.h"
#include "modaldriver.h"
#include "operatorcursor.h"
#include "prompter.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tformcpcx.h"
#include "tformhtcx.h"
#include "tformhtskgl.h"
#include "tformkhcx.h"
#include "tglobal.h"
#include "tuserfm.h"
#include "widgetprompter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The label must match exactly. When several buttons carry the same text, the first one
// findChildren() returns is taken. The result is null when no button matches.
QPushButton *buttonOf(QWidget *w, const QString &text)
{
    const auto buttons = w->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// QtTest calls init() and cleanup() around each row of the data table, so each row works on a
// window, a connection and seeded rows of its own. The temporary directory alone lives as long as
// the test object.
class TestClosedParent : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<ScriptedPrompter> m_prompter;

    // One row in every list, so that "修改" and "删除" have one to act on.
    void seed()
    {
        // init() calls this last, because saving needs the open connection and the settings. A
        // failed check in here returns from seed() only, not from its caller.
        ContractStore::SaveRequest r;
        r.fields.cjmc = QStringLiteral("江南机电");
        r.fields.khmc = QStringLiteral("上海宏达");
        r.fields.htbh = QStringLiteral("HT-1");
        r.fields.zddjh = QStringLiteral("Z1");
        r.fields.qdrq = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The lines are taken by reference, so the zeros land in the request itself; amounts
        // travel as text.
        for (auto &l : r.fields.lines)
            l.sl = l.dj = l.je = QStringLiteral("0");
        r.fields.zsl = r.fields.zje = r.fields.djje = QStringLiteral("0");
        QVERIFY(ContractStore::save(m_db.get(), r, *m_settings).saved);

        CustomerStore::Customer c;
        c.khmc = QStringLiteral("上海宏达");
        c.djh = QStringLiteral("C1");
        // The mode passed is Change, yet the answer must be Added: the row is stored as a new
        // customer.
        QCOMPARE(CustomerStore::save(m_db.get(), c, CustomerStore::Mode::Change, QString()),
                 CustomerStore::Saved::Added);
        QCOMPARE(GoodsStore::save(m_db.get(),
                                  { QStringLiteral("水泵"), QStringLiteral("IS65"),
                                    QStringLiteral("台"), QStringLiteral("100") }),
                 GoodsStore::Saved::Added);
    }

    // Turns the "window" column into a window. A name not listed falls through to Tuserfm, which
    // is how "operators" gets there. The window has no parent, so it belongs to the caller, and in
    // this test the modal callback deletes it.
    static QWidget *makeWindow(const QString &name)
    {
        if (name == QLatin1String("customers"))
            return new TFormkhcx;
        if (name == QLatin1String("goods"))
            return new TFormcpcx;
        if (name == QLatin1String("contracts"))
            return new TFormhtcx;
        if (name == QLatin1String("collections"))
            return new TFormhtskgl;
        return new Tuserfm;
    }

private Q_SLOTS:
    void init()
    {
        // The database comes first, since open() takes its settings from it.
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("adoacccon"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        m_settings = std::make_unique<TGlobal>(m_dir.filePath(QStringLiteral("hetong.ini")));
        // The same name as the seller in the seeded contract.
        m_settings->strcjxx = QStringLiteral("江南机电");
        m_prompter = std::make_unique<ScriptedPrompter>();
        session().operatorCode = QStringLiteral("admin");
        session().userId = QStringLiteral("007");
        seed();
    }

    void cleanup()
    {
        // The callback handed to onNextModal() holds references to locals of the test function. If
        // the expected dialog never came, it must not be left to run in the next row, when those
        // locals are gone.
        ModalDriver::cancelPending();
        // Taken down in the reverse order of init(): the connection goes before the database it is
        // open on.
        m_prompter.reset();
        m_settings.reset();
        m_db.reset();
        m_tdb.reset();
    }

    void windowDeletedUnderItsDialog_data()
    {
        // QFETCH finds a column by the name of its variable, so these names and types must agree
        // with those in the test function, and each row must give its values in this order.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("command");
        // The message boxes and file dialogs of the running client, not the
        // test's scripted answers.
        QTest::addColumn<bool>("widgetPrompter");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("customer editor, new") << "customers"
                                              << "新增" << false << "TFormxzkh";
        QTest::newRow("customer editor, change") << "customers"
                                                 << "修改" << false << "TFormxzkh";
        // Rows with true expect one of Qt's own dialog classes; rows with false expect one of the
        // program's own forms.
        QTest::newRow("deletion question") << "customers"
                                           << "删除" << true << "QMessageBox";
        QTest::newRow("goods editor, new") << "goods"
                                           << "新增" << false << "TFormxzcp";
        QTest::newRow("goods editor, change") << "goods"
                                              << "修改" << false << "TFormxzcp";
        QTest::newRow("goods import") << "goods"
                                      << "导入数据" << false << "TFormdyzl";
        QTest::newRow("export file dialog") << "goods"
                                            << "导出Excel" << true << "QFileDialog";
        QTest::newRow("contract editor, new") << "contracts"
                                              << "新增" << false << "TFormxzhtr";
        QTest::newRow("contract editor, change") << "contracts"
                                                 << "修改" << false << "TFormxzhtr";
        // The button is found by its text alone, so this row presses the first one labelled ">>>".
        QTest::newRow("date picker") << "contracts"
                                     << ">>>" << false << "TBrDateForm";
        // Pressing the button is not enough here: the test function first puts an impossible date
        // in the window so that the query has something to complain about.
        QTest::newRow("message box") << "contracts"
                                     << "查询" << true << "QMessageBox";
        QTest::newRow("receipt entry") << "collections"
                                       << "新增应收款" << false << "TFormxzhk";
        QTest::newRow("operator's password") << "operators"
                                             << "保存" << false << "TDialogfm";
        QTest::newRow("password change") << "operators"
                                         << "密码修改" << false << "Tmmlr1_fm";
        QTest::newRow("input box") << "operators"
                                   << "查询" << true << "QInputDialog";
    }

    void windowDeletedUnderItsDialog()
    {
        QFETCH(QString, window);
        QFETCH(QString, command);
        QFETCH(bool, widgetPrompter);
        QFETCH(QString, dialog);

        // A guarded pointer turns null when the window is deleted, which is what the check after
        // the click relies on.
        QPointer<QWidget> w = makeWindow(window);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (window == QLatin1String("operators")) {
            // Settled into browsing; "保存" needs a new operator typed in.
            auto *users = static_cast<Tuserfm *>(w.data());
            // qWaitFor() runs the event loop until the state is reached or its default five
            // seconds are over.
            QVERIFY(QTest::qWaitFor(
                [users] { return users->cursor()->state() == OperatorCursor::State::Browse; }));
            if (command == QStringLiteral("保存")) {
                // The new record has to be started before the typing, so that the keys go into it.
                buttonOf(w, QStringLiteral("新增"))->click();
                QTest::keyClicks(users->codeEdit(), QStringLiteral("wang"));
                QTest::keyClicks(users->nameEdit(), QStringLiteral("wangwu"));
                QTest::keyClicks(users->idEdit(), QStringLiteral("005"));
            }
        }
        // Both conditions are needed, as "查询" is also pressed in the operators window. Month 13
        // makes 2024-13-01 no valid date.
        if (window == QLatin1String("contracts") && command == QStringLiteral("查询"))
            static_cast<TFormhtcx *>(w.data())->toField()->setText(QStringLiteral("2024-13-01"));
        QPushButton *button = buttonOf(w, command);
        QVERIFY2(button, qPrintable(command));

        // Declared before the guard below, so it is destroyed after it: the previous prompter is
        // back in place before this one goes.
        WidgetPrompter widgets;
        // Restores the previous prompter when the function is left, including the early return of
        // a failed check.
        const struct Installed
        {
            Prompter *previous;
            ~Installed() { Prompter::setInstance(previous); }
        } installed { Prompter::instance() };
        if (widgetPrompter)
            Prompter::setInstance(&widgets);
        QString opened;
        QPointer<QWidget> modal;
        // Registered before the click, because the click runs the dialog's own event loop and
        // comes back only when the dialog has ended. The class name is read first: deleting the
        // window deletes the dialog with it, and m is dangling from then on.
        ModalDriver::onNextModal([&](QWidget *m) {
            opened = QString::fromLatin1(m->metaObject()->className());
            modal = m;
            delete w.data();
        });
        // The button is a child of the deleted window, so the pointer must not be used after this
        // line.
        button->click();

        // If no dialog came up, the name is still empty and the comparison fails here.
        QCOMPARE(opened, dialog);
        QVERIFY(w.isNull());
        QVERIFY(modal.isNull());
        QVERIFY(!QApplication::activeModalWidget());
        // Nor is anything left that a later deletion would delete again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The test shows real windows, so it needs a QApplication. One test object serves all the
// backends.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestClosedParent t;
    return runOnEveryBackend(&t, argc, argv);
}

#include "tst_closedparent.moc"
