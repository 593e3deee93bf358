#pragma once

#include "connectionsettings.h"
#include "homefigures.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Reads the home screen's figures on a thread of its own, with a connection
// of its own, so that the window stays responsive however large the
// database. One read runs at a time; a read asked for while one runs starts
// when it ends, and only the figures of the newest read are delivered.
class HomeReader : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        ConnectionSettings connection;
        QDate today;
        AgeingSettings ageing;
        int dueDays = 0;
    };

    explicit HomeReader(QObject *parent = nullptr);
    // Stops a running read (its statement is cancelled) and waits for it.
    ~HomeReader() override;

    void read(const Request &request);
    bool isReading() const { return m_running; }

Q_SIGNALS:
    // In the thread of this object, for the newest read only.
    void figuresRead(const HomeFigures &figures);
    void readFailed(const QString &message);

private:
    void startWorker(const Request &request);
    void workerDone(const std::optional<HomeFigures> &figures, const QString &message);

    std::thread m_worker;
    bool m_running = false;
    std::optional<Request> m_next;

    std::mutex m_cancelMutex;
    std::function<void()> m_cancel; // set while the worker's connection is open
};
