#include "application.h"

#include "dberror.h"
#include "prompter.h"

#include <exception>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        reportError(e.message(), receiver);
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()), receiver);
    }
    return false;
}

void Application::reportError(const QString &text, QObject *context)
{
    Prompter::instance()->error(text, context);
}
