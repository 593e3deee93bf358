#pragma once

#include "application.h"
#include "dberror.h"
#include "prompter.h"

class QWidget;

// Runs a window's command. A database failure ends the command with the
// error's text in a message box, and the window stays open. Every slot,
// lambda and event handler that can reach the data layer runs its work
// through this (or refreshAfterChange), so that no exception crosses Qt's
// event or signal code. Returns whether the command ran through.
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
