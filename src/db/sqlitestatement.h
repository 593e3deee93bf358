#pragma once

#include <QByteArrayView>
#include <QString>

class Tdbhouse;
struct sqlite3;
struct sqlite3_stmt;

// A statement prepared straight on the SQLite connection of a Tdbhouse, for
// writes of many rows: values go to SQLite as they are, without the
// conversions QSqlQuery makes for every bound value. It runs inside whatever
// transaction the connection has open. Only for the SQLite backend, and
// only while its driver runs on the SQLite library this program links
// (SqliteLibrary::sharedWith()); otherwise the constructor refuses.
class SqliteStatement
{
public:
    // Throws DbError when the statement cannot be prepared.
    SqliteStatement(Tdbhouse *db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Parameters count from 1. A null text binds NULL. The text must stay
    // unchanged until exec() has run.
    void bind(int index, const QString &text);
    void bind(int index, double value);
    // UTF-8 text; a null view binds NULL. The bytes must stay unchanged
    // until exec() has run.
    void bindUtf8(int index, QByteArrayView text);

    // Steps a query to its next row: false, with the statement ready to run
    // again, after the last. Throws DbError when SQLite refuses it.
    bool next();
    // A column of the current row as text; NULL gives a null text.
    QString text(int column) const;

    // Runs the statement to its end and makes it ready for the next values;
    // returns the rows it changed. Throws DbError when SQLite refuses it.
    int exec();

private:
    [[noreturn]] void fail(const QString &what, int code);

    Tdbhouse *m_db;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};
