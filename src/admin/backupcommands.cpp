/*
 * Dispatches backup and restore by backend: SQL Server is turned away with advice, Postgres goes
 * through the external pg_dump and pg_restore tools, and SQLite falls through to DatabaseBackup.
 * Results go to standard output and refusals, failures and migration progress to standard error,
 * with 0 returned on success and 1 otherwise. Both restore paths report where the previous
 * database was kept. Migration works on an already open source and opens the target itself, after
 * its settings have been through completeServerDefaults in the caller.
 */
#include "backupcommands.h"

#include "databasebackup.h"
#include "databasemigration.h"
#include "privatefolder.h"
#include "serverbackup.h"
#include "tdbhouse.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>

namespace BackupCommands {

namespace {

void out(const QString &text)
{
    // Flushed at once because a redirected stdout is block buffered, and its lines would otherwise
    // land after stderr messages that were written later.
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString shown(const QString &file)
{
    // A relative name is resolved against the current directory, so the message tells exactly
    // which file was meant; the file need not exist.
    return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}

void printCounts(const DatabaseBackup::Counts &counts)
{
    // The full-width colon joins the name before padding, so it stays next to the name: "userk："
    // is 6 characters and gets 7 spaces to fill 13. Counts are right-aligned in 9.
    for (const DatabaseBackup::TableCount &c : counts)
        out(QStringLiteral("  %1 %2 行").arg(c.table + QStringLiteral("："), -13).arg(c.rows, 9));
}

QString serverToolsText()
{
    return QStringLiteral("SQL Server 的数据库请用 SQL Server 自带的工具备份和恢复"
                          "（SQL Server Management Studio，或 BACKUP DATABASE / RESTORE DATABASE "
                          "语句）。");
}

// Row counts of every table of a server database, for the record.
DatabaseBackup::Counts serverCounts(const ConnectionSettings &settings)
{
    // Uses a connection of its own, closed on return. Failure is silent: without a connection the
    // list is empty, and a table whose count fails is left out, so the caller's exit code does not
    // depend on these figures.
    DatabaseBackup::Counts counts;
    Tdbhouse db(QStringLiteral("counts"));
    if (!db.openConnection(settings, nullptr))
        return counts;
    QStringList tables = db.connection().tables(QSql::Tables);
    // Sorted so that the listings of two runs can be compared line by line.
    tables.sort();
    for (const QString &t : std::as_const(tables)) {
        QSqlQuery q(db.connection());
        if (q.exec(QStringLiteral("select count(*) from %1").arg(t)) && q.next())
            counts.append({ t, q.value(0).toLongLong() });
    }
    return counts;
}

// Takes `file` by value because an empty one is replaced here by the default path. The checks run
// from cheapest to costliest, and nothing is written before the tool is found and the target name
// is known to be free.
int backupPostgres(const ConnectionSettings &settings, const QString &dataFolder, QString file)
{
    if (ServerBackup::findTool(QStringLiteral("pg_dump")).isEmpty()) {
        err(ServerBackup::missingToolText(QStringLiteral("pg_dump")));
        return 1;
    }
    // The name uses local time to the second: database hetong at 14:05:09 gives a file ending in
    // -140509.dump. A second run within that second meets the existing file below and is refused.
    if (file.isEmpty()) {
        file = QDir(DatabaseBackup::folderIn(dataFolder))
                   .filePath(QStringLiteral("%1-%2.dump")
                                 .arg(settings.database,
                                      QDateTime::currentDateTime().toString(
                                          QStringLiteral("yyyyMMdd-HHmmss"))));
    }
    if (QFileInfo::exists(file)) {
        err(QStringLiteral("备份文件已存在，不会覆盖：%1").arg(shown(file)));
        return 1;
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (!makePrivateFolder(folder)) {
        err(QStringLiteral("无法创建备份文件夹：%1").arg(QDir::toNativeSeparators(folder)));
        return 1;
    }
    QString error;
    if (!ServerBackup::dump(settings, file, &error)) {
        err(QStringLiteral("备份失败：%1").arg(error));
        return 1;
    }
    out(QStringLiteral("已备份到：%1").arg(shown(file)));
    // The rows are counted in the live database after the dump, not read from the dump file.
    printCounts(serverCounts(settings));
    return 0;
}

int restorePostgres(const ConnectionSettings &settings,
                    const QString &dataFolder,
                    const QString &file)
{
    // Both tools are looked up before anything is touched: pg_dump makes the copy of the current
    // state, pg_restore loads `file`.
    for (const QString &tool : { QStringLiteral("pg_dump"), QStringLiteral("pg_restore") }) {
        if (ServerBackup::findTool(tool).isEmpty()) {
            err(ServerBackup::missingToolText(tool));
            return 1;
        }
    }
    QString error;
    if (!ServerBackup::readable(file, &error)) {
        err(QStringLiteral("不能恢复：%1").arg(error));
        return 1;
    }
    {
        // The block ends this connection's object before the dump and the restore start, so the
        // check itself does not stay connected to the database being replaced.
        Tdbhouse db(QStringLiteral("restore"));
        if (!db.openConnection(settings, &error)) {
            err(QStringLiteral("无法连接数据库：%1").arg(error));
            return 1;
        }
        // A negative result means the connections could not be listed, which is refused just like
        // a positive count; only exactly 0 lets the restore go on.
        const int others = ServerBackup::otherConnections(&db);
        if (others != 0) {
            err(others < 0 ? QStringLiteral("无法查看数据库的连接，不能恢复。")
                           : QStringLiteral("还有 %1 个客户端连接着数据库，不能恢复。请先关闭"
                                            "所有客户端再试。")
                                 .arg(others));
            return 1;
        }
    }
    const QString kept = QDir(DatabaseBackup::folderIn(dataFolder))
                             .filePath(QStringLiteral("%1.before-restore-%2.dump")
                                           .arg(settings.database,
                                                QDateTime::currentDateTime().toString(
                                                    QStringLiteral("yyyyMMdd-HHmmss"))));
    // The order matters: the folder must exist before the dump can be written into it, and if
    // either step fails the restore is never started, because there would be no copy to go back
    // to.
    if (!makePrivateFolder(QFileInfo(kept).absolutePath())
        || !ServerBackup::dump(settings, kept, &error)) {
        err(QStringLiteral("无法先保存当前的数据库，未恢复：%1").arg(error));
        return 1;
    }
    out(QStringLiteral("当前的数据库已保存到：%1").arg(shown(kept)));
    if (!ServerBackup::restore(settings, file, &error)) {
        err(QStringLiteral("恢复失败，数据库未改变：%1").arg(error));
        return 1;
    }
    out(QStringLiteral("已从 %1 恢复数据库。").arg(shown(file)));
    printCounts(serverCounts(settings));
    return 0;
}

} // namespace

int backup(const ConnectionSettings &settings, const QString &dataFolder, const QString &file)
{
    if (settings.backend == Backend::SqlServer) {
        err(serverToolsText());
        return 1;
    }
    if (settings.backend == Backend::Postgres)
        return backupPostgres(settings, dataFolder, file);
    // A given name is made absolute; an empty one becomes a dated name in the backup folder.
    const QString target = file.isEmpty()
        ? QDir(DatabaseBackup::folderIn(dataFolder))
              .filePath(DatabaseBackup::defaultFileName(QDateTime::currentDateTime()))
        : QFileInfo(file).absoluteFilePath();
    DatabaseBackup::Counts counts;
    QString error;
    if (!DatabaseBackup::backup(settings.database, target, &counts, &error)) {
        err(error);
        return 1;
    }
    out(QStringLiteral("已备份到：%1").arg(shown(target)));
    out(QStringLiteral("完整性检查（integrity_check）通过，各数据表行数："));
    printCounts(counts);
    return 0;
}

int restore(const ConnectionSettings &settings, const QString &dataFolder, const QString &file)
{
    if (settings.backend == Backend::SqlServer) {
        err(serverToolsText());
        return 1;
    }
    if (settings.backend == Backend::Postgres)
        return restorePostgres(settings, dataFolder, file);
    QString kept;
    QString error;
    DatabaseBackup::Counts counts;
    // Only Restored leaves the switch. InUse prints its error text as it comes, while Failed puts
    // the "not restored" prefix before it.
    switch (DatabaseBackup::restore(settings.database, file, &kept, &counts, &error)) {
    case DatabaseBackup::RestoreResult::Restored:
        break;
    case DatabaseBackup::RestoreResult::InUse:
        err(error);
        return 1;
    case DatabaseBackup::RestoreResult::Failed:
        err(QStringLiteral("未恢复：%1").arg(error));
        return 1;
    }
    out(QStringLiteral("原数据库已保存为：%1").arg(shown(kept)));
    out(QStringLiteral("已从 %1 恢复数据库：%2").arg(shown(file), shown(settings.database)));
    out(QStringLiteral("完整性检查（integrity_check）通过，各数据表行数："));
    printCounts(counts);
    return 0;
}

// Fills only empty fields, apart from the database name "hetong.db", which is replaced for a
// server. Postgres with that name and no port or user becomes hetong, 5432 and postgres; SQLite
// settings pass through unchanged. Values from options must therefore be set before the call.
void completeServerDefaults(ConnectionSettings &settings)
{
    if (settings.backend != Backend::Sqlite && settings.database == QLatin1String("hetong.db"))
        settings.database = QStringLiteral("hetong");
    if (settings.backend != Backend::Sqlite && settings.database.isEmpty())
        settings.database = QStringLiteral("hetong");
    if (settings.backend == Backend::Postgres && settings.port.isEmpty())
        settings.port = QStringLiteral("5432");
    if (settings.backend == Backend::SqlServer && settings.port.isEmpty())
        settings.port = QStringLiteral("5231");
    if (settings.backend == Backend::Postgres && settings.user.isEmpty())
        settings.user = QStringLiteral("postgres");
    if (settings.backend == Backend::SqlServer && settings.user.isEmpty())
        settings.user = QStringLiteral("sa");
    if (settings.backend == Backend::SqlServer && settings.odbcDriver.isEmpty())
        settings.odbcDriver = QStringLiteral("FreeTDS");
}

int migrate(Tdbhouse *source, const ConnectionSettings &target)
{
    // The target file has to exist with its schema already in place; a mistyped path is reported
    // instead of being opened.
    if (target.backend == Backend::Sqlite && !QFileInfo(target.database).isFile()) {
        err(QStringLiteral("目标数据库文件不存在：%1。请先用 hetong-admin init-db 建立。")
                .arg(shown(target.database)));
        return 1;
    }
    const ConnectionSettings &from = source->settings();
    // Source and target count as the same only when backend, database, server and port all match
    // as text.
    if (from.backend == target.backend && from.database == target.database
        && from.server == target.server && from.port == target.port) {
        err(QStringLiteral("目标数据库与源数据库相同，不能迁移。"));
        return 1;
    }
    Tdbhouse db(QStringLiteral("target"));
    QString error;
    if (!db.openConnection(target, &error)) {
        err(QStringLiteral("无法连接目标数据库：%1").arg(error));
        return 1;
    }
    DatabaseMigration::Options options;
    bool ok = false;
    // `ok` tells an unset or non-numeric variable from a real 0; without a number the option keeps
    // its default.
    const qint64 failAfter = qEnvironmentVariableIntValue("HETONG_MIGRATE_FAIL_AFTER", &ok);
    if (ok)
        options.failAfterRows = failAfter;
    // Progress goes to standard error, so standard output holds just the table of figures.
    options.progress
        = [](const QString &table) { err(QStringLiteral("正在复制数据表 %1 ……").arg(table)); };
    QList<DatabaseMigration::TableFigures> figures;
    if (!DatabaseMigration::migrate(source, &db, options, &figures, &error)) {
        err(error);
        return 1;
    }
    out(QStringLiteral("数据表        源行数    目标行数"));
    for (const DatabaseMigration::TableFigures &f : std::as_const(figures)) {
        out(QStringLiteral("%1 %2 %3")
                .arg(f.table, -12)
                .arg(f.sourceRows, 9)
                .arg(f.targetRows, 10));
        // Sums are printed with two decimals, so 1234.5 shows as 1234.50.
        for (const DatabaseMigration::Sum &s : f.sums)
            out(QStringLiteral("    合计 %1：源 %2，目标 %3")
                    .arg(s.column, -8)
                    .arg(s.source, 0, 'f', 2)
                    .arg(s.target, 0, 'f', 2));
    }
    // Reached only when migrate() returned true; the statement that rows and sums agree rests on
    // that result, as nothing is compared here.
    out(QStringLiteral("迁移完成：%1 张数据表，行数与金额合计一致。").arg(figures.size()));
    return 0;
}

} // namespace BackupCommands
