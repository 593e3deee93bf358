#pragma once

#include "connectionsettings.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class Tdbhouse;

// Runs a window's reads on a thread of its own, on a connection of its own
// (read-only on SQLite, so it never takes the writer's lock), so that the
// window stays responsive however long a read takes. One read runs at a
// time: a read asked for while one runs stops that one (its statement is
// cancelled) and starts once it has ended, and only the newest read's outcome
// is delivered. Deleting the reader stops a running read and waits for it.
//
// A server connection is kept for the reader's next read: a new server
// session starts cold (nothing cached, nothing planned), which costs more
// than many reads. It is opened again after a read that failed. A SQLite
// file is opened for each read and closed after it, so that nothing holds
// it between reads (a restore replaces the file).
class BackgroundReader : public QObject
{
    Q_OBJECT

public:
    // What a read does, in the reader's thread on the reader's connection;
    // throws DbError when it fails. It returns what is then done with what it
    // read in the reader's own thread (the window's): it must not touch the
    // window itself, only capture what the returned function needs.
    using Work = std::function<std::function<void()>(Tdbhouse *db)>;

    // name is the beginning of the connection's name.
    explicit BackgroundReader(const QString &name, QObject *parent = nullptr);
    ~BackgroundReader() override;

    // Reads on a connection of its own to the database `beside` works on.
    // When that connection cannot be opened and `beside` has lost its own
    // (the server stopped, the network failed), the failure is reported as
    // that loss, in the words every command uses, not the driver's.
    void read(Tdbhouse *beside, const Work &work);
    // From read() until the newest read's outcome has been delivered.
    bool isReading() const { return m_running; }

Q_SIGNALS:
    // The newest read failed (its connection did not open or its work threw):
    // the error's text.
    void failed(const QString &message);

private:
    struct Job
    {
        QPointer<Tdbhouse> beside;
        ConnectionSettings connection;
        Work work;
    };
    void startWorker(const Job &job);
    // The worker thread: runs each job handed to it until the reader goes.
    void serve();
    // Runs the job's work on db unless the reader was told to stop; true
    // when it read. *stopped tells whether it was told to stop, before or
    // during the work.
    bool attempt(Tdbhouse *db,
                 const Job &job,
                 std::function<void()> *deliver,
                 QString *message,
                 bool *stopped);
    void workerDone(const Job &job,
                    bool ok,
                    bool opened,
                    const std::function<void()> &deliver,
                    QString message);
    // Cancels the running statement; a read whose connection is not open yet
    // does not begin.
    void stopRunning();

    QString m_name;
    std::thread m_worker;
    bool m_running = false;
    std::optional<Job> m_next;

    std::mutex m_mutex;
    std::condition_variable m_wake; // a job handed over, or the reader going
    std::condition_variable m_ended; // the worker's job ended
    std::optional<Job> m_job; // handed to the worker, not begun
    std::function<void()> m_cancel; // set while the worker reads
    bool m_stop = false;
    bool m_busy = false; // from a job handed over until it has ended
    bool m_quit = false;
};
