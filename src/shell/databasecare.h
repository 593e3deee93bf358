#pragma once

#include "databasebackup.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class QMenu;
class QWidget;
class Tdbhouse;
class TGlobal;

// The client's care of its embedded database: the copy of each day, made in
// the background after the first login of the day, and the menu entries
// "数据备份" and "数据恢复" of 系统维护 for the built-in operator admin.
// Server databases are copied with hetong-admin; their entries say so.
class DatabaseCare : public QObject
{
    Q_OBJECT

public:
    // Copies kept in the backup folder by the daily copy.
    static constexpr int keptCopies = 30;

    // `window` is the main window the dialogs belong to.
    DatabaseCare(QWidget *window, TGlobal *settings, Tdbhouse *db);
    // Stops a daily copy still running (it leaves no file; the next login
    // of the day starts it again) and waits for its thread.
    ~DatabaseCare() override;

    // Adds "数据备份" and "数据恢复" to the menu.
    void addActions(QMenu *menu);

    // Starts the day's copy on a worker thread of its own (its own SQLite
    // connection) unless the backup folder has one of today already, the
    // database is a server's, or a copy is running. Returns at once. The
    // copy first removes the unfinished copies of clients that were killed
    // while copying (untouched for an hour).
    void startDailyBackup();
    // Waits until a daily copy started has ended; true when it succeeded
    // (or none ran), with *file the copy it wrote.
    bool waitForDailyBackup(QString *file = nullptr, QString *error = nullptr);

    // The menu commands.
    void backupNow();
    void restoreNow();

    // The folder the copies go to.
    QString backupFolder() const;

Q_SIGNALS:
    // The database was put back (or could not be opened again after a
    // refused restore): the client must end now.
    void mustEnd();

private:
    TGlobal *settings() const;
    bool mayCare(const QString &what);

    QWidget *m_window;
    TGlobal *m_settings;
    Tdbhouse *m_db;
    std::thread m_worker;
    std::atomic_bool m_stop = false;
    bool m_workerOk = true;
    QString m_workerFile;
    QString m_workerError;
};
