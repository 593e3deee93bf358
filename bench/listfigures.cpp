#include "listfigures.h"

#include "datefield.h"
#include "query.h"
#include "statuspanels.h"
#include "tdbhouse.h"
#include "tformhtcx.h"
#include "tformyskcx.h"

#include <QApplication>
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

struct ListRun
{
    double ms = 0;
    double addedMb = 0;
};

struct ListState
{
    std::unique_ptr<TFormhtcx> window;
    int expectedRows = 0;
    QString script;
    double csvMb = 0;

    ListRun run()
    {
        Tdbhouse *db = Tdbhouse::instance();
        dropList(db->qhtcx);
        const qint64 before = residentBytes();
        QElapsedTimer t;
        t.start();
        window->button(QStringLiteral("查询"))->click();
        settle();
        ListRun r;
        r.ms = double(t.nsecsElapsed()) / 1e6;
        r.addedMb = double(residentBytes() - before) / (1024.0 * 1024.0);
        if (window->grid()->model()->rowCount() != expectedRows
            || window->statusPanels()->countText() != QString::number(expectedRows)
            || window->statusPanels()->totalText().isEmpty())
            throw std::runtime_error("the contract list did not show all contracts");
        return r;
    }
};

struct StatsState
{
    std::unique_ptr<TFormyskcx> window;
    QString script;

    double run()
    {
        Tdbhouse *db = Tdbhouse::instance();
        dropList(db->qzqk);
        QElapsedTimer t;
        t.start();
        window->button(QStringLiteral("统计"), 0)->click();
        settle();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (window->owedGrid()->model()->rowCount() == 0 || window->owedTotalText().isEmpty())
            throw std::runtime_error("the receivables statistics showed nothing");
        return ms;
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
    auto state = std::make_shared<ListState>();
    state->expectedRows = expectedRows;
    state->window = std::make_unique<TFormhtcx>();
    state->window->resize(1280, 800);
    state->window->show();
    settle();
    state->window->customerField()->clear();
    state->window->numberField()->clear();
    state->window->fromField()->setText(QString());
    state->window->toField()->setText(QString());
    state->run();

    Tdbhouse *db = Tdbhouse::instance();
    const QList<PeerStatement> statements = { statementOf(db->qhtcx), statementOf(db->qsum) };
    state->script = target.writeScript(QStringLiteral("list"), statements);

    QList<Figure> figures;
    Figure list;
    list.name = QStringLiteral("list100k") + target.suffix;
    list.target = 2.0;
    list.ours = [state] { return state->run().ms; };
    list.peer = [state, target] { return target.runScript(state->script); };
    figures << list;

    if (target.pg)
        return figures;

    // The same rows as CSV, as the sqlite3 shell writes them.
    const QString csvScript = target.writeScript(QStringLiteral("listcsv"), { statements.first() });
    const QString csv = QDir(target.workDir).filePath(QStringLiteral("list.csv"));
    QProcess p;
    p.setStandardInputFile(csvScript);
    p.setStandardOutputFile(csv);
    p.start(QStringLiteral("sqlite3"),
            { QStringLiteral("-batch"), QStringLiteral("-csv"), target.sqliteFile });
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw std::runtime_error("sqlite3 could not write the list as CSV");
    state->csvMb = double(QFile(csv).size()) / (1024.0 * 1024.0);
    QFile::remove(csv);

    Figure mem;
    mem.name = QStringLiteral("listmem100k");
    mem.target = 3.0;
    mem.unit = QStringLiteral("MB");
    mem.ours = [state] { return state->run().addedMb; };
    mem.peer = [state] { return state->csvMb; };
    figures << mem;
    return figures;
}

QList<Figure> statsFigures(const BenchTarget &target)
{
    auto state = std::make_shared<StatsState>();
    state->window = std::make_unique<TFormyskcx>();
    state->window->resize(1280, 800);
    state->window->show();
    settle();
    state->window->owedBuyerField()->clear();
    state->run();

    Tdbhouse *db = Tdbhouse::instance();
    state->script = target.writeScript(QStringLiteral("stats"),
                                       { statementOf(db->qzqk), statementOf(db->qsum) });

    Figure stats;
    stats.name = QStringLiteral("stats100k") + target.suffix;
    stats.target = 1.5;
    stats.ours = [state] { return state->run(); };
    stats.peer = [state, target] { return target.runScript(state->script); };
    return { stats };
}
