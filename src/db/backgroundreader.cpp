#include "backgroundreader.h"

#include "connectionloss.h"
#include "dberror.h"
#include "tdbhouse.h"

#include <chrono>
#include <memory>

BackgroundReader::BackgroundReader(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

BackgroundReader::~BackgroundReader()
{
    // A cancel that comes between two statements of a read misses them both:
    // it is repeated until the worker's job has ended.
    std::unique_lock lock(m_mutex);
    m_quit = true;
    m_job.reset();
    while (m_busy) {
        m_stop = true;
        if (m_cancel)
            m_cancel();
        m_ended.wait_for(lock, std::chrono::milliseconds(50));
    }
    m_wake.notify_all();
    lock.unlock();
    if (m_worker.joinable())
        m_worker.join();
}

void BackgroundReader::read(Tdbhouse *beside, const Work &work)
{
    const Job job { beside, beside->settings(), work };
    if (m_running) {
        const bool waiting = m_next.has_value();
        m_next = job;
        if (!waiting)
            stopRunning();
        return;
    }
    startWorker(job);
}

void BackgroundReader::stopRunning()
{
    const std::lock_guard lock(m_mutex);
    m_stop = true;
    if (m_cancel)
        m_cancel();
}

void BackgroundReader::startWorker(const Job &job)
{
    m_running = true;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = false;
        m_job = job;
    }
    m_wake.notify_all();
    if (!m_worker.joinable())
        m_worker = std::thread([this] { serve(); });
}

void BackgroundReader::serve()
{
    // One read at a time: the connection's name is the reader's own.
    const QString name
        = QStringLiteral("%1-%2").arg(m_name).arg(reinterpret_cast<quintptr>(this), 0, 16);
    std::unique_ptr<Tdbhouse> kept;
    ConnectionSettings keptFor;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || m_job.has_value(); });
            if (m_quit)
                break;
            job = *m_job;
            m_job.reset();
            m_busy = true;
        }
        std::function<void()> deliver;
        bool ok = false;
        bool opened = false;
        QString message;
        ConnectionSettings settings = job.connection;
        if (settings.backend == Backend::Sqlite)
            settings.readOnly = true;
        if (kept && keptFor != settings)
            kept.reset();
        // A kept session the server has ended meanwhile (restarted, or
        // closed as idle) fails the read: it is read once more on a new
        // session, which reports what fails then.
        bool reused = kept != nullptr;
        for (;;) {
            if (!kept) {
                kept = std::make_unique<Tdbhouse>(name);
                keptFor = settings;
                opened = kept->openConnection(settings, &message);
                if (!opened)
                    break;
            }
            opened = true;
            bool stopped = false;
            ok = attempt(kept.get(), job, &deliver, &message, &stopped);
            if (ok || stopped || !reused)
                break;
            kept.reset();
            reused = false;
        }
        // A connection that failed (or was cancelled, which may leave it
        // unusable) is opened afresh for the next read; a SQLite file is
        // never held between reads.
        if (!ok || settings.backend == Backend::Sqlite)
            kept.reset();
        {
            const std::lock_guard lock(m_mutex);
            m_busy = false;
            m_ended.notify_all();
        }
        // The owner waits for this thread before it goes; an event still
        // queued then is dropped with it. The job has ended before the
        // owner hears of it, so the next one it hands over finds the worker
        // free.
        QMetaObject::invokeMethod(
            this,
            [this, job, ok, opened, deliver, message] {
                workerDone(job, ok, opened, deliver, message);
            },
            Qt::QueuedConnection);
    }
    kept.reset();
}

bool BackgroundReader::attempt(
    Tdbhouse *db, const Job &job, std::function<void()> *deliver, QString *message, bool *stopped)
{
    {
        const std::lock_guard lock(m_mutex);
        *stopped = m_stop;
        if (*stopped)
            return false;
        m_cancel = db->canceller();
    }
    bool ok = false;
    try {
        *deliver = job.work(db);
        ok = true;
    } catch (const DbError &e) {
        *message = e.message();
    }
    const std::lock_guard lock(m_mutex);
    m_cancel = nullptr;
    *stopped = m_stop;
    return ok;
}

void BackgroundReader::workerDone(
    const Job &job, bool ok, bool opened, const std::function<void()> &deliver, QString message)
{
    if (m_next) {
        const Job next = *m_next;
        m_next.reset();
        startWorker(next);
        return;
    }
    m_running = false;
    if (!ok && !opened)
        message = ConnectionLoss::ownConnectionFailure(job.beside, message);
    // A read stopped before it began is always followed by another, or its
    // reader is gone.
    if (!ok)
        Q_EMIT failed(message);
    else if (deliver)
        deliver();
}
