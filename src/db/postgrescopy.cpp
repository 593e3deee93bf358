/*
 * Streams rows to PostgreSQL through libpq's COPY calls, on the connection Qt's driver already
 * holds. The constructor puts the connection into copy-in state; add() and endRow() gather text in
 * m_rows, and flush() hands it to put() once a chunk is full. finish() sends the rest and reads
 * the server's verdict, while the destructor cancels a copy still open. Fields must be added in
 * the order of the statement's columns.
 */
#include "postgrescopy.h"

#include "dberror.h"
#include "tdbhouse.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>

#include <algorithm>

#include <libpq-fe.h>

namespace {

// What is gathered before it goes to the server.
constexpr qsizetype chunk = 256 * 1024;

} // namespace

PostgresCopy::PostgresCopy(Tdbhouse *db, const QString &statement)
    : m_db(db)
{
    const QVariant handle = db->connection().driver()->handle();
    // Qt names the type after the struct or after its typedef.
    const bool postgres = handle.isValid()
        && (qstrcmp(handle.typeName(), "pg_conn*") == 0
            || qstrcmp(handle.typeName(), "PGconn*") == 0);
    if (!postgres)
        throw DbError(QStringLiteral("数据库连接不是PostgreSQL连接。"));
    // The variant holds the pointer itself, so its data is the address of a PGconn pointer. The
    // driver keeps ownership of the connection.
    m_conn = *static_cast<PGconn *const *>(handle.constData());
    if (!m_conn)
        throw DbError(db->errorText(QSqlError()));
    PGresult *result = PQexec(m_conn, statement.toUtf8().constData());
    const bool started = PQresultStatus(result) == PGRES_COPY_IN;
    PQclear(result);
    if (!started) {
        // Whatever else the server sent is read, so the connection is ready
        // for the next statement.
        while ((result = PQgetResult(m_conn)))
            PQclear(result);
        fail(QStringLiteral("Unable to start copy"));
    }
    m_open = true;
    // endRow() looks at the size only after a whole row, so the buffer may pass the chunk; the
    // extra room takes a short overshoot without reallocating.
    m_rows.reserve(chunk + 4096);
}

PostgresCopy::~PostgresCopy()
{
    if (!m_open)
        return;
    // An error text makes the server fail the COPY. The results are then read to the end, or the
    // connection could not take the next statement.
    PQputCopyEnd(m_conn, "abandoned");
    while (PGresult *result = PQgetResult(m_conn))
        PQclear(result);
}

void CopyText::fieldStart()
{
    if (!m_firstField)
        m_buffer += '\t';
    m_firstField = false;
}

void CopyText::add(const QString &text)
{
    fieldStart();
    if (text.isNull()) {
        m_buffer += "\\N";
        return;
    }
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\\' || c == u'\t' || c == u'\n' || c == u'\r';
    });
    if (plain) {
        // Straight into the buffer as UTF-8.
        const qsizetype at = m_buffer.size();
        // requiredSpace() is an upper bound: the buffer grows to the worst case and is then cut
        // back to where the encoder stopped.
        m_buffer.resize(at + m_utf8.requiredSpace(text.size()));
        char *end = m_utf8.appendToBuffer(m_buffer.data() + at, text);
        m_buffer.resize(end - m_buffer.constData());
        return;
    }
    // Working on UTF-8 bytes is enough, as no byte of a multi-byte character equals one of these
    // ASCII characters.
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '\\':
            m_buffer += "\\\\";
            break;
        case '\t':
            m_buffer += "\\t";
            break;
        case '\n':
            m_buffer += "\\n";
            break;
        case '\r':
            m_buffer += "\\r";
            break;
        default:
            m_buffer += c;
        }
    }
}

void CopyText::add(double value)
{
    fieldStart();
    m_buffer += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

void CopyText::endRow()
{
    m_buffer += '\n';
    m_firstField = true;
}

void CopyText::clear()
{
    m_buffer.resize(0); // the capacity is kept for the next rows
    m_firstField = true;
}

void PostgresCopy::add(const QString &text)
{
    m_rows.add(text);
}

void PostgresCopy::add(double value)
{
    m_rows.add(value);
}

void PostgresCopy::endRow()
{
    m_rows.endRow();
    if (m_rows.size() >= chunk)
        flush();
}

void PostgresCopy::send(const CopyText &rows)
{
    // Keeps the order of rows. Call it between rows, since flush() also starts a new row in
    // m_rows.
    flush();
    put(rows.data());
}

void PostgresCopy::flush()
{
    put(m_rows.data());
    m_rows.clear();
}

void PostgresCopy::put(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1)
        fail(QStringLiteral("Unable to send copy data"));
}

void PostgresCopy::finish()
{
    flush();
    // Cleared before the copy is ended, so that the destructor does not end it a second time when
    // something below throws.
    m_open = false;
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        fail(QStringLiteral("Unable to end copy"));
    bool ok = true;
    QString message;
    while (PGresult *result = PQgetResult(m_conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            ok = false;
            message = QString::fromUtf8(PQresultErrorMessage(result));
        }
        PQclear(result);
    }
    if (!ok) {
        const QSqlError error(QStringLiteral("Unable to copy rows"), message.trimmed(),
                              QSqlError::StatementError);
        throw DbError(m_db->errorText(error));
    }
}

void PostgresCopy::fail(const QString &what)
{
    const QSqlError error(what, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(),
                          QSqlError::StatementError);
    throw DbError(m_db->errorText(error));
}
