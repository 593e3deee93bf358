/*
 * Each TestDatabase is a separate database: a file for SQLite, or a newly created database on the
 * PostgreSQL server named by HETONG_TEST_PG, which the destructor drops. runOnEveryBackend()
 * repeats the whole test object for each backend and puts the backend's name in g_current, where
 * current() reads it. Creating and dropping go through adminExec(), which connects to the
 * maintenance database postgres. A database or schema that cannot be created ends the program
 * through qFatal().
 */
#include "testdb.h"

#include "databasesetup.h"
#include "passwordhash.h"
#include "statementlog.h"
#include "tdbhouse.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace {

QString g_current = QStringLiteral("sqlite");

bool adminExec(const QString &host, const QString &port, const QString &sql)
{
    // A unique name, as addDatabase() would replace a connection already registered under the same
    // one.
    const QString name
        = QStringLiteral("pgadmin-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setPort(port.toInt());
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            db.close();
        } else {
            qWarning("cannot reach the test cluster: %s", qPrintable(db.lastError().text()));
        }
    }
    // Only after the block, when db and q are gone: Qt requires that nothing still uses a
    // connection being removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

QStringList TestDatabase::backends()
{
    QStringList b { QStringLiteral("sqlite") };
    if (!qEnvironmentVariableIsEmpty("HETONG_TEST_PG")) {
        b << QStringLiteral("postgres");
    } else {
        // Warn once per process, however often the list is asked for.
        static bool warned = false;
        if (!warned)
            qWarning("HETONG_TEST_PG is not set: the PostgreSQL cases of this test are NOT RUN");
        warned = true;
    }
    return b;
}

QString TestDatabase::current()
{
    return g_current;
}

void TestDatabase::setCurrent(const QString &backend)
{
    g_current = backend;
}

TestDatabase::TestDatabase(const QString &backend, bool withSchema)
    : m_backend(backend)
{
    PasswordHash::useMinimalCostForTests();
    StatementLog::start();
    if (backend == QLatin1String("postgres")) {
        const QString spec = qEnvironmentVariable("HETONG_TEST_PG");
        // Splits at the last colon: "localhost:5433" gives server localhost and port 5433, and a
        // host with colons of its own stays whole.
        const int colon = spec.lastIndexOf(u':');
        m_settings.backend = Backend::Postgres;
        m_settings.server = spec.left(colon);
        m_settings.port = spec.mid(colon + 1);
        m_settings.user = QStringLiteral("postgres");
        // The id is 32 hex digits without dashes, and t_ keeps the name from starting with a
        // digit, so it needs no quoting in the SQL.
        m_settings.database
            = QStringLiteral("t_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        if (!adminExec(m_settings.server, m_settings.port,
                       QStringLiteral("CREATE DATABASE %1").arg(m_settings.database)))
            qFatal("cannot create a test database");
    } else {
        m_settings.backend = Backend::Sqlite;
        m_settings.database = m_dir.filePath(QStringLiteral("hetong.db"));
    }
    if (!withSchema) {
        if (m_settings.backend == Backend::Sqlite) {
            // An empty file: the embedded start would otherwise create one.
            QFile f(m_settings.database);
            f.open(QIODevice::WriteOnly);
        }
        return;
    }
    if (m_settings.backend == Backend::Sqlite) {
        QString error;
        if (!DatabaseSetup::createEmbedded(m_settings.database, &error))
            qFatal("cannot create the test database: %s", qPrintable(error));
    } else {
        Tdbhouse db(QStringLiteral("testdb-init"));
        QString error;
        if (!db.openConnection(m_settings, &error) || !DatabaseSetup::initDatabase(&db, &error))
            qFatal("cannot create the test schema: %s", qPrintable(error));
    }
}

TestDatabase::~TestDatabase()
{
    // FORCE ends sessions still connected, which would otherwise make the drop fail.
    if (m_settings.backend == Backend::Postgres)
        adminExec(
            m_settings.server, m_settings.port,
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_settings.database));
}

int runOnEveryBackend(QObject *test, int argc, char **argv)
{
    PasswordHash::useMinimalCostForTests();
    int failures = 0;
    for (const QString &b : TestDatabase::backends()) {
        TestDatabase::setCurrent(b);
        qInfo("=== backend: %s", qPrintable(b));
        // qExec() returns the number of failed tests, so 1 on SQLite and 2 on PostgreSQL give 3.
        // The same object serves each pass, so its members carry over.
        failures += QTest::qExec(test, argc, argv);
    }
    return failures;
}
