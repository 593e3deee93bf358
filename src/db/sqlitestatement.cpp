/*
 * Runs one prepared statement directly through the SQLite C interface on the connection's own
 * handle. The constructor checks the handle and prepares; callers then bind values and either call
 * exec() or loop on next() and text(). Both ways end with a reset and cleared bindings, so the
 * next round must bind all its values again. SQLite's refusals go through fail(), which throws
 * DbError. The object must be destroyed before its connection is closed.
 */
#include "sqlitestatement.h"

#include "dberror.h"
#include "sqlitelibrary.h"
#include "tdbhouse.h"

#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

SqliteStatement::SqliteStatement(Tdbhouse *db, const QString &sql)
    : m_db(db)
{
    const QVariant handle = db->connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("数据库连接不是SQLite连接。"));
    if (!SqliteLibrary::sharedWith(db->connection().driver()))
        throw DbError(QStringLiteral("SQLite驱动使用的SQLite库不是本程序的SQLite库。"));
    m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_handle)
        throw DbError(db->errorText(QSqlError()));
    // The length is given in bytes, two for each UTF-16 unit. The persistent flag tells SQLite
    // that the statement will be kept and used many times.
    const int rc = sqlite3_prepare16_v3(m_handle, sql.utf16(), int(sql.size() * sizeof(char16_t)),
                                        SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Unable to execute statement"), rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int index, const QString &text)
{
    // A null string becomes NULL while an empty one stays empty text. SQLITE_STATIC makes SQLite
    // keep the caller's pointer without copying, so a temporary string must not be passed.
    const int rc = text.isNull()
        ? sqlite3_bind_null(m_statement, index)
        : sqlite3_bind_text16(m_statement, index, text.utf16(), int(text.size() * sizeof(char16_t)),
                              SQLITE_STATIC);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Unable to bind parameters"), rc);
}

void SqliteStatement::bindUtf8(int index, QByteArrayView text)
{
    // The literal "" gives an empty view a valid pointer, since SQLite would bind NULL for a null
    // one.
    const int rc = text.isNull()
        ? sqlite3_bind_null(m_statement, index)
        : sqlite3_bind_text(m_statement, index, text.isEmpty() ? "" : text.data(), int(text.size()),
                            SQLITE_STATIC);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Unable to bind parameters"), rc);
}

void SqliteStatement::bind(int index, double value)
{
    const int rc = sqlite3_bind_double(m_statement, index, value);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Unable to bind parameters"), rc);
}

bool SqliteStatement::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    // Reset comes before fail() because that throws; the statement is then ready to run again
    // after an error too.
    sqlite3_reset(m_statement);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("Unable to fetch row"), rc);
    sqlite3_clear_bindings(m_statement);
    return false;
}

QString SqliteStatement::text(int column) const
{
    const void *data = sqlite3_column_text16(m_statement, column);
    if (!data)
        return QString();
    // The size is asked after the text, because fetching the text may convert the value to UTF-16
    // and so change its length.
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    return QString(static_cast<const QChar *>(data), bytes / int(sizeof(QChar)));
}

int SqliteStatement::exec()
{
    int rc;
    // Rows the statement returns are stepped over and dropped.
    while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(m_statement);
        fail(QStringLiteral("Unable to fetch row"), rc);
    }
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    return sqlite3_changes(m_handle);
}

void SqliteStatement::fail(const QString &what, int code)
{
    // The same error the Qt driver would give, so messages read alike.
    const QSqlError error(what, QString::fromUtf8(sqlite3_errmsg(m_handle)),
                          QSqlError::StatementError, QString::number(code));
    throw DbError(m_db->errorText(error));
}
