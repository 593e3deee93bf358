#pragma once

#include "application.h"
#include "dberror.h"
#include "prompter.h"

class QWidget;

// Runs a window's command. A database failure ends the command with the
// error's text in a message box, as the application object does for an
// uncaught one, and the window stays open. Returns whether it ran through.
template<typename Command> bool runCommand(QWidget *window, Command &&command)
{
    try {
        command();
        return true;
    } catch (const DbError &e) {
        Application::reportError(e.message(), window);
    }
    return false;
}
