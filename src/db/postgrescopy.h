#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

class Tdbhouse;
struct pg_conn;

// Rows sent with COPY ... FROM STDIN on the PostgreSQL connection of a
// Tdbhouse, in COPY's text format: the fastest way in for many rows. It runs
// inside whatever transaction the connection has open. Only for the
// PostgreSQL backend.
class PostgresCopy
{
public:
    // Starts the copy; `statement` is the COPY statement, for example
    // "COPY t(a,b) FROM STDIN". Throws DbError when the server refuses it.
    PostgresCopy(Tdbhouse *db, const QString &statement);
    // A copy not finished is abandoned, and the server keeps none of it.
    ~PostgresCopy();
    PostgresCopy(const PostgresCopy &) = delete;
    PostgresCopy &operator=(const PostgresCopy &) = delete;

    // The next field of the current row; a null text is NULL.
    void add(const QString &text);
    void add(double value);
    void endRow();

    // Ends the copy; throws DbError when the server refused any row (nothing
    // of the copy is then kept).
    void finish();

private:
    void flush();
    void fieldStart();
    [[noreturn]] void fail(const QString &what);

    Tdbhouse *m_db;
    pg_conn *m_conn = nullptr;
    QByteArray m_buffer;
    QStringEncoder m_utf8 { QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
    bool m_firstField = true;
    bool m_open = false;
};
