/*
 * Runs the add, change, delete and password-change calls of OperatorStore against a test database
 * and checks both the returned Outcome and what is left in the table userk. init() opens a new
 * database for each run, and the tests add the operator bob beside the built-in admin before they
 * act. The table-driven tests read the rows before the call and again after it, so a refusal that
 * still wrote something fails. Reading goes through the query m_db->qcx, which the helpers share
 * and therefore close before they return.
 */
#include "operatorstore.h"
#include "passwordhash.h"
#include "query.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "textformat.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using OperatorStore::Outcome;

// Lets an Outcome be held in a QVariant, which is how QTest::addColumn<Outcome>() and QFETCH pass
// it from the data function to the test. The macro specialises a Qt template, so it stands at
// global scope.
Q_DECLARE_METATYPE(Outcome)

// The operator writes on every backend: who may make them, the uniqueness
// rules, and how passwords are kept.
class TestOperatorStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // Declared after m_tdb, so it is destroyed first even if cleanup() has not run: the connection
    // goes before the database it is open on.
    std::unique_ptr<Tdbhouse> m_db;

    // The actor that adding, changing and deleting accept, and also the code of the built-in row,
    // so column(admin, ...) reads that row. The letter case matters: "Admin" as actor is refused.
    const QString admin = QStringLiteral("admin");

    // Writes past OperatorStore and its rules, for states the store would not produce, such as a
    // table without admin. A failing QVERIFY2 leaves only this helper: the test is marked as
    // failed, but its caller runs on.
    void sql(const QString &statement)
    {
        QSqlQuery q(m_db->connection());
        QVERIFY2(q.exec(statement), qPrintable(statement));
    }

    // The stored rows as "dm/loginuser/userid", sorted.
    QStringList rows()
    {
        // The query belongs to m_db and is the one column() uses too, so two readings must not
        // overlap. Each prepares, opens, reads and closes before the next begins.
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select * from userk"));
        q->open();
        QStringList out;
        for (q->first(); !q->eof(); q->next())
            out << q->text("dm") + u'/' + q->text("loginuser") + u'/' + q->text("userid");
        q->close();
        // The select has no order by, so the database may list the rows in any order. Sorting
        // makes two readings of the same table equal under QCOMPARE.
        out.sort();
        return out;
    }

    QString column(const QString &code, const QString &name)
    {
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select * from userk where dm=:dm"));
        q->setParam(QStringLiteral("dm"), code);
        q->open();
        const QString v = q->isEmpty() ? QStringLiteral("<none>") : q->text(name);
        q->close();
        return v;
    }

    // What the login checks: a whole number that matches the stored password.
    bool canLogIn(const QString &code, const QString &typed)
    {
        // The number test comes first, so text that is no 32-bit integer is turned down without
        // looking at pd. What goes to verify() is the typed text, not the parsed number.
        return TextFormat::parseInt32(typed).has_value()
            && PasswordHash::verify(column(code, QStringLiteral("pd")), typed);
    }

    // Gives the tests a second operator with id 002 and password 4321. Without him admin would be
    // the last operator, and there would be no other row to rename, delete or collide with.
    void addBob()
    {
        QCOMPARE(OperatorStore::addOperator(
                     m_db.get(), admin,
                     { QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002") },
                     QStringLiteral("4321")),
                 Outcome::Done);
    }

private Q_SLOTS:
    // Qt runs this before every test function and before every row of a data table. addBob()
    // depends on the new database: a bob left by the row before would turn Done into a refusal.
    // The database comes first because open() takes its settings.
    void init()
    {
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("test"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
    }
    // The reverse of init(): the connection is dropped while its database still exists.
    void cleanup()
    {
        m_db.reset();
        m_tdb.reset();
    }

    void addStoresOnlyAHash()
    {
        addBob();
        const QString pd = column(QStringLiteral("bob"), QStringLiteral("pd"));
        // pd is read from the table itself, so the test sees what is really stored: a text that
        // PasswordHash recognises as a hash, without the typed digits in it.
        QVERIFY(PasswordHash::isHash(pd));
        QVERIFY(!pd.contains(QStringLiteral("4321")));
        // grant1 is not among the values passed in; addOperator() fills it on its own.
        QCOMPARE(column(QStringLiteral("bob"), QStringLiteral("grant1")),
                 QStringLiteral("管理所有小区"));
        QVERIFY(canLogIn(QStringLiteral("bob"), QStringLiteral("4321")));
        // "04321" has the number value 4321, so it passes the number test in canLogIn(). Only a
        // comparison of the text, not of the value, refuses it.
        QVERIFY(!canLogIn(QStringLiteral("bob"), QStringLiteral("04321")));

        // No password: stored empty, and no typed password logs in.
        QCOMPARE(OperatorStore::addOperator(
                     m_db.get(), admin,
                     { QStringLiteral("eve"), QStringLiteral("伊娃"), QStringLiteral("003") },
                     QString()),
                 Outcome::Done);
        QCOMPARE(column(QStringLiteral("eve"), QStringLiteral("pd")), QString());
        // An empty text turned into a number gives 0, so "0" is the input that would match if the
        // passwords were compared as numbers.
        QVERIFY(!canLogIn(QStringLiteral("eve"), QStringLiteral("0")));
    }

    // When a row runs, admin has id 001 and bob has 002. A row breaks a single rule and keeps its
    // other values valid, so the expected outcome can come from that rule alone.
    void addRefusals_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Outcome>("outcome");
        // bob is a stored operator with a password, so the refusal is about who he is and not
        // about an unknown actor.
        QTest::newRow("not the built-in operator") << "bob"
                                                   << "carl"
                                                   << "009"
                                                   << "1" << Outcome::NotAllowed;
        QTest::newRow("admin in another case is not it") << "Admin"
                                                         << "carl"
                                                         << "009"
                                                         << "1" << Outcome::NotAllowed;
        QTest::newRow("user id taken") << "admin"
                                       << "carl"
                                       << "002"
                                       << "1" << Outcome::UserIdTaken;
        QTest::newRow("code taken") << "admin"
                                    << "bob"
                                    << "009"
                                    << "1" << Outcome::DuplicateCode;
        QTest::newRow("password with a point") << "admin"
                                               << "carl"
                                               << "009"
                                               << "1.5" << Outcome::BadPassword;
        // The password box lets a minus through at any place, so the store has to refuse one
        // between digits itself.
        QTest::newRow("minus inside") << "admin"
                                      << "carl"
                                      << "009"
                                      << "12-3" << Outcome::BadPassword;
        // 12345678 fits a 32-bit integer, so this is refused for its length: a password has at
        // most seven characters.
        QTest::newRow("eight digits") << "admin"
                                      << "carl"
                                      << "009"
                                      << "12345678" << Outcome::BadPassword;
    }
    void addRefusals()
    {
        QFETCH(QString, actor);
        QFETCH(QString, code);
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(Outcome, outcome);
        addBob();
        // Read after addBob(), so that bob is in both lists and the comparison shows only what the
        // refused call did.
        const QStringList before = rows();
        QCOMPARE(OperatorStore::addOperator(m_db.get(), actor,
                                            { code, QStringLiteral("名"), userId }, password),
                 outcome);
        // Comparing whole rows instead of their number also catches a refused call that overwrote
        // bob or admin.
        QCOMPARE(rows(), before);
    }

    // The code rule is the database's own: a case-blind database refuses a
    // code that differs only in case, and that is reported, not raised.
    void codeInAnotherCase()
    {
        addBob();
        // The SQLite test database refuses BOB beside bob, while the other backends keep both. Id
        // 005 is free, so the code alone decides the outcome.
        const Outcome expected
            = m_tdb->settings().backend == Backend::Sqlite ? Outcome::DuplicateCode : Outcome::Done;
        QCOMPARE(OperatorStore::addOperator(
                     m_db.get(), admin,
                     { QStringLiteral("BOB"), QStringLiteral("大鲍勃"), QStringLiteral("005") },
                     QStringLiteral("1")),
                 expected);
    }

    // code picks the row to change; newCode, name and userId are the values it is to hold
    // afterwards. Equal code and newCode mean that the operator is not renamed.
    void change_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("newCode");
        QTest::addColumn<QString>("name"); // empty: the name stored
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Outcome>("outcome");
        // The user id is tested only when adding.
        QTest::newRow("user id of another") << "admin"
                                            << "bob"
                                            << "bob"
                                            << "新名"
                                            << "001"
                                            << "777" << Outcome::Done;
        QTest::newRow("renamed") << "admin"
                                 << "bob"
                                 << "robert"
                                 << "新名"
                                 << "002"
                                 << "777" << Outcome::Done;
        // The new code is the built-in one, yet the outcome is DuplicateCode: BuiltIn concerns the
        // row being changed, not the code it is given.
        QTest::newRow("renamed onto another code") << "admin"
                                                   << "bob"
                                                   << "admin"
                                                   << "新名"
                                                   << "002"
                                                   << "777" << Outcome::DuplicateCode;
        // An empty password does not mean "leave it as it is". bob starts with 4321 and must have
        // an empty pd after this call.
        QTest::newRow("no password for another") << "admin"
                                                 << "bob"
                                                 << "bob"
                                                 << ""
                                                 << "002"
                                                 << "" << Outcome::Done;
        QTest::newRow("built-in code changed") << "admin"
                                               << "admin"
                                               << "root"
                                               << ""
                                               << "001"
                                               << "777" << Outcome::BuiltIn;
        // The code and the name of admin are fixed, but not its user id: the row below moves it
        // from 001 to 100 and expects Done.
        QTest::newRow("built-in name changed") << "admin"
                                               << "admin"
                                               << "admin"
                                               << "新名"
                                               << "001"
                                               << "777" << Outcome::BuiltIn;
        QTest::newRow("built-in id changed") << "admin"
                                             << "admin"
                                             << "admin"
                                             << ""
                                             << "100"
                                             << "777" << Outcome::Done;
        // The same empty password that bob may be given is refused for admin, which has to keep
        // one.
        QTest::newRow("built-in without a password") << "admin"
                                                     << "admin"
                                                     << "admin"
                                                     << ""
                                                     << "001"
                                                     << "" << Outcome::EmptyPassword;
        // bob changes his own row here, with a free id and a usable password, so even his own data
        // is closed to him through this call.
        QTest::newRow("not the built-in operator") << "bob"
                                                   << "bob"
                                                   << "bob"
                                                   << "新名"
                                                   << "007"
                                                   << "777" << Outcome::NotAllowed;
        QTest::newRow("gone") << "admin"
                              << "nobody"
                              << "nobody"
                              << "新名"
                              << "008"
                              << "777" << Outcome::NotFound;
    }
    void change()
    {
        QFETCH(QString, actor);
        QFETCH(QString, code);
        QFETCH(QString, newCode);
        QFETCH(QString, name);
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(Outcome, outcome);
        addBob();
        const QStringList before = rows();
        const QString pd = column(code, QStringLiteral("pd"));
        // Sending the stored name back means the name does not change. For admin this matters: any
        // other name would give BuiltIn and hide the id or password rule under test.
        if (name.isEmpty())
            name = column(code, QStringLiteral("loginuser"));
        QCOMPARE(OperatorStore::changeOperator(m_db.get(), actor, code, { newCode, name, userId },
                                               password),
                 outcome);
        // rows() does not list pd, so the password is compared on its own. Otherwise a refused
        // change could replace the hash unnoticed.
        if (outcome != Outcome::Done) {
            QCOMPARE(rows(), before);
            QCOMPARE(column(code, QStringLiteral("pd")), pd);
            return;
        }
        QCOMPARE(column(newCode, QStringLiteral("userid")), userId);
        QCOMPARE(column(newCode, QStringLiteral("loginuser")), name);
        if (password.isEmpty())
            QCOMPARE(column(newCode, QStringLiteral("pd")), QString());
        else
            QVERIFY(canLogIn(newCode, password));
        // A rename must update the row. Had it inserted robert and left bob in place, there would
        // be three rows instead of two.
        QCOMPARE(rows().size(), before.size());
    }

    void remove_data()
    {
        QTest::addColumn<QStringList>("fixture"); // statements run first
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("code");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("another operator") << QStringList() << "admin"
                                          << "bob" << Outcome::Done;
        QTest::newRow("the built-in one") << QStringList() << "admin"
                                          << "admin" << Outcome::BuiltIn;
        // The row is stored as Admin while the actor stays "admin". The built-in rule compares the
        // code exactly, so this operator can be deleted like any other.
        QTest::newRow("Admin is not it")
            << QStringList { "update userk set dm='Admin' where dm='admin'" } << "admin"
            << "Admin" << Outcome::Done;
        // The fixture leaves bob as the only row. The actor admin has no row any more either, and
        // the outcome is still LastOperator, not NotAllowed.
        QTest::newRow("last operator")
            << QStringList { "delete from userk where dm<>'bob'" } << "admin"
            << "bob" << Outcome::LastOperator;
        QTest::newRow("not the built-in operator") << QStringList() << "bob"
                                                   << "bob" << Outcome::NotAllowed;
        QTest::newRow("gone") << QStringList() << "admin"
                              << "nobody" << Outcome::NotFound;
    }
    void remove()
    {
        QFETCH(QStringList, fixture);
        QFETCH(QString, actor);
        QFETCH(QString, code);
        QFETCH(Outcome, outcome);
        addBob();
        for (const QString &s : fixture)
            sql(s);
        // Read after the fixture, because the fixture may remove rows itself: for "last operator"
        // the list now holds bob alone.
        const QStringList before = rows();
        QCOMPARE(OperatorStore::deleteOperator(m_db.get(), actor, code), outcome);
        // The two checks belong together: the count shows that exactly one row went, the lookup
        // that it was the right one.
        if (outcome == Outcome::Done) {
            QCOMPARE(rows().size(), before.size() - 1);
            QCOMPARE(column(code, QStringLiteral("dm")), QStringLiteral("<none>"));
        } else {
            QCOMPARE(rows(), before);
        }
    }

    // Where the database ignores letter case, "ADMIN" finds the built-in
    // row; it must not be deleted or renamed through that spelling.
    void builtInNotReachedThroughAnotherCase()
    {
        addBob();
        // The test asks only for "not Done", because the outcome may differ by backend: one finds
        // admin under this spelling and must refuse, another finds no such row.
        QVERIFY(OperatorStore::deleteOperator(m_db.get(), admin, QStringLiteral("ADMIN"))
                != Outcome::Done);
        QVERIFY(OperatorStore::changeOperator(
                    m_db.get(), admin, QStringLiteral("ADMIN"),
                    { QStringLiteral("root"), QStringLiteral("x"), QStringLiteral("001") },
                    QStringLiteral("1"))
                != Outcome::Done);
        // A case-blind lookup would also find a row now spelled ADMIN, so the code that comes back
        // is compared, letter case included.
        QCOMPARE(column(admin, QStringLiteral("dm")), admin);
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("stored"); // pd written first; empty keeps admin's
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("right old password") << ""
                                            << "admin"
                                            << "admin"
                                            << "123456"
                                            << "2468" << Outcome::Done;
        QTest::newRow("wrong old password") << ""
                                            << "admin"
                                            << "admin"
                                            << "654321"
                                            << "2468" << Outcome::WrongPassword;
        // 0123456 and 123456 are the same number, but the old password has to match as text.
        QTest::newRow("leading zero differs") << ""
                                              << "admin"
                                              << "admin"
                                              << "0123456"
                                              << "2468" << Outcome::WrongPassword;
        // An unknown code gives the same outcome as a wrong password, so the caller cannot tell
        // the two apart.
        QTest::newRow("unknown operator") << ""
                                          << "admin"
                                          << "nobody"
                                          << "123456"
                                          << "2468" << Outcome::WrongPassword;
        // pd may still hold a password as plain text. It is accepted as the old password, and the
        // change replaces it with a hash, which is checked after the call.
        QTest::newRow("legacy plain text") << "888"
                                           << "admin"
                                           << "admin"
                                           << "888"
                                           << "2468" << Outcome::Done;
        // An empty pd matches no old password, not even 0, so an operator without a password
        // cannot get one through this call.
        QTest::newRow("no password stored") << "''"
                                            << "admin"
                                            << "admin"
                                            << "0"
                                            << "2468" << Outcome::WrongPassword;
        // changePassword() answers an empty new password with BadPassword; the separate outcome
        // EmptyPassword comes from changeOperator().
        QTest::newRow("empty new password") << ""
                                            << "admin"
                                            << "admin"
                                            << "123456"
                                            << "" << Outcome::BadPassword;
        QTest::newRow("unusable new password") << ""
                                               << "admin"
                                               << "admin"
                                               << "123456"
                                               << "1.5" << Outcome::BadPassword;
        // Only the built-in operator changes another operator's password.
        QTest::newRow("another operator's") << ""
                                            << "bob"
                                            << "admin"
                                            << "123456"
                                            << "2468" << Outcome::NotAllowed;
        // The right to change is tested before the old password: wrong or right, bob gets the same
        // NotAllowed and learns nothing about admin's password.
        QTest::newRow("another operator's, old password wrong") << ""
                                                                << "bob"
                                                                << "admin"
                                                                << "654321"
                                                                << "2468" << Outcome::NotAllowed;
        QTest::newRow("admin in another case is not it") << ""
                                                         << "Admin"
                                                         << "admin"
                                                         << "123456"
                                                         << "2468" << Outcome::NotAllowed;
    }
    void changePassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, actor);
        QFETCH(QString, code);
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(Outcome, outcome);
        addBob();
        // Two quotes stand for "write an empty pd", because an empty column already means "leave
        // admin's password 123456". Any other text, such as 888, goes into pd unhashed.
        if (stored == QLatin1String("''"))
            sql(QStringLiteral("update userk set pd='' where dm='admin'"));
        else if (!stored.isEmpty())
            sql(QStringLiteral("update userk set pd='%1' where dm='admin'").arg(stored));
        // admin's row is watched even when code is "nobody", so a password written to the wrong
        // operator is noticed.
        const QString before = column(admin, QStringLiteral("pd"));
        QCOMPARE(OperatorStore::changePassword(m_db.get(), actor, code, oldPw, newPw), outcome);
        if (outcome != Outcome::Done) {
            QCOMPARE(column(admin, QStringLiteral("pd")), before);
            return;
        }
        QVERIFY(PasswordHash::isHash(column(admin, QStringLiteral("pd"))));
        QVERIFY(canLogIn(admin, newPw));
        QVERIFY(!canLogIn(admin, oldPw));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after the
// class, at the end of the same source.
HETONG_DB_TEST_MAIN(TestOperatorStore)
#include "tst_operatorstore.moc"
