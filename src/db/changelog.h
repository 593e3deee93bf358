#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantHash>

class Query;
class Tdbhouse;

// The change history (h_xgjl): every write of business data leaves one row,
// inserted in the write's own transaction, so a change is stored with its
// history or not at all. A row names when (server time; on SQLite the local
// time), who (operator code), from which machine, the table, the record's
// key, the action and the fields changed with their old and new values.
namespace ChangeLog {

inline constexpr const char tableName[] = "h_xgjl";

enum class Action { Add, Change, Delete, Import };
// 新增, 修改, 删除, 导入.
QString actionText(Action action);

// One changed field: its label (Chinese where the column is known) and the
// values before and after, as text.
struct Field
{
    QString name;
    QString before;
    QString after;
    // Only one value is told ("名称: 值"): a password that changed, the
    // rows of an import.
    bool single = false;
    bool operator==(const Field &) const = default;
};
using Fields = QList<Field>;

// A stored row's values by column, in the order of the table's columns, as
// text (numbers and dates in the forms the lists show).
using Values = QList<QPair<QString, QString>>;

// The first row of table that matches where (a condition with named
// parameters); empty when there is none. Identity columns (iid) are left
// out: a replaced row gets a new one without any value changing.
Values read(Tdbhouse *db, const QString &table, const QString &where, const QVariantHash &params);
// The values of a row of a statement reading every column of a table, as
// read() gives them.
Values valuesAt(const Query &q, int row);

// The value of a column in a reading; empty when it has none.
QString valueOf(const Values &values, const QString &column);

// The fields that differ between two readings of a record, labelled for the
// table; an empty side stands for the record not being stored. The password
// column never shows its values: a change reads "已修改".
Fields compare(const QString &table, const Values &before, const Values &after);

// The label of a column of a table; the column itself when it has none.
QString label(const QString &table, const QString &column);

// The text form of nr: one line per field, "名称: 旧 → 新" or "名称: 值" for a
// single value (line breaks, backslashes and arrows inside values escaped as
// \n, \r, \\ and \→), and back.
QString toText(const Fields &fields);
Fields fromText(const QString &text);

// The operator code a row names when the caller gives none: the logged-in
// operator of this process (Session), or what setProcessOperator() set (the
// admin tool names itself).
void setProcessOperator(const QString &code);
QString processOperator();

// The message of a write refused because the database has no history table.
QString missingTableMessage();

// Inserts one row in the open transaction of db. Throws DbError when it
// fails, and when the database lacks the table (missingTableMessage()): the
// caller's write is then rolled back with it.
void write(Tdbhouse *db,
           const QString &table,
           const QString &key,
           Action action,
           const Fields &fields,
           const QString &operatorCode = QString());

// A 导入 row: one field "行数: n".
void writeImport(Tdbhouse *db, const QString &table, const QString &key, qint64 rows);

// Compares the two readings and writes the row they call for: 新增 when the
// record was not stored before, 删除 when it is not stored after, 修改 with
// the changed fields otherwise; nothing when nothing changed.
void writeChange(Tdbhouse *db,
                 const QString &table,
                 const QString &key,
                 const Values &before,
                 const Values &after,
                 const QString &operatorCode = QString());

// Throws DbError with missingTableMessage() when the database has no history
// table; a write calls it before it changes anything.
void requireTable(Tdbhouse *db);

// A stored history row.
struct Entry
{
    qint64 id = 0;
    QDateTime when;
    QString operatorCode;
    QString machine;
    QString table;
    QString key;
    QString action;
    QString text;
};

// Filters of a history search; empty ones do not filter.
struct Filter
{
    QDate from; // first day, inclusive
    QDate to; // last day, inclusive
    QString operatorCode; // exact
    QString table; // exact
    QString keyText; // anywhere in the key, taken literally (% and _ too)
};

// Puts into q the statement of a search: the columns of Entry, the rows that
// match, newest first, read a page at a time. The date range compares sj,
// which is indexed, as is.
void prepareSearch(Query *q, const Filter &filter);
// Opens q on a search (its first page) and counts the rows that match in the
// same snapshot; returns that count.
int openSearch(Query *q, const Filter &filter);
// How many rows a search's page holds.
constexpr int searchPageSize = 200;
// The rows that match, newest first.
QList<Entry> search(Tdbhouse *db, const Filter &filter);
// The row a search's statement object is on.
Entry entryAt(const Query &q);
// The rows of one record, newest first.
QList<Entry> history(Tdbhouse *db, const QString &table, const QString &key);

// The tables a history row can name, with their Chinese names.
QList<QPair<QString, QString>> tables();
QString tableLabel(const QString &table);

} // namespace ChangeLog
