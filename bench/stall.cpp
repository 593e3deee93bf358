/*
 * Measures how long the event loop is held up by watching the gaps between ticks of a 10 ms timer.
 * It waits for a first tick, runs the operation, spins the loop until the operation is done, then
 * waits for one more tick to close the last gap. A start() that blocks for 300 ms thus gives at
 * least about 300.
 */
#include "stall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

double
longestStall(const std::function<void()> &start, const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int ticks = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (ticks > 0)
            longest = std::max(longest, now - last);
        last = now;
        ++ticks;
    });
    const auto waitForTick = [&] {
        const int seen = ticks;
        while (ticks == seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    clock.start();
    tick.start();
    // The first gap is counted from a tick, not from the timer's start.
    waitForTick();
    longest = 0;
    start();
    QElapsedTimer limit;
    // The limit starts after start() returns, so its blocking part does not count towards the
    // timeout.
    limit.start();
    while (!done()) {
        if (limit.elapsed() > timeoutMs)
            throw std::runtime_error("the operation did not finish");
        // The running timer wakes this wait, so done() and the limit are checked again even when
        // nothing else happens.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The gap that ends when the loop is reached again.
    waitForTick();
    return double(longest) / 1e6;
}
