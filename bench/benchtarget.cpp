/*
 * Chooses the peer by whether pg is set: psql or the "pg" peer for PostgreSQL, the sqlite3 shell
 * or the "sqlite" peer for a file. Scripts are written once and then run by name as often as
 * needed. The two kinds, .sql and .peer, are not interchangeable: runScript takes the first,
 * runPeer the second.
 */
#include "benchtarget.h"

#include <QDir>

QString BenchTarget::writeScript(const QString &name, const QList<PeerStatement> &statements) const
{
    const QString file = QDir(workDir).filePath(name + suffix + QStringLiteral(".sql"));
    writeFile(file, (pg ? psqlScript(statements) : sqlite3Script(statements)).toUtf8());
    return file;
}

double BenchTarget::runScript(const QString &scriptFile) const
{
    return pg ? runPsql(*pg, scriptFile) : runSqlite3(sqliteFile, scriptFile);
}

QString BenchTarget::writePeerScript(const QString &name,
                                     const QList<PeerStatement> &statements) const
{
    const QString file = QDir(workDir).filePath(name + suffix + QStringLiteral(".peer"));
    writeFile(file, peerScript(pg ? Backend::Postgres : Backend::Sqlite, statements));
    return file;
}

QList<double> BenchTarget::runPeer(const QString &peerScript, int runs) const
{
    // Without pg the peer is given the database file in place of a connection string.
    if (!pg)
        return runSqlPeer({ QStringLiteral("sqlite"), sqliteFile }, peerScript, runs);
    const QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                 .arg(pg->host, pg->port, pg->user, pg->database);
    return runSqlPeer({ QStringLiteral("pg"), conninfo }, peerScript, runs);
}
