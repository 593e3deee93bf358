#pragma once

#include "benchmark.h"

// startup: from starting the client to its login window on screen, offscreen,
// against a minimal Qt Widgets program that starts the same way (neither
// waits the client's fixed delay before its login). login: from Enter at the
// login (admin and the initial password) to a usable main window, home
// screen figures shown, judged against a fixed limit.
QList<Figure>
startupFigures(const QString &workDir, const QString &binDir, const QString &database);

// Starts the program offscreen and returns the milliseconds until it printed
// that its login window is shown. Throws std::runtime_error when it does not.
double timeToShown(const QString &program);
