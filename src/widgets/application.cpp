#include "application.h"

#include "prompter.h"

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void Application::reportError(const QString &text, QObject *context)
{
    Prompter::instance()->error(text, context);
}
