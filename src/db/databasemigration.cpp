/*
 * Moves the rows of one database into another through Qt's SQL connections, whatever backends the
 * two run on. migrate() first refuses a target that lacks tables or holds data, then opens a
 * Snapshot on the source and a Transaction on the target and copies table by table through
 * BulkWriter, with valueOf() turning each field into a form the writer takes. Row counts and sums
 * are gathered after each table, compared once all are copied, and only then is the target
 * committed. Database errors travel as DbError from the helpers up to migrate(), which turns them
 * into false and a message.
 */
#include "databasemigration.h"

#include "bulkwriter.h"
#include "databasesetup.h"
#include "dberror.h"
#include "tdbhouse.h"
#include "transaction.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <optional>

namespace DatabaseMigration {

namespace {

// Lower case and sorted, so that names from different backends compare equal and the copy order
// does not depend on the driver. SQLite's own tables are left out.
QStringList tablesOf(Tdbhouse *db)
{
    QStringList out;
    for (const QString &t : db->connection().tables(QSql::Tables)) {
        const QString name = t.toLower();
        if (!name.startsWith(QLatin1String("sqlite_")))
            out << name;
    }
    out.sort();
    out.removeDuplicates();
    return out;
}

// Throws DbError instead of returning a failed query, so callers need no check of their own. The
// result is forward-only, which spares the driver from keeping rows already read; it can be walked
// once.
QSqlQuery run(Tdbhouse *db, const QString &sql)
{
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(db->errorText(q.lastError()));
    return q;
}

// Without a row the result is an invalid QVariant, which converts to 0, as does a NULL.
QVariant scalar(Tdbhouse *db, const QString &sql)
{
    QSqlQuery q = run(db, sql);
    return q.next() ? q.value(0) : QVariant();
}

// Columns of the table on the target that draw their values from a sequence
// or identity.
QStringList identityColumns(Tdbhouse *db, const QString &table)
{
    // PostgreSQL knows two kinds: true identity columns and serial ones, whose default is a
    // nextval() call. Both have a sequence that must be moved after explicit values are written.
    QString sql;
    switch (db->backend()) {
    case Backend::Postgres:
        sql = QStringLiteral("select column_name from information_schema.columns where "
                             "table_schema=current_schema() and table_name='%1' and "
                             "(is_identity='YES' or column_default like 'nextval%')")
                  .arg(table);
        break;
    case Backend::SqlServer:
        sql = QStringLiteral(
                  "select name from sys.identity_columns where object_id=object_id('%1')")
                  .arg(table);
        break;
    case Backend::Sqlite:
        // AUTOINCREMENT keeps sqlite_sequence past every value written.
        return {};
    }
    QStringList out;
    QSqlQuery q = run(db, sql);
    while (q.next())
        out << q.value(0).toString().toLower();
    return out;
}

// The columns both tables hold, in the target's order; *amounts gets those
// of them that hold floating-point numbers.
QStringList
commonColumns(Tdbhouse *source, Tdbhouse *target, const QString &table, QStringList *amounts)
{
    // Names are matched in lower case and not by position, so the two tables may order their
    // columns differently. Columns only one side has are skipped.
    const QSqlRecord from = source->connection().record(table);
    const QSqlRecord to = target->connection().record(table);
    QStringList names;
    for (int i = 0; i < from.count(); ++i)
        names << from.fieldName(i).toLower();
    QStringList out;
    for (int i = 0; i < to.count(); ++i) {
        const QString name = to.fieldName(i).toLower();
        if (!names.contains(name))
            continue;
        out << name;
        // The target's type decides what counts as an amount, and so which columns are summed and
        // compared later.
        const int type = to.field(i).metaType().id();
        if (type == QMetaType::Double || type == QMetaType::Float)
            amounts->append(name);
    }
    return out;
}

// Keeps NULL and empty text apart: NULL becomes a null QString, an empty text a QString that is
// not null.
BulkWriter::Value valueOf(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Integers travel as doubles too, which hold them exactly up to 2^53.
        return v.toDouble();
    case QMetaType::QDate:
        // A pure date gets midnight, so 2026-12-14 is written as "2026-12-14 00:00:00", the same
        // form as a date with time.
        return QDateTime(v.toDate(), QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDateTime:
        // Wall-clock fields as the client writes them; no time zone.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        break;
    }
    QString text = v.toString();
    // A value that is not NULL can still convert to a null QString; it is made empty here so that
    // it does not pass for NULL.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

// The sum over an empty table is NULL and comes out as 0, so empty tables agree on both sides.
double sumOf(Tdbhouse *db, const QString &table, const QString &column)
{
    return scalar(db, QStringLiteral("select sum(%1) from %2").arg(column, table)).toDouble();
}

qint64 countOf(Tdbhouse *db, const QString &table)
{
    return scalar(db, QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
}

bool same(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max({ 1.0, std::abs(a), std::abs(b) });
}

// A read snapshot of the source for the whole copy, ended (never committed)
// when it goes.
class Snapshot
{
public:
    explicit Snapshot(Tdbhouse *db)
        : m_db(db)
    {
        // PostgreSQL's default level would give each statement its own view of the data;
        // REPEATABLE READ keeps one for all. In SQLite the view is fixed by the first read after
        // BEGIN. If this throws, the destructor does not run, so there is no rollback of a
        // transaction that never began.
        switch (db->backend()) {
        case Backend::Postgres:
            run(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
            break;
        case Backend::Sqlite:
            run(db, QStringLiteral("BEGIN"));
            break;
        case Backend::SqlServer:
            if (!db->connection().transaction())
                throw DbError(db->errorText(db->connection().lastError()));
            break;
        }
    }
    ~Snapshot()
    {
        // Ends the transaction the way it was begun, through the driver or by SQL. The query is
        // run directly, since run() could throw out of a destructor.
        if (m_db->backend() == Backend::SqlServer) {
            m_db->connection().rollback();
        } else {
            QSqlQuery q(m_db->connection());
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

private:
    // Not owned; the database must outlive the snapshot.
    Tdbhouse *m_db;
};

} // namespace

// A table only the target has is passed over without notice, while one only the source has goes to
// *missing, if given, because its rows would be lost.
QStringList commonTables(Tdbhouse *source, Tdbhouse *target, QStringList *missing)
{
    const QStringList to = tablesOf(target);
    QStringList out;
    for (const QString &t : tablesOf(source)) {
        if (to.contains(t))
            out << t;
        else if (missing)
            *missing << t;
    }
    return out;
}

QStringList nonEmptyTables(Tdbhouse *target, const QStringList &tables)
{
    QStringList out;
    for (const QString &t : tables) {
        qint64 rows = countOf(target, t);
        // The table userk counts as empty only if its single row is the built-in operator. A
        // second row, or one row with another dm, makes it count as filled. The comparison is with
        // lower(dm), so the code has to be lower case.
        if (t == QLatin1String("userk") && rows == 1
            && scalar(target,
                      QStringLiteral("select count(*) from userk where lower(dm)='%1'")
                          .arg(QLatin1String(DatabaseSetup::adminCode)))
                    .toInt()
                == 1)
            rows = 0;
        if (rows > 0)
            out << t;
    }
    return out;
}

bool migrate(Tdbhouse *source,
             Tdbhouse *target,
             const Options &options,
             QList<TableFigures> *figures,
             QString *error)
{
    QList<TableFigures> dummyFigures;
    if (!figures)
        figures = &dummyFigures;
    figures->clear();
    QString dummy;
    if (!error)
        error = &dummy;
    try {
        // Both refusals come before any transaction is opened or anything is written.
        QStringList missing;
        const QStringList tables = commonTables(source, target, &missing);
        if (!missing.isEmpty()) {
            *error = QStringLiteral("目标数据库缺少数据表：%1。请用本版本的 hetong-admin init-db "
                                    "建立目标数据库。")
                         .arg(missing.join(QStringLiteral("、")));
            return false;
        }
        const QStringList full = nonEmptyTables(target, tables);
        if (!full.isEmpty()) {
            *error = QStringLiteral("目标数据库不是空的（数据表 %1 已有数据）。迁移只写入用 "
                                    "init-db 新建的空数据库，目标未做任何改动。")
                         .arg(full.join(QStringLiteral("、")));
            return false;
        }
        // Taken before the first row is read and kept until after the figures are gathered, so the
        // source's counts and sums describe the same rows that were copied.
        Snapshot snapshot(source);
        Transaction transaction(target);
        // The built-in operator of the new database gives way to the
        // source's operators.
        run(target, QStringLiteral("delete from userk"));
        // Runs on over all tables, so failAfterRows can stop the copy in the middle of any of
        // them.
        qint64 written = 0;
        for (const QString &table : tables) {
            if (options.progress)
                options.progress(table);
            TableFigures f;
            f.table = table;
            QStringList amounts;
            const QStringList columns = commonColumns(source, target, table, &amounts);
            const QStringList identities = identityColumns(target, table);
            // SQL Server rejects explicit values for an identity column unless this is switched
            // on, and a session can have it on for one table at a time, hence the switch back
            // before the next table.
            const bool identityInsert
                = target->backend() == Backend::SqlServer && !identities.isEmpty();
            if (identityInsert)
                run(target, QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(table));
            {
                // The select and the writer use the same column list, so position i means the same
                // column in both.
                QSqlQuery rows = run(
                    source, QStringLiteral("select %1 from %2").arg(columns.join(u','), table));
                BulkWriter writer(target, { table, columns, {} });
                std::vector<BulkWriter::Value> row(size_t(columns.size()));
                while (rows.next()) {
                    for (qsizetype i = 0; i < columns.size(); ++i)
                        row[size_t(i)] = valueOf(rows.value(int(i)));
                    writer.add(row);
                    ++written;
                    // Tested after the row is added: 0 and 1 both stop at the first row.
                    if (options.failAfterRows >= 0 && written >= options.failAfterRows)
                        throw DbError(
                            QStringLiteral("迁移在第 %1 行处中断（测试）。").arg(written));
                }
                // next() returns false at the end and on a read error alike; this tells them
                // apart.
                if (rows.lastError().isValid())
                    throw DbError(source->errorText(rows.lastError()));
                // Comes before the identity switch is turned off and before the counts below,
                // which need every row written.
                writer.finish();
            }
            if (identityInsert)
                run(target, QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(table));
            for (const QString &c : identities) {
                // With false as the last argument, setval() makes the given number itself the next
                // one: a largest value of 41 gives 42, and an empty table starts at 1. On SQL
                // Server, RESEED raises the identity to the largest value in the column if it lags
                // behind.
                if (target->backend() == Backend::Postgres)
                    run(target,
                        QStringLiteral("select setval(pg_get_serial_sequence('%1','%2'), "
                                       "coalesce(max(%2),0)+1, false) from %1")
                            .arg(table, c));
                else if (target->backend() == Backend::SqlServer)
                    run(target, QStringLiteral("DBCC CHECKIDENT('%1', RESEED)").arg(table));
            }
            // The target is counted over the connection that wrote the rows, inside its open
            // transaction, so the uncommitted rows are seen.
            f.sourceRows = countOf(source, table);
            f.targetRows = countOf(target, table);
            for (const QString &c : amounts)
                f.sums.append({ c, sumOf(source, table, c), sumOf(target, table, c) });
            figures->append(f);
        }
        // Compared after the last table, so on a mismatch *figures already holds every table for
        // the caller to show. Returning here skips the commit.
        for (const TableFigures &f : std::as_const(*figures)) {
            if (f.sourceRows != f.targetRows) {
                *error = QStringLiteral("数据表 %1 的行数不一致（源 %2，目标 %3），已撤销迁移。")
                             .arg(f.table)
                             .arg(f.sourceRows)
                             .arg(f.targetRows);
                return false;
            }
            for (const Sum &s : f.sums) {
                if (!same(s.source, s.target)) {
                    *error = QStringLiteral("数据表 %1 字段 %2 的合计不一致，已撤销迁移。")
                                 .arg(f.table, s.column);
                    return false;
                }
            }
        }
        // The only commit, reached once every count and sum agrees; a DbError thrown by it ends in
        // the handler below like the others.
        transaction.commit();
    } catch (const DbError &e) {
        *error = QStringLiteral("迁移失败，目标数据库未做任何改动：%1").arg(e.message());
        return false;
    }
    return true;
}

} // namespace DatabaseMigration
