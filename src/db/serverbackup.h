#pragma once

#include "connectionsettings.h"

#include <QString>

class Tdbhouse;

// Copies of a PostgreSQL database through PostgreSQL's own tools, pg_dump
// (custom format) and pg_restore. The password reaches them through
// PGPASSWORD in their environment only, never on a command line.
namespace ServerBackup {

// The tool's path: on the PATH, or in the newest /usr/lib/postgresql/*/bin;
// empty when it is not installed.
QString findTool(const QString &name);

// The message for a tool that is not installed.
QString missingToolText(const QString &name);

// pg_dump -Fc of the settings' database into `file` (written beside it
// first, owner-only). False with the reason in *error.
bool dump(const ConnectionSettings &settings, const QString &file, QString *error);

// Whether pg_restore can read `file` (its table of contents).
bool readable(const QString &file, QString *error);

// Connections to the database other than db's own.
int otherConnections(Tdbhouse *db);

// pg_restore of `file` into the settings' database in one transaction,
// replacing the objects it holds. False with the reason in *error; the
// database is then as it was.
bool restore(const ConnectionSettings &settings, const QString &file, QString *error);

} // namespace ServerBackup
