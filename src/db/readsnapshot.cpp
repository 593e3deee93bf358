#include "readsnapshot.h"

#include "tdbhouse.h"

#include <QSqlQuery>

ReadSnapshot::ReadSnapshot(Tdbhouse *db)
    : m_db(db)
{
    // Without a snapshot the statements still run, each on its own; a begin
    // that fails is no reason to refuse a list.
    switch (m_db->backend()) {
    case Backend::Sqlite:
        m_open = run("BEGIN");
        break;
    case Backend::Postgres:
        m_open = run("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        break;
    case Backend::SqlServer:
        break;
    }
}

ReadSnapshot::~ReadSnapshot()
{
    // Nothing was written: ending it either way is the same.
    if (m_open)
        run("COMMIT");
}

bool ReadSnapshot::run(const char *statement)
{
    QSqlQuery q(m_db->connection());
    return q.exec(QString::fromLatin1(statement));
}
