#pragma once

#include "connectionsettings.h"

#include <QSqlDatabase>
#include <QStringList>

class Tdbhouse;

// Creating and checking databases: the embedded file on first start, and the
// admin tool's work on server databases.
namespace DatabaseSetup {

// Operator code and numeric password of the built-in operator of a new
// database; the login window names them.
inline constexpr const char adminCode[] = "admin";
inline constexpr const char adminDefaultPassword[] = "123456";

// The tables every database must hold.
QStringList requiredTables();
// Required tables that the connected database lacks.
QStringList missingTables(const QSqlDatabase &db);

// The statements of the backend's schema script.
QStringList schemaStatements(Backend backend);
// Those the connected database can run: an index in the server's Chinese
// order is left out where the server has no such order.
QStringList schemaStatements(const Tdbhouse *db);

// Creates the schema and the built-in operator in one transaction. Refuses a
// database that already holds any of the tables.
bool initDatabase(Tdbhouse *db, QString *error);

// Creates a new embedded database file (written beside it first, so a crash
// never leaves a half-made file), readable by the owner only, in a folder
// made owner-only when it is missing.
bool createEmbedded(const QString &path, QString *error);

} // namespace DatabaseSetup
