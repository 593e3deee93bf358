/*
 * Drives the login window through its fields, buttons and login() on the backend under test, then
 * checks the messages shown, the failure count, the dialog result, the global session, the
 * settings and the database rows. One database serves the whole run, while init() builds new
 * settings, a closed connection, a prompter and a window for each test and data row. Typed values
 * go from the window into a login attempt on the window's own connection; a second connection
 * arranges rows beforehand and reads back what the attempt stored. The session is global, so
 * init() clears it before the window is made. Tests that alter the built-in operator or a table's
 * columns have to put them back themselves, because init() does not.
 */
#include "appsetup.h"
#include "passwordhash.h"
#include "query.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tglobal.h"
#include "tloginfm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// These texts are compared whole, so the mix of half-width and full-width punctuation has to match
// what the window shows, character for character. noConnection is the exception: it is compared
// with the first line of its message alone.
const QString badPassword = QStringLiteral("口令错误!,请核对后重新输入！");
const QString unknownOperator = QStringLiteral("用户或密码输入不对！");
const QString notNumeric = QStringLiteral("密码必须为数字值！");
const QString emptyFields = QStringLiteral("请输和用户名和密码");
const QString emptyServer = QStringLiteral("服务器名称或IP不能为空！");
const QString noConnection = QStringLiteral("SQL数据库连接不对！");
const QString feeItem = QStringLiteral("物业管理费");

} // namespace

// The login window's attempts on every backend: the checks in their order,
// what is counted, what ends the program, and what a login leaves behind.
class TestLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // Holds the settings file's folder, so it has to outlive m_settings; cleanup() releases it
    // last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<Tdbhouse> m_setup; // a second connection to arrange and inspect the data
    // The connection handed to the login window. The fixture never opens it, so a test can tell
    // from isOpen() whether the window left it open.
    std::unique_ptr<Tdbhouse> m_db;
    // Not passed to the window, yet its lists hold the messages the window shows; init() creates
    // it before the window.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<Tloginfm> m_login;

    bool onPostgres() const { return TestDatabase::current() == QLatin1String("postgres"); }

    // A server that connects: the embedded database ignores it, PostgreSQL
    // needs the test cluster's address.
    QString goodServer() const
    {
        // "srv-typed" differs from the "stored-server" that init() puts into the settings, so
        // outcomes() can see whether an attempt replaced str_server.
        return onPostgres() ? m_tdb->settings().server : QStringLiteral("srv-typed");
    }

    // Arranges data over the setup connection. A failing QVERIFY2 leaves this helper alone, not
    // its caller: the test is marked as failed but runs on.
    void sql(const QString &statement)
    {
        QSqlQuery q(m_setup->connection());
        QVERIFY2(q.exec(statement), qPrintable(statement));
    }

    // Adds an operator with the password exactly as given, so a caller can store either a hash or
    // older plain text. The userid 009 differs from the built-in operator's 001, which outcomes()
    // checks. An invalid QVariant for grant1 is stored as null.
    void addOperator(const QString &code, const QString &storedPassword, const QVariant &grant1)
    {
        Query *q = m_setup->qins;
        q->prepare(QStringLiteral("insert into userk(dm,loginuser,userid,pd,grant1)"
                                  " values(:dm,:loginuser,:userid,:pd,:grant1)"));
        q->setParam(QStringLiteral("dm"), code);
        q->setParam(QStringLiteral("loginuser"), code);
        q->setParam(QStringLiteral("userid"), QStringLiteral("009"));
        q->setParam(QStringLiteral("pd"), storedPassword);
        q->setParam(QStringLiteral("grant1"), grant1);
        q->exec();
    }

    // Reads over the setup connection, so a password rewritten by a login shows here once the
    // login's own connection has committed it. The query object is shared with feeItems() and is
    // closed before returning for that reason.
    QString storedPassword(const QString &code)
    {
        Query *q = m_setup->qcx;
        q->prepare(QStringLiteral("select pd from userk where dm=:dm"));
        q->setParam(QStringLiteral("dm"), code);
        q->open();
        const QString pd = q->text(QStringLiteral("pd"));
        q->close();
        return pd;
    }

    // Rows of the fee item, as "sflx/dj".
    QStringList feeItems()
    {
        Query *q = m_setup->qcx;
        q->prepare(QStringLiteral("select * from zf_sfxmb where sfmc=:sfmc"));
        q->setParam(QStringLiteral("sfmc"), feeItem);
        q->open();
        QStringList rows;
        for (q->first(); !q->eof(); q->next())
            rows << q->text(QStringLiteral("sflx")) + u'/' + q->text(QStringLiteral("dj"));
        q->close();
        return rows;
    }

    // Calls login() directly instead of clicking the button. What happens when an error travels
    // through the button's signal is covered by refusedStatementIsReported().
    void attempt(const QString &code, const QString &password)
    {
        m_login->codeField()->setText(code);
        m_login->passwordField()->setText(password);
        m_login->login();
    }

    // "code|password" pairs, one attempt each.
    void attempts(const QStringList &pairs)
    {
        // The first section is the code and all the rest is the password, so "admin|" gives an
        // empty password and "|123456" an empty code.
        for (const QString &pair : pairs)
            attempt(pair.section(u'|', 0, 0), pair.section(u'|', 1));
    }

private Q_SLOTS:
    // One database per backend; each test starts from its built-in operator
    // alone and without the fee item.
    void initTestCase()
    {
        // The database has to exist first, as its settings tell the setup connection where to go.
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_setup = std::make_unique<Tdbhouse>(QStringLiteral("setup"));
        QString error;
        QVERIFY2(m_setup->openConnection(m_tdb->settings(), &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        // The connection goes before the database it is open on.
        m_setup.reset();
        m_tdb.reset();
    }

    void init()
    {
        // The built-in admin row survives from test to test and is not rebuilt here. A test that
        // changes its password or code must restore it, or the later logins with 123456 fail.
        sql(QStringLiteral("delete from userk where dm<>'admin'"));
        sql(QStringLiteral("delete from zf_sfxmb"));
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<TGlobal>(m_dir->filePath(QStringLiteral("hetong.ini")));
        // The login gets the test database's own connection values, except for the server: that is
        // set to a name no test types, so an untouched str_server can be recognised.
        const ConnectionSettings &cs = m_tdb->settings();
        m_settings->dbDriver = cs.backendName();
        m_settings->dbDatabase = cs.database;
        m_settings->dbPort = cs.port;
        m_settings->dbUser = cs.user;
        m_settings->str_pass = cs.password;
        m_settings->str_server = QStringLiteral("stored-server");

        m_db = std::make_unique<Tdbhouse>(QStringLiteral("login"));
        m_prompter = std::make_unique<ScriptedPrompter>();
        // A test that logged in leaves loginOk and the operator behind in the global session;
        // without this the next test would start as logged in.
        session() = Session();
        m_login = std::make_unique<Tloginfm>(nullptr, m_settings.get(), m_db.get());
        m_login->show();
        // Replaces the text the window put there itself. This works on the embedded database too,
        // where the field is read-only: that stops typing, not setText().
        m_login->serverField()->setText(goodServer());
    }

    void cleanup()
    {
        // The window was given plain pointers to the settings and the connection, so it has to go
        // before both.
        m_login.reset();
        m_prompter.reset();
        m_db.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // A settings file whose Driver the client does not know stops the start
    // with a message naming the file, the key and the values it takes; the
    // login refuses it too. No database is made and the file stays as it is.
    void unknownDriverStopsTheStart_data()
    {
        // The values are near misses of a known driver. In the last row the remark belongs to the
        // value: the message is expected to show the text after "Driver=" in full, remark
        // included.
        QTest::addColumn<QString>("driver");
        QTest::newRow("pgsql") << "pgsql";
        QTest::newRow("typo") << "postgresq";
        QTest::newRow("comment after the value") << "postgres ; 或 sqlserver";
    }
    void unknownDriverStopsTheStart()
    {
        QFETCH(QString, driver);
        // The outcome does not depend on the backend under test, so running it once is enough.
        if (onPostgres())
            QSKIP("about the settings file alone");
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("hetong.ini"));
        // The bytes are kept for the comparison at the end, which would notice a change of
        // encoding or line ends as well as of a value. GBK matters in the row that contains a
        // Chinese character.
        const QByteArray content = QStringEncoder("GBK").encode(
            QStringLiteral("[Judge]\r\nstr_server=db.example.lan\r\n\r\n"
                           "[Database]\r\nDriver=%1\r\nDatabase=hetong\r\n")
                .arg(driver));
        {
            // The inner block closes the file, so its content is on disk before TGlobal reads it.
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        TGlobal settings(ini);
        QVERIFY(!AppSetup::settingsUsable(settings));
        QCOMPARE(m_prompter->messages.size(), 1);
        const QString message = m_prompter->lastMessage();
        // The path is expected with the platform's own separators, and the rejected value exactly
        // as it stands in the file.
        for (const QString &part :
             { QDir::toNativeSeparators(ini), QStringLiteral("Driver=") + driver,
               QStringLiteral("postgres"), QStringLiteral("sqlserver"), QStringLiteral("sqlite") })
            QVERIFY2(message.contains(part), qPrintable(message));

        Tdbhouse db(QStringLiteral("unknown-driver"));
        Tloginfm login(nullptr, &settings, &db);
        login.show();
        login.codeField()->setText(QStringLiteral("admin"));
        login.passwordField()->setText(QStringLiteral("123456"));
        login.login();
        // The same text twice: once from settingsUsable() and once from the login, which adds no
        // message of its own.
        QCOMPARE(m_prompter->messages, (QStringList { message, message }));
        QCOMPARE(login.result(), int(QDialog::Rejected));
        QVERIFY(!db.isOpen());
        QVERIFY(!session().loginOk);
        // A database file created beside the settings would show up in this listing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList { QStringLiteral("hetong.ini") });
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    // A server shows the one stored, to be changed; the embedded database
    // uses none, and the field shows its file instead, read-only.
    void serverFieldFitsTheBackend()
    {
        // A new window is needed here, because init() has already overwritten the server field of
        // m_login.
        Tloginfm login(nullptr, m_settings.get(), m_db.get());
        QCOMPARE(login.isEmbedded(), !onPostgres());
        QCOMPARE(login.serverField()->text(),
                 onPostgres() ? QStringLiteral("stored-server")
                              : QDir::toNativeSeparators(m_tdb->settings().database));
        QCOMPARE(login.serverField()->isReadOnly(), !onPostgres());
        QCOMPARE(login.serverHint()->text(),
                 onPostgres()
                     ? QStringLiteral("提示:软件默认IP是127.0.0.1是本机电脑，请先开启数据库程序")
                     : QStringLiteral(
                         "提示:使用本机内置数据库，不需要服务器名称或IP，上面显示的是数据库文件"));
    }

    // The hint with admin's initial password shows until admin's password
    // has been changed: on the embedded database as soon as the window
    // opens; on a server, which needs the server typed, from the first
    // attempt that connected.
    void defaultPasswordHint_data()
    {
        QTest::addColumn<QString>("stored"); // admin's pd
        QTest::addColumn<bool>("shown");

        // The plain-text rows show that the stored password is compared as text: 0123456 equals
        // 123456 as a number but counts as changed. An empty value stands for having no admin row
        // at all, and the hint is expected then too.
        QTest::newRow("initial, hashed") << PasswordHash::hash(QStringLiteral("123456")) << true;
        QTest::newRow("changed, hashed") << PasswordHash::hash(QStringLiteral("654321")) << false;
        QTest::newRow("initial, older plain text") << "123456" << true;
        QTest::newRow("changed, older plain text") << "0123456" << false;
        QTest::newRow("no admin") << "" << true;
    }
    void defaultPasswordHint()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        // The built-in row steps aside for the case's own, and comes back.
        const struct Restore
        {
            // The destructor also runs when a failed check returns early, which statements at the
            // end of the test would not. The case's row is deleted before the kept one is renamed;
            // the other way round, the delete would take the built-in row as well.
            TestLogin *test;
            ~Restore()
            {
                test->sql(QStringLiteral("delete from userk where dm='admin'"));
                test->sql(QStringLiteral("update userk set dm='admin' where dm='admin-kept'"));
            }
        } restore { this };
        sql(QStringLiteral("update userk set dm='admin-kept' where dm='admin'"));
        // With an empty value no row is added, which leaves the table without an admin.
        if (!stored.isEmpty())
            addOperator(QStringLiteral("admin"), stored, QVariant());

        Tloginfm login(nullptr, m_settings.get(), m_db.get());
        login.show();
        login.serverField()->setText(goodServer());
        // Before an attempt, a server cannot tell whether the password was changed, so the hint
        // shows in each case there. For "changed, hashed" PostgreSQL expects it visible here and
        // hidden after the attempt below, while the embedded database expects it hidden both
        // times.
        QCOMPARE(!login.defaultPasswordHint()->isHidden(), onPostgres() || shown);
        // The embedded database has been looked into by now, but the window's connection must not
        // be left open by that.
        QVERIFY(!m_db->isOpen());

        // An unknown operator gives an attempt that connects and yet keeps the window open, so the
        // hint can be checked again.
        login.codeField()->setText(QStringLiteral("nobody"));
        login.passwordField()->setText(QStringLiteral("99"));
        login.login();
        QCOMPARE(m_prompter->messages, QStringList { unknownOperator });
        QVERIFY(login.isVisible());
        QCOMPARE(!login.defaultPasswordHint()->isHidden(), shown);
        QCOMPARE(login.defaultPasswordHint()->text(),
                 QStringLiteral("默认用户代码：admin    口令：123456"));
    }

    // After a wrong password the text is selected, so that typing replaces it.
    void wrongPasswordIsSelected_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong") << "654321" << badPassword;
        QTest::newRow("not a number") << "12a" << notNumeric;
    }
    void wrongPasswordIsSelected()
    {
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Keyboard focus is given to an active window, so hasFocus() below could fail without this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(m_login.get()));
        attempt(QStringLiteral("admin"), password);
        QCOMPARE(m_prompter->messages, QStringList { message });
        QVERIFY(m_login->passwordField()->hasFocus());
        QCOMPARE(m_login->passwordField()->selectedText(), password);
        // Typing goes over the selection. Had the wrong text stayed unselected, the field would
        // now hold both texts.
        QTest::keyClicks(m_login->passwordField(), QStringLiteral("123456"));
        QCOMPARE(m_login->passwordField()->text(), QStringLiteral("123456"));
    }

    void outcomes_data()
    {
        // messages and counted are separate because some messages are not failures: empty fields
        // and letters are reported but leave the count at 0.
        QTest::addColumn<bool>("typedServer");
        QTest::addColumn<QStringList>("tries");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("counted");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<bool>("serverKept"); // str_server takes the server typed
        QTest::addColumn<bool>("connected"); // the fee item was made sure of

        const QStringList none;
        // The embedded database takes no server: str_server keeps the one
        // stored, and an empty field does not matter.
        const bool kept = onPostgres();
        // The empty-field checks come before the connection, so this row and the two after it
        // expect no fee item.
        if (onPostgres())
            QTest::newRow("empty server")
                << false << QStringList { "admin|123456" } << QStringList { emptyServer } << 0
                << false << false << "" << false << false;
        else
            QTest::newRow("empty server unused") << false << QStringList { "admin|123456" } << none
                                                 << 0 << true << true << "admin" << false << true;
        QTest::newRow("empty password")
            << true << QStringList { "admin|" } << QStringList { emptyFields } << 0 << false
            << false << "" << false << false;
        QTest::newRow("empty code")
            << true << QStringList { "|123456" } << QStringList { emptyFields } << 0 << false
            << false << "" << false << false;
        // Letters are turned down after connecting: the fee item is there although nothing was
        // counted and no operator was taken over.
        QTest::newRow("letters not counted")
            << true << QStringList { "admin|12a" } << QStringList { notNumeric } << 0 << false
            << false << "" << false << true;
        QTest::newRow("unknown operator")
            << true << QStringList { "nobody|1" } << QStringList { unknownOperator } << 1 << false
            << false << "" << false << true;
        // A known code is enough for the session to take the operator and, on a server, for the
        // settings to take the typed server, even though the password is wrong. An unknown code
        // does neither.
        QTest::newRow("wrong password")
            << true << QStringList { "admin|1" } << QStringList { badPassword } << 1 << false
            << false << "admin" << kept << true;
        // The password is compared as text, so 0123456 is not 123456.
        QTest::newRow("leading zero differs")
            << true << QStringList { "admin|0123456" } << QStringList { badPassword } << 1 << false
            << false << "admin" << kept << true;
        QTest::newRow("success") << true << QStringList { "admin|123456" } << none << 0 << true
                                 << true << "admin" << kept << true;
        // Wrong passwords and unknown operators share one count: 1, 2, 3, and the third closes the
        // window without a login.
        QTest::newRow("third failure ends")
            << true << QStringList { "admin|1", "nobody|2", "admin|3" }
            << QStringList { badPassword, unknownOperator, badPassword } << 3 << true << false
            << "admin" << kept << true;
        // Four tries, two of them counted. If letters counted, admin|2 would be the third failure
        // and the window would close before the right password. The count stays at 2 after the
        // success.
        QTest::newRow("letters between failures do not count")
            << true << QStringList { "admin|1", "admin|x1", "admin|2", "admin|123456" }
            << QStringList { badPassword, notNumeric, badPassword } << 2 << true << true << "admin"
            << kept << true;
        // SQLite compares operator codes without regard to case, PostgreSQL does not.
        if (onPostgres())
            QTest::newRow("code in other case")
                << true << QStringList { "ADMIN|123456" } << QStringList { unknownOperator } << 1
                << false << false << "" << false << true;
        else
            QTest::newRow("code in other case") << true << QStringList { "ADMIN|123456" } << none
                                                << 0 << true << true << "admin" << kept << true;
    }
    // Runs one row's tries in the same window, then compares what they left behind. The session's
    // operator is the code as stored, not as typed: where ADMIN is accepted, "admin" is expected.
    void outcomes()
    {
        QFETCH(bool, typedServer);
        QFETCH(QStringList, tries);
        QFETCH(QStringList, messages);
        QFETCH(int, counted);
        QFETCH(bool, closed);
        QFETCH(bool, loggedIn);
        QFETCH(QString, operatorCode);
        QFETCH(bool, serverKept);
        QFETCH(bool, connected);

        const QString server = typedServer ? goodServer() : QString();
        m_login->serverField()->setText(server);
        attempts(tries);

        QCOMPARE(m_prompter->messages, messages);
        // Captions are recorded in step with the messages, so one index serves both lists. The
        // caption is checked for the not-a-number message alone.
        for (int i = 0; i < messages.size(); ++i) {
            if (messages.at(i) == notNumeric)
                QCOMPARE(m_prompter->captions.at(i), QStringLiteral("提示"));
        }
        QCOMPARE(m_login->failures(), counted);
        QCOMPARE(!m_login->isVisible(), closed);
        QCOMPARE(m_login->result() == QDialog::Accepted, loggedIn);
        QCOMPARE(session().loginOk, loggedIn);
        QCOMPARE(session().operatorCode, operatorCode);
        // A row that expects an operator means the built-in one, whose userid is 001.
        if (!operatorCode.isEmpty())
            QCOMPARE(session().userId, QStringLiteral("001"));
        QCOMPARE(m_settings->str_server, serverKept ? server : QStringLiteral("stored-server"));
        // A connected row expects exactly one fee item with the price 8, however many attempts it
        // made.
        QCOMPARE(feeItems(),
                 connected ? QStringList { feeItem + QStringLiteral("/8") } : QStringList());
    }

    void feeItemIsAddedOnce()
    {
        // The first attempt fails on its letters but has already added the item; the second has to
        // find it instead of adding another.
        attempts({ QStringLiteral("admin|x"), QStringLiteral("admin|123456") });
        QCOMPARE(feeItems(), QStringList { feeItem + QStringLiteral("/8") });
    }

    // Goods that an older version stored without initials get them at the
    // first successful login, not before.
    void goodsInitialsFilledAtLogin()
    {
        // init() does not clear this table, so the test does it to have a single row to read.
        sql(QStringLiteral("delete from h_spmcb"));
        sql(QStringLiteral("insert into h_spmcb(gg,dw,dj,spmc) values('A-1','台',1,'不锈钢水泵')"));
        // Returns the QVariant and not its text, because the check after the failed attempt needs
        // null told apart from an empty string.
        const auto initials = [this] {
            Query *q = m_setup->qcx;
            q->prepare(QStringLiteral("select pyzjh from h_spmcb"));
            q->open();
            const QVariant v = q->value(QStringLiteral("pyzjh"));
            q->close();
            return v;
        };
        attempt(QStringLiteral("admin"), QStringLiteral("1"));
        QVERIFY(initials().isNull());
        attempt(QStringLiteral("admin"), QStringLiteral("123456"));
        QVERIFY(session().loginOk);
        // One letter for each character: bu, xiu, gang, shui, beng give bxgsb.
        QCOMPARE(initials().toString(), QStringLiteral("bxgsb"));
    }

    void failedConnectionEndsAndHidesPassword()
    {
        // A password that is easy to find in a message. The window already exists at this point,
        // so the settings changed here matter when the attempt connects.
        m_settings->str_pass = QStringLiteral("Secret$77");
        if (onPostgres()) {
            // Nothing listens on port 1; a port typed with the server wins.
            m_login->serverField()->setText(m_tdb->settings().server + QStringLiteral(",1"));
        } else {
            // A folder that cannot be made: a plain file is in its way.
            QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
            // Opening for writing creates the file, and a path below a plain file cannot become a
            // folder.
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            m_settings->dbDatabase = m_dir->filePath(QStringLiteral("blocker/hetong.db"));
        }
        attempt(QStringLiteral("admin"), QStringLiteral("123456"));

        QCOMPARE(m_prompter->messages.size(), 1);
        // The lines after the first are left open, apart from the check below that the password is
        // not among them.
        QCOMPARE(m_prompter->lastMessage().section(u'\n', 0, 0), noConnection);
        QVERIFY(!m_prompter->lastMessage().contains(QStringLiteral("Secret$77")));
        QVERIFY(!m_login->isVisible());
        QCOMPARE(m_login->result(), int(QDialog::Rejected));
        QVERIFY(!session().loginOk);
        // A failed connection closes the window at once, without being counted as a wrong login.
        QCOMPARE(m_login->failures(), 0);
        QCOMPARE(m_settings->str_server, QStringLiteral("stored-server"));
    }

    void typedPortWinsOverSettings()
    {
        if (!onPostgres())
            QSKIP("the embedded database has no port");
        // Port 1 would fail as in the test above, so a login here proves that the port typed after
        // the comma was used.
        m_settings->dbPort = QStringLiteral("1");
        m_login->serverField()->setText(m_tdb->settings().server + u',' + m_tdb->settings().port);
        attempt(QStringLiteral("admin"), QStringLiteral("123456"));
        QVERIFY2(session().loginOk, qPrintable(m_prompter->messages.join(u'\n')));
    }

    // grant1 is split at "|" into three fixed places. Missing pieces become empty, a fourth is
    // dropped, and empty pieces keep their place: "|B|" gives "", "B", "".
    void districts_data()
    {
        QTest::addColumn<QString>("grant1");
        QTest::addColumn<QString>("password"); // typed; the stored one is 7
        QTest::addColumn<QStringList>("xq");
        QTest::newRow("two") << "A|B"
                             << "7" << QStringList { "A", "B", "" };
        QTest::newRow("four, the last ignored") << "A|B|C|D"
                                                << "7" << QStringList { "A", "B", "C" };
        QTest::newRow("one") << "东区"
                             << "7" << QStringList { "东区", "", "" };
        QTest::newRow("none") << ""
                              << "7" << QStringList { "", "", "" };
        QTest::newRow("empty pieces") << "|B|"
                                      << "7" << QStringList { "", "B", "" };
        // The districts are taken over once the operator is found, before the password decides.
        QTest::newRow("also after a wrong password") << "A|B"
                                                     << "8" << QStringList { "A", "B", "" };
    }
    void districts()
    {
        QFETCH(QString, grant1);
        QFETCH(QString, password);
        QFETCH(QStringList, xq);
        addOperator(QStringLiteral("op"), PasswordHash::hash(QStringLiteral("7")), grant1);
        // Old values in all three places show that unused ones are emptied and not just skipped.
        m_settings->str_xq1 = m_settings->str_xq2 = m_settings->str_xq3 = QStringLiteral("old");
        attempt(QStringLiteral("op"), password);
        QCOMPARE((QStringList { m_settings->str_xq1, m_settings->str_xq2, m_settings->str_xq3 }),
                 xq);
        // The session keeps the whole text, so for "A|B|C|D" the fourth piece is still there.
        QCOMPARE(session().districts, grant1);
    }

    void plainTextPasswordIsRehashedOnce()
    {
        addOperator(QStringLiteral("old"), QStringLiteral("0042"), QVariant());
        // 42 and 0042 are equal as numbers but not as text. The refused attempt must also leave
        // the stored password as it was.
        attempt(QStringLiteral("old"), QStringLiteral("42"));
        QCOMPARE(m_prompter->messages, QStringList { badPassword });
        QCOMPARE(storedPassword(QStringLiteral("old")), QStringLiteral("0042"));

        attempt(QStringLiteral("old"), QStringLiteral("0042"));
        QVERIFY(session().loginOk);
        const QString stored = storedPassword(QStringLiteral("old"));
        // The new value is checked with verify() and not against a hash made here, so the test
        // does not depend on two hashes of one password being equal.
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("0042")));
        QVERIFY(!m_prompter->messages.join(u' ').contains(QStringLiteral("0042")));
    }

    // A statement the database refuses during an attempt (a column it lacks):
    // the window reports it itself, counts no failure and stays open; once
    // the database answers again, the next click logs in.
    void refusedStatementIsReported_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("fee item") << "zf_sfxmb"
                                  << "sfmc";
        QTest::newRow("operator") << "userk"
                                  << "dm";
    }
    void refusedStatementIsReported()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        const QString gone = column + QStringLiteral("_gone");
        // Renaming makes the login's statement fail but keeps the rows, so the table is complete
        // again once the name is put back.
        sql(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table, column, gone));
        m_login->codeField()->setText(QStringLiteral("admin"));
        m_login->passwordField()->setText(QStringLiteral("123456"));
        // The exception is noted and not checked on the spot: a failed check would return before
        // the column has its name back, and later tests would meet a broken table.
        bool escaped = false;
        try {
            m_login->loginButton()->click();
        } catch (...) {
            escaped = true;
        }
        sql(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table, gone, column));
        QVERIFY2(!escaped, "an error left the login through the button's signal");
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY2(m_prompter->lastMessage().contains(column), qPrintable(m_prompter->lastMessage()));
        QVERIFY(!session().loginOk);
        QCOMPARE(m_login->failures(), 0);
        QVERIFY(m_login->isVisible());

        // This is the prompter's own reset(), called through the arrow; m_prompter.reset() with a
        // dot, as in cleanup(), would destroy it.
        m_prompter->reset();
        m_login->loginButton()->click();
        QVERIFY2(session().loginOk, qPrintable(m_prompter->messages.join(u'\n')));
        QCOMPARE(m_login->result(), int(QDialog::Accepted));
    }

    void hashedPasswordIsLeftAlone()
    {
        // The counterpart of plainTextPasswordIsRehashedOnce(): the stored text has to be
        // identical afterwards, so replacing it with a different hash of the same password would
        // fail too.
        const QString before = storedPassword(QStringLiteral("admin"));
        attempt(QStringLiteral("admin"), QStringLiteral("123456"));
        QVERIFY(session().loginOk);
        QCOMPARE(storedPassword(QStringLiteral("admin")), before);
    }

    void enterMovesOnOnlyWhenFilled()
    {
        QVERIFY(QTest::qWaitForWindowActive(m_login.get()));
        QLineEdit *server = m_login->serverField();
        QLineEdit *code = m_login->codeField();
        QLineEdit *password = m_login->passwordField();
        // The window opens with the focus on the code, not on the server field above it in the
        // Enter order.
        QVERIFY(code->hasFocus());

        server->clear();
        server->setFocus();
        // The field was just cleared, so Enter must leave the focus where it is. This holds for
        // the embedded database as well, although a login there does not need the field.
        QTest::keyClick(server, Qt::Key_Return);
        QVERIFY(server->hasFocus());
        server->setText(goodServer());
        QTest::keyClick(server, Qt::Key_Return);
        QVERIFY(code->hasFocus());

        QTest::keyClick(code, Qt::Key_Return);
        QVERIFY(code->hasFocus());
        code->setText(QStringLiteral("admin"));
        QTest::keyClick(code, Qt::Key_Return);
        QVERIFY(password->hasFocus());

        // Enter with an empty field neither logs in nor presses a button.
        QTest::keyClick(password, Qt::Key_Return);
        // The key press before had the password empty; this one has the code empty. Either gap
        // must keep Enter from starting an attempt, hence no message at all afterwards.
        code->clear();
        password->setText(QStringLiteral("123456"));
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY(m_login->isVisible());

        code->setText(QStringLiteral("admin"));
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(session().loginOk);
        QVERIFY(!m_login->isVisible());
    }

    void quitEndsWithoutLogin()
    {
        m_login->quitButton()->click();
        QVERIFY(!m_login->isVisible());
        QCOMPARE(m_login->result(), int(QDialog::Rejected));
        QVERIFY(!session().loginOk);
        // Without an attempt the fee item is not looked after, so the table stays as init()
        // emptied it.
        QVERIFY(feeItems().isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output has
// to be included below it for the test to build.
HETONG_DB_TEST_MAIN(TestLogin)
#include "tst_login.moc"
