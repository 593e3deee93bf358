#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// The room a top-level window may take on its screen: the screen's available
// area (without task bars and docks) less the frame the window manager puts
// around the window. Before the window has a frame of its own, room is kept
// for a title bar.
QRect screenRoom(const QWidget *window);

// Sizes a top-level window: as wanted when that fits the room of its screen,
// otherwise as large as the room; when the wanted size is larger both ways
// the window opens maximised. The window's minimum size still holds.
void fitToScreen(QWidget *window, const QSize &wanted);

// A field of a window's condition row: as wide as width where the window has
// the room, narrowing down to least on a small screen.
void setFlexibleWidth(QWidget *field, int least, int width);
