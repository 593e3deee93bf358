#pragma once

#include "sqlpeer.h"

#include <QString>

#include <optional>

// The database a group of figures runs on, and how its command-line peer
// reaches the same data: the sqlite3 shell on the file, or psql.
struct BenchTarget
{
    QString suffix; // appended to the figure names: "" or "_pg"
    QString workDir;
    QString sqliteFile; // SQLite: the database file
    std::optional<PgTarget> pg; // PostgreSQL

    // Writes the statements as a script for the peer into the work folder
    // and returns its name.
    QString writeScript(const QString &name, const QList<PeerStatement> &statements) const;
    // Runs a script written by writeScript; the milliseconds it took.
    double runScript(const QString &scriptFile) const;

    // Writes the statements for the C peer; runPeer runs them `runs` times
    // over one connection and gives the milliseconds of each run.
    QString writePeerScript(const QString &name, const QList<PeerStatement> &statements) const;
    QList<double> runPeer(const QString &peerScript, int runs) const;
};
