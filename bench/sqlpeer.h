#pragma once

#include <QString>
#include <QStringList>
#include <QVariantHash>

#include "connectionsettings.h"

class Query;

// A statement as the client ran it: its text and the values of its named
// parameters, for the command-line peers to run unchanged.
struct PeerStatement
{
    QString sql;
    QVariantHash params;
};
PeerStatement statementOf(const Query *q);
// The statement a query sends now: for a paged one, the page it reads next.
PeerStatement statementRun(const Query &q);

// Collects every statement the queries send while it lives.
class StatementRecorder
{
public:
    StatementRecorder();
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder &) = delete;
    StatementRecorder &operator=(const StatementRecorder &) = delete;
    const QList<PeerStatement> &statements() const { return m_statements; }

private:
    QList<PeerStatement> m_statements;
    void (*m_before)(const Query &) = nullptr;
};

// Where the PostgreSQL peer connects.
struct PgTarget
{
    QString host;
    QString port;
    QString user;
    QString database;
};

// A script of the statements for a command-line client: the sqlite3 shell
// binds the parameters with .param; psql gets them as variables holding
// their literals, so both run the very same statement text.
QString sqlite3Script(const QList<PeerStatement> &statements);
QString psqlScript(const QList<PeerStatement> &statements);

// Runs the script (a file) and discards what the statements print; returns the
// milliseconds from process start to its end. Throws on failure.
double runSqlite3(const QString &dbFile, const QString &scriptFile);
double runPsql(const PgTarget &target, const QString &scriptFile);
QStringList psqlArguments(const PgTarget &target);

// The statements for the C peer (bench/peers/sql_peer.c), with the values
// as the client binds them on backend.
QByteArray peerScript(Backend backend, const QList<PeerStatement> &statements);
// Runs the C peer: connection is {"sqlite", file} or {"pg", conninfo}; the
// milliseconds of each of `runs` runs after a warm-up, over one connection.
QList<double> runSqlPeer(const QStringList &connection, const QString &scriptFile, int runs);

// Writes text to a file; throws on failure.
void writeFile(const QString &fileName, const QByteArray &data);
