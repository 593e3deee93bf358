/*
 * Begins a database transaction on construction, ends it in commit(), and otherwise rolls it back
 * in the destructor, with SQL text on SQLite and the Qt driver's calls elsewhere.
 */
#include "transaction.h"

#include "dberror.h"
#include "tdbhouse.h"

#include <QSqlError>
#include <QSqlQuery>

Transaction::Transaction(Tdbhouse *db)
    : m_db(db)
{
    m_db->transactionBegun();
    // A constructor that throws gets no destructor call, so the count taken above must be given
    // back here.
    try {
        begin();
    } catch (...) {
        m_db->transactionEnded();
        throw;
    }
}

void Transaction::begin()
{
    if (m_db->backend() == Backend::Sqlite) {
        // Takes the write lock at once, so two clients never both read and
        // then fail to write.
        run("BEGIN IMMEDIATE");
    } else {
        QSqlDatabase c = m_db->connection();
        if (!c.transaction())
            throw DbError(m_db->errorText(c.lastError()));
    }
}

Transaction::~Transaction()
{
    if (!m_done) {
        if (m_db->backend() == Backend::Sqlite) {
            QSqlQuery q(m_db->connection());
            q.exec(QStringLiteral("ROLLBACK"));
        } else {
            m_db->connection().rollback();
        }
    }
    m_db->transactionEnded();
}

void Transaction::commit()
{
    if (m_db->backend() == Backend::Sqlite) {
        run("COMMIT");
    } else {
        QSqlDatabase c = m_db->connection();
        if (!c.commit())
            throw DbError(m_db->errorText(c.lastError()));
    }
    // Reached only on success, so a failed commit is still rolled back by the destructor.
    m_done = true;
}

void Transaction::run(const char *statement)
{
    QSqlQuery q(m_db->connection());
    if (!q.exec(QString::fromLatin1(statement)))
        throw DbError(m_db->errorText(q.lastError()));
}
