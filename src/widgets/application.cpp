/*
 * Installs the Enter key filter when the application object is built, and passes command errors to
 * the shared prompter.
 */
#include "application.h"

#include "enterkeys.h"
#include "prompter.h"

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    EnterKeys::install(this);
}

void Application::reportError(const QString &text, QObject *context)
{
    Prompter::instance()->error(text, context);
}
