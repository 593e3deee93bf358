/*
 * Drives the operator window as a user would, with keys, buttons and clicks on grid rows, and
 * checks the window, the messages and the stored rows. init() prepares a database, a
 * ScriptedPrompter and a session for admin; a test then adds its operators, opens the window and
 * waits in settle() until the cursor browses. A modal dialog holds up the click that opens it, so
 * its answer is set with answerEntry() or ModalDriver::onNextModal() beforehand. Where no dialog
 * may open, a DialogGuard counts and rejects it.
 */
#include "modaldriver.h"
#include "operatorcursor.h"
#include "operatorgriddelegate.h"
#include "operatorstore.h"
#include "passwordbox.h"
#include "passwordhash.h"
#include "query.h"
#include "querymodel.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "tdialogfm.h"
#include "testdb.h"
#include "tmmlr1_fm.h"
#include "tuserfm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using State = OperatorCursor::State;

namespace {

// Rejects and counts any dialog that opens while it lives, so that a dialog
// a test does not expect fails the test instead of blocking it.
class DialogGuard : public QObject
{
public:
    // A filter on qApp sees the events of all objects in its thread, so the guard needs no pointer
    // to the dialog, which does not exist yet at this point.
    DialogGuard() { qApp->installEventFilter(this); }
    ~DialogGuard() override { qApp->removeEventFilter(this); }
    // Tests read this after the click; 0 means that the command was refused before it asked for
    // anything.
    int opened = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *d = qobject_cast<QDialog *>(watched);
        if (d && event->type() == QEvent::Show) {
            ++opened;
            // The dialog is only just being shown, so the reject is queued and runs once its event
            // loop turns. With d as the context object, the call is dropped if the dialog is
            // deleted first.
            QTimer::singleShot(0, d, &QDialog::reject);
        }
        // False passes the event on. Returning true would swallow the Show event, and the
        // application would no longer behave as it does without the guard.
        return false;
    }
};

// Gives null when no button has this exact caption. The callers click the result directly, so they
// must name a button that the dialog has.
QPushButton *buttonOf(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Types text into box key by key, as the keyboard would; Chinese characters
// arrive as typed text.
void type(QWidget *box, const QString &text)
{
    // ASCII characters have key codes, and "\b" becomes the Backspace key, which some tests use to
    // empty a box. Other characters have none and are sent as an unknown key that carries its
    // text. The loop goes by UTF-16 unit, so a character outside the basic plane would arrive as
    // two events.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(box, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Answers the next password entry dialog: types password and closes it
// with the button named.
void answerEntry(const QString &password,
                 const QString &closeWith = QStringLiteral("确定"),
                 QString *codeLine = nullptr)
{
    // This only registers the answer and returns, so call it before the click that opens the
    // dialog. The lambda runs later and therefore copies its arguments; codeLine is copied as a
    // pointer, so the string it points to must outlive the dialog.
    ModalDriver::onNextModal([=](QWidget *m) {
        auto *d = qobject_cast<TDialogfm *>(m);
        // QVERIFY returns from the lambda, so with a dialog of another type the null d is not used
        // below.
        QVERIFY(d);
        if (codeLine)
            *codeLine = d->findChild<QLabel *>(QStringLiteral("codeLine"))->text();
        QTest::keyClicks(d->passwordBox(), password);
        buttonOf(d, closeWith)->click();
    });
}

} // namespace

// The operator window on every backend: settling, the save with its checks
// and password, deleting, changing, finding, the password change, and what
// an operator other than admin may do.
class TestTuserfm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // The window reads through this object, so it has to outlive the window; cleanup() keeps that
    // order.
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // The window deletes itself when it closes. A QPointer then turns null, which lets the tests
    // see the deletion and makes the delete in cleanup() do nothing.
    QPointer<Tuserfm> m_w;

    // For rows that the store itself would not write, such as admin stored as Admin. The tests run
    // these statements before openWindow(), so that the window already reads the altered table.
    void sql(const QString &statement)
    {
        QSqlQuery q(m_db->connection());
        QVERIFY2(q.exec(statement), qPrintable(statement));
    }

    // Adds as admin whatever the session says, so tests in which bob is logged in can use it too.
    // The default 1111 is the old password that the password-change tests type later.
    void addOperator(const QString &code,
                     const QString &name,
                     const QString &id,
                     const QString &password = QStringLiteral("1111"))
    {
        QCOMPARE(OperatorStore::addOperator(m_db.get(), QStringLiteral("admin"), { code, name, id },
                                            password),
                 OperatorStore::Outcome::Done);
    }

    // The stored rows as "dm/loginuser/userid", sorted.
    QStringList rows()
    {
        // Reads the table through qcx and not through the window's cursor, so the check sees what
        // is stored, not what is displayed, and leaves the window on its row.
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select * from userk"));
        q->open();
        QStringList out;
        for (q->first(); !q->eof(); q->next())
            out << q->text("dm") + u'/' + q->text("loginuser") + u'/' + q->text("userid");
        q->close();
        out.sort();
        return out;
    }

    // Gives the hash as stored, or an empty text for an operator without a password. Tests compare
    // two readings to show that a refused command left the password alone.
    QString storedPassword(const QString &code)
    {
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select pd from userk where dm=:dm"));
        q->setParam(QStringLiteral("dm"), code);
        q->open();
        const QString pd = q->text("pd");
        q->close();
        return pd;
    }

    Tuserfm *openWindow()
    {
        // The window has no parent: it goes away when it closes, or in cleanup() if a test leaves
        // it open.
        m_w = new Tuserfm;
        m_w->show();
        QApplication::setActiveWindow(m_w);
        // The QVERIFY macros return without a value, which a function with a result does not
        // allow, so a window that stays inactive gives only a warning here.
        if (!QTest::qWaitForWindowActive(m_w))
            qWarning("window not active");
        return m_w;
    }

    // Waits for the half-second settle after opening.
    bool settle()
    {
        // qWaitFor() keeps the event loop running, so the window's own timer can fire, and gives
        // up after five seconds. Call it before clicking: until then the cursor stands on the new
        // row that the window opens with.
        return QTest::qWaitFor([this] { return m_w->cursor()->state() == State::Browse; }, 5000);
    }

    // Searches the cursor's query with exact letter case, so "Admin" and "admin" are different
    // rows, and gives -1 if the code is not listed. The tests use the number as a grid row as
    // well, so query and grid must list the operators in the same order.
    int gridRow(const QString &code)
    {
        const Query *q = m_w->cursor()->query();
        for (int r = 0; r < q->rowCount(); ++r) {
            if (q->textAt(r, q->columnIndex(QStringLiteral("dm"))) == code)
                return r;
        }
        return -1;
    }

    void clickRow(const QString &code)
    {
        const int r = gridRow(code);
        QVERIFY2(r >= 0, qPrintable(code));
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the table view. The check before it stops at -1, and the comparison after it shows that
        // the cursor followed the click.
        QTableView *g = m_w->grid();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(r, 0)).center());
        QCOMPARE(m_w->cursor()->currentCode(), code);
    }

    void click(const QString &text)
    {
        QPushButton *b = m_w->button(text);
        QVERIFY2(b, qPrintable(text));
        b->click();
    }

    // Asks the delegate for the text it draws, because the mark for a missing password is looked
    // up this way. The cast is unchecked and holds as long as the grid uses an
    // OperatorGridDelegate.
    QString cellText(int row, int column)
    {
        auto *d = static_cast<OperatorGridDelegate *>(m_w->grid()->itemDelegate());
        return d->textOf(m_w->grid()->model()->index(row, column));
    }

private Q_SLOTS:
    void init()
    {
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("test"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        m_prompter = std::make_unique<ScriptedPrompter>();
        // The session is shared by the whole program. Resetting it keeps the login flag, the user
        // id and the count of wrong old passwords of one test out of the next; a test for another
        // operator overwrites the code set below.
        session() = Session();
        session().operatorCode = QStringLiteral("admin");
    }
    void cleanup()
    {
        // The window goes first because it still uses the queries of m_db, then the connection,
        // and last the database. If the window has already closed itself, m_w is null and this
        // line does nothing.
        delete m_w;
        m_prompter.reset();
        m_db.reset();
        m_tdb.reset();
    }

    void opensAndSettles()
    {
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        openWindow();
        QCOMPARE(m_w->objectName(), QStringLiteral("Tuserfm"));
        QCOMPARE(m_w->windowTitle(), QStringLiteral("用户管理"));
        QVERIFY(m_w->testAttribute(Qt::WA_DeleteOnClose));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(m_w->minimumSize(), QSize(764, 528));
        QCOMPARE(m_w->maximumSize(), QSize(764, 528));
        for (const char *t : { "新增", "修改", "删除", "取消", "保存", "查询", "密码修改", "返回" })
            QVERIFY2(m_w->button(QString::fromUtf8(t)), t);

        // Opening starts a new row; half a second later the window browses
        // the first operator with code and name locked.
        QCOMPARE(m_w->cursor()->state(), State::Insert);
        QVERIFY(m_w->codeEdit()->text().isEmpty());
        QVERIFY(settle());
        const Query *q = m_w->cursor()->query();
        QCOMPARE(q->row(), 0);
        // Which operator comes first is up to the query, so the boxes are compared with the
        // query's current row and not with a fixed code.
        QCOMPARE(m_w->codeEdit()->text(), q->text("dm"));
        QCOMPARE(m_w->idEdit()->text(), q->text("userid"));
        // While browsing, the name is locked but the user id can be typed over at once, which is
        // how several tests below start a change.
        QVERIFY(m_w->nameEdit()->isReadOnly());
        QVERIFY(!m_w->idEdit()->isReadOnly());

        QHeaderView *h = m_w->grid()->horizontalHeader();
        QAbstractItemModel *model = m_w->grid()->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("用户代码"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("用户姓名/操作员姓名"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("用户ID"));
        QCOMPARE(h->sectionSize(0), 123);
        QCOMPARE(h->sectionSize(1), 166);
        QCOMPARE(h->sectionSize(2), 65);
        // admin and bob: the new row that the window opened with is gone after settling and is not
        // listed.
        QCOMPARE(model->rowCount(), 2);
        // No password or hash reaches the grid.
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                // "$argon2" starts an encoded Argon2 hash and 1111 is bob's password, so a hash
                // and a plain password would both be caught, in whichever column they appear.
                QVERIFY(!model->index(r, c).data().toString().contains(QStringLiteral("$argon2")));
                QVERIFY(!model->index(r, c).data().toString().contains(QStringLiteral("1111")));
            }
        }

        m_w->button(QStringLiteral("返回"))->click();
        // Closing deletes the window later, from the event loop, so the test has to wait. After
        // that the shared query must be closed again.
        QTRY_VERIFY(m_w.isNull());
        QVERIFY(!m_db->quserk->isOpen());
    }

    void saveChecksInOrder_data()
    {
        // The checks run in a fixed order and the first that fails is the only one reported: code,
        // name, id, length of the id, id in use. The row "nothing" breaks the first three and gets
        // the message for the code.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focusBox"); // 0 code, 1 name, 2 id
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "请输入用户代号!" << 0;
        // Blanks count as no code at all, although the box is not empty.
        QTest::newRow("code of blanks") << "  "
                                        << "王五"
                                        << "005"
                                        << "请输入用户代号!" << 0;
        QTest::newRow("no name") << "wang"
                                 << ""
                                 << "005"
                                 << "请输入用户姓名!" << 1;
        QTest::newRow("no id") << "wang"
                               << "王五"
                               << ""
                               << "请输入用户ID号!" << 2;
        QTest::newRow("short id") << "wang"
                                  << "王五"
                                  << "05"
                                  << "输入用户ID号长度应为3位!" << 2;
        // The id box takes a fourth digit, so the length of exactly three is tested when saving;
        // the two rows try one digit too few and one too many.
        QTest::newRow("long id") << "wang"
                                 << "王五"
                                 << "0055"
                                 << "输入用户ID号长度应为3位!" << 2;
        // 001 is admin's id. This row does not check the focus, which is what -1 stands for.
        QTest::newRow("id of another") << "wang"
                                       << "王五"
                                       << "001"
                                       << "用户ID不能重复！" << -1;
    }
    void saveChecksInOrder()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, message);
        QFETCH(int, focusBox);
        openWindow();
        QVERIFY(settle());
        const QStringList before = rows();
        // Set up before the click. If the save asked for the password before its checks, the
        // dialog would be counted and the test would fail instead of hanging.
        DialogGuard guard;
        click(QStringLiteral("新增"));
        type(m_w->codeEdit(), code);
        type(m_w->nameEdit(), name);
        type(m_w->idEdit(), id);
        click(QStringLiteral("保存"));
        QCOMPARE(m_prompter->messages, QStringList { message });
        QCOMPARE(m_prompter->captions, QStringList { QStringLiteral("提示") });
        if (focusBox >= 0) {
            // The order has to match the numbers in the focusBox column.
            QLineEdit *boxes[] = { m_w->codeEdit(), m_w->nameEdit(), m_w->idEdit() };
            QCOMPARE(QApplication::focusWidget(), boxes[focusBox]);
        }
        QCOMPARE(guard.opened, 0); // no password asked
        QCOMPARE(m_w->cursor()->state(), State::Insert); // still pending
        // The pending row lives only in the window, so the table must read as it did before.
        QCOMPARE(rows(), before);
    }

    void addWithTheKeyboard()
    {
        openWindow();
        QVERIFY(settle());
        click(QStringLiteral("新增"));
        QCOMPARE(QApplication::focusWidget(), m_w->codeEdit());
        type(m_w->codeEdit(), QStringLiteral("wang"));
        // Enter leads from the code to the name and on to the id. In the id box it saves, so the
        // entry dialog then opens from a key press.
        QTest::keyClick(m_w->codeEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), m_w->nameEdit());
        type(m_w->nameEdit(), QStringLiteral("王五"));
        QTest::keyClick(m_w->nameEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), m_w->idEdit());
        type(m_w->idEdit(), QStringLiteral("0a0x5")); // letters do not go in
        QCOMPARE(m_w->idEdit()->text(), QStringLiteral("005"));
        QString codeLine;
        // Must stand before the Enter below: that key press does not return until the dialog has
        // closed.
        answerEntry(QStringLiteral("2468"), QStringLiteral("确定"), &codeLine);
        QTest::keyClick(m_w->idEdit(), Qt::Key_Return); // the same as "保存"

        QCOMPARE(codeLine, QStringLiteral("用户代码：wang"));
        QVERIFY(m_prompter->messages.isEmpty()); // no success message
        QVERIFY(rows().contains(QStringLiteral("wang/王五/005")));
        // The typed 2468 has to arrive as a hash that verifies, so the two checks together cover
        // the way from the entry dialog to the table.
        QVERIFY(PasswordHash::isHash(storedPassword(QStringLiteral("wang"))));
        QVERIFY(
            PasswordHash::verify(storedPassword(QStringLiteral("wang")), QStringLiteral("2468")));
        QCOMPARE(m_w->cursor()->state(), State::Browse);
        // Read afresh, on the operator stored.
        QCOMPARE(m_w->grid()->model()->rowCount(), 2);
        QCOMPARE(m_w->cursor()->currentCode(), QStringLiteral("wang"));
        QCOMPARE(m_w->codeEdit()->text(), QStringLiteral("wang"));
        QVERIFY(m_w->nameEdit()->isReadOnly());
    }

    // After a save the table is read afresh and stands on the operator
    // stored, found by its code, new or changed, wherever it is listed.
    void savedOperatorShown_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("code");
        QTest::newRow("new operator") << true << "wang";
        QTest::newRow("changed operator") << false << "bob";
    }
    void savedOperatorShown()
    {
        QFETCH(bool, adding);
        QFETCH(QString, code);
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        // robert makes three operators with admin and bob, so the saved one can be somewhere other
        // than in the first row.
        addOperator(QStringLiteral("robert"), QStringLiteral("Robert"), QStringLiteral("003"));
        openWindow();
        QVERIFY(settle());
        if (adding) {
            click(QStringLiteral("新增"));
            type(m_w->codeEdit(), code);
            type(m_w->nameEdit(), QStringLiteral("王五"));
            type(m_w->idEdit(), QStringLiteral("005"));
        } else {
            clickRow(code);
            click(QStringLiteral("修改"));
            type(m_w->nameEdit(), QStringLiteral("二"));
        }
        answerEntry(QStringLiteral("2468"));
        click(QStringLiteral("保存"));

        QVERIFY(m_prompter->messages.isEmpty());
        QCOMPARE(m_w->cursor()->state(), State::Browse);
        // admin, bob and robert, plus wang when adding. A change that was stored as a new row
        // would show up here.
        QCOMPARE(m_w->grid()->model()->rowCount(), adding ? 4 : 3);
        // A freshly read table would stand on row 0, so a row above 0 shows that the window looked
        // for the saved code.
        QVERIFY(m_w->cursor()->query()->row() > 0);
        QCOMPARE(m_w->cursor()->currentCode(), code);
        QCOMPARE(m_w->codeEdit()->text(), code);
        // The cursor and the highlighted row are separate things in the view, so the selection is
        // checked as well: exactly one row, the saved one.
        const QModelIndexList selected = m_w->grid()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), gridRow(code));
    }

    // Confirming the entry dialog with an empty box stores an operator
    // without a password; such an operator is marked in the grid until a
    // save gives one.
    void noPasswordIsMarked()
    {
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        openWindow();
        QVERIFY(settle());
        click(QStringLiteral("新增"));
        type(m_w->codeEdit(), QStringLiteral("wang"));
        type(m_w->nameEdit(), QStringLiteral("王五"));
        type(m_w->idEdit(), QStringLiteral("005"));
        // Nothing is typed and the button is clicked. Enter would not do here, because the dialog
        // ignores it in an empty box.
        answerEntry(QString(), QStringLiteral("确定"));
        click(QStringLiteral("保存"));
        QVERIFY(rows().contains(QStringLiteral("wang/王五/005")));
        QCOMPARE(storedPassword(QStringLiteral("wang")), QString());
        // Column 3 shows the mark for the row whose pd is empty. bob and admin have passwords, so
        // their cells stay blank.
        QCOMPARE(cellText(gridRow(QStringLiteral("wang")), 3), QStringLiteral("未设置"));
        QCOMPARE(cellText(gridRow(QStringLiteral("bob")), 3), QString());
        QCOMPARE(cellText(gridRow(QStringLiteral("admin")), 3), QString());

        // Saving in browse state asks for the password again.
        clickRow(QStringLiteral("wang"));
        // Nothing was edited, yet the save writes the row again with the new password, and the
        // mark disappears.
        answerEntry(QStringLiteral("135"));
        click(QStringLiteral("保存"));
        QVERIFY(
            PasswordHash::verify(storedPassword(QStringLiteral("wang")), QStringLiteral("135")));
        QCOMPARE(cellText(gridRow(QStringLiteral("wang")), 3), QString());
    }

    // However the entry dialog is left without "确定", the save stores
    // nothing: no new row, no changed password, not even admin's.
    void cancelledEntryStoresNothing_data()
    {
        QTest::addColumn<QString>("row"); // "new": a new operator
        QTest::addColumn<QString>("how");
        // Three rows times five ways to leave the dialog give fifteen cases. The test reads the
        // texts with startsWith(), so "typed" and "Enter" have to stay at the front.
        for (const char *row : { "new", "admin", "bob" }) {
            for (const char *how : { "取消", "typed, 取消", "Esc", "closed", "Enter, 取消" })
                QTest::addRow("%s, %s", row, how)
                    << QString::fromUtf8(row) << QString::fromUtf8(how);
        }
    }
    void cancelledEntryStoresNothing()
    {
        QFETCH(QString, row);
        QFETCH(QString, how);
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        openWindow();
        QVERIFY(settle());
        if (row == QLatin1String("new")) {
            click(QStringLiteral("新增"));
            type(m_w->codeEdit(), QStringLiteral("wang"));
            type(m_w->nameEdit(), QStringLiteral("王五"));
            type(m_w->idEdit(), QStringLiteral("005"));
        } else {
            // The stored operators are saved without any edit. Such a save would set a password,
            // so a cancelled dialog must leave the old one in place.
            clickRow(row);
        }
        const QStringList before = rows();
        const QString adminPd = storedPassword(QStringLiteral("admin"));
        const QString bobPd = storedPassword(QStringLiteral("bob"));
        // Proves that the dialog opened. Without this flag, the checks for "nothing changed" would
        // also pass if the save had done nothing at all.
        bool shown = false;
        // Capturing by reference works because the click on "保存" returns only after the dialog has
        // closed, so the locals are still alive when this runs.
        ModalDriver::onNextModal([&](QWidget *m) {
            auto *d = qobject_cast<TDialogfm *>(m);
            QVERIFY(d);
            shown = true;
            if (how.startsWith(QLatin1String("typed")))
                QTest::keyClicks(d->passwordBox(), QStringLiteral("999"));
            if (how.startsWith(QLatin1String("Enter"))) {
                // Enter in an empty box must not count as a confirmation. The dialog stays open
                // and is then cancelled by the last branch below.
                QTest::keyClick(d->passwordBox(), Qt::Key_Return);
                QVERIFY(d->isVisible());
            }
            if (how == QLatin1String("Esc"))
                QTest::keyClick(d->passwordBox(), Qt::Key_Escape);
            else if (how == QLatin1String("closed"))
                d->close();
            else
                buttonOf(d, QStringLiteral("取消"))->click();
        });
        click(QStringLiteral("保存"));
        QVERIFY(shown);
        QVERIFY(m_prompter->messages.isEmpty());
        QCOMPARE(rows(), before);
        QCOMPARE(storedPassword(QStringLiteral("admin")), adminPd);
        QCOMPARE(storedPassword(QStringLiteral("bob")), bobPd);
        // Equality with the earlier reading is not enough by itself; this shows that the value is
        // still the hash of admin's starting password.
        QVERIFY(PasswordHash::verify(adminPd, QStringLiteral("123456")));
        if (row == QLatin1String("new"))
            QCOMPARE(m_w->cursor()->state(), State::Insert); // still pending
    }

    // The built-in operator never gets an empty password; any other may.
    void builtInKeepsAPassword()
    {
        openWindow();
        QVERIFY(settle());
        clickRow(QStringLiteral("admin"));
        const QString pd = storedPassword(QStringLiteral("admin"));
        // The empty password is known only once the dialog has been confirmed, so here the refusal
        // comes after the dialog, unlike the checks on code, name and id.
        answerEntry(QString(), QStringLiteral("确定"));
        click(QStringLiteral("保存"));
        QCOMPARE(m_prompter->messages, QStringList { QStringLiteral("admin用户的密码不能为空！") });
        QCOMPARE(storedPassword(QStringLiteral("admin")), pd);
        QVERIFY(PasswordHash::verify(pd, QStringLiteral("123456")));
    }

    // The built-in operator's name stays: clicking its row locks the name
    // box, and a save refuses a changed name before asking for a password.
    void builtInNameStays()
    {
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        openWindow();
        QVERIFY(settle());
        clickRow(QStringLiteral("bob"));
        // "修改" unlocks the name box for bob. The move to admin has to lock it again, or the
        // unlocked box would carry over to the built-in row.
        click(QStringLiteral("修改"));
        QVERIFY(!m_w->nameEdit()->isReadOnly());
        clickRow(QStringLiteral("admin"));
        QVERIFY(m_w->nameEdit()->isReadOnly());

        const QStringList before = rows();
        const QString pd = storedPassword(QStringLiteral("admin"));
        // Opens the lock by force, so that the save's own check is tested and not just the locked
        // box.
        m_w->nameEdit()->setReadOnly(false); // whatever the window lets through
        type(m_w->nameEdit(), QStringLiteral("改"));
        // Typing into an unlocked box is enough to start a change; "修改" was not clicked for this
        // row.
        QCOMPARE(m_w->cursor()->state(), State::Edit);
        DialogGuard guard;
        click(QStringLiteral("保存"));
        QCOMPARE(guard.opened, 0);
        QCOMPARE(m_prompter->messages, QStringList { QStringLiteral("超级用户不能修改！") });
        QCOMPARE(rows(), before);
        QCOMPARE(storedPassword(QStringLiteral("admin")), pd);
    }

    void unusablePasswordRefused()
    {
        openWindow();
        QVERIFY(settle());
        click(QStringLiteral("新增"));
        type(m_w->codeEdit(), QStringLiteral("wang"));
        type(m_w->nameEdit(), QStringLiteral("王五"));
        type(m_w->idEdit(), QStringLiteral("005"));
        const QStringList before = rows();
        // The password box lets the point through, so 1.5 gets as far as the save and is refused
        // there.
        answerEntry(QStringLiteral("1.5"));
        click(QStringLiteral("保存"));
        QCOMPARE(m_prompter->messages,
                 QStringList { QStringLiteral("密码必须为数字值,且最长不超过7位！") });
        QCOMPARE(rows(), before);
        // The new row stays pending, so the user can save again with another password without
        // typing the rest anew.
        QCOMPARE(m_w->cursor()->state(), State::Insert);
    }

    // The built-in operator's own row: a save sets its password without
    // asking for the old one, and the session follows a changed user id.
    void builtInSavesItsOwnRow()
    {
        session().userId = QStringLiteral("001");
        openWindow();
        QVERIFY(settle());
        clickRow(QStringLiteral("admin"));
        // Three backspaces remove 001 before 100 is typed. Without them the id would be too long
        // and the save would be refused.
        type(m_w->idEdit(), QStringLiteral("\b\b\b100"));
        answerEntry(QStringLiteral("9999"));
        click(QStringLiteral("保存"));
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY(
            PasswordHash::verify(storedPassword(QStringLiteral("admin")), QStringLiteral("9999")));
        QVERIFY(rows().contains(QStringLiteral("admin/系统管理员/100")));
        // The saved row belongs to the operator logged in, so the session must not keep the old id
        // 001.
        QCOMPARE(session().userId, QStringLiteral("100"));
    }

    // A user id is tested for uniqueness when adding, not when changing.
    void userIdChangedToOneInUse()
    {
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        openWindow();
        QVERIFY(settle());
        clickRow(QStringLiteral("bob"));
        // bob's 002 becomes 001, which admin already has. The save goes through, and both
        // operators then share the id.
        type(m_w->idEdit(), QStringLiteral("\b\b\b001"));
        QCOMPARE(m_w->cursor()->state(), State::Edit);
        answerEntry(QStringLiteral("42"));
        click(QStringLiteral("保存"));
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY(rows().contains(QStringLiteral("bob/鲍勃/001")));
    }

    void duplicateCodeReported()
    {
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        openWindow();
        QVERIFY(settle());
        const QStringList before = rows();
        click(QStringLiteral("新增"));
        type(m_w->codeEdit(), QStringLiteral("bob"));
        type(m_w->nameEdit(), QStringLiteral("另一个"));
        type(m_w->idEdit(), QStringLiteral("009"));
        // The duplicate shows up only when the row is stored, after the password has been given,
        // so the dialog needs an answer here.
        answerEntry(QStringLiteral("1"));
        click(QStringLiteral("保存"));
        QCOMPARE(m_prompter->messages, QStringList { QStringLiteral("用户重复，请重新输入!") });
        QCOMPARE(m_w->cursor()->state(), State::Browse); // the new row is dropped
        QCOMPARE(rows(), before);
    }

    void remove_data()
    {
        QTest::addColumn<QStringList>("fixture");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        // Inserted directly and without a password, since deleting does not depend on one. With
        // bob there are two operators, and the rule about the last one does not apply.
        const QStringList withBob { "insert into userk(dm,loginuser,userid,pd,grant1) "
                                    "values('bob','鲍勃','002','','')" };
        // Here admin is both the last operator and the built-in one. The rule about the last one
        // is tested first and needs no question, hence 0 questions.
        QTest::newRow("last operator, before any question")
            << QStringList() << "admin" << true << 0 << "系统至少要有一条用户登录记录!" << false;
        // The built-in rule is applied only after the user has said yes, so there is one question
        // and then a refusal.
        QTest::newRow("built-in, after the question")
            << withBob << "admin" << true << 1 << "超级用户，不能删除!" << false;
        QTest::newRow("answered no") << withBob << "bob" << false << 1 << "" << false;
        QTest::newRow("another operator") << withBob << "bob" << true << 1 << "" << true;
        // Deleting compares with the exact code "admin", so the row stored as Admin can go.
        QTest::newRow("Admin is an ordinary operator")
            << (withBob + QStringList { "update userk set dm='Admin' where dm='admin'" }) << "Admin"
            << true << 1 << "" << true;
    }
    void remove()
    {
        QFETCH(QStringList, fixture);
        QFETCH(QString, selected);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        for (const QString &s : fixture)
            sql(s);
        openWindow();
        QVERIFY(settle());
        clickRow(selected);
        const QStringList before = rows();
        // The answer has to be there before the click. In the case without a question it simply
        // stays unused.
        m_prompter->answers << answer;
        click(QStringLiteral("删除"));
        QCOMPARE(m_prompter->questions.size(), questions);
        if (questions)
            QCOMPARE(m_prompter->questions.first(), QStringLiteral("您确定要删除该记录吗？!"));
        QCOMPARE(m_prompter->messages, message.isEmpty() ? QStringList() : QStringList { message });
        QCOMPARE(rows().size(), before.size() - (deleted ? 1 : 0));
        // The grid must follow the table: a deleted operator is no longer listed, a refused one
        // still is.
        QCOMPARE(gridRow(selected) < 0, deleted);
        QCOMPARE(m_w->grid()->model()->rowCount(), rows().size());
    }

    void modify_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("thenAdd"); // "新增" after clicking the row
        QTest::addColumn<bool>("refused");
        QTest::newRow("admin") << "admin" << false << true;
        // "修改" ignores letter case and protects Admin too, whereas deleting lets that same row go.
        QTest::newRow("Admin") << "Admin" << false << true;
        // "新增" leaves the admin row for a new one, but "修改" is refused all the same and the code
        // box stays locked.
        QTest::newRow("new row after clicking admin") << "admin" << true << true;
        QTest::newRow("another operator") << "bob" << false << false;
    }
    void modify()
    {
        QFETCH(QString, selected);
        QFETCH(bool, thenAdd);
        QFETCH(bool, refused);
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        if (selected == QLatin1String("Admin"))
            sql(QStringLiteral("update userk set dm='Admin' where dm='admin'"));
        openWindow();
        QVERIFY(settle());
        clickRow(selected);
        if (thenAdd)
            click(QStringLiteral("新增"));
        click(QStringLiteral("修改"));
        if (refused) {
            QCOMPARE(m_prompter->messages, QStringList { QStringLiteral("超级用户不能修改！") });
            QVERIFY(m_w->codeEdit()->isReadOnly());
            return;
        }
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY(!m_w->codeEdit()->isReadOnly());
        QVERIFY(!m_w->nameEdit()->isReadOnly());
        // The text is added after the stored name, so 鲍勃 becomes 鲍勃二 in the row checked below.
        type(m_w->nameEdit(), QStringLiteral("二"));
        QCOMPARE(m_w->cursor()->state(), State::Edit);
        answerEntry(QStringLiteral("7"));
        click(QStringLiteral("保存"));
        QVERIFY(rows().contains(QStringLiteral("bob/鲍勃二/002")));
    }

    // The code box locks whenever it shows the built-in code.
    void codeBoxRule()
    {
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        openWindow();
        QVERIFY(settle());
        clickRow(QStringLiteral("admin"));
        QVERIFY(m_w->codeEdit()->isReadOnly());
        clickRow(QStringLiteral("bob"));
        m_w->codeEdit()->setFocus();
        QVERIFY(!m_w->codeEdit()->isReadOnly());
        m_w->codeEdit()->selectAll();
        // A leading blank and mixed case still count as the built-in code, so the box compares the
        // text trimmed and without regard to case. Selecting everything first makes the typed text
        // replace bob.
        type(m_w->codeEdit(), QStringLiteral(" AdMin"));
        QVERIFY(m_w->codeEdit()->isReadOnly());
    }

    // A pending row is dropped, never stored, by "取消" and by moving to
    // another row.
    void pendingRowDropped_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("how");
        QTest::newRow("new row, cancelled") << true << "取消";
        QTest::newRow("new row, moved away") << true << "click";
        QTest::newRow("change, cancelled") << false << "取消";
        QTest::newRow("change, moved away") << false << "click";
    }
    void pendingRowDropped()
    {
        QFETCH(bool, adding);
        QFETCH(QString, how);
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        openWindow();
        QVERIFY(settle());
        const QStringList before = rows();
        clickRow(QStringLiteral("bob"));
        click(adding ? QStringLiteral("新增") : QStringLiteral("修改"));
        type(m_w->nameEdit(), QStringLiteral("改"));
        QCOMPARE(m_w->cursor()->state(), adding ? State::Insert : State::Edit);
        // A click on another row has to end the pending state by itself, just as the cancel button
        // does.
        if (how == QLatin1String("click"))
            clickRow(QStringLiteral("admin"));
        else
            click(how);
        QCOMPARE(m_w->cursor()->state(), State::Browse);
        // The typed character must be gone from the box as well, not just from the table.
        QCOMPARE(m_w->nameEdit()->text(), m_w->cursor()->query()->text("loginuser"));
        QCOMPARE(rows(), before);
    }

    void search_data()
    {
        QTest::addColumn<QStringList>("answers"); // empty: the box is cancelled
        QTest::addColumn<QString>("current");
        // "ro" also has to match the name Robert, which starts with a capital.
        QTest::newRow("prefix, case ignored") << QStringList { "ro" } << "robert";
        // bob's code has no Chinese characters, so the search finds him by his name 鲍勃.
        QTest::newRow("chinese") << QStringList { "鲍" } << "bob";
        QTest::newRow("no match keeps the row") << QStringList { "zz" } << "admin";
        QTest::newRow("cancelled") << QStringList() << "admin";
    }
    void search()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, current);
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        addOperator(QStringLiteral("robert"), QStringLiteral("Robert"), QStringLiteral("003"));
        openWindow();
        QVERIFY(settle());
        // Starts from a known row, whatever the order of the list. "admin" as the result then
        // means that the cursor did not move.
        clickRow(QStringLiteral("admin"));
        m_prompter->texts = answers;
        click(QStringLiteral("查询"));
        QCOMPARE(m_w->cursor()->currentCode(), current);
        QCOMPARE(m_w->codeEdit()->text(), current);
        QCOMPARE(m_w->grid()->currentIndex().row(), gridRow(current));
    }

    // The password of the row shown (not the operator logged in), checked
    // against the old one.
    void changePassword_data()
    {
        // The session is admin's, and the old password is required even so: 1111 is the one
        // addOperator() gave bob, 2222 is wrong.
        QTest::addColumn<QString>("oldPw"); // empty: the dialog is closed
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("changed");
        QTest::newRow("right old password") << "1111" << false << "密码成功更改！" << true;
        QTest::newRow("from the menu") << "1111" << true << "密码成功更改！" << true;
        QTest::newRow("wrong old password") << "2222" << false << "原密码输入不对！" << false;
        QTest::newRow("dialog closed") << "" << false << "" << false;
    }
    void changePassword()
    {
        QFETCH(QString, oldPw);
        QFETCH(bool, fromMenu);
        QFETCH(QString, message);
        QFETCH(bool, changed);
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        openWindow();
        QVERIFY(settle());
        clickRow(QStringLiteral("bob"));
        QString codeLine;
        ModalDriver::onNextModal([&](QWidget *m) {
            auto *d = qobject_cast<Tmmlr1_fm *>(m);
            QVERIFY(d);
            codeLine = d->findChild<QLabel *>(QStringLiteral("codeLine"))->text();
            if (oldPw.isEmpty()) {
                d->reject();
                return;
            }
            QTest::keyClicks(d->oldBox(), oldPw);
            QTest::keyClicks(d->newBox(), QStringLiteral("86420"));
            QTest::keyClicks(d->confirmBox(), QStringLiteral("86420"));
            buttonOf(d, QStringLiteral("确定"))->click();
        });
        // The window has a single context-menu action. Triggering it directly runs the command
        // without opening a menu on the screen.
        if (fromMenu) {
            QCOMPARE(m_w->contextMenuPolicy(), Qt::ActionsContextMenu);
            QCOMPARE(m_w->actions().size(), 1);
            QCOMPARE(m_w->actions().first()->text(), QStringLiteral("密码修改"));
            m_w->actions().first()->trigger();
        } else {
            click(QStringLiteral("密码修改"));
        }
        QCOMPARE(codeLine, QStringLiteral("用户代码：bob"));
        QCOMPARE(m_prompter->messages, message.isEmpty() ? QStringList() : QStringList { message });
        const QString pd = storedPassword(QStringLiteral("bob"));
        // The two checks mirror each other: exactly one of the new and the old password may match,
        // so a half-done change fails.
        QCOMPARE(PasswordHash::verify(pd, QStringLiteral("86420")), changed);
        QCOMPARE(PasswordHash::verify(pd, QStringLiteral("1111")), !changed);
        // The logged-in operator's password is untouched.
        QVERIFY(PasswordHash::verify(storedPassword(QStringLiteral("admin")),
                                     QStringLiteral("123456")));
    }

    // Wrong old passwords in a row: the third ends the session; a right one
    // in between starts the count again.
    void threeWrongOldPasswords_data()
    {
        QTest::addColumn<QStringList>("oldPasswords");
        QTest::addColumn<bool>("loggedOut");
        QTest::newRow("two wrong") << QStringList { "9", "8" } << false;
        QTest::newRow("three wrong") << QStringList { "9", "8", "7" } << true;
        // Traced: 9 and 8 bring the count to 2, 1111 sets it back to 0, 7 and 6 bring it to 2
        // again. Four are wrong in all, but never three in a row.
        QTest::newRow("right one between") << QStringList { "9", "8", "1111", "7", "6" } << false;
        QTest::newRow("right one, then three wrong")
            << QStringList { "1111", "9", "8", "7" } << true;
    }
    void threeWrongOldPasswords()
    {
        QFETCH(QStringList, oldPasswords);
        QFETCH(bool, loggedOut);
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        // bob works on his own row, so the old password decides and not the right to change
        // another operator's.
        session().operatorCode = QStringLiteral("bob");
        session().loginOk = true;
        openWindow();
        QVERIFY(settle());
        QSignalSpy ended(m_w.data(), &Tuserfm::loggedOut);
        QStringList expected;
        int wrong = 0;
        for (const QString &oldPw : std::as_const(oldPasswords)) {
            clickRow(QStringLiteral("bob"));
            ModalDriver::onNextModal([&](QWidget *m) {
                auto *d = qobject_cast<Tmmlr1_fm *>(m);
                QVERIFY(d);
                QTest::keyClicks(d->oldBox(), oldPw);
                // The new password equals the current one, so a successful change leaves 1111
                // valid for the next round and for the check at the end.
                QTest::keyClicks(d->newBox(), QStringLiteral("1111"));
                QTest::keyClicks(d->confirmBox(), QStringLiteral("1111"));
                buttonOf(d, QStringLiteral("确定"))->click();
            });
            click(QStringLiteral("密码修改"));
            // Keeps the count the window is expected to keep, so that the message for each attempt
            // can be foretold, the third wrong one included.
            wrong = oldPw == QLatin1String("1111") ? 0 : wrong + 1;
            expected << (wrong == 0      ? QStringLiteral("密码成功更改！")
                             : wrong < 3 ? QStringLiteral("原密码输入不对！")
                                         : QStringLiteral("原密码连续三次输入不对，请重新登录！"));
            // Compares all messages so far, so an extra or missing one is noticed at the attempt
            // that caused it.
            QCOMPARE(m_prompter->messages, expected);
        }
        QCOMPARE(ended.size(), loggedOut ? 1 : 0);
        QVERIFY(
            PasswordHash::verify(storedPassword(QStringLiteral("bob")), QStringLiteral("1111")));
        if (!loggedOut) {
            QVERIFY(m_w->isVisible());
            QCOMPARE(session().operatorCode, QStringLiteral("bob"));
            return;
        }
        // The third wrong password closes the window without a click on "返回". The session is
        // emptied too, and the count starts at 0 for the next login.
        QTRY_VERIFY(m_w.isNull());
        QVERIFY(!session().loginOk);
        QCOMPARE(session().operatorCode, QString());
        QCOMPARE(session().wrongOldPasswords, 0);
    }

    // Another operator's password is only admin's to change.
    void othersPasswordOnlyByAdmin()
    {
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        session().operatorCode = QStringLiteral("bob");
        openWindow();
        QVERIFY(settle());
        clickRow(QStringLiteral("admin"));
        const QString pd = storedPassword(QStringLiteral("admin"));
        // The refusal must come before the change dialog opens, so bob is never asked for admin's
        // old password.
        DialogGuard guard;
        click(QStringLiteral("密码修改"));
        QCOMPARE(guard.opened, 0);
        QCOMPARE(m_prompter->messages,
                 QStringList { QStringLiteral("只有系统默认用户admin才能修改其他操作员的密码！") });
        QCOMPARE(storedPassword(QStringLiteral("admin")), pd);
    }

    // An operator other than admin browses, finds and changes a password
    // with the old one; every other command is refused and nothing changes.
    void otherOperatorRefused()
    {
        addOperator(QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"));
        session().operatorCode = QStringLiteral("bob");
        openWindow();
        QVERIFY(settle());
        clickRow(QStringLiteral("bob"));
        QVERIFY(m_w->codeEdit()->isReadOnly());
        QVERIFY(m_w->nameEdit()->isReadOnly());
        QVERIFY(m_w->idEdit()->isReadOnly());
        const QStringList before = rows();
        const QString pd = storedPassword(QStringLiteral("bob"));
        {
            // The guard gets a block of its own so that it is gone before the password change
            // below; otherwise it would reject that dialog too.
            DialogGuard guard;
            for (const char *command : { "新增", "修改", "删除", "保存" })
                click(QString::fromUtf8(command));
            QCOMPARE(guard.opened, 0);
        }
        // One refusal for each of the four commands. None may ask a question first, not even "删除".
        QCOMPARE(m_prompter->messages.size(), 4);
        for (const QString &m : std::as_const(m_prompter->messages))
            QCOMPARE(m, QStringLiteral("只有系统默认用户admin才能新增、修改、删除和保存操作员！"));
        QVERIFY(m_prompter->questions.isEmpty());
        QCOMPARE(rows(), before);
        QCOMPARE(storedPassword(QStringLiteral("bob")), pd);

        // Forgets the four refusals, so that the comparison below sees only the message of the
        // password change.
        m_prompter->reset();
        ModalDriver::onNextModal([](QWidget *m) {
            auto *d = qobject_cast<Tmmlr1_fm *>(m);
            QVERIFY(d);
            d->oldBox()->setText(QStringLiteral("1111"));
            d->newBox()->setText(QStringLiteral("5"));
            d->confirmBox()->setText(QStringLiteral("5"));
            // Fills the boxes and confirms directly instead of typing and clicking; the keyboard
            // way is covered by the other password tests.
            d->confirm();
        });
        click(QStringLiteral("密码修改"));
        QCOMPARE(m_prompter->messages, QStringList { QStringLiteral("密码成功更改！") });
        // The old password was enough for bob to change his own, the one change to the table that
        // he may make.
        QVERIFY(PasswordHash::verify(storedPassword(QStringLiteral("bob")), QStringLiteral("5")));
    }
};

HETONG_DB_TEST_MAIN(TestTuserfm)
#include "tst_tuserfm.moc"
