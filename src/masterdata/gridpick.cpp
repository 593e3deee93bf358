/*
 * Leads two gestures on a table view to one stored callback: key presses through an event filter,
 * double-clicks through a signal.
 */
#include "gridpick.h"

#include <QKeyEvent>
#include <QTableView>

GridPick::GridPick(QTableView *view, std::function<void()> choose)
    : QObject(view)
    , m_choose(std::move(choose))
{
}

void GridPick::install(QTableView *view, std::function<void()> choose)
{
    auto *pick = new GridPick(view, std::move(choose));
    view->installEventFilter(pick);
    connect(view, &QAbstractItemView::doubleClicked, pick, [pick] { pick->m_choose(); });
}

bool GridPick::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_choose();
            // Returning true ends the key here, so neither the view nor its dialog acts on the
            // same Enter again.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
