#include "dashboardfigure.h"

#include "query.h"
#include "session.h"
#include "startupfigure.h"
#include "tformgzt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <stdexcept>

namespace {

// The statements the last refresh ran, as they went to the database.
QList<PeerStatement> g_statements;

void collect(const Query &q)
{
    g_statements << statementOf(&q);
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

struct DashboardState
{
    std::unique_ptr<TFormgzt> home;
    QString script;

    double run()
    {
        QElapsedTimer t;
        t.start();
        const bool read = home->refresh() && home->waitForFigures();
        settle();
        // Drawn now, the tiles, the ageing bar and both charts.
        home->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const HomeFigures &f = home->figures();
        const QLabel *owed
            = home->tile(QStringLiteral("owed"))->findChild<QLabel *>(QStringLiteral("value"));
        if (!read || f.owingCount == 0 || f.topDebtors.isEmpty()
            || owed->text() != TFormgzt::money(f.owed))
            throw std::runtime_error("the home screen showed no figures");
        return ms;
    }
};

} // namespace

QList<Figure> dashboardFigures(const BenchTarget &target, const QString &binDir)
{
    session().loginOk = true;
    auto state = std::make_shared<DashboardState>();
    state->home = std::make_unique<TFormgzt>(nullptr);
    state->home->resize(1366, 700);
    state->home->show(); // its show reads the figures once
    settle();

    g_statements.clear();
    const Query::RunObserver before = Query::setRunObserver(collect);
    state->run();
    Query::setRunObserver(before);
    if (g_statements.isEmpty())
        throw std::runtime_error("the home screen ran no statement");
    // The client reads them in one snapshot: the peer in one transaction.
    const QList<PeerStatement> statements = QList<PeerStatement> { { QStringLiteral("BEGIN"), {} } }
        + g_statements + QList<PeerStatement> { { QStringLiteral("COMMIT"), {} } };
    state->script = target.writeScript(QStringLiteral("dashboard"), statements);

    Figure f;
    f.name = QStringLiteral("dashboard100k") + target.suffix;
    f.target = 1.5;
    f.ours = [state] { return state->run(); };
    f.peer = [state, target] { return target.runScript(state->script); };
    // The home screen shows right after the login: it is drawn within what
    // the startup figure allows a start (its target times a bare Qt
    // program's start), its figures read in the background meanwhile; they
    // follow as dashboard100k says. The wait for them is not counted.
    Figure start;
    start.name = f.name + QStringLiteral("_start");
    start.target = 1.5;
    start.ours = [] {
        QElapsedTimer t;
        t.start();
        auto home = std::make_unique<TFormgzt>(nullptr);
        home->resize(1366, 700);
        home->show();
        home->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!home->isReading() || !home->waitForFigures())
            throw std::runtime_error("the home screen read no figures");
        return ms;
    };
    start.peer
        = [binDir] { return timeToShown(QDir(binDir).filePath(QStringLiteral("startup_peer"))); };
    return { f, start };
}
