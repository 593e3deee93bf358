#pragma once

#include <QApplication>

// The client's application object. Errors never travel through Qt's event
// and signal code: every command catches them at its own edge (runCommand in
// windowcommand.h) and reports them here. Enter presses the focused button in
// every window (EnterKeys).
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    // Shows the error of a command that stopped.
    static void reportError(const QString &text, QObject *context = nullptr);
};
