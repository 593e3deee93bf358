/*
 * Compares the schema script with the tables and indexes the database has, and runs the statements
 * whose object is absent. pendingStatements() does the comparing, with madeBy() reading kind and
 * name out of a statement; upgrade() runs the result in script order inside one Transaction. Names
 * from the script and from the database are lowered before they meet.
 */
#include "schemaupgrade.h"

#include "databasesetup.h"
#include "dberror.h"
#include "query.h"
#include "tdbhouse.h"
#include "transaction.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace SchemaUpgrade {

namespace {

// The object a CREATE statement of the script makes: kind and name.
struct Made
{
    bool index = false;
    QString name;
};

// The pattern is anchored at the start and wants a bare name right after the keyword: "CREATE
// UNIQUE INDEX Ix_A ON t" gives index = true and "ix_a". Other statements give nullopt, which
// pendingStatements() skips.
std::optional<Made> madeBy(const QString &statement)
{
    static const QRegularExpression create(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?(TABLE|INDEX)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = create.match(statement);
    if (!m.hasMatch())
        return std::nullopt;
    return Made { m.captured(2).compare(QLatin1String("INDEX"), Qt::CaseInsensitive) == 0,
                  m.captured(3).toLower() };
}

// The name must already be in lower case, as madeBy() returns it, because only the catalogue's
// side is lowered here.
bool hasIndex(Tdbhouse *db, const QString &name)
{
    Query q(db, QStringLiteral("upgrade_index"));
    switch (db->backend()) {
    case Backend::Sqlite:
        q.prepare(QStringLiteral("select count(*) as expr1001 from sqlite_master"
                                 " where type='index' and lower(name)= :name "));
        break;
    case Backend::Postgres:
        q.prepare(QStringLiteral("select count(*) as expr1001 from pg_indexes"
                                 " where lower(indexname)= :name "));
        break;
    case Backend::SqlServer:
        q.prepare(QStringLiteral("select count(*) as expr1001 from sys.indexes"
                                 " where lower(name)= :name "));
        break;
    }
    q.setParam(QStringLiteral("name"), name);
    return q.scalar().toLongLong() > 0;
}

} // namespace

QStringList pendingStatements(Tdbhouse *db)
{
    QStringList present;
    for (const QString &t : db->connection().tables(QSql::Tables))
        present << t.toLower();
    const QStringList required = DatabaseSetup::requiredTables();
    QStringList out;
    for (const QString &s : DatabaseSetup::schemaStatements(db)) {
        const std::optional<Made> made = madeBy(s);
        if (!made || required.contains(made->name))
            continue;
        if (made->index ? hasIndex(db, made->name) : present.contains(made->name))
            continue;
        out << s;
    }
    return out;
}

bool upgrade(Tdbhouse *db, QStringList *done, QString *error)
{
    QStringList made;
    try {
        Transaction tx(db);
        QSqlQuery q(db->connection());
        // The list is worked out after the Transaction has begun. A throw leaves the block before
        // commit() and with *done untouched.
        for (const QString &s : pendingStatements(db)) {
            Query::noteStatement(db->backend(), s);
            if (!q.exec(s))
                throw DbError(db->errorText(q.lastError()));
            // madeBy() has a value here, since pendingStatements() drops statements it cannot
            // read.
            made << madeBy(s)->name;
        }
        tx.commit();
    } catch (const DbError &e) {
        db->forgetHistoryTable();
        if (error)
            *error = e.message();
        return false;
    }
    db->forgetHistoryTable();
    if (done)
        *done = made;
    return true;
}

} // namespace SchemaUpgrade
