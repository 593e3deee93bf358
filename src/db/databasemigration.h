#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Tdbhouse;

// Copies every table of one database into another of any backend: a new
// database that init-db prepared and that holds nothing but the built-in
// operator.
//
// The tables are the ones both databases hold (listed from the databases,
// so tables added later travel too), the columns those of the same name in
// both. All rows go in, identity values included (PostgreSQL's sequences and
// SQL Server's identities are moved past the largest copied value), the
// operators' password hashes as they are. Everything is written in one
// transaction on the target, and row counts and the sums of every amount
// column are compared before it commits: a failure at any point, or the
// process ending, leaves the target as empty as it was. The source is read in
// one snapshot.
namespace DatabaseMigration {

struct Sum
{
    QString column;
    double source = 0;
    double target = 0;
};

struct TableFigures
{
    QString table;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
    QList<Sum> sums; // one for every amount column
};

struct Options
{
    // Throws after this many rows have been written (tests of the rollback);
    // negative never.
    qint64 failAfterRows = -1;
    // Told the name of each table as its copy begins.
    std::function<void(const QString &table)> progress;
};

// The tables both databases hold, in the order they are copied (by name);
// a table the source holds and the target lacks is named in *missing.
QStringList commonTables(Tdbhouse *source, Tdbhouse *target, QStringList *missing);

// Rows the target holds that a new database does not (everything but the
// built-in operator), by table; empty when the target is empty.
QStringList nonEmptyTables(Tdbhouse *target, const QStringList &tables);

// Copies; false with the reason in *error (the target unchanged). *figures
// gets the compared figures of every table, on failure as far as they came.
bool migrate(Tdbhouse *source,
             Tdbhouse *target,
             const Options &options,
             QList<TableFigures> *figures,
             QString *error);

} // namespace DatabaseMigration
