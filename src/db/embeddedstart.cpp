#include "embeddedstart.h"

#include "databasefiles.h"
#include "privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace {

// Waits this long for another client that is opening the database.
constexpr int startLockWaitMs = 60000;

bool holdsDatabase(const QString &file)
{
    const QFileInfo fi(file);
    return fi.isFile() && fi.size() > 0;
}

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// "PRAGMA journal_mode=DELETE" and whether the file is in that mode now.
bool leaveWal(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &st, nullptr) != SQLITE_OK)
        return false;
    bool left = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        const auto *mode = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        left = mode && qstricmp(mode, "delete") == 0;
    }
    sqlite3_finalize(st);
    return left;
}

// Moves the database file from where older versions kept it when no other
// program has it open. Leaving WAL mode checkpoints the log into the file and
// needs the database's exclusive lock, which SQLite grants only while no other
// connection has the file open (a connection in WAL mode holds a shared lock
// on it as long as it is open). The write lock of the transaction then keeps
// every other program out until the file has its new name.
bool moveUnused(const QString &from, const QString &to)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(from.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool moved = false;
    if (leaveWal(db) && exec(db, "BEGIN EXCLUSIVE")) {
        const bool alone = !QFileInfo::exists(from + QStringLiteral("-wal"))
            && !QFileInfo::exists(from + QStringLiteral("-journal"));
        if (alone && !QFileInfo::exists(to)) {
            std::error_code ec;
            std::filesystem::rename(DatabaseFiles::fsPath(from), DatabaseFiles::fsPath(to), ec);
            moved = !ec;
        }
        exec(db, "ROLLBACK");
    }
    sqlite3_close(db);
    // Nothing uses an index of the old place's log any more.
    if (moved)
        QFile::remove(from + QStringLiteral("-shm"));
    return moved;
}

} // namespace

EmbeddedStart::EmbeddedStart() = default;

EmbeddedStart::~EmbeddedStart() = default;

bool EmbeddedStart::settle(ConnectionSettings &settings, Legacy legacy, QString *error)
{
    const QString target = settings.database;
    const QString old = settings.legacyDatabase;
    const bool hasOld = !old.isEmpty() && old != target;
    if (holdsDatabase(target))
        return true;
    if (legacy == Legacy::UseInPlace) {
        if (hasOld && holdsDatabase(old))
            settings.database = old;
        return true;
    }
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    if (!makePrivateFolder(folder)) {
        if (hasOld && holdsDatabase(old)) {
            settings.database = old;
            return true;
        }
        if (error)
            *error = QStringLiteral("无法创建数据文件夹：%1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    m_lock = std::make_unique<QLockFile>(
        QDir(folder).filePath(u'.' + targetInfo.fileName() + QStringLiteral(".lock")));
    // Only a lock whose program has ended is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(startLockWaitMs)) {
        const bool busy = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (error)
            *error = busy ? QStringLiteral("另一个客户端正在打开数据库，请稍后再试。")
                          : QStringLiteral("无法在数据文件夹中建立锁文件：%1")
                                .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (holdsDatabase(target) || !hasOld || !holdsDatabase(old))
        return true;
    if (!moveUnused(old, target))
        settings.database = old;
    return true;
}
