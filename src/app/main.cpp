#include "application.h"
#include "appsetup.h"
#include "tdbhouse.h"
#include "tformmain.h"
#include "tglobal.h"
#include "widgetprompter.h"

#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// With HETONG_EXIT_WHEN_SHOWN=1 (the start-up benchmark) the client prints
// "login shown" once the login window is on screen, and quits.
class ExitWhenLoginShown : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()
            && static_cast<QWindow *>(watched)->isExposed()) {
            const QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->inherits("Tloginfm")) {
                std::puts("login shown");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    WidgetPrompter prompter;
    Prompter::setInstance(&prompter);

    TGlobal settings;
    AppSetup::prepare(app);
    // A settings file that names no known database ends the start before
    // anything is opened or written.
    if (!AppSetup::settingsUsable(settings)) {
        Prompter::setInstance(nullptr);
        return 1;
    }
    if (qEnvironmentVariableIntValue("HETONG_EXIT_WHEN_SHOWN") == 1)
        app.installEventFilter(new ExitWhenLoginShown(&app));

    int rc = 0;
    {
        auto mainWindow = std::make_unique<TFormmain>();
        // The connection stays closed until the login opens it.
        Tdbhouse dbhouse;
        mainWindow->showMaximized();
        rc = app.exec();
        // Task windows go before the data module they use.
        mainWindow.reset();
    }
    settings.save();
    Prompter::setInstance(nullptr);
    return rc;
}
