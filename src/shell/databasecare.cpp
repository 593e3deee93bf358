/*
 * Backs up and restores a SQLite database from two menu actions, and makes one automatic copy a
 * day on a worker thread. Both actions first pass mayCare, which explains a refusal to the user.
 * The daily copy reports through the m_worker fields, which are reset before the thread starts and
 * read after waitForDailyBackup has joined it. A restore closes the client's connection, and the
 * program is then asked to end through mustEnd unless the restore failed and the connection could
 * be reopened.
 */
#include "databasecare.h"

#include "operatorstore.h"
#include "prompter.h"
#include "session.h"
#include "sqlitelibrary.h"
#include "tdbhouse.h"
#include "tglobal.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSqlDatabase>

namespace {

QString shown(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

// A table that is not in the counts gives 0, so the summary can still be shown.
qint64 rowsOf(const DatabaseBackup::Counts &counts, const char *table)
{
    for (const DatabaseBackup::TableCount &c : counts) {
        if (c.table == QLatin1String(table))
            return c.rows;
    }
    return 0;
}

// "合同 12 份，收款 30 笔"
QString summary(const DatabaseBackup::Counts &counts)
{
    return QStringLiteral("合同 %1 份，收款 %2 笔，客户 %3 个")
        .arg(rowsOf(counts, "h_htb"))
        .arg(rowsOf(counts, "h_hkb"))
        .arg(rowsOf(counts, "h_khxxb"));
}

// Waits with the busy cursor.
class BusyCursor
{
public:
    // Qt stacks override cursors, so each set needs exactly one restore. The destructor does it on
    // leaving the block, and the callers close that block before showing a message.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

// The window becomes the QObject parent and deletes this object with itself. Null settings or db
// mean the global instances, looked up at each use.
DatabaseCare::DatabaseCare(QWidget *window, TGlobal *settings, Tdbhouse *db)
    : QObject(window)
    , m_window(window)
    , m_settings(settings)
    , m_db(db)
{
}

DatabaseCare::~DatabaseCare()
{
    // An exit does not wait for the copy of a large database.
    m_stop = true;
    // The thread works on members of this object, and destroying a std::thread that is still
    // joinable terminates the program, so it has to be joined here.
    waitForDailyBackup();
}

TGlobal *DatabaseCare::settings() const
{
    return m_settings ? m_settings : TGlobal::instance();
}

QString DatabaseCare::backupFolder() const
{
    return DatabaseBackup::folderIn(settings()->dataFolder());
}

void DatabaseCare::addActions(QMenu *menu)
{
    menu->addSeparator();
    QAction *backup = menu->addAction(QStringLiteral("数据备份"));
    backup->setObjectName(QStringLiteral("actBackup"));
    connect(backup, &QAction::triggered, this, &DatabaseCare::backupNow);
    QAction *restore = menu->addAction(QStringLiteral("数据恢复"));
    restore->setObjectName(QStringLiteral("actRestore"));
    connect(restore, &QAction::triggered, this, &DatabaseCare::restoreNow);
}

// Returns silently whenever a copy is impossible or not needed: nothing here may disturb the user
// at work.
void DatabaseCare::startDailyBackup()
{
    Tdbhouse *db = m_db ? m_db : Tdbhouse::instance();
    // A finished thread stays joinable until waitForDailyBackup is called, so a second call before
    // that starts nothing.
    if (m_worker.joinable() || !db || !db->isOpen() || db->backend() != Backend::Sqlite)
        return;
    // Our own connection sees the client's locks only on the same library.
    if (!SqliteLibrary::sharedWith(db->connection().driver()))
        return;
    const QString folder = backupFolder();
    const QDateTime now = QDateTime::currentDateTime();
    // On 5 March 2024 this is "hetong-20240305-*.db"; a file of that pattern in the folder means
    // that today's copy exists.
    const QString today
        = QStringLiteral("hetong-%1-*.db").arg(now.toString(QStringLiteral("yyyyMMdd")));
    if (!QDir(folder).entryList({ today }, QDir::Files).isEmpty())
        return;
    // Taken here and captured by value, so the thread does not touch the Tdbhouse object, which
    // belongs to the calling thread.
    const QString database = db->settings().database;
    const QString target = QDir(folder).filePath(DatabaseBackup::defaultFileName(now));
    m_workerOk = false;
    m_workerFile.clear();
    m_workerError.clear();
    m_stop = false;
    m_worker = std::thread([this, database, target, folder, now] {
        DatabaseBackup::removeLeftovers(folder, now.addSecs(-3600));
        QString error;
        const bool ok = DatabaseBackup::backup(database, target, nullptr, &error, &m_stop);
        // Old copies are thinned out only after a new one has succeeded; a failed run removes none
        // through prune.
        if (ok)
            DatabaseBackup::prune(folder, keptCopies);
        // Read only after the join.
        m_workerOk = ok;
        m_workerFile = ok ? target : QString();
        m_workerError = error;
    });
}

// Blocks until the copy ends. After the join it can be called again and gives the same result
// until the next start; the file is empty if the copy failed.
bool DatabaseCare::waitForDailyBackup(QString *file, QString *error)
{
    if (m_worker.joinable())
        m_worker.join();
    if (file)
        *file = m_workerFile;
    if (error)
        *error = m_workerError;
    return m_workerOk;
}

// Checks the operator, then the kind of database, then the SQLite library, and shows a message for
// the first that fails. The text in what names the task within these messages.
bool DatabaseCare::mayCare(const QString &what)
{
    Prompter *p = Prompter::instance();
    if (!OperatorStore::isBuiltIn(session().operatorCode)) {
        p->warn(QStringLiteral("只有系统管理员（admin）才能进行%1。").arg(what), m_window);
        return false;
    }
    Tdbhouse *db = m_db ? m_db : Tdbhouse::instance();
    if (!db || db->backend() != Backend::Sqlite) {
        p->info(QStringLiteral(
                    "当前使用的是服务器数据库，%1请在服务器上用 hetong-admin 进行"
                    "（hetong-admin backup / hetong-admin restore；SQL Server 用其自带的工具）。")
                    .arg(what),
                m_window);
        return false;
    }
    if (!SqliteLibrary::sharedWith(db->connection().driver())) {
        p->warn(QStringLiteral("本程序无法在运行中进行%1，请关闭程序后用 hetong-admin 进行。")
                    .arg(what),
                m_window);
        return false;
    }
    return true;
}

void DatabaseCare::backupNow()
{
    if (!mayCare(QStringLiteral("数据备份")))
        return;
    Prompter *p = Prompter::instance();
    QString filter;
    const QString file
        = p->saveFileName(m_window, QStringLiteral("数据备份"),
                          DatabaseBackup::defaultFileName(QDateTime::currentDateTime()),
                          QStringLiteral("数据库备份 (*.db)"), &filter);
    if (file.isEmpty() || !p->mayReplace(file, m_window))
        return;
    // Written beside the chosen file first: a failed copy keeps a file
    // that was there.
    const QString part = file + QStringLiteral(".new");
    // A partial file left from an earlier attempt would otherwise be in the way.
    QFile::remove(part);
    DatabaseBackup::Counts counts;
    QString error;
    bool ok = false;
    {
        BusyCursor busy;
        Tdbhouse *db = m_db ? m_db : Tdbhouse::instance();
        ok = DatabaseBackup::backup(db->settings().database, part, &counts, &error);
    }
    // QFile::rename does not overwrite, so the old file has to go first, and only once the new
    // copy is complete.
    if (ok && QFile::exists(file) && !QFile::remove(file)) {
        error = QStringLiteral("无法替换文件：%1").arg(shown(file));
        ok = false;
    }
    if (ok && !QFile::rename(part, file)) {
        error = QStringLiteral("无法写入文件：%1").arg(shown(file));
        ok = false;
    }
    if (!ok) {
        QFile::remove(part);
        p->error(QStringLiteral("数据备份失败：%1").arg(error), m_window);
        return;
    }
    p->info(
        QStringLiteral("数据已备份到：%1\n完整性检查通过；%2。").arg(shown(file), summary(counts)),
        m_window);
}

// The file is verified before the questions, so the user confirms with its real counts in view,
// and nothing is changed until both questions are answered with yes.
void DatabaseCare::restoreNow()
{
    if (!mayCare(QStringLiteral("数据恢复")))
        return;
    Prompter *p = Prompter::instance();
    const QString file = p->openFileName(m_window, QStringLiteral("数据恢复"), backupFolder(),
                                         QStringLiteral("数据库备份 (*.db);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    DatabaseBackup::Counts counts;
    QString error;
    bool sound = false;
    {
        BusyCursor busy;
        sound = DatabaseBackup::verify(file, &counts, &error);
    }
    if (!sound) {
        p->error(QStringLiteral("所选文件不能用于恢复：%1").arg(error), m_window);
        return;
    }
    if (!p->ask(QStringLiteral("将用备份文件“%1”（%2）替换当前的全部数据。\n"
                               "当前的数据会另存一份，放在数据库文件旁边。\n确定要恢复吗？")
                    .arg(shown(file), summary(counts)),
                m_window))
        return;
    if (!p->ask(QStringLiteral("请再确认一次：恢复后，此后录入的数据将不再存在，本程序也将退出，"
                               "需要重新启动。\n确定现在恢复数据吗？"),
                m_window))
        return;
    Tdbhouse *db = m_db ? m_db : Tdbhouse::instance();
    // A copy made before close(), since the same settings are needed to reopen the database if the
    // restore fails.
    const ConnectionSettings connection = db->settings();
    DatabaseBackup::RestoreResult result = DatabaseBackup::RestoreResult::Failed;
    QString kept;
    {
        BusyCursor busy;
        // The daily copy may still have the database open, which would make the restore see
        // another user. It is left to finish, as m_stop is not set here.
        waitForDailyBackup();
        // Our own connection goes first; any other one refuses the restore.
        db->close();
        result = DatabaseBackup::restore(connection.database, file, &kept, &counts, &error);
    }
    // The connection was closed above, so each failure reopens it to let the user go on working.
    // The program has to end only if that fails too.
    if (result != DatabaseBackup::RestoreResult::Restored) {
        QString reopenError;
        const bool reopened = db->open(connection, &reopenError);
        if (result == DatabaseBackup::RestoreResult::InUse)
            p->warn(
                QStringLiteral("还有其他客户端正在使用数据库，不能恢复。请先关闭其他电脑或窗口上"
                               "的本程序，再试一次。数据没有任何改动。"),
                m_window);
        else
            p->error(QStringLiteral("数据恢复失败：%1").arg(error), m_window);
        if (!reopened) {
            p->error(QStringLiteral("无法重新打开数据库：%1\n程序将退出。").arg(reopenError),
                     m_window);
            Q_EMIT mustEnd();
        }
        return;
    }
    p->info(QStringLiteral("数据已恢复（%1）。\n原来的数据保存为：%2\n程序现在退出，请重新启动。")
                .arg(summary(counts), shown(kept)),
            m_window);
    // After a successful restore the connection stays closed, so the client cannot simply
    // continue. The signal comes after the message, to let the user read where the old data is
    // kept.
    Q_EMIT mustEnd();
}
