/*
 * Imports goods from a workbook on a worker thread while the window stays usable for cancelling.
 * startImport() resets the shared state and starts work(), which reads the sheet, opens a database
 * connection of its own and writes the rows. Progress crosses to the window through report() and
 * showProgress(), the end through a queued call of finish(), which joins the thread, shows the
 * result and emits importFinished. A cancel is just a stop request that the worker notices between
 * steps, so the window is busy until finish() has run.
 */
#include "tformdyzl.h"

#include "application.h"
#include "connectionloss.h"
#include "goodsimport.h"
#include "goodsstore.h"
#include "prompter.h"
#include "screencentre.h"
#include "shippedfiles.h"
#include "tdbhouse.h"
#include "windowcommand.h"
#include "workbookreader.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One value shared by all windows of this class. It is empty until setOpener() is called, and
// openSample() then leaves the file to the desktop.
TFormdyzl::Opener &customOpener()
{
    static TFormdyzl::Opener opener;
    return opener;
}

TFormdyzl::WorkerHook &workerHook()
{
    static TFormdyzl::WorkerHook hook;
    return hook;
}

// The reading phase fills the bar in thousandths.
constexpr int readingSteps = 1000;

QLabel *redLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

} // namespace

TFormdyzl::TFormdyzl(QWidget *parent)
    : QDialog(parent)
    , m_import(new QPushButton(QStringLiteral("导入商品信息"), this))
    , m_back(new QPushButton(QStringLiteral("返回"), this))
    , m_link(new QLabel(this))
    , m_status(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("TFormdyzl"));
    setWindowTitle(QStringLiteral("导入资料信息"));
    // No caption buttons: "返回" closes the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_link->setText(QStringLiteral("<a href=\"sample\" style=\"color: blue; font-weight: bold;\">"
                                   "导入商品信息格式</a>"));
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_link->setCursor(Qt::PointingHandCursor);
    connect(m_link, &QLabel::linkActivated, this, &TFormdyzl::openSample);

    // A range of one step at value 0 shows an empty bar at rest.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_import->setAutoDefault(false);
    m_back->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_cancel->setEnabled(false);
    // The cursor of the busy window stays an arrow over the button.
    m_cancel->setCursor(Qt::ArrowCursor);
    connect(m_import, &QPushButton::clicked, this, &TFormdyzl::importGoods);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cancel, &QPushButton::clicked, this, &TFormdyzl::cancelImport);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_import);
    buttons->addSpacing(16);
    buttons->addWidget(m_link);
    buttons->addStretch(1);
    buttons->addWidget(m_back);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addSpacing(12);
    layout->addWidget(redLine(QStringLiteral("提示：基础资料导入的主要功能是：将事先以Excel编辑好的"
                                             "固定格式导入到软件相应的资料档案中，请严格参照"),
                              this));
    layout->addWidget(redLine(
        QStringLiteral("上方的样例格式进行编辑后再导入,如格式不同，则会发生数据导入借误！"), this));
    layout->addStretch(1);
    layout->addWidget(m_status);
    auto *progressLine = new QHBoxLayout;
    progressLine->addWidget(m_progress, 1);
    progressLine->addWidget(m_cancel);
    layout->addLayout(progressLine);
    // Holds the window at the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TFormdyzl::~TFormdyzl()
{
    // The worker uses members of this object, so it has to end before they are destroyed.
    if (!m_worker.joinable())
        return;
    // The stop also breaks off the statement running (GoodsImport::run).
    m_worker.request_stop();
    // Its end, queued for this window, goes with the window.
    m_worker.join();
}

QString TFormdyzl::sampleWorkbookPath()
{
    return ShippedFiles::path(QStringLiteral("产品信息.xls"));
}

void TFormdyzl::setOpener(Opener opener)
{
    customOpener() = std::move(opener);
}

void TFormdyzl::setWorkerHook(WorkerHook hook)
{
    workerHook() = std::move(hook);
}

void TFormdyzl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

void TFormdyzl::openSample()
{
    // Nothing is said when the file cannot be opened.
    const QString file = sampleWorkbookPath();
    if (customOpener())
        customOpener()(file);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TFormdyzl::importGoods()
{
    if (isImporting())
        return;
    Prompter *p = Prompter::instance();
    if (!p->question(this, QStringLiteral("您确定要导入产品信息吗)"), QStringLiteral("询问")))
        return;
    const QString file
        = p->openFileName(this, QStringLiteral("打开"), ShippedFiles::folder(),
                          QStringLiteral("excel (*.xls *.xlsx);;Excel 97-2003 (*.xls);;"
                                         "Excel 工作簿 (*.xlsx)"));
    if (file.isEmpty())
        return;
    importFile(file);
}

void TFormdyzl::importFile(const QString &fileName)
{
    startImport(fileName);
    // Also waits when an import was already running: startImport() then returns at once, and the
    // loop ends with that earlier import.
    if (!isImporting())
        return;
    // The window may go while the loop runs (its owner closed): the loop ends
    // with it, and nothing here touches it afterwards.
    QEventLoop loop;
    // Connecting after the start misses nothing, because finish() is queued for this thread and
    // cannot run before the loop does.
    connect(this, &TFormdyzl::importFinished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

// How an import ended, as the worker hands it to the window.
struct TFormdyzl::Outcome
{
    enum Kind { Imported, Failed, Cancelled };
    // Starts as a failure, so a path that sets just the message, such as a DbError, is reported as
    // one.
    Kind kind = Failed;
    QString message; // of a failure
    bool noConnection = false; // the import's own connection did not open
};

void TFormdyzl::startImport(const QString &fileName)
{
    if (isImporting())
        return;
    if (m_worker.joinable())
        m_worker.join();
    // All shared state is set before the thread is created, so the worker cannot see values of an
    // earlier import.
    m_phase = Phase::Reading;
    m_workerPhase = Phase::Reading;
    m_done = 0;
    m_total = 0;
    m_updatePending = false;
    // The worker calls this copy, so setting another hook during an import does not touch the one
    // in use.
    m_hook = workerHook();
    m_progress->setRange(0, readingSteps);
    m_progress->setValue(0);
    m_status->setText(QStringLiteral("正在读取表格……"));
    setBusy(true);
    // The import's own connection is opened with the window's settings.
    Tdbhouse *db = Tdbhouse::instance();
    ConnectionSettings settings = db ? db->settings() : ConnectionSettings();
    // The settings are copied from the window's connection, which may be read-only, but the import
    // has to write.
    settings.readOnly = false;
    m_worker = std::jthread(
        [this, fileName, settings](std::stop_token stop) { work(fileName, settings, stop); });
}

void TFormdyzl::cancelImport()
{
    if (!isImporting() || m_worker.get_stop_token().stop_requested())
        return;
    // This asks and does not wait. If the worker gets through before it notices, the import still
    // ends as Imported and finish() says so.
    m_worker.request_stop();
    m_cancel->setEnabled(false);
    m_status->setText(QStringLiteral("正在取消导入……"));
}

// QDialog sends accept(), reject() and thereby Escape through here. During an import the wish to
// close becomes a cancel and the window stays open; it has to be closed again once the import has
// ended.
void TFormdyzl::done(int result)
{
    if (isImporting()) {
        cancelImport();
        return;
    }
    QDialog::done(result);
}

// On the worker thread: nothing here touches a widget; what the window shows
// travels through report() and the queued end.
void TFormdyzl::work(const QString &fileName,
                     const ConnectionSettings &settings,
                     const std::stop_token &stop)
{
    Outcome outcome;
    // The inner lambda takes its own copy of outcome, since work() and its local variables are
    // gone by the time the window's thread runs finish().
    const auto end = [this, &outcome] {
        QMetaObject::invokeMethod(
            this, [this, outcome] { finish(outcome); }, Qt::QueuedConnection);
    };

    WorkbookReader book;
    const bool read = book.open(fileName, [this, &stop](qint64 done, qint64 total) {
        report(Phase::Reading, done, total);
        if (m_hook)
            m_hook(Phase::Reading, stop);
        // Returning false breaks off the reading; open() then fails, and stopped() tells this from
        // a file that could not be read.
        return !stop.stop_requested();
    });
    if (!read) {
        outcome.kind = book.stopped() ? Outcome::Cancelled : Outcome::Failed;
        outcome.message = book.errorString();
        end();
        return;
    }
    // The row count and the rows must be taken before clear() empties the book, which is not
    // needed while the database is written.
    const int lastRow = book.rowCount();
    const QList<GoodsImport::Row> rows = GoodsImport::rowsOf(book);
    book.clear();
    // Catches a stop that came after the last reading callback, before a connection is opened for
    // nothing.
    if (stop.stop_requested()) {
        outcome.kind = Outcome::Cancelled;
        end();
        return;
    }
    report(Phase::Writing, 0, lastRow);

    {
        // A connection of the import's own, named after this window.
        Tdbhouse db(QStringLiteral("goodsimport-%1").arg(reinterpret_cast<quintptr>(this), 0, 16));
        // A failure puts its text straight into the outcome, whose kind is still Failed; the flag
        // lets finish() word it as a connection problem.
        if (!db.openConnection(settings, &outcome.message)) {
            outcome.noConnection = true;
            end();
            return;
        }
        try {
            GoodsImport::run(
                &db, rows,
                [this, &stop, lastRow](int sheetRow) {
                    // Progress counts in sheet rows, not in goods, so it fits the total taken from
                    // the sheet.
                    report(Phase::Writing, sheetRow, lastRow);
                    if (m_hook)
                        m_hook(Phase::Writing, stop);
                },
                stop);
            // Reached when run() returns without an exception, which is what counts as success
            // here.
            outcome.kind = Outcome::Imported;
        } catch (const GoodsImport::Stopped &) {
            outcome.kind = Outcome::Cancelled;
        } catch (const DbError &e) {
            outcome.message = e.message();
        }
    }
    end();
}

void TFormdyzl::report(Phase phase, qint64 done, qint64 total)
{
    m_workerPhase = phase;
    m_done = done;
    m_total = total;
    // Keeps at most one update waiting in the window's queue. With 500 reports before the window
    // gets to draw, the first queues a call and the other 499 just renew the numbers it will read.
    if (m_updatePending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the numbers are read: a report arriving during the drawing then
            // queues a new update, whereas clearing it afterwards could lose the last one.
            m_updatePending = false;
            showProgress();
        },
        Qt::QueuedConnection);
}

void TFormdyzl::showProgress()
{
    if (!isImporting() || m_worker.get_stop_token().stop_requested())
        return; // ended, or stopping: the window says so already
    const Phase phase = m_workerPhase;
    const qint64 done = m_done;
    const qint64 total = m_total;
    m_phase = phase;
    if (phase == Phase::Reading) {
        // Scales to thousandths: 300 of 1200 gives 300 * 1000 / 1200 = 250, shown as 250 / 10 =
        // 25%. A total of 0 gives 0 and avoids the division.
        const int steps = total > 0 ? int(std::min(done, total) * readingSteps / total) : 0;
        m_progress->setRange(0, readingSteps);
        m_progress->setValue(steps);
        m_status->setText(QStringLiteral("正在读取表格……%1%").arg(steps / (readingSteps / 100)));
    } else {
        // A range of 0 would make the bar a busy indicator.
        m_progress->setRange(0, int(std::max<qint64>(total, 1)));
        m_progress->setValue(int(std::min(done, total)));
        m_status->setText(done == 0 ? QStringLiteral("正在导入……")
                                    : QStringLiteral("正在导入：表格第 %1 行，共 %2 行")
                                          .arg(QString::number(done), QString::number(total)));
    }
}

void TFormdyzl::finish(const Outcome &outcome)
{
    // The worker queued this call as its last act, so the join waits for no more than its return.
    if (m_worker.joinable())
        m_worker.join();
    // Set before any message or signal, so that the window counts as idle and can be closed or
    // start another import from there on.
    m_phase = Phase::Idle;
    m_workerPhase = Phase::Idle;
    m_hook = nullptr;
    setBusy(false);
    m_status->clear();
    Prompter *p = Prompter::instance();
    switch (outcome.kind) {
    case Outcome::Cancelled:
        m_progress->setValue(0);
        p->info(QStringLiteral("导入已取消，产品信息没有改变。"), this);
        Q_EMIT importFinished(false);
        return;
    case Outcome::Failed: {
        m_progress->setValue(0);
        QString message = outcome.message;
        // The plain driver text is replaced by one worked out with the window's own connection,
        // since it was a second connection that failed.
        if (outcome.noConnection)
            message = ConnectionLoss::ownConnectionFailure(Tdbhouse::instance(), message);
        Application::reportError(message, this);
        Q_EMIT importFinished(false);
        return;
    }
    case Outcome::Imported:
        break;
    }
    // The bar stays full behind the success message and is emptied after the user has closed it.
    m_progress->setValue(m_progress->maximum());
    try {
        // This is the statement the goods list shows, so the imported goods appear there without a
        // new search. A failure here is reported, but the import still ends with
        // importFinished(true).
        GoodsStore::listInEntryOrder(Tdbhouse::instance()->qcpcx);
    } catch (const DbError &e) {
        // The goods are stored; only the list could not be shown again.
        Application::reportError(e.message(), this);
    }
    p->info(QStringLiteral("导入成功！"), this);
    m_progress->setValue(0);
    Q_EMIT importFinished(true);
}

void TFormdyzl::setBusy(bool busy)
{
    // The cancel button is enabled exactly when the other two are not, so one of the ways out is
    // open at each moment.
    m_import->setEnabled(!busy);
    m_back->setEnabled(!busy);
    m_cancel->setEnabled(busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}
