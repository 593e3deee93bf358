#include "application.h"
#include "appsetup.h"
#include "tdbhouse.h"
#include "tformmain.h"
#include "tglobal.h"
#include "widgetprompter.h"

#include <memory>

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    WidgetPrompter prompter;
    Prompter::setInstance(&prompter);

    TGlobal settings;
    AppSetup::prepare(app);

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
