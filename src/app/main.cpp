#include "application.h"
#include "appsetup.h"
#include "session.h"
#include "tdbhouse.h"
#include "tformgzt.h"
#include "tformmain.h"
#include "tglobal.h"
#include "tloginfm.h"
#include "widgetprompter.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// For the benchmark. With HETONG_EXIT_WHEN_SHOWN=1 the client prints "login
// shown" once the login window is on screen, and quits. With
// HETONG_BENCH_LOGIN=<password> as well it logs in as admin instead: the
// password typed, Enter pressed, and once the main window is usable (the
// login gone, the home screen's figures shown) it prints "login <ms>" (the
// milliseconds from Enter) and quits.
class ExitWhenLoginShown : public QObject
{
public:
    ExitWhenLoginShown(TFormmain *main, QObject *parent)
        : QObject(parent)
        , m_main(main)
        , m_password(qEnvironmentVariable("HETONG_BENCH_LOGIN"))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_typed || event->type() != QEvent::Expose || !watched->isWindowType()
            || !static_cast<QWindow *>(watched)->isExposed())
            return false;
        auto *login = qobject_cast<Tloginfm *>(QApplication::activeModalWidget());
        if (!login)
            return false;
        // Once: the window may be exposed again before the loop ends.
        m_typed = true;
        if (m_password.isEmpty()) {
            std::puts("login shown");
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return false;
        }
        QTimer::singleShot(0, this, [this, login = QPointer<Tloginfm>(login)] {
            if (login)
                pressEnter(login);
        });
        return false;
    }

private:
    void pressEnter(Tloginfm *login)
    {
        login->codeField()->setText(QStringLiteral("admin"));
        login->passwordField()->setText(m_password);
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] {
            TFormgzt *home = m_main->home();
            if (!session().loginOk || QApplication::activeModalWidget() || !home
                || home->isReading() || !home->hasFigures())
                return;
            std::printf("login %.3f\n", double(m_clock.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        poll->start(1);
        m_clock.start();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(login->passwordField(), &enter);
    }

    TFormmain *m_main;
    QString m_password;
    bool m_typed = false;
    QElapsedTimer m_clock;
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
    const bool bench = qEnvironmentVariableIntValue("HETONG_EXIT_WHEN_SHOWN") == 1;

    int rc = 0;
    {
        auto mainWindow = std::make_unique<TFormmain>();
        // The connection stays closed until the login opens it.
        Tdbhouse dbhouse;
        if (bench) {
            // The benchmark times the start without the login's fixed delay.
            app.installEventFilter(new ExitWhenLoginShown(mainWindow.get(), &app));
            mainWindow->setLoginOnShow(false);
            QTimer::singleShot(0, mainWindow.get(), &TFormmain::runLogin);
        }
        mainWindow->showMaximized();
        rc = app.exec();
        // Task windows go before the data module they use.
        mainWindow.reset();
    }
    settings.save();
    Prompter::setInstance(nullptr);
    return rc;
}
