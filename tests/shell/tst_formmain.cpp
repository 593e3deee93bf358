/*
 * Drives the main window through its menu entries, side-panel buttons, keys and login dialog, and
 * checks the resulting task windows, status bar, messages and saved settings. Before each test a
 * fresh settings file, prompter, session and TFormmain are built, with fake task windows in place
 * of the installed ones. A typical test chooses an entry, lets pending events and deletions run,
 * and then looks at the main window's state. Tests of the login, the support window or the
 * operators build a second TFormmain that keeps its own windows. A modal dialog blocks its caller,
 * so its handler is handed to ModalDriver before the step that opens it. The session is global to
 * the process and has to be reset between tests.
 */
#include "contractprinting.h"
#include "helpdocument.h"
#include "modaldriver.h"
#include "navigationpanel.h"
#include "operatorcursor.h"
#include "passwordbox.h"
#include "passwordhash.h"
#include "scriptedprompter.h"
#include "session.h"
#include "taskwindow.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "textformat.h"
#include "tformhtcx.h"
#include "tformmain.h"
#include "tformzxbz.h"
#include "tglobal.h"
#include "tloginfm.h"
#include "tmmlr1_fm.h"
#include "tuserfm.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

// A stand-in task window: a search field, and a serial number that tells a
// fresh window from an old one.
class FakeTask : public QWidget
{
public:
    // Serials start at 1, so a test that begins with a last serial of 0 accepts the first window
    // as new.
    explicit FakeTask(const QString &className)
        : m_serial(++s_created)
    {
        // The object name carries the class name, which lets a test tell from the QWidget alone
        // which class was opened.
        setObjectName(className);
        setWindowTitle(className);
        m_search = new QLineEdit(this);
    }
    int serial() const { return m_serial; }
    QLineEdit *search() const { return m_search; }

    // Counts on across all tests in the process and is not reset, so serials are fit for comparing
    // with one another, not with fixed numbers.
    static inline int s_created = 0;

private:
    // Fixed at construction: an equal serial later on proves that the same window is still there,
    // a higher one that it was rebuilt.
    int m_serial;
    QLineEdit *m_search;
};

// Receives what QDesktopServices would hand to the system.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    // Has to stay a slot with this name, because the URL handler is registered with the string
    // "open" and is called through the meta-object.
    void open(const QUrl &url) { urls << url; }
};

// Brings the window list to rest after a step. Objects given to deleteLater() can stay pending
// when no event loop is running, so the deferred deletions are sent explicitly before the other
// events.
void settle()
{
    // Several rounds are run because handling one event can post another event or deletion, which
    // the next round then picks up.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The classes that get a FakeTask factory in init(). They are also the candidates that
// oneWindowAtATime() checks after each step, so a class added here is covered by that check too.
const QStringList installed = { "TFormcpcx",  "TFormkhcx", "TFormhtcx", "TFormhtskgl",
                                "TFormyskcx", "Tformtqcx", "Tuserfm" };

} // namespace

// The main window: one task window at a time, its menu and side panel, the
// login at start-up, the status bar, help and closing.
class TestFormMain : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The main window is given a raw pointer to these settings, so they have to outlive m_main.
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TFormmain> m_main;

    // The cast is unchecked: call this only for classes whose factory makes a FakeTask. The result
    // is null while no window of that class is open.
    FakeTask *open(const QString &className) const
    {
        return static_cast<FakeTask *>(m_main->taskWindow(className));
    }

    // Runs "act:Class" (menu entry) or "btn:Class" (side-panel button).
    void choose(const QString &step)
    {
        // Both prefixes are four characters long, so "act:TFormhtcx" and "btn:TFormhtcx" both
        // leave "TFormhtcx".
        const QString className = step.mid(4);
        if (step.startsWith(QLatin1String("act:"))) {
            QAction *a = m_main->taskAction(className);
            QVERIFY2(a, qPrintable(step));
            a->trigger();
        } else {
            // Side buttons are found by object name, "btn" plus the class. "btn:Home" therefore
            // reaches the button btnHome, although Home is no window class.
            auto *b = m_main->findChild<QToolButton *>(QStringLiteral("btn") + className);
            QVERIFY2(b, qPrintable(step));
            b->click();
        }
        // A replaced window may still be waiting for its deletion here; the callers count windows
        // and test pointers right afterwards.
        settle();
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The settings file lies in the temporary directory, so tests that save settings neither
        // touch real ones nor affect each other.
        m_settings = std::make_unique<TGlobal>(m_dir->filePath(QStringLiteral("hetong.ini")));
        m_prompter = std::make_unique<ScriptedPrompter>();
        // A login left over from an earlier test would otherwise still count, since session() is
        // shared by the whole process.
        session() = Session();
        m_main = std::make_unique<TFormmain>(nullptr, m_settings.get());
        // Must come before show(), which would otherwise bring up the modal login in tests that
        // have no handler for it.
        m_main->setLoginOnShow(false);
        // The factory runs long after this loop, so the class name is captured by value.
        for (const QString &className : installed)
            m_main->setTaskFactory(className, [className] { return new FakeTask(className); });
        m_main->resize(1000, 700);
        m_main->show();
    }

    // Tears down against the order of construction. The window goes first because it uses the
    // settings, then its pending deletions run while prompter and settings still exist, and the
    // directory goes last because the settings file is in it.
    void cleanup()
    {
        m_main.reset();
        settle();
        m_prompter.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void oneWindowAtATime_data()
    {
        // Each step names an entry or a button and the class it opens, in the form that choose()
        // takes.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("customers after goods") << QStringList { "act:TFormcpcx", "act:TFormkhcx" };
        QTest::newRow("button and entry of the delivery query")
            << QStringList { "btn:Tformtqcx", "act:Tformtqcx" };
        QTest::newRow("the same entry twice") << QStringList { "act:TFormhtcx", "act:TFormhtcx" };
        QTest::newRow("buttons one after the other")
            << QStringList { "btn:TFormcpcx",   "btn:TFormkhcx",  "btn:TFormhtcx",
                             "btn:TFormhtskgl", "btn:TFormyskcx", "btn:Tformtqcx" };
        QTest::newRow("entries without buttons") << QStringList { "act:Tuserfm", "act:TFormcpcx" };
    }
    // After each step there must be a single window, of the class just chosen, both in
    // openWindows() and among the MDI subwindows.
    void oneWindowAtATime()
    {
        QFETCH(QStringList, steps);
        // Lies below any serial a FakeTask can have, so the first step passes the comparison as
        // well.
        int lastSerial = 0;
        for (const QString &step : steps) {
            choose(step);
            const QString wanted = step.mid(4);
            const QList<QWidget *> windows = m_main->openWindows();
            QCOMPARE(windows.size(), 1);
            QCOMPARE(windows.first()->objectName(), wanted);
            QCOMPARE(m_main->workArea()->subWindowList().size(), 1);
            // Asks for each installed class: the lookup has to give a window for the chosen class
            // and null for the rest, so a stale reference to a closed window is noticed.
            for (const QString &other : installed)
                QCOMPARE(m_main->taskWindow(other) != nullptr, other == wanted);
            // Every choice gives a new window.
            QVERIFY(open(wanted)->serial() > lastSerial);
            // With "act:TFormhtcx" given twice, the second window has to have a higher serial than
            // the first, which shows that choosing the open window again rebuilds it.
            lastSerial = open(wanted)->serial();
        }
    }

    // Each step ("act:", "btn:", "open:" a window class, or "close" the open
    // window) is followed by the class whose side button is highlighted
    // after it, or nothing.
    void sideButtonOfTheOpenWindowIsHighlighted_data()
    {
        // The part before ">" is the step, the part after it the expected button. An empty second
        // part, as in "act:Tuserfm>", means that no button may be highlighted.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("menu entries")
            << QStringList { "act:TFormhtcx>TFormhtcx", "act:Tformtqcx>Tformtqcx" };
        QTest::newRow("side buttons")
            << QStringList { "btn:TFormkhcx>TFormkhcx", "btn:TFormyskcx>TFormyskcx" };
        QTest::newRow("opened by another window")
            << QStringList { "btn:TFormhtcx>TFormhtcx", "open:TFormhtskgl>TFormhtskgl" };
        QTest::newRow("window without a button")
            << QStringList { "btn:TFormcpcx>TFormcpcx", "act:Tuserfm>" };
        // With no task window left the home screen shows, and its button stands out.
        QTest::newRow("closed") << QStringList { "act:TFormhtskgl>TFormhtskgl", "close>Home" };
        QTest::newRow("home") << QStringList { "btn:TFormkhcx>TFormkhcx", "btn:Home>Home" };
        QTest::newRow("same window again")
            << QStringList { "btn:Tformtqcx>Tformtqcx", "act:Tformtqcx>Tformtqcx" };
    }

    void sideButtonOfTheOpenWindowIsHighlighted()
    {
        QFETCH(QStringList, steps);
        for (const QString &item : steps) {
            // "act:TFormhtcx>TFormhtcx" splits into the step "act:TFormhtcx" and the expectation
            // "TFormhtcx"; "close>Home" into "close" and "Home".
            const QString step = item.section(u'>', 0, 0);
            const QString expected = item.section(u'>', 1);
            if (step == QLatin1String("close")) {
                m_main->openWindows().first()->close();
                settle();
            } else if (step.startsWith(QLatin1String("open:"))) {
                // Goes through openTask() directly, without an action or a button, so the
                // highlight has to follow the window and not the click.
                QVERIFY(m_main->openTask(step.mid(5)));
                settle();
            } else {
                choose(step);
            }
            QToolButton *current = m_main->navigation()->currentButton();
            // Cutting the three letters "btn" turns btnHome into "Home". Without a current button
            // the result is an empty string, which equals the empty expectation.
            QCOMPARE(current ? current->objectName().mid(3) : QString(), expected);
            // One button stands out, whatever the others were before.
            for (QToolButton *b : m_main->navigation()->buttons())
                QCOMPARE(b->property("current").toBool(), b == current);
        }
    }

    void reopeningGivesAFreshWindow()
    {
        choose(QStringLiteral("act:TFormhtcx"));
        // A QPointer turns null when its object is destroyed, so it can show that the first window
        // is really gone and not just hidden.
        QPointer<FakeTask> first = open(QStringLiteral("TFormhtcx"));
        // The typed text marks the old window; if it were reused, the search field would still
        // hold it.
        first->search()->setText(QStringLiteral("上海"));
        choose(QStringLiteral("act:TFormhtcx"));
        QVERIFY(first.isNull());
        QCOMPARE(open(QStringLiteral("TFormhtcx"))->search()->text(), QString());
    }

    // Closes the window from its own side, not through the main window, which then has to drop it
    // from both the lookup by class and the list.
    void windowClosingItselfEmptiesItsReference()
    {
        choose(QStringLiteral("act:TFormkhcx"));
        open(QStringLiteral("TFormkhcx"))->close();
        settle();
        QVERIFY(!m_main->taskWindow(QStringLiteral("TFormkhcx")));
        QVERIFY(m_main->openWindows().isEmpty());
    }

    void maximisedWindowFillsTheWorkArea()
    {
        // Replaces the factory for this test alone, since init() builds a new main window for the
        // next one.
        m_main->setTaskFactory(QStringLiteral("TFormhtcx"), [] {
            auto *w = new FakeTask(QStringLiteral("TFormhtcx"));
            // The state is set on the task widget before the main window receives it, so the main
            // window has to carry it over to the subwindow.
            w->setWindowState(Qt::WindowMaximized);
            return w;
        });
        choose(QStringLiteral("act:TFormhtcx"));
        QVERIFY(m_main->workArea()->subWindowList().first()->isMaximized());
        choose(QStringLiteral("act:TFormkhcx"));
        // An ordinary window opened next must not inherit the maximised state of the one it
        // replaces.
        QVERIFY(!m_main->workArea()->subWindowList().first()->isMaximized());
    }

    void missingWindowIsOnlyReported()
    {
        choose(QStringLiteral("act:TFormcpcx"));
        const int serial = open(QStringLiteral("TFormcpcx"))->serial();
        // An empty factory stands for a window that is not installed. Choosing it must give the
        // notice and leave the present window alone.
        m_main->setTaskFactory(QStringLiteral("TFormqtcs"), {});
        choose(QStringLiteral("act:TFormqtcs"));
        QCOMPARE(m_main->notice(), QStringLiteral("该功能尚未安装"));
        QCOMPARE(m_main->openWindows().size(), 1);
        // The same serial shows that the open window was kept, not closed and opened anew.
        QCOMPARE(open(QStringLiteral("TFormcpcx"))->serial(), serial);
    }

    void menuAndSidePanel()
    {
        QStringList menus;
        QStringList entries;
        // Collects the menus from left to right and their entries from top to bottom, with "-" for
        // a separator, so that the comparison also fixes order and grouping.
        for (QAction *top : m_main->menuBar()->actions()) {
            menus << top->text();
            for (QAction *a : top->menu()->actions())
                entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        QCOMPARE(menus, (QStringList { "基础数据管理", "合同管理", "系统维护", "帮助" }));
        QCOMPARE(entries,
                 (QStringList { "商品信息设置", "客户信息表", "其它参数设置", "工作台", "合同管理",
                                "合同收款情况管理", "合同应收款查询统计", "应收账龄分析",
                                "合同交货日期查询", "操作员管理", "操作日志", "-", "数据备份",
                                "数据恢复", "在线帮助", "-", "退出" }));
        // 操作日志 shows for admin alone (tst_operationlog); nobody is logged in here.
        for (QAction *a : m_main->findChildren<QAction *>()) {
            // The search covers all actions below the main window, not just those in the menus, so
            // a disabled or hidden helper action would fail here too.
            if (a->objectName() == QLatin1String("actTFormczrz"))
                QVERIFY(!a->isVisible());
            else
                QVERIFY2(a->isEnabled() && a->isVisible(), qPrintable(a->text()));
        }

        QStringList buttons;
        // The panel's captions are checked apart from the menus because some are shorter: 合同收款情况
        // here, 合同收款情况管理 in the menu.
        for (QToolButton *b : m_main->navigation()->buttons())
            buttons << b->text();
        QCOMPARE(buttons,
                 (QStringList { "工作台", "商品信息设置", "客户信息表", "合同管理", "合同收款情况",
                                "应收款查询统计", "交货日期查询" }));
    }

    void sidePanelRollsUp()
    {
        NavigationPanel *nav = m_main->navigation();
        // Measured before rolling up, because unrolling has to restore exactly this width.
        const int wide = nav->width();
        nav->rollButton()->click();
        settle();
        QVERIFY(nav->isRolledUp());
        QVERIFY(nav->width() < wide / 3);
        QVERIFY(!nav->buttons().first()->isVisible());
        nav->rollButton()->click();
        settle();
        QCOMPARE(nav->width(), wide);
        QVERIFY(nav->buttons().first()->isVisible());
    }

    void supportWindowShowsTheVersion()
    {
        // Built without fake factories, so the support window that opens is the one the program
        // itself installs.
        TFormmain main(nullptr, m_settings.get()); // the installed windows
        main.setLoginOnShow(false);
        main.show();
        main.taskAction(QStringLiteral("TFormzxbz"))->trigger();
        QWidget *support = main.taskWindow(QStringLiteral("TFormzxbz"));
        QVERIFY(support);
        QCOMPARE(support->windowTitle(), QStringLiteral("在线技术支持"));
        QCOMPARE(support->findChild<QLabel *>(QStringLiteral("version"))->text(),
                 QStringLiteral("版本 ") + QStringLiteral(HETONG_VERSION));
    }

    void f1OpensTheHelpDocument()
    {
        UrlRecorder recorder;
        // Catches file URLs inside the process, so no outside program is started and the test can
        // read what would have been opened.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        const QString help = m_dir->filePath(QStringLiteral("help.html"));
        m_main->setHelpFile(help);
        // Shortcuts react to key presses only in the active window, so the key must not be sent
        // earlier.
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));

        QTest::keyClick(m_main.get(), Qt::Key_F1); // missing: nothing happens
        QVERIFY(recorder.urls.isEmpty());
        QVERIFY(m_prompter->messages.isEmpty());

        // An empty file is enough: what counts is that the document exists, and its content is not
        // read on this path.
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        choose(QStringLiteral("act:TFormcpcx"));
        // The key goes to the search field inside the task window, since F1 has to work wherever
        // the focus is, not just on the main window itself.
        QTest::keyClick(open(QStringLiteral("TFormcpcx"))->search(), Qt::Key_F1);
        // The recorder is a local object, so the handler is removed before it goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(recorder.urls, QList<QUrl> { QUrl::fromLocalFile(help) });
    }

    // Where the desktop cannot open the document (offscreen there is no
    // desktop), F1 and the support window's button show it in the client's
    // own help window, titled as the document; a second call raises the
    // same window.
    void helpShowsInItsOwnWindowWithoutADesktop_data()
    {
        QTest::addColumn<bool>("fromSupport");
        QTest::newRow("F1") << false;
        QTest::newRow("support window") << true;
    }
    void helpShowsInItsOwnWindowWithoutADesktop()
    {
        QFETCH(bool, fromSupport);
        // Uses the document at its default path, because the test later looks for text from its
        // content.
        const QString help = HelpDocument::defaultPath();
        QVERIFY2(QFileInfo(help).isFile(), qPrintable(help));
        m_main->setHelpFile(help);
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        // Makes sure that a help window seen later was opened by this test.
        QVERIFY(!HelpDocument::window());

        QPushButton *openHelp = nullptr;
        if (fromSupport) {
            // The support window is not among the fakes, so its real class is installed here to
            // get its real button.
            m_main->setTaskFactory(QStringLiteral("TFormzxbz"), [] { return new TFormzxbz; });
            QWidget *support = m_main->openTask(QStringLiteral("TFormzxbz"));
            QVERIFY(support);
            for (QPushButton *b : support->findChildren<QPushButton *>()) {
                // The button is found by its caption, so a change to that text has to be made here
                // as well.
                if (b->text() == QStringLiteral("打开帮助文档"))
                    openHelp = b;
            }
            QVERIFY(openHelp);
            QVERIFY(openHelp->isEnabled());
        }
        // openHelp stays null in the F1 row, so the same steps below serve both ways of asking for
        // help.
        const auto ask = [&] {
            if (openHelp)
                openHelp->click();
            else
                QTest::keyClick(m_main.get(), Qt::Key_F1);
        };
        ask();
        QPointer<QWidget> shown = HelpDocument::window();
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QVERIFY(shown->isWindow());
        QCOMPARE(shown->windowTitle(), QStringLiteral("合同管理系统 帮助"));
        auto *browser = shown->findChild<QTextBrowser *>();
        QVERIFY(browser);
        QVERIFY(browser->toPlainText().contains(QStringLiteral("用户登录")));
        QVERIFY(m_prompter->messages.isEmpty());

        ask();
        // The second request must give the same window back, not a second one.
        QCOMPARE(HelpDocument::window(), shown.data());
        shown->close();
        settle();
        // Closing has to destroy the window and also clear what HelpDocument::window() returns, so
        // that a later request builds a new one.
        QVERIFY(shown.isNull());
        QVERIFY(!HelpDocument::window());
    }

    // The help document's menu table lists the main window's menus entry by
    // entry, in their order, and every link in the document leads to a
    // section of it: a window added to a menu gets its line and its section.
    void helpDocumentCoversTheMenus()
    {
        QFile file(HelpDocument::defaultPath());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString html = QString::fromUtf8(file.readAll());

        QSet<QString> ids;
        static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
        for (auto it = id.globalMatch(html); it.hasNext();) {
            const QString name = it.next().captured(1);
            // An id used twice would make a link to it ambiguous, so duplicates fail even if no
            // link uses them.
            QVERIFY2(!ids.contains(name), qPrintable(name + QStringLiteral(" twice")));
            ids.insert(name);
        }
        // Picks up links within the document, those starting with "#"; links to other places are
        // not checked.
        static const QRegularExpression link(QStringLiteral("href=\"#([^\"]*)\""));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(ids.contains(target), qPrintable(QStringLiteral("#") + target));
        }

        // "menu/entry" as the table lists them; a menu cell spans its entries.
        const qsizetype start = html.indexOf(QStringLiteral("<h3>菜单</h3>"));
        QVERIFY(start >= 0);
        const QString table
            = html.mid(start, html.indexOf(QStringLiteral("</table>"), start) - start);
        // Without a special option "." does not match a line break, so each table row has to stand
        // on one line, and its tr tag must have no attributes. A row written otherwise is not
        // matched and goes missing from the list.
        static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"));
        static const QRegularExpression cell(
            QStringLiteral("<td(?: rowspan=\"(\\d+)\")?>(.*?)</td>"));
        QStringList documented;
        QString menu;
        // Counts the rows that still belong to the current menu. With rowspan="3" the first row
        // sets it to 3 and leaves 2, the next two rows bring it to 0, and the row after them must
        // begin with a new menu cell.
        int left = 0;
        for (auto it = row.globalMatch(table); it.hasNext();) {
            QList<QRegularExpressionMatch> cells;
            for (auto c = cell.globalMatch(it.next().captured(1)); c.hasNext();)
                cells << c.next();
            // The pattern looks for td cells, so a row made of other cells yields none.
            if (cells.isEmpty())
                continue; // the heading
            if (left == 0) {
                const QRegularExpressionMatch menuCell = cells.takeFirst();
                menu = menuCell.captured(2);
                // A menu with a single entry needs no rowspan: the capture is then empty, toInt()
                // gives 0, and qMax() raises it to 1.
                left = qMax(1, menuCell.captured(1).toInt());
            }
            QVERIFY(!cells.isEmpty());
            // The first cell left after the menu cell is the entry, giving for example "合同管理/工作台".
            // It is compared as raw HTML, so markup inside the cell would make it differ.
            documented << menu + u'/' + cells.first().captured(2);
            --left;
        }

        QStringList entries;
        for (QAction *m : m_main->menuBar()->actions()) {
            for (QAction *a : m->menu()->actions()) {
                if (!a->isSeparator())
                    entries << m->text() + u'/' + a->text();
            }
        }
        // Proves that the menus were really read, so the comparison below cannot pass with two
        // empty lists.
        QVERIFY(entries.contains(QStringLiteral("合同管理/工作台")));
        QCOMPARE(documented, entries);
    }

    void quitSavesTheSettings()
    {
        // Differs from the "1" expected after quitting, so the check shows that quitting wrote the
        // value.
        m_settings->strwysl = QStringLiteral("0");
        m_main->findChild<QAction *>(QStringLiteral("actQuit"))->trigger();
        QVERIFY(!m_main->isVisible());
        // A new TGlobal reads the file again, so the value comes from disk and not from the
        // settings in memory.
        QCOMPARE(TGlobal(m_settings->filePath()).strwysl, QStringLiteral("1"));
    }

    void loginAtStartUpWritesTheStatusBar()
    {
        TestDatabase tdb(QStringLiteral("sqlite"));
        // The settings name the database used at login, so they have to point to the test database
        // before the window is shown.
        m_settings->dbDatabase = tdb.settings().database;
        m_settings->str_xq1 = QStringLiteral("old");
        Tdbhouse db(QStringLiteral("startup"));
        TFormmain main(nullptr, m_settings.get(), &db);
        main.show();
        QCOMPARE(m_settings->str_xq1, QString()); // emptied when first shown
        // show() has to return before the login appears. That leaves time to set up the handler
        // below, which answers the dialog once the event loop runs.
        QVERIFY(!QApplication::activeModalWidget());

        ModalDriver::onNextModal([](QWidget *w) {
            auto *login = qobject_cast<Tloginfm *>(w);
            QVERIFY(login);
            login->codeField()->setText(QStringLiteral("admin"));
            login->passwordField()->setText(QStringLiteral("123456"));
            login->loginButton()->click();
        });
        QTRY_VERIFY(session().loginOk);
        // loginOk can already be set while the dialog is still closing, so the status bar is read
        // after the dialog has gone.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(main.isVisible());
        QCOMPARE((QStringList { main.statusPanelText(0), main.statusPanelText(1),
                                main.statusPanelText(2), main.statusPanelText(3) }),
                 (QStringList { "当前操作员：", "admin", "日期：",
                                TextFormat::date(QDate::currentDate()) }));
    }

    // A database from before the change history: after the login the
    // operator is told once, admin to upgrade it, the others to ask for the
    // upgrade; the entry 操作日志 follows who logged in.
    void missingHistoryToldAfterLogin_data()
    {
        QTest::addColumn<bool>("withTable");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("said"); // part of the one message; empty: none
        QTest::newRow("admin") << false << "admin"
                               << "请运行“hetong-admin upgrade”升级数据库";
        QTest::newRow("another operator") << false << "bob"
                                          << "请联系系统管理员升级数据库";
        QTest::newRow("table there") << true << "admin"
                                     << "";
    }
    void missingHistoryToldAfterLogin()
    {
        QFETCH(bool, withTable);
        QFETCH(QString, code);
        QFETCH(QString, said);
        TestDatabase tdb(QStringLiteral("sqlite"));
        {
            // The inner block ends the lifetime of the query and the connection object, since
            // removeDatabase() below expects the connection to be out of use.
            Tdbhouse setup(QStringLiteral("setup"));
            QString error;
            QVERIFY2(setup.open(tdb.settings(), &error), qPrintable(error));
            QSqlQuery q(setup.connection());
            // Adds a second operator with an empty grant1 and the password 55, to be compared with
            // admin.
            q.prepare(QStringLiteral("insert into userk(dm,loginuser,userid,pd,grant1) "
                                     "values('bob','鲍勃','002',?,'')"));
            q.addBindValue(PasswordHash::hash(QStringLiteral("55")));
            QVERIFY(q.exec());
            // Dropping the table turns the new test database into one from before the change
            // history.
            if (!withTable)
                QVERIFY(q.exec(QStringLiteral("DROP TABLE h_xgjl")));
            setup.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        m_settings->dbDatabase = tdb.settings().database;
        Tdbhouse db(QStringLiteral("startup"));
        TFormmain main(nullptr, m_settings.get(), &db);
        main.show();
        ModalDriver::onNextModal([code](QWidget *w) {
            auto *login = qobject_cast<Tloginfm *>(w);
            QVERIFY(login);
            login->codeField()->setText(code);
            login->passwordField()->setText(
                code == QLatin1String("admin") ? QStringLiteral("123456") : QStringLiteral("55"));
            login->loginButton()->click();
        });
        QTRY_VERIFY(session().loginOk);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Lets a message that follows the login arrive, which matters most in the row that expects
        // none.
        settle();
        QCOMPARE(m_prompter->messages.size(), said.isEmpty() ? 0 : 1);
        if (!said.isEmpty())
            QVERIFY2(m_prompter->lastMessage().contains(said),
                     qPrintable(m_prompter->lastMessage()));
        QCOMPARE(main.taskAction(QStringLiteral("TFormczrz"))->isVisible(),
                 code == QLatin1String("admin"));
        // Reads go on.
        main.taskAction(QStringLiteral("TFormhtcx"))->trigger();
        settle();
        QVERIFY(main.taskWindow(QStringLiteral("TFormhtcx")));
        // The count must not have grown: opening the contract list does not repeat the message.
        QCOMPARE(m_prompter->messages.size(), said.isEmpty() ? 0 : 1);
    }

    // The contract list of the menu hands the report engine's printer to
    // its editors.
    void contractListPrintsThroughTheReportEngine()
    {
        TestDatabase tdb(QStringLiteral("sqlite"));
        Tdbhouse db(QStringLiteral("contracts"));
        QString error;
        QVERIFY2(db.open(tdb.settings(), &error), qPrintable(error));
        // Looks the list up in the table of installed windows and calls its factory directly, so
        // what is tested is the wiring done there and not a list built by hand.
        for (const TaskWindow &t : taskWindows()) {
            if (t.className != QLatin1String("TFormhtcx"))
                continue;
            std::unique_ptr<QWidget> w(t.factory());
            auto *list = qobject_cast<TFormhtcx *>(w.get());
            QVERIFY(list);
            QCOMPARE(list->printer(), ContractPrinting::printer());
            return;
        }
        QFAIL("no contract list");
    }

    // Three wrong old passwords in the operator window end the session: the
    // window closes, and the login shows again as at start-up.
    void wrongOldPasswordsLogOut()
    {
        TestDatabase tdb(QStringLiteral("sqlite"));
        m_settings->dbDatabase = tdb.settings().database;
        Tdbhouse db(QStringLiteral("logout"));
        QString error;
        QVERIFY2(db.open(tdb.settings(), &error), qPrintable(error));
        TFormmain main(nullptr, m_settings.get(), &db); // the installed windows
        main.setLoginOnShow(false);
        main.show();
        // Takes the place of a login, which is switched off for this window.
        session().loginOk = true;
        session().operatorCode = QStringLiteral("admin");
        main.taskAction(QStringLiteral("Tuserfm"))->trigger();
        auto *operators = qobject_cast<Tuserfm *>(main.taskWindow(QStringLiteral("Tuserfm")));
        QVERIFY(operators);
        // The button is used only after the operators have loaded and the cursor is in its
        // browsing state.
        QTRY_COMPARE(operators->cursor()->state(), OperatorCursor::State::Browse);
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A handler serves one dialog, so each of the three attempts registers its own before
            // the click that opens it.
            ModalDriver::onNextModal([](QWidget *w) {
                auto *d = qobject_cast<Tmmlr1_fm *>(w);
                QVERIFY(d);
                d->oldBox()->setText(QStringLiteral("999"));
                // The new password and its confirmation agree, which leaves the old password as
                // the one reason for refusal.
                d->newBox()->setText(QStringLiteral("5"));
                d->confirmBox()->setText(QStringLiteral("5"));
                d->confirm();
            });
            operators->button(QStringLiteral("密码修改"))->click();
        }
        QCOMPARE(m_prompter->lastMessage(), QStringLiteral("原密码连续三次输入不对，请重新登录！"));
        QVERIFY(!session().loginOk);
        settle();
        QVERIFY(main.openWindows().isEmpty());
        QCOMPARE(main.statusPanelText(1), QString());

        // Set inside the handler, so the login that follows is known to have come through the
        // dialog.
        bool asked = false;
        ModalDriver::onNextModal([&](QWidget *w) {
            auto *login = qobject_cast<Tloginfm *>(w);
            QVERIFY(login);
            asked = true;
            login->codeField()->setText(QStringLiteral("admin"));
            login->passwordField()->setText(QStringLiteral("123456"));
            login->loginButton()->click();
        });
        // The login has to appear although it was switched off for the first show, because the
        // session has ended in the meantime.
        QTRY_VERIFY(asked);
        QTRY_VERIFY(session().loginOk);
        QVERIFY(main.isVisible());
        QCOMPARE(main.statusPanelText(1), QStringLiteral("admin"));
    }

    void quittingTheLoginEndsTheProgram()
    {
        Tdbhouse db(QStringLiteral("startup"));
        m_settings->strwysl = QStringLiteral("0");
        TFormmain main(nullptr, m_settings.get(), &db);
        main.show();
        ModalDriver::onNextModal([](QWidget *w) {
            auto *login = qobject_cast<Tloginfm *>(w);
            QVERIFY(login);
            login->quitButton()->click();
        });
        // Leaving the login has to close the main window too, with the settings saved as in an
        // ordinary quit.
        QTRY_VERIFY(!main.isVisible());
        QVERIFY(!session().loginOk);
        QCOMPARE(TGlobal(m_settings->filePath()).strwysl, QStringLiteral("1"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file has to be included
// after it because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestFormMain)
#include "tst_formmain.moc"
