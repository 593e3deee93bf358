#include "listfigures.h"

#include "contractstore.h"
#include "datefield.h"
#include "editorsave.h"
#include "query.h"
#include "stall.h"
#include "statuspanels.h"
#include "tdbhouse.h"
#include "tformhtcx.h"
#include "tformyskcx.h"
#include "tglobal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

#include <malloc.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace {

// Lets the window finish what the command left to the event loop: the grid's
// layout and paint, the status bar.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Frees what the last run left, so the next one starts from the same memory.
void dropList(Query *q)
{
    q->close();
    settle();
    malloc_trim(0);
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct ListRun
{
    double ms = 0;
    double addedMb = 0;
};

// The contract list window with empty conditions.
struct ListState
{
    std::unique_ptr<TFormhtcx> window;
    int expectedRows = 0;

    ListState(int rows)
        : window(std::make_unique<TFormhtcx>())
        , expectedRows(rows)
    {
        window->resize(1280, 800);
        window->show();
        settle();
        window->customerField()->clear();
        window->numberField()->clear();
        window->fromField()->setText(QString());
        window->toField()->setText(QString());
    }

    QAbstractItemModel *model() const { return window->grid()->model(); }

    // The first page in the grid, and the count and total in the status
    // bar.
    bool firstScreenShown() const
    {
        return model()->rowCount() > 0
            && window->statusPanels()->countText() == QString::number(expectedRows)
            && !window->statusPanels()->totalText().isEmpty();
    }

    void clickQuery()
    {
        window->button(QStringLiteral("查询"))->click();
        settle();
    }

    // Until the count and total, read in the background, are shown.
    void waitForFigures()
    {
        const QDeadlineTimer deadline(120000);
        while (!firstScreenShown()) {
            if (deadline.hasExpired())
                throw std::runtime_error("the contract list did not show its count and total");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }

    // Scrolls the grid to its end, which asks for the next page; whether
    // every row has been read.
    bool scrolledToEnd()
    {
        window->grid()->scrollToBottom();
        model()->fetchMore({});
        return !model()->canFetchMore({});
    }

    // Every row read, as scrolling to the end of the grid reads them (the
    // pages come from the background while the event loop runs).
    void fetchAll()
    {
        while (!scrolledToEnd())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        window->grid()->scrollToBottom();
        settle();
        if (model()->rowCount() != expectedRows)
            throw std::runtime_error(QStringLiteral("the contract list read %1 rows, not %2")
                                         .arg(model()->rowCount())
                                         .arg(expectedRows)
                                         .toStdString());
    }

    ListRun run(bool full)
    {
        Tdbhouse *db = Tdbhouse::instance();
        dropList(db->qhtcx);
        const qint64 before = residentBytes();
        QElapsedTimer t;
        t.start();
        clickQuery();
        if (model()->rowCount() == 0)
            throw std::runtime_error("the contract list did not show its first screen");
        // The first screen is the rows drawn; the count and total follow
        // from the background and are waited for before the run ends.
        const double firstMs = msSince(t);
        waitForFigures();
        if (full)
            fetchAll();
        ListRun r;
        r.ms = full ? msSince(t) : firstMs;
        r.addedMb = double(residentBytes() - before) / (1024.0 * 1024.0);
        return r;
    }
};

// The receivables window, "统计" on the page of amounts owed per buyer.
struct StatsState
{
    std::unique_ptr<TFormyskcx> window;

    StatsState()
        : window(std::make_unique<TFormyskcx>())
    {
        window->resize(1280, 800);
        window->show();
        settle();
        window->owedBuyerField()->clear();
    }

    void clear() { dropList(Tdbhouse::instance()->qzqk); }
    void click() { window->button(QStringLiteral("统计"), 0)->click(); }
    // The statistics are shown: the read (on the window's reader thread) has
    // ended, the grid has rows and their total.
    bool shown() const
    {
        return !window->isReading() && window->owedGrid()->model()->rowCount() > 0
            && !window->owedTotalText().isEmpty();
    }

    double run()
    {
        clear();
        QElapsedTimer t;
        t.start();
        click();
        // The recorder sees the reader's statements on its thread; nothing
        // runs on this one meanwhile.
        while (window->isReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        settle();
        const double ms = msSince(t);
        if (!shown())
            throw std::runtime_error("the receivables statistics showed nothing");
        return ms;
    }
};

// A save of the list's first contract as its editor makes it (the buyer's
// address changed each time), then the list's refresh that the editor's
// "saved" signal starts.
struct SaveState
{
    ListState list;
    int saves = 0;
    QString zddjh;

    SaveState(int rows)
        : list(rows)
    {
    }

    void saveAndRefresh()
    {
        Tdbhouse *db = Tdbhouse::instance();
        const ContractStore::SaveRequest r = editorSave(db, zddjh, ++saves);
        const ContractStore::SaveResult result = ContractStore::save(db, r, *TGlobal::instance());
        if (!result.saved)
            throw std::runtime_error(result.message.toStdString());
        list.window->showChanged(r.loadedIid, zddjh);
    }

    bool refreshed() const
    {
        const Query *q = Tdbhouse::instance()->qhtcx;
        return list.firstScreenShown() && q->isOpen() && !q->eof()
            && q->text(QStringLiteral("zddjh")) == zddjh;
    }
};

} // namespace

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

QList<Figure> listFigures(const BenchTarget &target, int expectedRows)
{
    auto state = std::make_shared<ListState>(expectedRows);
    state->run(false);

    // The statements of a run, for the peer to run them unchanged.
    const auto recorded = [state](bool full) {
        StatementRecorder recorder;
        state->run(full);
        return recorder.statements();
    };
    const QString firstScript = target.writePeerScript(QStringLiteral("list"), recorded(false));

    QList<Figure> figures;
    Figure list;
    list.name = QStringLiteral("list100k") + target.suffix;
    list.target = 2.0;
    list.limit = 200; // the first screen, whatever the peer takes
    list.ours = [state] { return state->run(false).ms; };
    list.peerRuns = [target, firstScript](int runs) { return target.runPeer(firstScript, runs); };
    figures << list;

    // Reading every row takes minutes in a debug build: the statements of
    // the whole list are recorded only when the figure runs.
    Figure full;
    full.name = QStringLiteral("list100k_full") + target.suffix;
    full.target = 2.0;
    full.ours = [state] { return state->run(true).ms; };
    full.peerRuns = [target, recorded](int runs) {
        return target.runPeer(target.writePeerScript(QStringLiteral("listfull"), recorded(true)),
                              runs);
    };
    figures << full;

    if (target.pg)
        return figures;

    // Every row in memory, against the same rows as CSV, as the sqlite3
    // shell writes them (the whole list's statement in its order).
    Figure mem;
    mem.name = QStringLiteral("listmem100k");
    mem.target = 3.0;
    mem.unit = QStringLiteral("MB");
    mem.ours = [state] { return state->run(true).addedMb; };
    auto csvMb = std::make_shared<double>(-1);
    mem.peer = [csvMb, target] {
        if (*csvMb >= 0)
            return *csvMb;
        PeerStatement whole = statementOf(Tdbhouse::instance()->qhtcx);
        whole.sql += QStringLiteral("\n order by iid");
        const QString script = target.writeScript(QStringLiteral("listcsv"), { whole });
        const QString csv = QDir(target.workDir).filePath(QStringLiteral("list.csv"));
        QProcess p;
        p.setStandardInputFile(script);
        p.setStandardOutputFile(csv);
        p.start(QStringLiteral("sqlite3"),
                { QStringLiteral("-batch"), QStringLiteral("-csv"), target.sqliteFile });
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            throw std::runtime_error("sqlite3 could not write the list as CSV");
        *csvMb = double(QFile(csv).size()) / (1024.0 * 1024.0);
        QFile::remove(csv);
        return *csvMb;
    };
    figures << mem;
    return figures;
}

QList<Figure> statsFigures(const BenchTarget &target)
{
    auto state = std::make_shared<StatsState>();
    state->run();
    QList<PeerStatement> statements;
    {
        StatementRecorder recorder;
        state->run();
        statements = recorder.statements();
    }
    const QString script = target.writePeerScript(QStringLiteral("stats"), statements);

    Figure stats;
    stats.name = QStringLiteral("stats100k") + target.suffix;
    stats.target = 1.5;
    stats.ours = [state] { return state->run(); };
    stats.peerRuns = [target, script](int runs) { return target.runPeer(script, runs); };
    return { stats };
}

QList<Figure> stallFigures(const StallNames &names, int expectedRows)
{
    QList<Figure> figures;
    const auto stallFigure = [](const QString &name) {
        Figure f;
        f.name = name;
        f.limit = stallLimitMs;
        return f;
    };
    if (!names.list.isEmpty()) {
        auto state = std::make_shared<ListState>(expectedRows);
        Figure f = stallFigure(names.list);
        f.ours = [state] {
            dropList(Tdbhouse::instance()->qhtcx);
            return longestStall([state] { state->window->button(QStringLiteral("查询"))->click(); },
                                [state] { return state->firstScreenShown(); });
        };
        figures << f;
    }
    if (!names.scroll.isEmpty()) {
        auto state = std::make_shared<ListState>(expectedRows);
        Figure f = stallFigure(names.scroll);
        f.ours = [state] {
            state->clickQuery();
            state->waitForFigures();
            const double ms = longestStall([] {}, [state] { return state->scrolledToEnd(); });
            if (state->model()->rowCount() != state->expectedRows)
                throw std::runtime_error("the contract list was not read to its end");
            return ms;
        };
        figures << f;
    }
    if (!names.save.isEmpty()) {
        auto state = std::make_shared<SaveState>(expectedRows);
        Figure f = stallFigure(names.save);
        f.ours = [state] {
            // The list shows the first screen, the editor was opened on its
            // first contract.
            state->list.clickQuery();
            state->list.waitForFigures();
            Query *q = Tdbhouse::instance()->qhtcx;
            q->first();
            state->zddjh = q->text(QStringLiteral("zddjh"));
            dropList(Tdbhouse::instance()->qsum);
            return longestStall([state] { state->saveAndRefresh(); },
                                [state] { return state->refreshed(); });
        };
        figures << f;
    }
    if (!names.stats.isEmpty()) {
        auto state = std::make_shared<StatsState>();
        Figure f = stallFigure(names.stats);
        f.ours = [state] {
            state->clear();
            return longestStall([state] { state->click(); }, [state] { return state->shown(); });
        };
        figures << f;
    }
    return figures;
}
