#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// What a window manager typically adds around a window: a title bar above,
// thin borders elsewhere.
constexpr int titleAllowance = 32;
constexpr int borderAllowance = 4;

QScreen *screenOf(const QWidget *window)
{
    if (QScreen *s = window->screen())
        return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect screenRoom(const QWidget *window)
{
    QScreen *screen = screenOf(window);
    if (!screen)
        return QRect();
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    // A window shown with a title bar knows its frame; a window not shown yet
    // (or on a platform without title bars) gets the usual allowance.
    QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                     frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (margins.top() < titleAllowance)
        margins = QMargins(qMax(margins.left(), borderAllowance), titleAllowance,
                           qMax(margins.right(), borderAllowance),
                           qMax(margins.bottom(), borderAllowance));
    return available.marginsRemoved(margins);
}

void fitToScreen(QWidget *window, const QSize &wanted)
{
    const QRect room = screenRoom(window);
    if (room.isEmpty()) {
        window->resize(wanted);
        return;
    }
    const QSize size = wanted.boundedTo(room.size()).expandedTo(window->minimumSize());
    window->resize(size);
    if (wanted.width() > room.width() && wanted.height() > room.height())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void setFlexibleWidth(QWidget *field, int least, int width)
{
    field->setMinimumWidth(least);
    field->setMaximumWidth(width);
    field->setSizePolicy(QSizePolicy::Expanding, field->sizePolicy().verticalPolicy());
}
