#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

// Copies of the embedded database: taken while clients work on it, checked,
// and put back only while no client has it open.
//
// Everything here talks to the SQLite library through its own connections,
// never through a connection of Tdbhouse. A process that has the database
// open through Qt's driver must run on the same SQLite library
// (SqliteLibrary::sharedWith()), or its locks would not see ours.
namespace DatabaseBackup {

struct TableCount
{
    QString table;
    qint64 rows = 0;
    friend bool operator==(const TableCount &, const TableCount &) = default;
};
using Counts = QList<TableCount>;

// The folder the copies go to: "backup" in the data folder.
QString folderIn(const QString &dataFolder);
// "hetong-20261214-153000.db" for that moment.
QString defaultFileName(const QDateTime &when);

// Checks an SQLite file: it opens, PRAGMA integrity_check finds it sound and
// it holds every table the client needs. *counts gets the rows of each of its
// tables, by name. False with the reason in *error otherwise.
bool verify(const QString &file, Counts *counts, QString *error);

// Writes a consistent copy of `database` to `target` (a file that must not
// exist yet) while other clients may read and write: the copy is one read
// transaction of SQLite's online backup, written beside the target first,
// checked with verify() and then renamed to it, readable by the owner only.
// A copy that fails leaves no file behind. While `stop` is given, the copy
// and its check look at it now and then and end without a copy once it is
// set (the database is read in one transaction all the same).
bool backup(const QString &database,
            const QString &target,
            Counts *counts,
            QString *error,
            const std::atomic_bool *stop = nullptr);

// Removes the unfinished copies ("<copy>.part") in `folder` that nothing has
// written to since `before`: copies whose writer was killed. A copy being
// written keeps changing its file.
void removeLeftovers(const QString &folder, const QDateTime &before);

// Removes the oldest copies named like defaultFileName() in `folder` until
// `keep` are left.
void prune(const QString &folder, int keep);

enum class RestoreResult {
    Restored,
    InUse, // another connection has the database open; nothing changed
    Failed // *error says why; the database is as it was
};

// Puts the copy `source` in place of `database`. The source is verified
// first. The database is then locked for this connection alone (locking mode
// EXCLUSIVE and BEGIN EXCLUSIVE: this fails while any other connection has
// the file open, for in WAL mode every connection holds a shared lock on it
// as long as it is open), and the lock is held to the end, so no client can
// open it meanwhile. The present contents are saved to
// "<database>.before-restore-<yyyyMMdd-HHmmss>" (*keptFile), the copy is
// written into the database in one transaction of SQLite's online backup,
// and the result is checked and its row counts compared with the source's.
RestoreResult restore(const QString &database,
                      const QString &source,
                      QString *keptFile,
                      Counts *counts,
                      QString *error);

// Whether any connection has the database open (see restore()).
bool isInUse(const QString &database);

} // namespace DatabaseBackup
