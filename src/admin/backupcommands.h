#pragma once

#include "connectionsettings.h"

#include <QString>

class Tdbhouse;

// The admin tool's commands that copy databases: backup, restore and
// migrate. Each prints what it did and returns the process's exit code.
namespace BackupCommands {

// A copy of the database into `file`, or into the data folder's "backup"
// folder under a name with the date and time when `file` is empty.
int backup(const ConnectionSettings &settings, const QString &dataFolder, const QString &file);

// Puts the copy `file` in place of the database.
int restore(const ConnectionSettings &settings, const QString &dataFolder, const QString &file);

// Copies every table of the open database `source` into the empty database
// `target`.
int migrate(Tdbhouse *source, const ConnectionSettings &target);

// Fills in what a server's settings leave out, as the tool does for its own
// connection: the catalog "hetong" for the embedded file's default name, and
// the backend's usual port.
void completeServerDefaults(ConnectionSettings &settings);

} // namespace BackupCommands
