/*
 * Centres a window, frame included, within the screen area left free by taskbars.
 */
#include "screencentre.h"

#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget *dialog)
{
    if (QScreen *screen = dialog->screen()) {
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog->move(frame.topLeft());
    }
}
