#include "homereader.h"

#include "dberror.h"
#include "tdbhouse.h"

HomeReader::HomeReader(QObject *parent)
    : QObject(parent)
{
}

HomeReader::~HomeReader()
{
    {
        const std::lock_guard lock(m_cancelMutex);
        if (m_cancel)
            m_cancel();
    }
    if (m_worker.joinable())
        m_worker.join();
}

void HomeReader::read(const Request &request)
{
    if (m_running) {
        m_next = request;
        return;
    }
    startWorker(request);
}

void HomeReader::startWorker(const Request &request)
{
    if (m_worker.joinable())
        m_worker.join();
    m_running = true;
    m_worker = std::thread([this, request] {
        // One read at a time: the connection's name is the reader's own.
        const QString name = QStringLiteral("home-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
        std::optional<HomeFigures> figures;
        QString message;
        {
            Tdbhouse db(name);
            ConnectionSettings settings = request.connection;
            // Nothing here writes; an SQLite reader then never takes the
            // writer's lock.
            if (settings.backend == Backend::Sqlite)
                settings.readOnly = true;
            if (db.openConnection(settings, &message)) {
                {
                    const std::lock_guard lock(m_cancelMutex);
                    m_cancel = db.canceller();
                }
                try {
                    figures
                        = HomeFigures::read(&db, request.today, request.ageing, request.dueDays);
                } catch (const DbError &e) {
                    message = e.message();
                }
                const std::lock_guard lock(m_cancelMutex);
                m_cancel = nullptr;
            }
        }
        // The owner waits for this thread before it goes; an event still
        // queued then is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, figures, message] { workerDone(figures, message); }, Qt::QueuedConnection);
    });
}

void HomeReader::workerDone(const std::optional<HomeFigures> &figures, const QString &message)
{
    m_running = false;
    if (m_next) {
        const Request next = *m_next;
        m_next.reset();
        startWorker(next);
        return;
    }
    if (figures)
        Q_EMIT figuresRead(*figures);
    else
        Q_EMIT readFailed(message);
}
