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
    QApplication::setApplicationName(QStringLiteral("hetong"));
    QApplication::setApplicationDisplayName(QStringLiteral("合同管理系统"));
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
    Prompter::instance()->error(problem, nullptr, QStringLiteral("合同管理系统"));
    return false;
}

} // namespace AppSetup
