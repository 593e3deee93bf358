#include "backgroundreader.h"

#include "connectionloss.h"
#include "dberror.h"
#include "tdbhouse.h"

#include <chrono>

BackgroundReader::BackgroundReader(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

BackgroundReader::~BackgroundReader()
{
    // A cancel that comes between two statements of a read misses them both:
    // it is repeated until the worker has ended.
    std::unique_lock lock(m_mutex);
    while (!m_finished) {
        m_stop = true;
        if (m_cancel)
            m_cancel();
        m_ended.wait_for(lock, std::chrono::milliseconds(50));
    }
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
    if (m_worker.joinable())
        m_worker.join();
    m_running = true;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = false;
        m_finished = false;
    }
    m_worker = std::thread([this, job] {
        // One read at a time: the connection's name is the reader's own.
        const QString name
            = QStringLiteral("%1-%2").arg(m_name).arg(reinterpret_cast<quintptr>(this), 0, 16);
        std::function<void()> deliver;
        bool ok = false;
        bool opened = false;
        QString message;
        {
            Tdbhouse db(name);
            ConnectionSettings settings = job.connection;
            if (settings.backend == Backend::Sqlite)
                settings.readOnly = true;
            opened = db.openConnection(settings, &message);
            if (opened) {
                bool stopped;
                {
                    const std::lock_guard lock(m_mutex);
                    stopped = m_stop;
                    if (!stopped)
                        m_cancel = db.canceller();
                }
                if (!stopped) {
                    try {
                        deliver = job.work(&db);
                        ok = true;
                    } catch (const DbError &e) {
                        message = e.message();
                    }
                }
                const std::lock_guard lock(m_mutex);
                m_cancel = nullptr;
            }
        }
        // The owner waits for this thread before it goes; an event still
        // queued then is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, job, ok, opened, deliver, message] {
                workerDone(job, ok, opened, deliver, message);
            },
            Qt::QueuedConnection);
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_ended.notify_all();
    });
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
