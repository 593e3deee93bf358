#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <span>
#include <variant>

class Tdbhouse;

// Many rows written into one table the fastest way the backend takes them,
// inside the transaction the connection has open (the writer opens none).
// The caller names the table and its columns and gives each row's values in
// the columns' order:
//
//     BulkWriter writer(db, { table, { "spmc", "gg", "dj" } });
//     for (...)
//         writer.add({ name, model, price });
//     writer.finish();
//
// Rows may wait in the writer until enough have gathered, so the database
// may refuse a row at a later add() or at finish(). Every refusal throws
// DbError, after which the writer takes no more rows and some rows may be
// written and others not: the caller rolls its transaction back. So does a
// caller that leaves a writer without finish(). Table and column names are
// the caller's own, never user input.
class BulkWriter
{
public:
    // A value of a row: a text (a null text is NULL) or a number.
    using Value = std::variant<QString, double>;

    struct Target
    {
        QString table;
        QStringList columns;
        // Columns among `columns` whose texts together identify a row. With
        // keys, every row stored when the writer begins that has the key of a
        // written row is deleted before the first written row with that key
        // goes in; the written rows are all kept, several with one key too.
        // Without keys, rows are only added.
        QStringList keys;
    };

    // The ways rows travel.
    enum class Strategy {
        // Statements prepared on the SQLite driver's own handle, up to 100
        // rows to one: values reach SQLite without QSqlQuery's conversions.
        SqliteHandle,
        // PostgreSQL's COPY ... FROM STDIN, sent in chunks.
        PostgresCopy,
        // The driver's own prepared statements, up to 100 rows to one.
        Statements,
        // The driver's own prepared statements, one row each, written by its
        // add(): a refused row fails the add() that brought it.
        RowByRow,
    };

    // The fastest way for the connection: COPY on PostgreSQL; on SQLite its
    // handle while the driver runs on the SQLite library this program links
    // (SqliteLibrary::sharedWith()), the driver's statements otherwise; the
    // driver's statements on SQL Server.
    static Strategy fastest(Tdbhouse *db);

    // Begins a write the fastest way, or the way given; throws DbError when
    // the target is not sound (no columns, a key that is not a column) or the
    // database refuses to begin (no such table or column, a way the
    // connection cannot take).
    BulkWriter(Tdbhouse *db, const Target &target);
    BulkWriter(Tdbhouse *db, const Target &target, Strategy strategy);
    ~BulkWriter();
    BulkWriter(const BulkWriter &) = delete;
    BulkWriter &operator=(const BulkWriter &) = delete;

    Strategy strategy() const { return m_strategy; }

    // Adds a row: one value per column, a text for each key column.
    void add(std::span<const Value> row);
    void add(std::initializer_list<Value> row)
    {
        add(std::span<const Value>(row.begin(), row.size()));
    }

    // Writes the rows still waiting. The writer takes no more rows after it.
    void finish();

    class Way; // one strategy's writing

private:
    Strategy m_strategy;
    std::unique_ptr<Way> m_way;
    bool m_closed = false;
};
