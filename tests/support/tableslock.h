#pragma once

#include "tdbhouse.h"

#include <atomic>
#include <thread>

// Another session holding tables locked on PostgreSQL, so that a read of
// them waits. Whatever happens, the session is ended after a while (from a
// thread, as a read that is not stopped blocks the test's), so such a read
// fails the test instead of hanging it.
class TablesLock
{
public:
    // tables as LOCK TABLE names them ("h_htb, h_hkb").
    TablesLock(const ConnectionSettings &settings, const QString &tables);
    ~TablesLock();
    TablesLock(const TablesLock &) = delete;
    TablesLock &operator=(const TablesLock &) = delete;

    // Ends the lock; whether that went through.
    bool release();
    // Whether the safety thread had to end the session.
    bool forced() const { return m_forced; }

private:
    Tdbhouse m_locker;
    std::atomic<bool> m_done = false;
    std::atomic<bool> m_forced = false;
    std::thread m_safety;
};
