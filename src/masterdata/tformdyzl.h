#pragma once

#include "connectionsettings.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

// The import window "导入资料信息": loads goods from a workbook in the layout
// of the sample workbook "产品信息.xls" among the shipped files, which its link
// opens.
//
// The import reads the workbook and writes the goods on a thread of its own,
// with a database connection of its own, so that the window stays responsive
// and shows the progress; "取消" stops it before anything is changed. The
// write is one transaction with the history row of the import.
class TFormdyzl : public QDialog
{
    Q_OBJECT

public:
    enum class Phase { Idle, Reading, Writing };
    Q_ENUM(Phase)

    explicit TFormdyzl(QWidget *parent = nullptr);
    // A running import is stopped (its transaction rolled back) and waited
    // for; nobody is told its end.
    ~TFormdyzl() override;

    // The sample workbook among the shipped files (ShippedFiles).
    static QString sampleWorkbookPath();
    // Opens a file for the operator; the default hands it to the desktop's
    // handler for its type. Tests put their own in place (an empty function
    // restores the default).
    using Opener = std::function<bool(const QString &fileName)>;
    static void setOpener(Opener opener);

    // Called on the import's thread each time it has told its progress,
    // before it looks whether it is to stop; tests pause the import with it.
    // An empty function (the default) does nothing.
    using WorkerHook = std::function<void(Phase phase, const std::stop_token &stop)>;
    static void setWorkerHook(WorkerHook hook);

    QProgressBar *progressBar() const { return m_progress; }
    QLabel *sampleLink() const { return m_link; }
    QLabel *statusLine() const { return m_status; }
    QPushButton *cancelButton() const { return m_cancel; }

    // "导入商品信息": asks, lets the operator choose a workbook, and imports
    // it; returns when the import has ended.
    void importGoods();
    // Imports the workbook and returns when the import has ended; the
    // window's events are handled meanwhile.
    void importFile(const QString &fileName);
    // Starts importing the workbook and returns; importFinished() tells the
    // end. Nothing happens while an import runs.
    void startImport(const QString &fileName);
    bool isImporting() const { return m_phase != Phase::Idle; }
    Phase phase() const { return m_phase; }
    // "取消": the import stops as soon as it sees it; until then the window
    // says it is stopping.
    void cancelImport();

    // The link "导入商品信息格式".
    void openSample();

    // Esc and the window's close are a cancel while an import runs; the
    // window stays open until the import has ended.
    void done(int result) override;

Q_SIGNALS:
    // After the end of an import has been shown: true when the goods were
    // stored, false when the import failed or was cancelled.
    void importFinished(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Outcome;
    void
    work(const QString &fileName, const ConnectionSettings &settings, const std::stop_token &stop);
    void report(Phase phase, qint64 done, qint64 total);
    void showProgress();
    void finish(const Outcome &outcome);
    void setBusy(bool busy);

    QPushButton *m_import;
    QPushButton *m_back;
    QLabel *m_link;
    QLabel *m_status;
    QProgressBar *m_progress;
    QPushButton *m_cancel;

    Phase m_phase = Phase::Idle; // as the window shows it
    std::jthread m_worker;
    // The newest progress of the worker; one update at a time waits in the
    // window's event queue.
    std::atomic<Phase> m_workerPhase { Phase::Idle };
    std::atomic<qint64> m_done { 0 };
    std::atomic<qint64> m_total { 0 };
    std::atomic<bool> m_updatePending { false };
    WorkerHook m_hook; // the test hook of the running import
};
