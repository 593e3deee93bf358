#pragma once

#include <QString>
#include <QStringList>
#include <QVariantHash>

class Query;

// A statement as the client ran it: its text and the values of its named
// parameters, for the command-line peers to run unchanged.
struct PeerStatement
{
    QString sql;
    QVariantHash params;
};
PeerStatement statementOf(const Query *q);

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

// Writes text to a file; throws on failure.
void writeFile(const QString &fileName, const QByteArray &data);
