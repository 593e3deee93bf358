#pragma once

#include <QApplication>

// The client's application object: an error that no command catches (a
// failed statement, a lost connection) ends that command with a message box
// showing the error's text; the window stays open.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the error of a command that stopped.
    static void reportError(const QString &text, QObject *context = nullptr);
};
