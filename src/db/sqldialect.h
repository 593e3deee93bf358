#pragma once

#include "connectionsettings.h"

#include <QString>

class QSqlDatabase;

// The pieces of statement text in which the backends differ when lists are
// searched and sorted the way the operators read them: a LIKE that ignores
// letter case, and an order of Chinese names by their pinyin reading
// (北京, 南京, 上海, 厦门) instead of by code point.
//
//   SQLite      like; "collate PINYIN", a collation this program registers on
//               the connection (only where the driver runs on our SQLite
//               library, whose handle it may use)
//   PostgreSQL  ilike; collate "zh-x-icu" where the server has that ICU
//               collation
//   SQL Server  like (the usual collations ignore case); COLLATE
//               Chinese_PRC_CI_AS
//
// Without the collation a list falls back to the column's own order.
class SqlDialect
{
public:
    // SQLite without the pinyin collation.
    SqlDialect() = default;

    // The dialect of a backend with its pinyin collation (what prepare()
    // gives where the collation is available).
    static SqlDialect withPinyinOrder(Backend backend);
    // The same without it.
    static SqlDialect withoutPinyinOrder(Backend backend);

    // Sets up a connection just opened: registers the collation on SQLite,
    // looks for the ICU collation on PostgreSQL. Never fails: what is not
    // available is left out of the dialect.
    static SqlDialect prepare(Backend backend, const QSqlDatabase &connection);

    Backend backend() const { return m_backend; }
    bool hasPinyinOrder() const { return !m_collate.isEmpty(); }

    // The comparison operator of a search that ignores letter case:
    // "like" or "ilike", as in "khmc " + like() + " :khmc".
    QString like() const;
    // An order-by term for a column holding Chinese names:
    // "khmc collate PINYIN", or the bare column without the collation.
    QString byName(const QString &column) const;

    // What follows a table's name in FROM so that SQLite reads the table
    // from start to end instead of walking an index ("h_htb not indexed"):
    // for a statement that reads most rows, where an index only orders them
    // at the cost of reading the table out of order. Empty elsewhere.
    QString scanned() const;

    // The clause that ends a statement (after its ORDER BY) to keep only its
    // first count rows: "limit N", or SQL Server's "offset 0 rows fetch next
    // N rows only".
    QString firstRows(int count) const;
    // Whether NULL sorts before every value in an ascending order (SQLite,
    // SQL Server) or after them (PostgreSQL).
    bool sortsNullFirst() const { return m_backend != Backend::Postgres; }

    // The text sql, written for this dialect, as the dialect to would have
    // it. The SQL Server syntax check reads statements that only ran on the
    // other backends this way.
    QString carriedTo(const QString &sql, const SqlDialect &to) const;

    // The name the collation is registered under on SQLite.
    static const char *sqliteCollationName();

private:
    SqlDialect(Backend backend, const QString &collate)
        : m_backend(backend)
        , m_collate(collate)
    {
    }

    Backend m_backend = Backend::Sqlite;
    QString m_collate; // "collate ..." or empty
};
