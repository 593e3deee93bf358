// Peer of the start-up figure: a minimal Qt Widgets program that starts the
// way the client does when timed (a maximised main window, and at once a
// modal dialog, without the client's fixed delay before its login) and
// prints "login shown" once the dialog is on screen.

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

class ExitWhenShown : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()
            && static_cast<QWindow *>(watched)->isExposed() && QApplication::activeModalWidget()) {
            std::puts("login shown");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.installEventFilter(new ExitWhenShown(&app));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("peer"));
    window.showMaximized();
    QTimer::singleShot(0, &window, [&window] {
        QDialog dialog(&window);
        dialog.setWindowTitle(QStringLiteral("login"));
        dialog.exec();
    });
    return app.exec();
}
