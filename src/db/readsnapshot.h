#pragma once

class Tdbhouse;

// Lets the statements run while it lives read one state of the database, so
// a list and its count and total agree even while other clients write.
// SQLite: a deferred read transaction (WAL keeps its snapshot); PostgreSQL:
// a read-only REPEATABLE READ transaction; SQL Server: nothing (snapshot
// isolation needs a database option), the statements read as they run.
// Must not be opened inside another transaction.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(Tdbhouse *db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    bool run(const char *statement);

    Tdbhouse *m_db;
    bool m_open = false;
};
