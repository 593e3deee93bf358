#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

class Tdbhouse;
struct pg_conn;

// Rows in COPY's text format, gathered in memory: fields apart by tabs, rows
// ended by a line break, NULL as \N, backslash, tab and line breaks escaped.
class CopyText
{
public:
    // The next field of the current row; a null text is NULL.
    void add(const QString &text);
    void add(double value);
    void endRow();

    const QByteArray &data() const { return m_buffer; }
    qsizetype size() const { return m_buffer.size(); }
    // Forgets the rows; the memory is kept for the next ones.
    void clear();
    void reserve(qsizetype size) { m_buffer.reserve(size); }

private:
    void fieldStart();

    QByteArray m_buffer;
    QStringEncoder m_utf8 { QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
    bool m_firstField = true;
};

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

    // Sends whole rows gathered elsewhere, after the rows added before.
    void send(const CopyText &rows);

    // Ends the copy; throws DbError when the server refused any row (nothing
    // of the copy is then kept).
    void finish();

private:
    void flush();
    void put(const QByteArray &data);
    [[noreturn]] void fail(const QString &what);

    Tdbhouse *m_db;
    pg_conn *m_conn = nullptr;
    CopyText m_rows;
    bool m_open = false;
};
