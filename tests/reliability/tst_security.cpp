// Security on every backend: operator passwords stored only as hashes after a
// login, never shown in a message, a log line or an exported list; the
// operator writes refused to everyone but the built-in operator; and no SQL
// statement in the sources assembled from what a widget holds.

#include "customerstore.h"
#include "gridexport.h"
#include "operatorstore.h"
#include "passwordhash.h"
#include "query.h"
#include "reliabilitytally.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tformkhcx.h"
#include "tglobal.h"
#include "tloginfm.h"
#include "workbookreader.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Everything Qt logs while a test runs (qDebug, qWarning, ...).
QStringList g_log;
// Set when recordMessage is installed and put back in cleanupTestCase. Until then it is null, so
// recordMessage checks it before calling.
QtMessageHandler g_previousHandler = nullptr;

// Keeps the text in g_log for verifyNoSecret and then passes the message on, so that warnings
// still reach the normal test output.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_log << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// The source with comments and the contents of string literals blanked out,
// line breaks kept, so that positions and line numbers stay.
QString codeOnly(const QString &source)
{
    // A copy is overwritten character by character and never shortened or extended. An offset
    // found in the result is therefore valid in source too, which sqlFromWidgetTexts relies on
    // when it turns an offset into a line number.
    QString out = source;
    enum { Code, LineComment, BlockComment, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // At the last character next is a null QChar, which equals none of the characters tested
        // below, so the end of the text needs no case of its own.
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        // Only the state changes here and the character itself stays. The quotes around a literal
        // and the first slash of a comment therefore remain in the result, while what follows them
        // is blanked.
        case Code:
            if (c == u'/' && next == u'/')
                state = LineComment;
            else if (c == u'/' && next == u'*')
                state = BlockComment;
            else if (c == u'"')
                state = String;
            else if (c == u'\'')
                state = Char;
            // This continue belongs to the for loop, not the switch. Each case ends this way, so
            // none falls through into the next.
            continue;
        case LineComment:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            continue;
        case BlockComment:
            // Both characters of the end mark are blanked and the second is skipped. Otherwise its
            // slash would be read again as code and could open a new comment together with a
            // following slash or star.
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            continue;
        case String:
        case Char:
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal: in "a\"b" the state returns to Code only at the last quote. A line break
            // after the backslash is left in place to keep the line count right.
            if (c == u'\\') {
                out[i] = u' ';
                if (i + 1 < out.size() && out[i + 1] != u'\n')
                    out[i + 1] = u' ';
                ++i;
            } else if ((state == String && c == u'"') || (state == Char && c == u'\'')) {
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            continue;
        }
    }
    return out;
}

// Statements of file whose SQL text (the argument of add, prepare or exec)
// takes a widget's text, directly or through variables assigned from one, as
// "file:line: code".
QStringList sqlFromWidgetTexts(const QString &source, const QString &file)
{
    // The empty parentheses are part of the pattern: only a call without arguments counts as
    // reading a widget.
    static const QRegularExpression widgetText(
        QStringLiteral("\\b(?:text|currentText|toPlainText|displayText)\\s*\\(\\s*\\)"));
    // Captures the variable name and what is assigned to it, up to the next semicolon or brace. It
    // covers =, += and brace initialisation; the lookahead keeps the comparison == out.
    static const QRegularExpression assignment(
        QStringLiteral("\\b([A-Za-z_]\\w*)\\s*(?:\\+=|=(?!=)|\\{)([^;{}]*)"));
    static const QRegularExpression call(
        QStringLiteral("(?:->|\\.)\\s*(?:add|prepare|exec)\\s*\\("));

    // All patterns run on the blanked text, so words inside comments and literals cannot match.
    // The original source is used only to quote the offending line.
    const QString code = codeOnly(source);
    // Compares whole words: with name in the list, name.trimmed() counts but m_name and filename
    // do not.
    const auto mentions = [](const QString &text, const QStringList &names) {
        for (const QString &name : names) {
            if (text.contains(QRegularExpression(
                    QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)))))
                return true;
        }
        return false;
    };
    // Variables assigned from a widget's text, and those assigned from them.
    QStringList tainted;
    // Repeats until a pass adds no name, because a variable may be assigned from one that is only
    // recognised later in the text. Starting at -1 forces the first pass. The loop ends because a
    // name is added only once and the text holds finitely many. Names are collected for the whole
    // source, not per scope, so the same name in another function counts as well.
    for (qsizetype known = -1; known != tainted.size();) {
        known = tainted.size();
        for (auto it = assignment.globalMatch(code); it.hasNext();) {
            const auto m = it.next();
            if (!tainted.contains(m.captured(1))
                && (widgetText.match(m.captured(2)).hasMatch() || mentions(m.captured(2), tainted)))
                tainted << m.captured(1);
        }
    }

    QStringList findings;
    const QStringList lines = source.split(u'\n');
    for (auto it = call.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // The pattern has already consumed the opening parenthesis, so depth starts at 1 and the
        // loop stops just behind the matching closing one. Nested calls such as
        // arg(box->currentText()) stay inside the argument. Parentheses within literals were
        // blanked and cannot upset the count. If no match is found, the argument runs to the end
        // of the text.
        qsizetype end = m.capturedEnd();
        for (int depth = 1; end < code.size() && depth > 0; ++end) {
            if (code[end] == u'(')
                ++depth;
            else if (code[end] == u')')
                --depth;
        }
        const QString argument = code.mid(m.capturedEnd(), end - m.capturedEnd());
        if (widgetText.match(argument).hasMatch() || mentions(argument, tainted)) {
            // Counts from zero, as lines is indexed; the report adds one. It is the line where the
            // call starts, even when the widget's text is read further down in the same statement.
            const int line = int(code.left(m.capturedStart()).count(u'\n'));
            // The quoted code is filled in last, so that a %1 or %2 within it is not taken for a
            // place marker by a later arg.
            findings << QStringLiteral("%1:%2: %3")
                            .arg(file)
                            .arg(line + 1)
                            .arg(lines.value(line).trimmed());
        }
    }
    return findings;
}

} // namespace

// Each test function runs between init and cleanup, which give it its own database, connection and
// prompter as well as an empty session and log. Only m_tally carries over from one test to the
// next; cleanupTestCase records it at the end. The sources are checked by noSqlFromWidgetTexts
// with the same scanner that scannerFindsSqlFromWidgets tries out on small samples.
class TestSecurity : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // The connection the tests use to prepare and inspect rows; the login test gives the dialog a
    // separate one.
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    ReliabilityTally m_tally;

    // Looked for as a substring in messages, logs, rows and exports, so it must not occur by
    // chance in any other test data.
    static constexpr const char password[] = "7310529";

    // Binds values to the question marks in the order given. On failure only the statement is
    // logged, never the values: one of them can be the password, and the warning would land in
    // g_log, which is searched for it.
    bool sql(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery q(m_db->connection());
        q.prepare(statement);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning("%s", qPrintable(statement));
            return false;
        }
        return true;
    }

    // Every operator row, all columns, sorted.
    QStringList operators()
    {
        // The pd column is read too, so comparing two results also reveals a changed password, not
        // just added, deleted or renamed operators.
        QSqlQuery q(m_db->connection());
        q.exec(QStringLiteral("select dm, loginuser, userid, pd, grant1 from userk"));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << q.value(c).toString();
            out << cells.join(u'|');
        }
        // The query has no order by, so the database may return the rows in any order; sorting
        // makes two results comparable.
        out.sort();
        return out;
    }

    QString storedPassword(const QString &code)
    {
        QSqlQuery q(m_db->connection());
        q.prepare(QStringLiteral("select pd from userk where dm=?"));
        q.addBindValue(code);
        q.exec();
        // Without such an operator the result is an empty string, which callers have to tell apart
        // from a stored value.
        return q.next() ? q.value(0).toString() : QString();
    }

    // Fails when text shows the password or any stored hash.
    void verifyNoSecret(const QStringList &texts, const char *where)
    {
        // The hashes are read afresh at each call, so they are those in force after the actions
        // under test.
        const QStringList hashes
            = { storedPassword(QStringLiteral("admin")), storedPassword(QStringLiteral("bob")) };
        for (const QString &t : texts) {
            QVERIFY2(!t.contains(QLatin1String(password)),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), t)));
            // Encoded Argon2 hashes start with this mark, so a hash that has since been replaced,
            // or that belongs to another operator, is found as well.
            QVERIFY2(!t.contains(QLatin1String("$argon2")),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), t)));
            for (const QString &h : hashes) {
                // Every string contains the empty string, so without this test a missing operator
                // would make each text fail.
                if (!h.isEmpty())
                    QVERIFY2(!t.contains(h), where);
            }
        }
    }

private Q_SLOTS:
    // Installed once for all tests; init merely empties the list between them.
    void initTestCase() { g_previousHandler = qInstallMessageHandler(recordMessage); }
    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previousHandler);
        m_tally.record(QStringLiteral("tst_security"));
    }

    void init()
    {
        // The order matters: the connection is opened with the settings of the database created
        // just before it.
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("security"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        m_prompter = std::make_unique<ScriptedPrompter>();
        // The session is global. Without the reset, loginOk from an earlier data row could make a
        // failed login look successful.
        session() = Session();
        // Comes last, so that messages from the setup above are not searched.
        g_log.clear();
    }
    void cleanup()
    {
        // Released in the reverse order of init, so the connection goes before the database it was
        // opened on.
        m_prompter.reset();
        m_db.reset();
        m_tdb.reset();
    }

    // A password an older database kept as plain text is a hash after the
    // operator's login; failed attempts show neither the password nor a
    // hash, and nothing logged does.
    void noPlainPasswordAfterLogin_data()
    {
        QTest::addColumn<QStringList>("tries"); // passwords typed, the last one right
        QTest::newRow("first try") << QStringList { password };
        // Two of these wrong entries contain the right password, so a message or log line that
        // repeats what was typed would be caught by the substring search.
        QTest::newRow("after wrong ones")
            << QStringList { "7310528", "73105290", "x7310529", password };
    }
    void noPlainPasswordAfterLogin()
    {
        QFETCH(QStringList, tries);
        // Written directly into the table rather than through OperatorStore::addOperator, because
        // the row has to hold the password as plain text.
        QVERIFY(sql(
            QStringLiteral("insert into userk(dm,loginuser,userid,pd,grant1) values(?,?,?,?,?)"),
            { QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002"),
              QString::fromLatin1(password), QString::fromUtf8(OperatorStore::allDistricts) }));

        QTemporaryDir dir;
        TGlobal settings(dir.filePath(QStringLiteral("hetong.ini")));
        const ConnectionSettings &cs = m_tdb->settings();
        settings.dbDriver = cs.backendName();
        settings.dbDatabase = cs.database;
        settings.dbPort = cs.port;
        settings.dbUser = cs.user;
        settings.str_pass = cs.password;
        Tdbhouse loginDb(QStringLiteral("login"));
        Tloginfm login(nullptr, &settings, &loginDb);
        login.show();
        login.serverField()->setText(TestDatabase::current() == QLatin1String("postgres")
                                         ? cs.server
                                         : QStringLiteral("127.0.0.1"));
        // Both fields are filled again for each attempt, so the test does not depend on what a
        // failed login leaves in them.
        for (const QString &typed : tries) {
            login.codeField()->setText(QStringLiteral("bob"));
            login.passwordField()->setText(typed);
            login.login();
        }
        // Only the state after the last attempt counts, and that attempt uses the right password.
        QVERIFY(session().loginOk);

        // No column of any operator holds the password.
        const QString pd = storedPassword(QStringLiteral("bob"));
        // Being a hash is not enough, since it could be one of some other text; the verify that
        // follows ties it to the password that was typed.
        QVERIFY(PasswordHash::isHash(pd));
        QVERIFY(PasswordHash::verify(pd, QString::fromLatin1(password)));
        QVERIFY(PasswordHash::isHash(storedPassword(QStringLiteral("admin"))));
        for (const QString &row : operators())
            QVERIFY2(!row.contains(QLatin1String(password)), qPrintable(row));

        verifyNoSecret(m_prompter->messages, "message");
        verifyNoSecret(m_prompter->captions, "caption");
        verifyNoSecret(g_log, "log");
        ++m_tally.operations;
    }

    // The lists' exports hold no password or hash, even where an operator
    // code appears.
    void noPasswordInExports()
    {
        QCOMPARE(OperatorStore::addOperator(
                     m_db.get(), QStringLiteral("admin"),
                     { QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002") },
                     QString::fromLatin1(password)),
                 OperatorStore::Outcome::Done);
        CustomerStore::Customer c;
        c.khmc = QStringLiteral("宏达机械");
        // The customer carries the operator's code, so the exported row has a value in common with
        // the operator table.
        c.khdh = QStringLiteral("bob");
        c.djh = QStringLiteral("C1");
        QCOMPARE(CustomerStore::save(m_db.get(), c, CustomerStore::Mode::Change, QString()),
                 CustomerStore::Saved::Added);

        QTemporaryDir dir;
        // Replaces the opener with one that does nothing and reports success. It stays set beyond
        // this function until the call with {} below. No check stands between the two calls,
        // because a failing QVERIFY or QCOMPARE would return and leave it in place for later
        // tests.
        GridExport::setOpener([](const QString &) { return true; });
        TFormkhcx list;
        list.show();
        // The buttons are found by their caption. If the caption changes nothing is clicked, and
        // the test then fails when it opens the workbook or counts its rows.
        for (QPushButton *b : list.findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("查询"))
                b->click();
        }
        const QString file = dir.filePath(QStringLiteral("customers.xlsx"));
        // The file name has to be queued before the click, because click() runs the connected
        // slots before it returns.
        m_prompter->files << file;
        for (QPushButton *b : list.findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("导出Excel"))
                b->click();
        }
        GridExport::setOpener({});
        WorkbookReader book;
        QVERIFY2(book.open(file), qPrintable(book.errorString()));
        // Makes sure that the customer was really exported; an empty sheet would pass the search
        // for secrets without proving anything.
        QCOMPARE(book.rowCount(), 2);
        QStringList cells;
        for (int r = 0; r < book.rowCount(); ++r)
            cells << book.row(r);
        verifyNoSecret(cells, "export");
        verifyNoSecret(m_prompter->messages, "message");
        verifyNoSecret(g_log, "log");
    }

    // Only the built-in operator, exactly "admin", may add, change or
    // delete operators; refused writes change no row.
    void operatorWritesOnlyByAdmin_data()
    {
        QTest::addColumn<QString>("actor");
        // Each code differs from "admin", some only in case or by a blank, so a comparison that
        // ignores either would let them through. The last one would change a statement's meaning
        // if it were pasted into the SQL text.
        QTest::newRow("other operator") << "bob";
        QTest::newRow("upper case") << "ADMIN";
        QTest::newRow("blank before") << " admin";
        QTest::newRow("blank after") << "admin ";
        QTest::newRow("empty") << "";
        QTest::newRow("quote") << "admin' --";
    }
    void operatorWritesOnlyByAdmin()
    {
        QFETCH(QString, actor);
        using OperatorStore::Outcome;
        QCOMPARE(OperatorStore::addOperator(
                     m_db.get(), QStringLiteral("admin"),
                     { QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002") },
                     QStringLiteral("1111")),
                 Outcome::Done);
        // Taken after bob was added, so that the refused changes and the deletion have a real row
        // they could damage.
        const QStringList before = operators();

        QCOMPARE(OperatorStore::mayManage(actor), false);
        QCOMPARE(OperatorStore::addOperator(
                     m_db.get(), actor,
                     { QStringLiteral("eve"), QStringLiteral("夏娃"), QStringLiteral("003") },
                     QStringLiteral("2222")),
                 Outcome::NotAllowed);
        // The code, name and number are the ones bob already has. If the change got through, only
        // pd would differ, which operators() also reads.
        QCOMPARE(OperatorStore::changeOperator(
                     m_db.get(), actor, QStringLiteral("bob"),
                     { QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002") },
                     QStringLiteral("3333")),
                 Outcome::NotAllowed);
        QCOMPARE(OperatorStore::changeOperator(
                     m_db.get(), actor, QStringLiteral("admin"),
                     { QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("001") },
                     QStringLiteral("3333")),
                 Outcome::NotAllowed);
        QCOMPARE(OperatorStore::deleteOperator(m_db.get(), actor, QStringLiteral("bob")),
                 Outcome::NotAllowed);
        // Another operator's password is not theirs to change, even with the
        // right old one; their own changes only with the old one.
        QCOMPARE(OperatorStore::changePassword(m_db.get(), actor, QStringLiteral("admin"),
                                               QStringLiteral("123456"), QStringLiteral("4444")),
                 Outcome::NotAllowed);
        // Here bob acts on his own row, so the refusal comes from the old password: 2222 is given,
        // but he was created with 1111.
        QCOMPARE(OperatorStore::changePassword(m_db.get(), QStringLiteral("bob"),
                                               QStringLiteral("bob"), QStringLiteral("2222"),
                                               QStringLiteral("4444")),
                 Outcome::WrongPassword);
        // Stands for the six refused calls above and must be kept in step with them. A failed
        // comparison returns earlier, so it is counted only when all six were refused.
        m_tally.badInputs += 6;
        const QStringList after = operators();
        // Counted before the QCOMPARE, which would leave the function on a difference and skip the
        // tally.
        if (after != before)
            ++m_tally.lost;
        QCOMPARE(after, before);
        QVERIFY(
            PasswordHash::verify(storedPassword(QStringLiteral("bob")), QStringLiteral("1111")));
        QVERIFY(PasswordHash::verify(storedPassword(QStringLiteral("admin")),
                                     QStringLiteral("123456")));
    }

    void scannerFindsSqlFromWidgets_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("concatenated text") << "void f() {\n    q->add(QStringLiteral(\"select * "
                                              "from t where a='\") + m_edit->text() + \"'\");\n}\n"
                                           << QStringList { "2" };
        QTest::newRow("arg of a combo box") << "q->add(QStringLiteral(\"select * from t where "
                                               "a='%1'\")\n      .arg(box->currentText()));\n"
                                            << QStringList { "1" };
        QTest::newRow("through a variable")
            << "const QString name = m_name->text().trimmed();\nQSqlQuery q;\nq.exec(\"delete from "
               "t where n='\" + name + \"'\");\n"
            << QStringList { "3" };
        QTest::newRow("through two variables")
            << "QString name = box->currentText();\nQString sql = QStringLiteral(\"select * from t "
               "where n='%1'\").arg(name);\nq->add(sql);\n"
            << QStringList { "3" };
        QTest::newRow("notes into prepare")
            << "sql.prepare(QString(\"update t set n='%1'\").arg(notes->toPlainText()));\n"
            << QStringList { "1" };
        // The widget's text goes to setParam, which the call pattern does not include; the add
        // itself receives only a fixed text.
        QTest::newRow("bound value")
            << "q->add(QStringLiteral(\"select * from t where "
               "a=:a\"));\nq->setParam(QStringLiteral(\"a\"), m_edit->text());\n"
            << QStringList {};
        QTest::newRow("in a comment") << "// q->add(\"x\" + e->text());\n/* q.exec(e->text()) */\n"
                                      << QStringList {};
        QTest::newRow("in a string") << "q->add(QStringLiteral(\"select text() from t\"));\n"
                                     << QStringList {};
        // This exec matches the call pattern, but its argument is empty, so the variable filled
        // from a widget afterwards does not matter.
        QTest::newRow("dialog exec") << "dialog.exec();\nconst QString s = e->text();\n"
                                     << QStringList {};
    }
    void scannerFindsSqlFromWidgets()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, lines);
        QStringList found;
        // A finding reads like "x.cpp:3: q.exec(...)", so the second field between colons is the
        // line number; further colons in the quoted code do no harm.
        for (const QString &f : sqlFromWidgetTexts(source, QStringLiteral("x.cpp")))
            found << f.section(u':', 1, 1);
        QCOMPARE(found, lines);
    }

    void noSqlFromWidgetTexts()
    {
        // The result depends on the source files and not on the database, so one backend is
        // enough.
        if (TestDatabase::current() != TestDatabase::backends().value(0))
            QSKIP("the sources are checked once");
        const QString root = qEnvironmentVariable("HETONG_TEST_SRC");
        QVERIFY2(!root.isEmpty(), "HETONG_TEST_SRC is not set");
        QStringList findings;
        int files = 0;
        QDirIterator it(root + QStringLiteral("/src"), { QStringLiteral("*.cpp") }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Removes the root and the slash after it, so that findings show paths beginning with
            // src/.
            findings
                += sqlFromWidgetTexts(QString::fromUtf8(f.readAll()), path.mid(root.size() + 1));
            ++files;
        }
        // Guards against a wrong directory: without any files the list of findings would be empty
        // and the test would pass unchecked.
        QVERIFY(files > 50);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    }
};

HETONG_DB_TEST_MAIN(TestSecurity)
#include "tst_security.moc"
