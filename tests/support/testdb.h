#pragma once

#include "connectionsettings.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Databases for tests: a fresh SQLite file always, and a fresh PostgreSQL
// database when ./dev test has started its private cluster
// (HETONG_TEST_PG=host:port).
class TestDatabase
{
public:
    // A new database of the backend with the schema and the built-in operator.
    explicit TestDatabase(const QString &backend, bool withSchema = true);
    ~TestDatabase();

    const ConnectionSettings &settings() const { return m_settings; }
    QString backend() const { return m_backend; }

    static QStringList backends();
    // The backend the current run of a database test is on.
    static QString current();
    static void setCurrent(const QString &backend);

private:
    QString m_backend;
    ConnectionSettings m_settings;
    QTemporaryDir m_dir;
};

// Runs the test object once per available backend.
int runOnEveryBackend(QObject *test, int argc, char **argv);

#define HETONG_DB_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        return runOnEveryBackend(&tc, argc, argv);                                                 \
    }
