/*
 * Copies, checks and puts back an SQLite file, with a separate connection for each file involved.
 * backup() copies the pages into a ".part" file, runs verify() on that and renames it only when it
 * passes. restore() verifies its source, takes the database alone with lockAlone(), saves the
 * present contents, copies the source in and runs check() again over the same locked connection.
 * Both go through copyPages(), and the row counts from check() are what restore() compares.
 * Failures come back as a return value with a message in *error, and a null error pointer is
 * replaced by a local string.
 */
#include "databasebackup.h"

#include "databasesetup.h"
#include "privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

namespace DatabaseBackup {

namespace {

// One connection of our own, closed when it goes.
class Connection
{
public:
    // Starts without a handle; handle() stays null until open() has been called, and the methods
    // that run SQL need an open() that succeeded.
    Connection() = default;
    ~Connection()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    // Not copyable, since two owners of one handle would both close it.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool open(const QString &file, int flags, QString *error)
    {
        const QByteArray name = QFile::encodeName(QDir::toNativeSeparators(file));
        // SQLite usually hands out a handle even when opening fails, which is why message() can
        // still be asked and the destructor still has something to close. m_db stays null only
        // when there was no memory for it.
        const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            if (error)
                *error = QStringLiteral("无法打开数据库文件 %1：%2")
                             .arg(QDir::toNativeSeparators(file), message());
            return false;
        }
        sqlite3_extended_result_codes(m_db, 1);
        return true;
    }

    sqlite3 *handle() const { return m_db; }
    QString message() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("内存不足");
    }
    // Extended codes are switched on in open(), so the low byte is cut out to compare with the
    // primary ones: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    int code() const { return m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_NOMEM; }

    // Runs statements that return nothing wanted.
    bool exec(const char *sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The first column of every row; false when the statement fails.
    bool column(const QByteArray &sql, QStringList *values)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            return false;
        int rc = SQLITE_OK;
        // The loop ends on the last row as well as on an error; only SQLITE_DONE means all rows
        // were read. Rows read before an error stay in *values, so callers use the list only after
        // true.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            values->append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Makes a name usable as an SQL identifier whatever characters it holds: a"b becomes "a""b".
QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Integrity check, the client's tables, and the rows of every table.
bool check(Connection &c, const QString &file, Counts *counts, QString *error)
{
    // The steps go from the file's soundness to its contents, since table names and counts mean
    // little in a damaged file. The first failing step sets *error and ends the check.
    const QString shown = QDir::toNativeSeparators(file);
    QStringList findings;
    if (!c.column("PRAGMA integrity_check", &findings)) {
        *error = QStringLiteral("文件 %1 不是可用的数据库：%2").arg(shown, c.message());
        return false;
    }
    // A sound file gives exactly one row, "ok"; a damaged one gives a row for each problem, of
    // which the message shows the first five.
    if (findings != QStringList { QStringLiteral("ok") }) {
        *error = QStringLiteral("文件 %1 的完整性检查（integrity_check）发现问题：%2")
                     .arg(shown, findings.mid(0, 5).join(QStringLiteral("；")));
        return false;
    }
    QStringList tables;
    // The underscore is escaped because LIKE takes a bare one for any character, which would also
    // drop a table called "sqlitex". SQLite's own tables, such as sqlite_sequence, are left out.
    if (!c.column("select name from sqlite_master where type='table' and name not like "
                  "'sqlite\\_%' escape '\\' order by name",
                  &tables)) {
        *error = QStringLiteral("无法读取文件 %1 的数据表：%2").arg(shown, c.message());
        return false;
    }
    // Table names are compared in lower case, so a file that spells them differently still passes.
    // The required names are used as they come and match only if they are lower case.
    QStringList lower;
    for (const QString &t : tables)
        lower << t.toLower();
    QStringList missing;
    for (const QString &t : DatabaseSetup::requiredTables()) {
        if (!lower.contains(t))
            missing << t;
    }
    if (!missing.isEmpty()) {
        *error = QStringLiteral("文件 %1 不是本系统的数据库，缺少数据表：%2")
                     .arg(shown, missing.join(QStringLiteral("、")));
        return false;
    }
    // Filled in the name order of the query above, so two files with the same tables give lists
    // that compare entry by entry.
    Counts result;
    for (const QString &t : tables) {
        QStringList n;
        if (!c.column(QStringLiteral("select count(*) from %1").arg(quoted(t)).toUtf8(), &n)
            || n.size() != 1) {
            *error = QStringLiteral("无法统计文件 %1 的数据表 %2：%3").arg(shown, t, c.message());
            return false;
        }
        result.append({ t, n.first().toLongLong() });
    }
    // Set only after the whole check has passed; a failure leaves the caller's counts untouched.
    if (counts)
        *counts = result;
    return true;
}

// Copies every page of `from` into `to`. Without `stop`, in one step: one
// read transaction on the source, one write transaction on the target. With
// it, a few pages at a time, looking at the flag between them; the
// caller then holds a read transaction on `from`, so every step reads the
// same state of the database and other clients' commits meanwhile never
// restart the copy.
bool copyPages(Connection &from, Connection &to, QString *error, const std::atomic_bool *stop)
{
    // An error here is recorded on the target's connection, so the message is read from there even
    // when the source is the cause.
    sqlite3_backup *b = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!b) {
        *error = to.message();
        return false;
    }
    // -1 copies all remaining pages in a single step. With pages of 4096 bytes, 64 of them are 256
    // KiB between two looks at the flag.
    const int pagesPerStep = stop ? 64 : -1;
    int rc = SQLITE_OK;
    // Counts the waits of the whole copy and is not reset by a step that succeeds: 200 waits of 50
    // ms allow 10 seconds, on top of any busy timeout of the connections.
    int busy = 0;
    // A writer that has just begun its commit holds the lock for a moment.
    while (busy < 200) {
        if (stop && stop->load()) {
            sqlite3_backup_finish(b);
            *error = QStringLiteral("备份在完成前被中止");
            return false;
        }
        rc = sqlite3_backup_step(b, pagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            ++busy;
            sqlite3_sleep(50);
        } else if (rc != SQLITE_OK) {
            // SQLITE_OK means pages remain, so the loop goes on; SQLITE_DONE and real errors leave
            // it here.
            break;
        }
    }
    // Needed on every way out: it frees the backup object and, if the copy is not done, rolls back
    // what was written to the target. That is why a failed copy into a live database leaves its
    // old contents.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(rc));
        if (to.code() != SQLITE_OK)
            *error = to.message();
        return false;
    }
    return true;
}

// Fixed width with the largest unit first, so sorting the text sorts by time; prune() depends on
// that.
QString stamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

QString folderIn(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("backup"));
}

// The patterns in prune() and removeLeftovers() spell out this form. A change here has to be made
// in both, or old copies are no longer found.
QString defaultFileName(const QDateTime &when)
{
    return QStringLiteral("hetong-%1.db").arg(stamp(when));
}

namespace {

// SQLite calls this while a statement runs; a nonzero result interrupts the statement, which then
// fails like any other in Connection::column().
int stopRequested(void *stop)
{
    return static_cast<const std::atomic_bool *>(stop)->load() ? 1 : 0;
}

bool verify(const QString &file, Counts *counts, QString *error, const std::atomic_bool *stop)
{
    QString dummy;
    if (!error)
        error = &dummy;
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("文件不存在：%1").arg(QDir::toNativeSeparators(file));
        return false;
    }
    Connection c;
    if (!c.open(file, SQLITE_OPEN_READONLY, error))
        return false;
    // The check of a large file takes a while; a stop interrupts it.
    if (stop)
        sqlite3_progress_handler(c.handle(), 10000, stopRequested,
                                 const_cast<std::atomic_bool *>(stop));
    // The handler stays on the connection until it closes, so a stop can interrupt the row counts
    // as well as the integrity check.
    return check(c, file, counts, error);
}

} // namespace

bool verify(const QString &file, Counts *counts, QString *error)
{
    return verify(file, counts, error, nullptr);
}

bool backup(const QString &database,
            const QString &target,
            Counts *counts,
            QString *error,
            const std::atomic_bool *stop)
{
    QString dummy;
    if (!error)
        error = &dummy;
    const QString shownTarget = QDir::toNativeSeparators(target);
    if (!QFileInfo(database).isFile()) {
        *error = QStringLiteral("数据库文件不存在：%1").arg(QDir::toNativeSeparators(database));
        return false;
    }
    // Tested before any work is done; the rename at the end would refuse an existing target too,
    // but only after the whole copy.
    if (QFileInfo::exists(target)) {
        *error = QStringLiteral("备份文件已存在，不会覆盖：%1").arg(shownTarget);
        return false;
    }
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir() && !makePrivateFolder(folder)) {
        *error = QStringLiteral("无法创建备份文件夹：%1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString part = target + QStringLiteral(".part");
    // A part file left by an earlier run is dropped, so the copy starts from an empty file.
    QFile::remove(part);
    {
        // Made empty and owner-only before any row reaches it.
        QFile f(part);
        // SQLite takes a file of zero length for an empty database and keeps its permissions. The
        // file must exist by now, because the connection below opens it without
        // SQLITE_OPEN_CREATE.
        if (!f.open(QIODevice::WriteOnly)
            || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            *error = QStringLiteral("无法写入备份文件 %1：%2").arg(shownTarget, f.errorString());
            f.remove();
            return false;
        }
    }
    bool ok = false;
    {
        // Both connections live in this block only, so they are closed before the copy is verified
        // and renamed.
        Connection from;
        Connection to;
        if (from.open(database, SQLITE_OPEN_READWRITE, error)
            && to.open(part, SQLITE_OPEN_READWRITE, error)) {
            sqlite3_busy_timeout(from.handle(), 15000);
            QString why;
            QStringList n;
            // A plain BEGIN takes no lock and no snapshot; the first read does. The select
            // therefore fixes the state of the database that all the later steps copy.
            if (stop
                && !(from.exec("BEGIN") && from.column("select count(*) from sqlite_master", &n))) {
                why = from.message();
            } else {
                ok = copyPages(from, to, &why, stop);
                if (stop)
                    from.exec("COMMIT");
            }
            if (!ok)
                *error = QStringLiteral("备份失败：%1").arg(why);
            // The copy stands alone: no log file beside it.
            else if (!to.exec("PRAGMA journal_mode=DELETE")) {
                *error = QStringLiteral("备份失败：%1").arg(to.message());
                ok = false;
            }
        }
    }
    // The counts come from the copy, not from the database, where clients may have written since.
    if (ok)
        ok = verify(part, counts, error, stop);
    if (ok && !QFile::rename(part, target)) {
        *error = QStringLiteral("无法写入备份文件：%1").arg(shownTarget);
        ok = false;
    }
    if (!ok)
        QFile::remove(part);
    return ok;
}

void prune(const QString &folder, int keep)
{
    static const QRegularExpression pattern(QStringLiteral("^hetong-\\d{8}-\\d{6}\\.db$"));
    QStringList names;
    for (const QString &n : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (pattern.match(n).hasMatch())
            names << n;
    }
    // The names sort by their moment.
    std::sort(names.begin(), names.end());
    // Removes from the oldest on while more than `keep` would remain: with 5 names and keep 3, i
    // runs over 0 and 1, and the three newest stay. With no more names than `keep`, nothing is
    // removed.
    for (qsizetype i = 0; i + keep < names.size(); ++i)
        QFile::remove(QDir(folder).filePath(names[i]));
}

void removeLeftovers(const QString &folder, const QDateTime &before)
{
    // backup() writes "<copy>.part", and SQLite its journal beside it.
    static const QRegularExpression pattern(
        QStringLiteral("^hetong-\\d{8}-\\d{6}\\.db\\.part(-journal)?$"));
    const QDir dir(folder);
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files)) {
        // Both the name and the age must fit, so other files in the folder are left alone, as is a
        // part file changed at `before` or later.
        if (pattern.match(f.fileName()).hasMatch() && f.lastModified() < before)
            QFile::remove(f.filePath());
    }
}

namespace {

// Takes the database for this connection alone; false when another has it.
bool lockAlone(Connection &c)
{
    // Half a second lets a passing lock clear, while a client that keeps the database open still
    // makes this fail soon.
    sqlite3_busy_timeout(c.handle(), 500);
    // Set before the transaction, since the mode decides whether the locks taken next are kept
    // when it ends.
    if (!c.exec("PRAGMA locking_mode=EXCLUSIVE"))
        return false;
    if (!c.exec("BEGIN EXCLUSIVE"))
        return false;
    QStringList n;
    if (!c.column("select count(*) from sqlite_master", &n)) {
        // Ends the transaction opened above, so that the connection is not left inside it.
        c.exec("ROLLBACK");
        return false;
    }
    // In EXCLUSIVE locking mode the lock stays after the transaction.
    return c.exec("COMMIT");
}

} // namespace

// Tries the lock that restore() needs and gives it up again when the connection closes on return.
// A file that cannot be opened counts as not in use; failing to get the lock, for whatever reason,
// counts as in use.
bool isInUse(const QString &database)
{
    Connection c;
    if (!c.open(database, SQLITE_OPEN_READWRITE, nullptr))
        return false;
    return !lockAlone(c);
}

RestoreResult restore(const QString &database,
                      const QString &source,
                      QString *keptFile,
                      Counts *counts,
                      QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    Counts expected;
    if (!verify(source, &expected, error))
        return RestoreResult::Failed;
    if (!QFileInfo(database).isFile()) {
        *error = QStringLiteral("数据库文件不存在：%1").arg(QDir::toNativeSeparators(database));
        return RestoreResult::Failed;
    }
    // Canonical paths resolve symbolic links and relative parts, so the database is recognised
    // under another name too.
    if (QFileInfo(database).canonicalFilePath() == QFileInfo(source).canonicalFilePath()) {
        *error = QStringLiteral("备份文件就是当前的数据库文件，无需恢复。");
        return RestoreResult::Failed;
    }
    // Stays open until the function returns, because the lock lasts as long as this connection.
    // Every later access to the database has to go through it.
    Connection live;
    if (!live.open(database, SQLITE_OPEN_READWRITE, error))
        return RestoreResult::Failed;
    if (!lockAlone(live)) {
        if (live.code() == SQLITE_BUSY || live.code() == SQLITE_LOCKED) {
            *error = QStringLiteral("还有客户端在使用数据库，不能恢复。请先关闭所有客户端再试。");
            return RestoreResult::InUse;
        }
        *error = QStringLiteral("无法锁定数据库：%1").arg(live.message());
        return RestoreResult::Failed;
    }
    // The log is written back into the file, so the page copy below may
    // change the page size and the file stands alone.
    if (!live.exec("PRAGMA journal_mode=DELETE")) {
        *error = QStringLiteral("无法锁定数据库：%1").arg(live.message());
        return RestoreResult::Failed;
    }
    const QString kept
        = database + QStringLiteral(".before-restore-") + stamp(QDateTime::currentDateTime());
    {
        // Opening for writing would empty an existing file, and the stamp only counts seconds, so
        // a second restore within the same second stops here.
        if (QFileInfo::exists(kept)) {
            *error = QStringLiteral("文件已存在：%1").arg(QDir::toNativeSeparators(kept));
            return RestoreResult::Failed;
        }
        QFile f(kept);
        if (!f.open(QIODevice::WriteOnly)
            || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            *error = QStringLiteral("无法保存原数据库到 %1：%2")
                         .arg(QDir::toNativeSeparators(kept), f.errorString());
            f.remove();
            return RestoreResult::Failed;
        }
    }
    {
        // Read through the locked connection, as a new one could not get in. A save that fails
        // removes its partial file and ends the restore before the database's contents are
        // replaced.
        Connection save;
        QString why;
        if (!save.open(kept, SQLITE_OPEN_READWRITE, &why)
            || !copyPages(live, save, &why, nullptr)) {
            *error = QStringLiteral("无法保存原数据库到 %1：%2")
                         .arg(QDir::toNativeSeparators(kept), why);
            QFile::remove(kept);
            return RestoreResult::Failed;
        }
    }
    // Told as soon as the save is complete, so the caller knows the file even if a later step
    // fails.
    if (keptFile)
        *keptFile = kept;
    {
        Connection from;
        QString why;
        if (!from.open(source, SQLITE_OPEN_READONLY, &why)
            || !copyPages(from, live, &why, nullptr)) {
            *error = QStringLiteral("恢复失败，数据库未改变：%1").arg(why);
            // The failed copy was rolled back; this undoes the switch of journal mode made before
            // it.
            live.exec("PRAGMA journal_mode=WAL");
            return RestoreResult::Failed;
        }
    }
    // Uses check() on the held connection instead of verify(), which would open a second one and
    // be shut out by the lock.
    Counts restored;
    QString why;
    if (!check(live, database, &restored, &why)) {
        *error = QStringLiteral("恢复后的数据库检查未通过：%1。原数据库保存在 %2")
                     .arg(why, QDir::toNativeSeparators(kept));
        return RestoreResult::Failed;
    }
    // Compares table names as well as numbers, against what the source held when it was verified.
    if (restored != expected) {
        *error = QStringLiteral("恢复后的数据库与备份文件的记录数不一致。原数据库保存在 %1")
                     .arg(QDir::toNativeSeparators(kept));
        return RestoreResult::Failed;
    }
    // WAL mode is stored in the file, so clients that open it later find it set.
    live.exec("PRAGMA journal_mode=WAL");
    if (counts)
        *counts = restored;
    return RestoreResult::Restored;
}

} // namespace DatabaseBackup
