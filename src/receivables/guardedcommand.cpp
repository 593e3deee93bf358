/*
 * Turns a DbError thrown by the command into a message and false; other exceptions pass through.
 */
#include "guardedcommand.h"

#include "application.h"
#include "dberror.h"

#include <QWidget>

bool guardedCommand(QWidget *window, const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const DbError &e) {
        Application::reportError(e.message(), window);
        return false;
    }
}
