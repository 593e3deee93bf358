#pragma once

class Tdbhouse;

// Runs the statements between construction and commit() as one transaction;
// leaving the scope without commit() rolls them back. Throws DbError when the
// transaction cannot begin or commit.
class Transaction
{
public:
    explicit Transaction(Tdbhouse *db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    void begin();
    void run(const char *statement);

    Tdbhouse *m_db;
    bool m_done = false;
};
