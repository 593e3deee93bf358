/*
 * Checks how a typed server and the settings become connection parameters, how these are written
 * into an ODBC string, and what opening a database leaves behind on success or failure. The
 * conversions are tested on a ConnectionSettings alone; the two opening tests hand one to a
 * Tdbhouse, which answers with a bool and an error text. Stored password forms are tested through
 * PasswordHash. The tests share no members, so each builds what it needs and none depends on
 * another having run.
 */
#include "connectionsettings.h"
#include "passwordhash.h"
#include "tdbhouse.h"
#include "tglobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// How the connection is built from the settings and the server typed, and
// what a failure tells.
class TestConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverAndPort_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::newRow("sql server default port") << "sqlserver"
                                                 << "127.0.0.1"
                                                 << "127.0.0.1"
                                                 << "5231";
        QTest::newRow("typed port wins") << "sqlserver"
                                         << "srv,1433"
                                         << "srv"
                                         << "1433";
        QTest::newRow("postgres default") << "postgres"
                                          << "db.local"
                                          << "db.local"
                                          << "5432";
        QTest::newRow("postgres typed") << "postgres"
                                        << "db.local,6543"
                                        << "db.local"
                                        << "6543";
        // A comma with nothing after it counts as no port: "db.local," yields db.local and the
        // driver's 5432, not an empty port.
        QTest::newRow("empty typed port") << "postgres"
                                          << "db.local,"
                                          << "db.local"
                                          << "5432";
    }
    void serverAndPort()
    {
        QFETCH(QString, driver);
        QFETCH(QString, typed);
        QFETCH(QString, server);
        QFETCH(QString, port);
        QTemporaryDir dir;
        // Declared after dir, so g is destroyed before the directory holding its settings file is
        // removed.
        TGlobal g(dir.filePath(QStringLiteral("c.ini")));
        g.dbDriver = driver;
        // Rows that type no port expect this value back, so it has to agree with the defaults in
        // the table.
        g.dbPort
            = driver == QLatin1String("postgres") ? QStringLiteral("5432") : QStringLiteral("5231");
        const ConnectionSettings cs = ConnectionSettings::fromSettings(g, typed);
        QCOMPARE(cs.server, server);
        QCOMPARE(cs.port, port);
        QCOMPARE(cs.password, QStringLiteral("740596")); // str_pass
    }

    void odbcStringKeepsValuesAsData()
    {
        ConnectionSettings cs;
        cs.backend = Backend::SqlServer;
        cs.server = QStringLiteral("srv");
        cs.port = QStringLiteral("1433");
        cs.database = QStringLiteral("hetong");
        cs.user = QStringLiteral("sa");
        // Written raw, the semicolon would end the attribute and the brace would end a quoted
        // value.
        cs.password = QStringLiteral("a;b}c");
        cs.odbcDriver = QStringLiteral("FreeTDS");
        const QString s = cs.odbcConnectionString();
        // The value is put in braces and a closing brace inside it is doubled, so a;b}c becomes
        // {a;b}}c}.
        QVERIFY(s.contains(QStringLiteral("PWD={a;b}}c};")));
        QVERIFY(s.contains(QStringLiteral("SERVER={srv};PORT={1433};")));
    }

    void embeddedDatabaseIsCreatedOnFirstOpen()
    {
        QTemporaryDir dir;
        ConnectionSettings cs;
        cs.backend = Backend::Sqlite;
        // The directory sub does not exist yet, so open() has to create it before the file.
        cs.database = dir.filePath(QStringLiteral("sub/hetong.db"));
        Tdbhouse db(QStringLiteral("embedded"));
        QString error;
        QVERIFY2(db.open(cs, &error), qPrintable(error));
        QVERIFY(QFile::exists(cs.database));
        QVERIFY(!QFile::exists(cs.database + QStringLiteral(".new")));
        db.close();
        // A second start opens the same file.
        QVERIFY2(db.open(cs, &error), qPrintable(error));
    }

    void failedConnectionNeverShowsPassword()
    {
        ConnectionSettings cs;
        cs.backend = Backend::Postgres;
        cs.server = QStringLiteral("127.0.0.1");
        cs.port = QStringLiteral("1"); // nothing listens there
        cs.database = QStringLiteral("hetong");
        cs.user = QStringLiteral("sa");
        cs.password = QStringLiteral("Very$ecret9");
        Tdbhouse db(QStringLiteral("failing"));
        QString error;
        QVERIFY(!db.open(cs, &error));
        // Checked first, because an empty error would pass the next check without proving
        // anything.
        QVERIFY(!error.isEmpty());
        QVERIFY(!error.contains(cs.password));
        QVERIFY(!db.isOpen());
    }

    void passwordHashes()
    {
        const QString h = PasswordHash::hash(QStringLiteral("740596"));
        QVERIFY(PasswordHash::isHash(h));
        QVERIFY(!h.contains(QStringLiteral("740596")));
        // Equal passwords give different hashes, so a stored hash can be checked only through
        // verify(), not by comparing two hashes.
        QVERIFY(h != PasswordHash::hash(QStringLiteral("740596"))); // salted
        QVERIFY(PasswordHash::verify(h, QStringLiteral("740596")));
        // Compared as numbers the two would be equal; the leading zero has to count.
        QVERIFY(!PasswordHash::verify(h, QStringLiteral("0740596")));
        // A plain text left by an older database still matches, exactly.
        QVERIFY(PasswordHash::verify(QStringLiteral("123"), QStringLiteral("123")));
        QVERIFY(!PasswordHash::verify(QStringLiteral("123"), QStringLiteral("0123")));
        // Two null strings are equal as text, yet a missing stored password must match nothing.
        QVERIFY(!PasswordHash::verify(QString(), QString()));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
