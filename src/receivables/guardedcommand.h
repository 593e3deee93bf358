#pragma once

#include <functional>

class QWidget;

// Runs a window's command; a DbError ends it with the error's text in a
// message box over the window, which stays open. Returns whether the command
// ran to its end.
bool guardedCommand(QWidget *window, const std::function<void()> &command);
