#pragma once

#include "benchmark.h"

// startup: from starting the client to its login window on screen, offscreen,
// against a minimal Qt Widgets program that starts the same way.
Figure startupFigure(const QString &workDir, const QString &binDir, const QString &database);

// Starts the program offscreen and returns the milliseconds until it printed
// that its login window is shown. Throws std::runtime_error when it does not.
double timeToShown(const QString &program);
