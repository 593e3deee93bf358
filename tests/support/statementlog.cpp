/*
 * Gathers distinct pairs of backend and SQL text while the program runs and writes them as JSON
 * lines when it exits. start() hooks observe() into Query and registers writeAll() with atexit;
 * both work on g_seen under g_mutex. Nothing is hooked unless the environment names an output
 * directory.
 */
#include "statementlog.h"

#include "query.h"
#include "sqldialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>

#include <cstdlib>

namespace {

QMutex g_mutex;
// Backend as int, with the text; a statement prepared again adds nothing.
QSet<std::pair<int, QString>> g_seen;
bool g_started = false;
QString g_program;

QString backendName(Backend b)
{
    switch (b) {
    case Backend::Sqlite:
        return QStringLiteral("sqlite");
    case Backend::Postgres:
        return QStringLiteral("postgres");
    case Backend::SqlServer:
        return QStringLiteral("sqlserver");
    }
    return QStringLiteral("unknown");
}

void observe(Backend backend, const QString &sql)
{
    // What SQL Server gets in place of a text with the pieces in which the
    // dialects differ (SqlDialect); such a text is checked in that form.
    QString onSqlServer;
    if (backend != Backend::SqlServer) {
        // Converted before the lock is taken, so the mutex covers only the inserts.
        onSqlServer = SqlDialect::withPinyinOrder(backend).carriedTo(
            sql, SqlDialect::withPinyinOrder(Backend::SqlServer));
    }
    QMutexLocker lock(&g_mutex);
    g_seen.insert({ int(backend), sql });
    if (!onSqlServer.isEmpty() && onSqlServer != sql)
        g_seen.insert({ int(Backend::SqlServer), onSqlServer });
}

void writeAll()
{
    const QString dir = qEnvironmentVariable("HETONG_STATEMENT_DIR");
    QMutexLocker lock(&g_mutex);
    if (dir.isEmpty() || g_seen.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(g_program + QStringLiteral(".jsonl")));
    // A later run of the same program replaces its file rather than adding to it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const auto &[backend, sql] : std::as_const(g_seen)) {
        const QJsonObject o { { QStringLiteral("backend"), backendName(Backend(backend)) },
                              { QStringLiteral("sql"), sql } };
        // Compact JSON escapes line breaks within the SQL, so each object stays on one line. QSet
        // yields the objects in no fixed order.
        f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    }
}

} // namespace

void StatementLog::start()
{
    if (g_started || qEnvironmentVariableIsEmpty("HETONG_STATEMENT_DIR"))
        return;
    g_started = true;
    // The application object is gone when the log is written at exit.
    g_program = QCoreApplication::instance()
        ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
        : QStringLiteral("program-%1").arg(QCoreApplication::applicationPid());
    Query::setStatementObserver(observe);
    // Registered after g_seen was constructed, so the handler runs before its destructor.
    std::atexit(writeAll);
}
