#include "homereader.h"

#include "dberror.h"
#include "tdbhouse.h"

#include <QPointer>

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
    const quint64 generation = ++m_generation;
    const QPointer<HomeReader> self(this);
    m_worker = std::thread([this, self, generation, request] {
        const QString name = QStringLiteral("home-%1-%2")
                                 .arg(reinterpret_cast<quintptr>(this), 0, 16)
                                 .arg(generation);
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
                {
                    const std::lock_guard lock(m_cancelMutex);
                    m_cancel = nullptr;
                }
            }
        }
        // The owner waits for this thread before it goes, so self is still
        // there; the call runs in the owner's thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, figures, message] {
                if (self)
                    self->workerDone(generation, figures, message);
            },
            Qt::QueuedConnection);
    });
}

void HomeReader::workerDone(quint64 generation,
                            const std::optional<HomeFigures> &figures,
                            const QString &message)
{
    if (generation != m_generation)
        return;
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
