/*
 * Starts the admin program as a process of its own and judges it by exit code, output and what the
 * database holds afterwards. Before each data row, init() makes a test database, a connection to
 * it and a settings file that leads the program to the same database. The tests record the state
 * through that connection, run the program, and compare the state again. A refused run must
 * therefore show both the right message and an unchanged database.
 */
#include "passwordhash.h"
#include "programrun.h"
#include "query.h"
#include "schemaupgrade.h"
#include "tdbhouse.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The admin tool as an administrator runs it, on every backend: a lost
// password reset from standard input, and settings it refuses.
class TestAdmin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // The test's own connection, beside the one the program opens; it must be gone before m_tdb
    // is.
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;

    using Run = ProgramRun;

    // Writes the text in GBK. QVERIFY returns from this helper only, so after a failed open the
    // test is marked as failed but the caller still runs on.
    static void writeFile(const QString &path, const QString &text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringEncoder("GBK").encode(text));
    }

    // Passes the arguments on unchanged, so a caller puts options such as --settings in front of
    // the command itself.
    Run admin(const QStringList &arguments, const QByteArray &input = QByteArray())
    {
        return ProgramRun::start(ProgramRun::adminProgram(), arguments, input);
    }

    // The admin tool on the test database, through a settings file of its own.
    Run reset(const QStringList &arguments, const QByteArray &input)
    {
        const ConnectionSettings &cs = m_tdb->settings();
        return admin(QStringList { QStringLiteral("--settings"), m_settings,
                                   QStringLiteral("--server"),
                                   cs.server.isEmpty() ? QStringLiteral("127.0.0.1") : cs.server,
                                   QStringLiteral("reset-password") }
                         + arguments,
                     input);
    }

    // Returns the stored text as it is, hashed or plain, so that callers can compare it exactly or
    // hand it to PasswordHash::verify(). The query is closed so that no result stays open on this
    // connection while the program writes.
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

private Q_SLOTS:
    // Qt Test runs this before every data row, not once per function, so no row sees what an
    // earlier one changed.
    void init()
    {
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("test"));
        QString error;
        QVERIFY2(m_db->openConnection(m_tdb->settings(), &error), qPrintable(error));
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = m_dir->filePath(QStringLiteral("hetong.ini"));
        const ConnectionSettings &cs = m_tdb->settings();
        // One arg() call with all five values fills every place at once; a percent sign followed
        // by a digit inside a password is then not taken for another place.
        writeFile(m_settings,
                  QStringLiteral("[Judge]\r\nstr_pass=%1\r\n\r\n[Database]\r\n"
                                 "Driver=%2\r\nDatabase=%3\r\nPort=%4\r\nUser=%5\r\n")
                      .arg(cs.password, cs.backendName(), cs.database, cs.port, cs.user));
    }
    void cleanup()
    {
        // The connection goes first, then the database it was using, and the folder with the
        // settings file last.
        m_db.reset();
        m_tdb.reset();
        m_dir.reset();
    }

    // The new password comes twice from standard input, never from the
    // command line, and must be one the login accepts; anything else leaves
    // the stored password as it was.
    void resetPassword_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("password"); // what logs in afterwards
        QTest::addColumn<QString>("said"); // part of the output
        // The exit code is 0 for a reset, 1 when the typed password or the operator is refused,
        // and 2 when the arguments themselves are wrong. In the refused rows the password column
        // is 123456, which admin has from the start.
        QTest::newRow("typed twice")
            << QStringList { "admin" } << QByteArray("2468\n2468\n") << 0 << "2468"
            << "已重设";
        // The carriage return must not become part of the password, and the leading zeros must
        // survive: only the text 0077 may log in afterwards, not 77.
        QTest::newRow("line ends of Windows")
            << QStringList { "admin" } << QByteArray("0077\r\n0077\r\n") << 0 << "0077"
            << "已重设";
        QTest::newRow("another operator")
            << QStringList { "bob" } << QByteArray("55\n55\n") << 0 << "55"
            << "已重设";
        // Both lines would be accepted alone; they differ in the last digit only, so the
        // comparison is what refuses them.
        QTest::newRow("typed differently")
            << QStringList { "admin" } << QByteArray("2468\n2469\n") << 1 << "123456"
            << "不一致";
        QTest::newRow("letters") << QStringList { "admin" } << QByteArray("12ab\n12ab\n") << 1
                                 << "123456"
                                 << "数字";
        // Digits only, but too many: refused with the same message as letters, while two and four
        // digits pass in the rows above.
        QTest::newRow("eight digits")
            << QStringList { "admin" } << QByteArray("12345678\n12345678\n") << 1 << "123456"
            << "数字";
        // Two empty lines agree with each other, so the expected message is the one about digits
        // and not the one about a difference.
        QTest::newRow("empty") << QStringList { "admin" } << QByteArray("\n\n") << 1 << "123456"
                               << "数字";
        // The input ends before the second line; the first one alone must not be taken as
        // confirmed.
        QTest::newRow("typed once")
            << QStringList { "admin" } << QByteArray("2468\n") << 1 << "123456"
            << "没有读到";
        // The message has to repeat the name that was not found.
        QTest::newRow("unknown operator")
            << QStringList { "nobody" } << QByteArray("2468\n2468\n") << 1 << "123456"
            << "nobody";
        // The input would be good on its own; the surplus argument alone has to stop the run.
        QTest::newRow("password on the command line")
            << QStringList { "admin", "2468" } << QByteArray("2468\n2468\n") << 2 << "123456"
            << "reset-password";
        QTest::newRow("no operator named")
            << QStringList() << QByteArray("2468\n2468\n") << 2 << "123456"
            << "reset-password";
    }
    void resetPassword()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, password);
        QFETCH(QString, said);
        QSqlQuery add(m_db->connection());
        // Bob's password is stored as plain text. Where bob is not the one being reset, the last
        // check of this test relies on verify() accepting such a value.
        QVERIFY(add.exec(QStringLiteral("insert into userk(dm,loginuser,userid,pd,grant1) "
                                        "values('bob','鲍勃','002','1111','')")));
        // Chooses whose password is watched. value(0) gives an empty string for an empty list, so
        // the rows with no operator or an unknown one watch admin.
        const QString code = arguments.value(0) == QLatin1String("bob") ? QStringLiteral("bob")
                                                                        : QStringLiteral("admin");
        const QString before = storedPassword(code);

        const Run r = reset(arguments, input);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
        QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
        // The password typed never shows.
        QVERIFY(!r.out.contains(QStringLiteral("2468"))
                && !r.err.contains(QStringLiteral("2468\n")));
        const QString after = storedPassword(code);
        // Holds for both outcomes: the new password after a reset, the old one after a refusal.
        QVERIFY(PasswordHash::verify(after, password));
        if (exitCode != 0) {
            // Compares the stored text itself, so a refused run that wrote the same password again
            // in another form fails too.
            QCOMPARE(after, before);
            return;
        }
        // A reset must store a hash even where plain text stood before, as in bob's row, and the
        // old password must stop working.
        QVERIFY(PasswordHash::isHash(after));
        QVERIFY(!PasswordHash::verify(after,
                                      code == QLatin1String("bob") ? QStringLiteral("1111")
                                                                   : QStringLiteral("123456")));
        // The other operator keeps the password they had.
        const QString other
            = code == QLatin1String("bob") ? QStringLiteral("admin") : QStringLiteral("bob");
        QVERIFY(PasswordHash::verify(storedPassword(other),
                                     other == QLatin1String("bob") ? QStringLiteral("1111")
                                                                   : QStringLiteral("123456")));
    }

    // Each table's rows, in a stable order, as text: what an upgrade must
    // leave as it was.
    QHash<QString, QStringList> contents()
    {
        // Keys are table names in lower case, so look-ups do not depend on how a backend spells
        // them. Values are joined as text with a bar between them, which makes NULL and an empty
        // string look alike here.
        QHash<QString, QStringList> out;
        for (const QString &table : m_db->connection().tables(QSql::Tables)) {
            // These are SQLite's own tables, not part of the schema being upgraded.
            if (table.startsWith(QLatin1String("sqlite_")))
                continue;
            QSqlQuery q(m_db->connection());
            if (!q.exec(QStringLiteral("select * from ") + table))
                continue;
            QStringList rows;
            while (q.next()) {
                QStringList values;
                for (int c = 0; c < q.record().count(); ++c)
                    values << q.value(c).toString();
                rows << values.join(u'|');
            }
            // A select without an order may return rows in any sequence; sorting the joined text
            // makes two calls comparable.
            rows.sort();
            out.insert(table.toLower(), rows);
        }
        return out;
    }

    // hetong-admin upgrade on an older database: adds what it lacks, says
    // what, keeps every row; the second run finds nothing to do and changes
    // nothing. A database lacking the tables init-db makes is refused.
    void upgrade_data()
    {
        QTest::addColumn<QStringList>("drop"); // DROP statements making the older database
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("said"); // parts of the first run's output
        // Dropping the table takes its two indexes with it, so all three names must be reported as
        // added.
        QTest::newRow("no history table")
            << QStringList { "DROP TABLE h_xgjl" } << 0
            << QStringList { "数据库已升级", "h_xgjl", "ix_h_xgjl_bm_jlh", "ix_h_xgjl_sj" };
        QTest::newRow("one index missing") << QStringList { "DROP INDEX ix_h_xgjl_bm_jlh" } << 0
                                           << QStringList { "数据库已升级", "ix_h_xgjl_bm_jlh" };
        QTest::newRow("up to date") << QStringList() << 0 << QStringList { "无需升级" };
        // The history table is dropped as well, so there is something the tool could add. It must
        // still refuse because of h_hkb and leave the history table missing.
        QTest::newRow("not made by init-db")
            << QStringList { "DROP TABLE h_xgjl", "DROP TABLE h_hkb" } << 1
            << QStringList { "h_hkb", "init-db" };
    }
    void upgrade()
    {
        QFETCH(QStringList, drop);
        QFETCH(int, exitCode);
        QFETCH(QStringList, said);
        QSqlQuery q(m_db->connection());
        // Gives the comparison rows of its own in three tables, so that a lost or altered row
        // would show.
        QVERIFY(q.exec(QStringLiteral(
            "insert into userk(dm,loginuser,userid,pd,grant1) values('bob','鲍勃','002','','')")));
        QVERIFY(q.exec(QStringLiteral("insert into h_zyb(zy) values('货到付款')")));
        QVERIFY(q.exec(QStringLiteral("insert into x_zyb(zymc) values('定金')")));
        for (const QString &statement : drop)
            QVERIFY2(q.exec(statement), qPrintable(statement));
        // The drops went through a plain QSqlQuery that m_db does not see, so it is told to forget
        // before it is asked about the schema.
        m_db->forgetHistoryTable();
        const auto before = contents();
        // What is still to be done on the older database; a refused run must leave exactly this
        // list.
        const QStringList pending = SchemaUpgrade::pendingStatements(m_db.get());

        const ConnectionSettings &cs = m_tdb->settings();
        const QStringList arguments { QStringLiteral("--settings"), m_settings,
                                      QStringLiteral("--server"),
                                      cs.server.isEmpty() ? QStringLiteral("127.0.0.1") : cs.server,
                                      QStringLiteral("upgrade") };
        const Run first = admin(arguments);
        QVERIFY2(first.exitCode == exitCode, qPrintable(first.out + first.err));
        for (const QString &part : said)
            QVERIFY2((first.out + first.err).contains(part), qPrintable(first.out + first.err));
        // Rows alone would not show an added empty index, so the list of pending statements is
        // compared as well.
        if (exitCode != 0) {
            QCOMPARE(contents(), before);
            QCOMPARE(SchemaUpgrade::pendingStatements(m_db.get()), pending);
            return;
        }
        // Asks the database through this process, so success does not rest on the program's own
        // words.
        QCOMPARE(SchemaUpgrade::pendingStatements(m_db.get()), QStringList());
        QVERIFY(m_db->hasHistoryTable());
        auto after = contents();
        // take() returns the new table's rows, which must be none, and removes its entry. Without
        // that, the comparison below would fail over a table that was not there before.
        if (drop.contains(QStringLiteral("DROP TABLE h_xgjl"))) {
            QCOMPARE(after.take(QStringLiteral("h_xgjl")), QStringList());
            QVERIFY(!before.contains(QStringLiteral("h_xgjl")));
        }
        QCOMPARE(after, before);

        // The second run starts from the upgraded state and must leave it alone, the history table
        // included.
        const auto upgraded = contents();
        const Run second = admin(arguments);
        QVERIFY2(second.exitCode == 0, qPrintable(second.out + second.err));
        QVERIFY2(second.out.contains(QStringLiteral("无需升级")), qPrintable(second.out));
        QCOMPARE(contents(), upgraded);
        QCOMPARE(SchemaUpgrade::pendingStatements(m_db.get()), QStringList());
    }

    // A Driver the admin tool does not know, in the settings or in --driver,
    // is refused with the values it takes; the settings file stays as it is.
    void unknownDriverRefused_data()
    {
        QTest::addColumn<QString>("fileDriver");
        QTest::addColumn<QString>("option"); // --driver; empty: none
        QTest::addColumn<int>("exitCode");
        QTest::newRow("settings: pgsql") << "pgsql"
                                         << "" << 2;
        // Everything after the equals sign counts as the value: it begins with a known name but is
        // not one, and the message must show it whole.
        QTest::newRow("settings: comment after the value") << "postgres ; 或 sqlserver"
                                                           << "" << 2;
        QTest::newRow("option: pgsql") << "sqlite"
                                       << "pgsql" << 2;
        // An unknown name in the file does no harm once the option replaces it; the spelling
        // SQLite shows that case is ignored.
        QTest::newRow("option overrides the file") << "pgsql"
                                                   << "SQLite" << 0;
        QTest::newRow("settings: PostgreSQL") << "PostgreSQL"
                                              << "sqlite" << 0;
    }
    void unknownDriverRefused()
    {
        QFETCH(QString, fileDriver);
        QFETCH(QString, option);
        QFETCH(int, exitCode);
        // The outcome does not depend on the backend under test, so one pass with SQLite is
        // enough.
        if (TestDatabase::current() != QLatin1String("sqlite"))
            QSKIP("about the settings alone");
        const QString settings = m_dir->filePath(QStringLiteral("other.ini"));
        writeFile(settings,
                  QStringLiteral("[Database]\r\nDriver=%1\r\nDatabase=%2\r\n")
                      .arg(fileDriver, m_tdb->settings().database));
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        file.close();
        QStringList arguments { QStringLiteral("--settings"), settings };
        // The option rows name the SQLite test file too, so those that end with 0 have a real
        // database to check.
        if (!option.isEmpty())
            arguments << QStringLiteral("--driver") << option << QStringLiteral("--database")
                      << m_tdb->settings().database;
        const Run r = admin(arguments << QStringLiteral("check"));
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
        if (exitCode != 0) {
            const QString shown = option.isEmpty() ? fileDriver : option;
            // The message must repeat the refused value as it was given and list the names that
            // are accepted.
            for (const QString &part :
                 { shown, QStringLiteral("postgres"), QStringLiteral("postgresql"),
                   QStringLiteral("sqlserver"), QStringLiteral("mssql"), QStringLiteral("sqlite") })
                QVERIFY2(r.err.contains(part), qPrintable(r.err));
            // The file is to be named only if the bad value came from it, not from the option.
            if (option.isEmpty())
                QVERIFY2(r.err.contains(QDir::toNativeSeparators(settings)), qPrintable(r.err));
        }
        // The same QFile is opened again, so this reads what is on disk after the run and compares
        // it byte for byte.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
};

HETONG_DB_TEST_MAIN(TestAdmin)
#include "tst_admin.moc"
