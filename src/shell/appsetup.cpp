#include "appsetup.h"

#include "prompter.h"
#include "tglobal.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace AppSetup {

void prepare(QApplication &app)
{
    // The program's name for the desktop (window class, launcher). No display
    // name: the toolkit would append it to every window title.
    QApplication::setApplicationName(QStringLiteral("hetong"));
    QGuiApplication::setDesktopFileName(QStringLiteral("hetong"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/hetong/hetong.png")));

    // Calendars and the toolkit's dialogs speak Chinese; dates and numbers
    // the client writes itself follow TextFormat, whatever the locale.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(&app);
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

bool settingsUsable(const TGlobal &settings)
{
    const QString problem = settings.databaseProblem();
    if (problem.isEmpty())
        return true;
    Prompter::instance()->error(problem, nullptr, Prompter::applicationTitle());
    return false;
}

} // namespace AppSetup
