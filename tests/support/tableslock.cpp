/*
 * Holds a table lock in an open transaction of its own session, which lasts until release() rolls
 * back or the session ends. A second thread waits alongside and ends that session from another
 * connection if the object lives too long.
 */
#include "tableslock.h"

#include <QSqlError>
#include <QSqlQuery>

#include <chrono>

TablesLock::TablesLock(const ConnectionSettings &settings, const QString &tables)
    : m_locker(QStringLiteral("tables-locker"))
{
    QString error;
    if (!m_locker.openConnection(settings, &error))
        qFatal("%s", qPrintable(error));
    QSqlQuery lock(m_locker.connection());
    if (!lock.exec(QStringLiteral("begin"))
        || !lock.exec(QStringLiteral("lock table %1 in access exclusive mode").arg(tables))
        || !lock.exec(QStringLiteral("select pg_backend_pid()")) || !lock.next())
        qFatal("%s", qPrintable(lock.lastError().text()));
    const int pid = lock.value(0).toInt();
    m_safety = std::thread([this, settings, pid] {
        // 300 waits of 100 ms, about 30 s; m_done is noticed after at most one of them.
        for (int i = 0; i < 300 && !m_done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (m_done)
            return;
        // Set before the session is ended, so a read woken by that already finds forced() true.
        m_forced = true;
        Tdbhouse killer(QStringLiteral("tables-killer"));
        QString ignored;
        if (killer.openConnection(settings, &ignored))
            QSqlQuery(killer.connection())
                .exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    });
}

TablesLock::~TablesLock()
{
    m_done = true;
    // A std::thread destroyed while still joinable would terminate the program.
    m_safety.join();
}

bool TablesLock::release()
{
    return QSqlQuery(m_locker.connection()).exec(QStringLiteral("rollback"));
}
