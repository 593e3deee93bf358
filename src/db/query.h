#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include "connectionsettings.h"

#include <memory>
#include <vector>

class Tdbhouse;

// A statement object: a statement built from lines, named parameters (":name"
// in the text) bound by name, and after open() the whole result in memory with
// a current row. Every statement is prepared; values never become SQL text.
// Failures throw DbError.
class Query : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Text, Number, Integer, DateTime };

    Query(Tdbhouse *db, const QString &name);
    ~Query() override;

    Tdbhouse *database() const { return m_db; }

    // Building the statement.
    void close();
    void clear();
    Query &add(const QString &line);
    // Starts a new statement: closes the result and forgets the previous
    // statement's text and parameters.
    Query &prepare(const QString &sql);
    QString sql() const { return m_lines.join(u'\n'); }
    // A null QVariant binds NULL; a QString binds a text, a null one an empty
    // text; QDate and QDateTime bind date-times.
    Query &setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name.toLower()); }

    // Runs a select and keeps its rows, positioned on the first.
    void open();
    // Runs an insert, update or delete; returns the rows affected.
    int exec();
    // Runs a select and returns the first column of its first row; a null
    // QVariant when there is no row or the value is NULL. The result is not
    // kept.
    QVariant scalar();

    bool isOpen() const { return m_open; }
    int rowCount() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }

    // The current row.
    int row() const { return m_row; }
    void setRow(int row);
    void first() { setRow(0); }
    void next();
    bool eof() const { return m_row >= m_rows; }

    // Columns of the result.
    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int column) const;
    int columnIndex(const QString &name) const;
    Kind columnKind(int column) const;

    // Values of the current row by column name: NULL text reads "", NULL
    // number 0. An unknown column throws.
    QString text(const QString &column) const;
    double number(const QString &column) const;
    qint64 whole(const QString &column) const;
    QDateTime dateTime(const QString &column) const;
    QVariant value(const QString &column) const;

    // Values of any row by column index.
    QVariant valueAt(int row, int column) const;
    QString textAt(int row, int column) const;
    bool isNullAt(int row, int column) const;
    // A number as number() reads it, of any row, without a QVariant.
    double numberAt(int row, int column) const;
    // The day of a date-time of any row; invalid for NULL or what is no
    // date. Builds no QDateTime, which costs a time-zone lookup.
    QDate dateAt(int row, int column) const;
    // The characters of a text column's value where the result keeps them
    // (empty for NULL and for the other kinds); valid while the result stays.
    QStringView textViewAt(int row, int column) const;

    // How a value is bound on the backend: dates become date-times (text of
    // one fixed form on SQLite and PostgreSQL, QDateTime on SQL Server), a
    // null QVariant stays a typed NULL, a null QString becomes an empty text
    // (only QVariant() means NULL), and a text loses what no database can store
    // (NUL characters, halves of surrogate pairs; TextFormat::storableText),
    // the same in every statement, so a condition finds what was stored.
    static QVariant toBindValue(Backend backend, const QVariant &value);

    // Sees the text of every statement a query prepares, with the backend it
    // goes to (the tests collect them to check them against the other
    // dialects). Not thread-safe: set it before any query runs. Returns the
    // observer it replaces, for a new one to pass the texts on to.
    using StatementObserver = void (*)(Backend backend, const QString &sql);
    static StatementObserver setStatementObserver(StatementObserver observer);
    // Shows the observer a statement sent without a query object.
    static void noteStatement(Backend backend, const QString &sql);
    // Sees every query as it sends its statement, with the values bound to
    // it (the benchmark hands a window's statements to a command-line peer).
    // Not thread-safe, as the statement observer. Returns the one it replaces.
    using RunObserver = void (*)(const Query &query);
    static RunObserver setRunObserver(RunObserver observer);

    // An open result apart from any query: its rows and current row, with
    // the statement and parameters (and paging) that read it.
    struct Result;
    // Moves the result out of this query, which is left closed (as prepare()
    // leaves it: without statement). Made in one thread, a result may be
    // taken over in another, once the query it came from is done with.
    std::shared_ptr<Result> takeResult();
    // Shows a result taken from another query (on the same database, perhaps
    // read on a connection of its own) in one step, as open() shows the rows
    // it reads: the models see one reset. Further pages are read on this
    // query's connection. The result is left empty.
    void adoptResult(Result &result);

    // Moves to the first row whose column begins with prefix, ignoring letter
    // case; returns whether one was found (the row stays when not). A paged
    // result reads its pages until one is found.
    bool locate(const QString &column, const QString &prefix);

    // One term of a paged result's order: what the statement orders by (a
    // column, perhaps with a collation), the result column holding it, and
    // whether it runs from the greatest value down. A value the result
    // holds less exactly than the database (fractions of a second) is
    // compared by another result column, key, that holds it exactly as a
    // text the database reads back as the same value. A first term the
    // statement's condition keeps from NULL (present) also bounds each page
    // by itself, so that an index in the term's order starts the page where
    // it begins rather than at the top.
    struct OrderTerm
    {
        QString expression;
        QString column;
        bool descending = false;
        QString key = {};
        bool present = false;
    };
    // Makes open() read the result a page at a time, in the order of the
    // terms (the last term names a unique column that is never NULL): the
    // first pageSize rows, then each fetchMore() the next page.
    // Every page is its own statement that begins after the last row read
    // (the terms compared with that row's values), so no cursor stays open
    // between pages. The statement ends within its WHERE clause (the page
    // condition is added with "and") and has no ORDER BY. prepare() makes
    // the query read whole results again.
    void setPaging(const QList<OrderTerm> &order, int pageSize);
    bool isPaged() const { return !m_order.isEmpty(); }
    // For a paged statement that reads "select * from <table> where ...":
    // a page of rows is first chosen by their identities alone (the same
    // statement selecting only the identity column, which an index may
    // answer without reading the table), then those rows are read whole.
    // Ordering narrow rows costs far less than ordering whole ones. (Not on
    // SQL Server, which reads its pages whole.)
    void setPageIdentity(const QString &table, const QString &identity);
    int pageSize() const { return m_pageSize; }
    // Whether the open result may have rows after those read.
    bool canFetchMore() const { return m_open && m_more; }
    // Reads the next page (of count rows; the page size for 0) and appends
    // its rows; returns how many. Throws DbError, the rows read so far
    // staying and no further page offered.
    int fetchMore(int count = 0);
    // Reads every row that is left (one statement).
    void fetchAll();
    // Appends a page read elsewhere (perhaps on a connection of its own)
    // by the statement pageStatement() gave for the rows after the last row
    // read, with count rows asked for: as fetchMore(count) appends the rows
    // it reads. Returns how many; the page is left empty. A page of other
    // columns is not taken (0).
    int appendPage(Result &page, int count);
    // Offers no further page: the list ends with the rows read (a page that
    // could not be read elsewhere).
    void endPages() { m_more = false; }

    // Puts the values of a row read again (a record of the same statement:
    // the same columns in the same order) in place of the row's values; the
    // row stays where it is. A paged result takes them only while its order
    // terms keep their values, for the pages after the row go on from them;
    // the last term (the unique column) may change where the pages after
    // the rows read cannot meet the row again. Returns whether the row now
    // holds them.
    bool replaceRow(int row, const class QSqlRecord &record);
    // Takes a row out of the result (its record has gone from the database).
    // The current row stays on its record; on the removed one it goes to
    // the row that follows, or the new last one.
    void removeRow(int row);
    // The statement that reads count rows after the row (the first page for
    // -1), with its parameters; the tests check its text on each backend.
    QString pageStatement(int afterRow, int count, QHash<QString, QVariant> *params) const;

Q_SIGNALS:
    void aboutToReset();
    void reset();
    void currentRowChanged(int row);
    // Rows first..last are about to be appended (rowCount() is still first).
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    // The values of rows first..last were replaced.
    void rowsChanged(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved();

private:
    struct Column;
    void load(class QSqlQuery &q);
    // Appends the rows of q to the columns, beyond m_rows; returns how many.
    int readRows(class QSqlQuery &q);
    void truncateTo(int rows);
    void openPage();
    void discard();
    int requireColumn(const QString &name) const;
    void prepareInto(class QSqlQuery &q) const;
    void prepareInto(class QSqlQuery &q,
                     const QString &statement,
                     const QHash<QString, QVariant> &params) const;
    // Throws the statement's error; the statement goes to the data module,
    // which frees it when that is possible again.
    [[noreturn]] void fail(class QSqlQuery &q) const;

    Tdbhouse *m_db;
    QStringList m_lines;
    QHash<QString, QVariant> m_params;
    bool m_open = false;
    int m_rows = 0;
    int m_row = 0;
    std::vector<std::unique_ptr<Column>> m_columns;
    QHash<QString, int> m_columnByName;
    QList<OrderTerm> m_order;
    int m_pageSize = 0;
    QString m_pageTable;
    QString m_pageIdentity;
    bool m_more = false;
};
