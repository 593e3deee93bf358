// hetong-shots DIR: pictures of every window of the client, rendered with a
// demo database on a screen of each desk size (desksizes.h): the login
// window, the main window, each installed task window inside the main window
// and each dialog of dialogshots.cpp. The pictures of the first size are
// named after their windows, those of the others carry the size's suffix
// (TFormhtcx-1024.png).

#include "application.h"
#include "appsetup.h"
#include "demodesk.h"
#include "desksizes.h"
#include "dialogshots.h"
#include "prompter.h"
#include "shooter.h"
#include "tformgzt.h"
#include "tformmain.h"
#include "tloginfm.h"

#include <QDir>
#include <QPointer>

#include <cstdio>
#include <memory>

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        say(QStringLiteral("usage: hetong-shots DIR"));
        return 2;
    }
    const QSize deskSize = DeskSizes::current();
    if (!deskSize.isValid())
        return DeskSizes::runEach(argc, argv);

    Application app(argc, argv);
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(outDir)) {
        say(QStringLiteral("无法创建目录：%1").arg(outDir));
        return 1;
    }
    // Nothing may block: messages go to standard error, questions are
    // answered No, dialogs cancelled.
    ConsolePrompter prompter;
    Prompter::setInstance(&prompter);

    int status = 0;
    {
        DemoDesk desk;
        AppSetup::prepare(app);
        QString error;
        if (!desk.open(&error)) {
            say(error);
            Prompter::setInstance(nullptr);
            return 1;
        }
        TFormmain &main = desk.main();
        Shooter shooter(outDir, DeskSizes::suffix(deskSize));

        // The login window as the operator first sees it, then a real login
        // so that the status bar and session are those of a working client.
        {
            std::unique_ptr<Tloginfm> login = desk.createLogin();
            login->show();
            shooter.save(login->objectName(), login.get());
            if (!DemoDesk::logIn(login.get())) {
                say(QStringLiteral("演示数据库登录失败"));
                Prompter::setInstance(nullptr);
                return 1;
            }
        }
        shooter.save(main.objectName(), &main);
        // The home screen fills the work area while no task window is open.
        if (main.showHome()) {
            main.home()->waitForFigures();
            shooter.save(QStringLiteral("TFormgzt"), &main);
        }

        for (const TaskWindow &t : main.tasks()) {
            if (!t.factory)
                continue;
            if (main.openTask(t.className))
                shooter.save(t.className, &main);
        }

        for (const DialogShot &d : dialogShots()) {
            QPointer<QWidget> dialog = d.create(&main);
            if (!dialog) {
                say(QStringLiteral("没有创建窗口：%1").arg(d.className));
                continue;
            }
            dialog->show();
            shooter.save(d.className, dialog);
            dialog->close();
            delete dialog.data();
        }

        for (const QString &file : shooter.written())
            say(file);
        for (const QString &name : shooter.failed())
            say(QStringLiteral("未能保存：%1").arg(name));
        status = shooter.failed().isEmpty() ? 0 : 1;
    }
    Prompter::setInstance(nullptr);
    return status;
}
