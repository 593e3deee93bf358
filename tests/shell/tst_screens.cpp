// Every window of the client fits a clerk's screen: run once per desk size
// (1366x768, 1024x768) on an offscreen screen of that size, it opens the
// windows that hetong-shots pictures and finds any frame or visible part
// that lies off the screen or outside the window that holds it.

#include "application.h"
#include "demodesk.h"
#include "desksizes.h"
#include "dialogshots.h"
#include "prompter.h"
#include "screenfit.h"
#include "shooter.h"
#include "taskwindow.h"
#include "tformmain.h"
#include "tloginfm.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

QString describe(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += u' ' + w->objectName();
    for (const char *property : { "text", "title", "windowTitle" }) {
        const QString text = w->property(property).toString();
        if (!text.isEmpty())
            return name + QStringLiteral(" “%1”").arg(text);
    }
    return name;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether what lies in the widget may be larger than the widget: the
// viewport of a list, grid or scrolled page, whose content scrolls. A work
// area is no such thing: its windows must lie inside it.
bool scrolls(const QWidget *w)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w && !qobject_cast<const QMdiArea *>(area);
}

// The parts of a top-level window that cannot be seen whole: its frame
// beyond the available area of its screen, a window of its own size too
// large for the screen once a window manager adds its title bar, and any
// visible widget that reaches beyond a widget holding it.
QStringList misfits(QWidget *window)
{
    QStringList found;
    const QRect available = window->screen()->availableGeometry();
    if (!available.contains(window->frameGeometry()))
        found << QStringLiteral("%1: frame %2 beyond the screen %3")
                     .arg(describe(window), rectText(window->frameGeometry()), rectText(available));
    const bool ownSize = !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const QSize room = screenRoom(window).size();
    if (ownSize && (window->width() > room.width() || window->height() > room.height()))
        found << QStringLiteral("%1: %2x%3 larger than the screen's room %4x%5")
                     .arg(describe(window))
                     .arg(window->width())
                     .arg(window->height())
                     .arg(room.width())
                     .arg(room.height());

    // Only the outermost part that does not fit is named, not everything in it.
    QList<const QWidget *> named;
    const auto inNamed = [&named](const QWidget *w) {
        for (const QWidget *p = w; p; p = p->parentWidget()) {
            if (named.contains(p))
                return true;
        }
        return false;
    };
    const QList<QWidget *> parts = window->findChildren<QWidget *>();
    for (QWidget *w : parts) {
        if (w->isWindow() || !w->isVisible() || inNamed(w))
            continue;
        // A field, label or button squeezed below its height cannot be read.
        // (The line edit inside a spin or combo box is drawn without a frame.)
        const QWidget *holder = w->parentWidget();
        const bool inner = qobject_cast<const QComboBox *>(holder)
            || qobject_cast<const QAbstractSpinBox *>(holder);
        const bool control = !inner
            && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                || qobject_cast<QComboBox *>(w) || qobject_cast<QLabel *>(w));
        if (control && w->height() < w->minimumSizeHint().height()) {
            found << QStringLiteral("%1 squeezed to %2 pixels high")
                         .arg(describe(w))
                         .arg(w->height());
            named << w;
            continue;
        }
        if (w->rect().isEmpty())
            continue;
        QRect r = w->rect();
        const QWidget *child = w;
        for (const QWidget *holder = w->parentWidget(); holder; holder = holder->parentWidget()) {
            if (scrolls(holder))
                break;
            r.translate(child->pos());
            if (!holder->rect().contains(r)) {
                found << QStringLiteral("%1 at %2 reaches beyond %3 (%4)")
                             .arg(describe(w), rectText(r), describe(holder),
                                  rectText(holder->rect()));
                named << w;
                break;
            }
            if (holder->isWindow())
                break;
            child = holder;
        }
    }
    return found;
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<ConsolePrompter> m_prompter;
    std::unique_ptr<DemoDesk> m_desk;

    void verifyFits(QWidget *window)
    {
        Shooter::settle();
        const QStringList found = misfits(window);
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("at %1x%2:\n")
                                .arg(window->screen()->size().width())
                                .arg(window->screen()->size().height())
                            + found.join(u'\n')));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(DeskSizes::current().isValid());
        QCOMPARE(QGuiApplication::primaryScreen()->size(), DeskSizes::current());
        m_prompter = std::make_unique<ConsolePrompter>();
        Prompter::setInstance(m_prompter.get());
        m_desk = std::make_unique<DemoDesk>();
        QString error;
        QVERIFY2(m_desk->open(&error), qPrintable(error));

        std::unique_ptr<Tloginfm> login = m_desk->createLogin();
        login->show();
        verifyFits(login.get());
        QVERIFY(DemoDesk::logIn(login.get()));
    }

    void cleanupTestCase()
    {
        m_desk.reset();
        Shooter::settle();
        Prompter::setInstance(nullptr);
        m_prompter.reset();
    }

    void mainWindow()
    {
        TFormmain &main = m_desk->main();
        verifyFits(&main);
        QVERIFY(main.isMaximized());
    }

    void homeScreen()
    {
        TFormmain &main = m_desk->main();
        QVERIFY(main.showHome());
        verifyFits(&main);
    }

    void taskWindows_data()
    {
        QTest::addColumn<QString>("className");
        for (const TaskWindow &t : m_desk->main().tasks()) {
            if (t.factory)
                QTest::newRow(qPrintable(t.className)) << t.className;
        }
    }

    void taskWindows()
    {
        QFETCH(QString, className);
        TFormmain &main = m_desk->main();
        QVERIFY(main.openTask(className));
        verifyFits(&main);
        for (QWidget *w : main.findChildren<QWidget *>())
            if (QByteArray(w->metaObject()->className()) == "WrappingRow") {
                qDebug() << w->geometry() << w->isVisible() << w->parentWidget();
                for (QWidget *c : w->findChildren<QWidget *>())
                    qDebug() << "  " << c << c->geometry() << c->isVisible();
            }
    }

    void dialogs_data()
    {
        QTest::addColumn<int>("index");
        const QList<DialogShot> shots = dialogShots();
        for (int i = 0; i < shots.size(); ++i)
            QTest::newRow(qPrintable(shots.at(i).className)) << i;
    }

    void dialogs()
    {
        QFETCH(int, index);
        TFormmain &main = m_desk->main();
        QPointer<QWidget> dialog = dialogShots().at(index).create(&main);
        QVERIFY(dialog);
        const auto closing = qScopeGuard([&] {
            if (dialog) {
                dialog->close();
                delete dialog.data();
            }
        });
        dialog->show();
        verifyFits(dialog);
        verifyFits(&main);
    }
};

int main(int argc, char *argv[])
{
    if (!DeskSizes::current().isValid())
        return DeskSizes::runEach(argc, argv);
    Application app(argc, argv);
    TestScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
