#pragma once

#include <QString>

#include <filesystem>

// The embedded database files the program has open. Opening and closing any
// of them by another way than the database connection ends the connection's
// locks on Linux (a process's POSIX locks on a file go with the first of its
// descriptors that is closed), after which another program may checkpoint
// and delete the write-ahead log this one still writes to. So file commands
// refuse these files, and file dialogs never start in their folder.
namespace DatabaseFiles {

// A database file the program opened; remove() when it is closed again.
void add(const QString &databaseFile);
void remove(const QString &databaseFile);

// The file of a database in use, or one of SQLite's files beside it (-wal,
// -shm, -journal).
bool isInUse(const QString &path);
// A folder that holds a database in use.
bool holdsDatabase(const QString &folder);

// The file system's name of a path, for the standard library's file calls.
std::filesystem::path fsPath(const QString &path);

} // namespace DatabaseFiles
