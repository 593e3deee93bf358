/*
 * Supplies the SQL fragments that differ between the backends and rewrites finished statements
 * from one dialect to another. prepare() tests an open connection and picks one of the two
 * factories; after that a dialect is just a backend and a collate clause, and an empty clause
 * means no pinyin order. The text methods derive their answer from those two values without
 * touching the connection. carriedTo() relies on the same methods, so it recognises the fragments
 * exactly as they were produced.
 */
#include "sqldialect.h"

#include "pinyin.h"
#include "sqlitelibrary.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

constexpr char sqliteCollation[] = "PINYIN";

QString collateClause(Backend backend)
{
    switch (backend) {
    case Backend::Sqlite:
        return QStringLiteral("collate ") + QLatin1String(sqliteCollation);
    case Backend::Postgres:
        return QStringLiteral("collate \"zh-x-icu\"");
    case Backend::SqlServer:
        return QStringLiteral("COLLATE Chinese_PRC_CI_AS");
    }
    return QString();
}

// SQLite passes lengths in bytes and text without a guaranteed terminator, so the views are built
// from counts: 6 bytes make 3 UTF-16 units. SQLITE_UTF16_ALIGNED at the registration is what
// permits the cast to char16_t.
int comparePinyin(void *, int bytes1, const void *text1, int bytes2, const void *text2)
{
    const QStringView a(static_cast<const char16_t *>(text1), bytes1 / qsizetype(sizeof(char16_t)));
    const QStringView b(static_cast<const char16_t *>(text2), bytes2 / qsizetype(sizeof(char16_t)));
    return Pinyin::compareInPinyinOrder(a, b);
}

// Registers the collation on the connection's own handle; only a driver
// that runs on our SQLite library may be given a function of ours.
bool registerSqliteCollation(const QSqlDatabase &connection)
{
    const QSqlDriver *driver = connection.driver();
    if (!driver)
        return false;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    if (!SqliteLibrary::sharedWith(driver))
        return false;
    // The variant holds the pointer itself, so its data is the address of a sqlite3*. The type
    // name must have been checked before this cast.
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!db)
        return false;
    return sqlite3_create_collation_v2(db, sqliteCollation, SQLITE_UTF16_ALIGNED, nullptr,
                                       comparePinyin, nullptr)
        == SQLITE_OK;
}

bool postgresHasIcuChinese(const QSqlDatabase &connection)
{
    // ICU collations serve every server encoding but SQL_ASCII.
    QSqlQuery q(connection);
    // An encoding of -1 marks a collation usable with any encoding. A failed query counts as "not
    // there", and the dialect then goes without the clause.
    if (!q.exec(
            QStringLiteral("select count(*) from pg_collation where collname = 'zh-x-icu' "
                           "and collencoding in (-1, pg_char_to_encoding(getdatabaseencoding())) "
                           "and getdatabaseencoding() <> 'SQL_ASCII'"))
        || !q.next())
        return false;
    return q.value(0).toLongLong() > 0;
}

} // namespace

SqlDialect SqlDialect::withPinyinOrder(Backend backend)
{
    return SqlDialect(backend, collateClause(backend));
}

SqlDialect SqlDialect::withoutPinyinOrder(Backend backend)
{
    return SqlDialect(backend, QString());
}

// A collation registered on SQLite belongs to one connection, so this has to run again for each
// newly opened one. SQL Server is not asked, as its collation is built in.
SqlDialect SqlDialect::prepare(Backend backend, const QSqlDatabase &connection)
{
    bool available = false;
    switch (backend) {
    case Backend::Sqlite:
        available = registerSqliteCollation(connection);
        break;
    case Backend::Postgres:
        available = postgresHasIcuChinese(connection);
        break;
    case Backend::SqlServer:
        available = true;
        break;
    }
    return available ? withPinyinOrder(backend) : withoutPinyinOrder(backend);
}

QString SqlDialect::like() const
{
    return m_backend == Backend::Postgres ? QStringLiteral("ilike") : QStringLiteral("like");
}

QString SqlDialect::byName(const QString &column) const
{
    return m_collate.isEmpty() ? column : column + u' ' + m_collate;
}

// The leading space lets the result be appended directly to a table name.
QString SqlDialect::scanned() const
{
    return m_backend == Backend::Sqlite ? QStringLiteral(" not indexed") : QString();
}

QString SqlDialect::firstRows(int count) const
{
    // SQL Server accepts offset/fetch only after an ORDER BY, so the statement must have one.
    if (m_backend == Backend::SqlServer)
        return QStringLiteral(" offset 0 rows fetch next %1 rows only").arg(count);
    return QStringLiteral(" limit %1").arg(count);
}

QString SqlDialect::carriedTo(const QString &sql, const SqlDialect &to) const
{
    QString out = sql;
    // Replaces whole words only, in either case, so a column called "likes" stays as it is.
    if (like() != to.like()) {
        static const QRegularExpression word(QStringLiteral("\\bi?like\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        out.replace(word, to.like());
    }
    // Works in one direction: a clause can be exchanged or removed, but a statement written
    // without one gains none. The same holds for the "not indexed" part below.
    if (!m_collate.isEmpty() && m_collate != to.m_collate)
        out.replace(m_collate, to.m_collate);
    if (scanned() != to.scanned() && !scanned().isEmpty())
        out.replace(scanned(), to.scanned());
    // The clause that keeps the first rows ends the statement or the
    // subquery that chooses a page.
    if ((m_backend == Backend::SqlServer) != (to.m_backend == Backend::SqlServer)) {
        static const QRegularExpression limit(QStringLiteral("\\s+limit (\\d+)(?=\\)|$)"));
        static const QRegularExpression fetch(
            QStringLiteral("\\s+offset 0 rows fetch next (\\d+) rows only(?=\\)|$)"));
        const QRegularExpression &clause = m_backend == Backend::SqlServer ? fetch : limit;
        // Each pass rewrites one clause, " limit 50" into " offset 0 rows fetch next 50 rows only"
        // or back. The new form no longer matches the pattern being searched, so the loop ends.
        // The lookahead accepts a clause only before a closing bracket or at the end.
        for (QRegularExpressionMatch m = clause.match(out); m.hasMatch(); m = clause.match(out)) {
            out.replace(m.capturedStart(), m.capturedLength(), to.firstRows(m.captured(1).toInt()));
        }
    }
    return out;
}

const char *SqlDialect::sqliteCollationName()
{
    return sqliteCollation;
}
