// hetong-shots DIR: pictures of every window of the client, rendered with a
// demo database: the login window, the main window, each installed task
// window inside the main window and each dialog of dialogshots.cpp.

#include "application.h"
#include "appsetup.h"
#include "connectionsettings.h"
#include "dberror.h"
#include "demodata.h"
#include "dialogshots.h"
#include "prompter.h"
#include "shooter.h"
#include "tdbhouse.h"
#include "tformmain.h"
#include "tglobal.h"
#include "tloginfm.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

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
    Application app(argc, argv);
    if (argc < 2) {
        say(QStringLiteral("usage: hetong-shots DIR"));
        return 2;
    }
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(outDir)) {
        say(QStringLiteral("无法创建目录：%1").arg(outDir));
        return 1;
    }
    // Nothing may block: messages go to standard error, questions are
    // answered No, dialogs cancelled.
    ConsolePrompter prompter;
    Prompter::setInstance(&prompter);

    QTemporaryDir work;
    TGlobal settings(work.filePath(QStringLiteral("hetong.ini")));
    AppSetup::prepare(app);

    auto mainWindow = std::make_unique<TFormmain>();
    TFormmain &main = *mainWindow;
    Tdbhouse db;
    QString error;
    if (!db.open(ConnectionSettings::fromSettings(settings, settings.str_server), &error)) {
        say(QStringLiteral("无法打开演示数据库：%1").arg(error));
        return 1;
    }
    try {
        DemoData::fill(&db, 300);
    } catch (const DbError &e) {
        say(QStringLiteral("添加示例数据失败：%1").arg(e.message()));
        return 1;
    }

    Shooter shooter(outDir);
    main.setLoginOnShow(false);
    main.resize(1366, 768);
    main.show();

    // The login window as the operator first sees it, then a real login so
    // that the status bar and session are those of a working client.
    {
        std::unique_ptr<Tloginfm> login(main.createLogin());
        login->show();
        shooter.save(login->objectName(), login.get());
        login->codeField()->setText(QStringLiteral("admin"));
        login->passwordField()->setText(QStringLiteral("123456"));
        login->login();
        if (login->result() != QDialog::Accepted) {
            say(QStringLiteral("演示数据库登录失败"));
            return 1;
        }
    }
    shooter.save(main.objectName(), &main);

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
    mainWindow.reset();
    Prompter::setInstance(nullptr);
    return shooter.failed().isEmpty() ? 0 : 1;
}
