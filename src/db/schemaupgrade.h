#pragma once

#include <QStringList>

class Tdbhouse;

// Brings an existing database up to the schema script of its backend: the
// tables and indexes the script makes that the database lacks are created,
// in one transaction; nothing that exists is touched, so running it again
// changes nothing. Tables the client needs from the start are not made here
// (a database without them is not one of ours: init-db makes them).
namespace SchemaUpgrade {

// The statements of the script that the database still needs.
QStringList pendingStatements(Tdbhouse *db);

// Runs them; *done receives the objects created (empty when the database was
// up to date). False with the reason in *error when a statement failed;
// nothing is changed then.
bool upgrade(Tdbhouse *db, QStringList *done, QString *error);

} // namespace SchemaUpgrade
