#pragma once

#include "benchmark.h"

// startup: from starting the client to its login window on screen, offscreen,
// against a minimal Qt Widgets program that starts the same way.
Figure startupFigure(const QString &workDir, const QString &binDir, const QString &database);
