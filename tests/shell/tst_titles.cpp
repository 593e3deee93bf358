/*
 * Checks the titles of windows and message boxes letter by letter, and that texts supplied by Qt
 * come out in Chinese. One SQLite database, a settings file in a temporary folder and a logged-in
 * session are set up once and shared by all tests, so a test must leave them as it found them.
 * Most tests are pairs: a _data function lists the cases and the function of the same name runs
 * once for each. Window titles are read from freshly built windows, the main window's title while
 * tasks are opened in it, and message titles from inside the running box.
 */
#include "appsetup.h"
#include "modaldriver.h"
#include "nameiconprovider.h"
#include "scriptedprompter.h"
#include "session.h"
#include "taskwindow.h"
#include "tdbhouse.h"
#include "tdialogfm.h"
#include "testdb.h"
#include "tformcpcx.h"
#include "tformdckhxx.h"
#include "tformdcsp.h"
#include "tformdczyxx.h"
#include "tformdyzl.h"
#include "tformhtcx.h"
#include "tformhtskgl.h"
#include "tformkhcx.h"
#include "tformmain.h"
#include "tformqtcs.h"
#include "tformtqcx.h"
#include "tformxzcp.h"
#include "tformxzhk.h"
#include "tformxzhtr.h"
#include "tformxzkh.h"
#include "tformyskcx.h"
#include "tformzxbz.h"
#include "tglobal.h"
#include "tloginfm.h"
#include "tmmlr1_fm.h"
#include "tuserfm.h"
#include "widgetprompter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Expected of the main window at all times and of any message box given no caption.
const QString appTitle = QStringLiteral("合同管理系统");

// Builds the window for a class name from the data table. The names are compared with exact letter
// case. The caller owns the result when parent is null. An unknown name gives null, which
// windowTitles() reports as a failure, so a new row in the table needs a branch here as well.
QWidget *make(const QString &className, QWidget *parent)
{
    if (className == QLatin1String("Tloginfm"))
        return new Tloginfm(parent);
    if (className == QLatin1String("TFormhtcx"))
        return new TFormhtcx(parent);
    if (className == QLatin1String("TFormxzhtr"))
        return new TFormxzhtr(parent);
    if (className == QLatin1String("Tformtqcx"))
        return new Tformtqcx(parent);
    if (className == QLatin1String("TFormhtskgl"))
        return new TFormhtskgl(parent);
    if (className == QLatin1String("TFormxzhk"))
        return new TFormxzhk(parent);
    if (className == QLatin1String("TFormyskcx"))
        return new TFormyskcx(parent);
    if (className == QLatin1String("TFormkhcx"))
        return new TFormkhcx(parent);
    if (className == QLatin1String("TFormxzkh"))
        return new TFormxzkh(parent);
    if (className == QLatin1String("TFormdckhxx"))
        return new TFormdckhxx(parent);
    if (className == QLatin1String("TFormcpcx"))
        return new TFormcpcx(parent);
    if (className == QLatin1String("TFormxzcp"))
        return new TFormxzcp(parent);
    if (className == QLatin1String("TFormdcsp"))
        return new TFormdcsp(parent);
    if (className == QLatin1String("TFormqtcs"))
        return new TFormqtcs(parent);
    if (className == QLatin1String("TFormdczyxx"))
        return new TFormdczyxx(parent);
    if (className == QLatin1String("TFormdyzl"))
        return new TFormdyzl(parent);
    if (className == QLatin1String("Tuserfm"))
        return new Tuserfm(parent);
    // This dialog and the next also take an operator code; admin matches the session set up in
    // initTestCase.
    if (className == QLatin1String("TDialogfm"))
        return new TDialogfm(QStringLiteral("admin"), parent);
    if (className == QLatin1String("Tmmlr1_fm"))
        return new Tmmlr1_fm(QStringLiteral("admin"), parent);
    if (className == QLatin1String("TFormzxbz"))
        return new TFormzxbz(parent);
    return nullptr;
}

} // namespace

// Window and message titles read exactly as the program has always titled
// them, with nothing added by the toolkit, and the toolkit's own texts are
// Chinese.
class TestTitles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // Removes its folder when destroyed. It holds the settings file and the file made by
    // fileTypesAreChinese(), so it goes after m_settings.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<Tdbhouse> m_db;

private Q_SLOTS:
    // Runs once, before the first test. main() creates nothing but the application object, so the
    // setup that applies to the whole application is done here, before any window exists.
    void initTestCase()
    {
        AppSetup::prepare(*qApp);
        m_tdb = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<TGlobal>(m_dir->filePath(QStringLiteral("hetong.ini")));
        // Points the settings at the same database that m_db opens, since the main window is given
        // both.
        m_settings->dbDatabase = m_tdb->settings().database;
        m_db = std::make_unique<Tdbhouse>();
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        // Starts from an empty session and fills in a completed login, so that windows find an
        // operator without the login window being run.
        session() = Session();
        session().loginOk = true;
        session().operatorCode = QStringLiteral("admin");
        session().userId = QStringLiteral("001");
    }
    // Reverse order of creation: the connection closes before the test database it uses is
    // removed.
    void cleanupTestCase()
    {
        m_db.reset();
        m_settings.reset();
        m_dir.reset();
        m_tdb.reset();
    }
    // A handler left waiting by a failed test refers to that test's local variables and must not
    // run in a later one.
    void cleanup() { ModalDriver::cancelPending(); }

    // No display name: the toolkit would append " — 合同管理系统" to every
    // title. The desktop still knows the program by its name.
    void nothingIsAppendedToTitles()
    {
        // Qt answers with the application name when no display name is set, so "hetong" here means
        // that none was set. Had the Chinese title been set, it would show up in this comparison.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("hetong"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("hetong"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("hetong"));
    }

    void windowTitles_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("title");
        QTest::newRow("login") << "Tloginfm"
                               << "用户登录";
        QTest::newRow("contract list") << "TFormhtcx"
                                       << "合同管理";
        QTest::newRow("contract editor") << "TFormxzhtr"
                                         << "编辑合同";
        QTest::newRow("delivery-date query") << "Tformtqcx"
                                             << "交货提前查询";
        // The one title in the table that is not Chinese; it is expected exactly in this form.
        QTest::newRow("collections") << "TFormhtskgl"
                                     << "Formhtskgl";
        QTest::newRow("receipt entry") << "TFormxzhk"
                                       << "应收管理";
        QTest::newRow("receivables") << "TFormyskcx"
                                     << "合同应收款查询统计";
        QTest::newRow("customer list") << "TFormkhcx"
                                       << "买方信息管理";
        QTest::newRow("customer editor") << "TFormxzkh"
                                         << "编辑客户信息";
        QTest::newRow("customer picker") << "TFormdckhxx"
                                         << "买方查询";
        QTest::newRow("goods list") << "TFormcpcx"
                                    << "产品管理";
        QTest::newRow("goods editor") << "TFormxzcp"
                                      << "编辑产品";
        QTest::newRow("goods picker") << "TFormdcsp"
                                      << "产品信息";
        QTest::newRow("other parameters") << "TFormqtcs"
                                          << "其它参数设置";
        QTest::newRow("note phrase picker") << "TFormdczyxx"
                                            << "摘要信息查询";
        QTest::newRow("goods import") << "TFormdyzl"
                                      << "导入资料信息";
        QTest::newRow("operators") << "Tuserfm"
                                   << "用户管理";
        QTest::newRow("password entry") << "TDialogfm"
                                        << "对话输入框";
        QTest::newRow("password change") << "Tmmlr1_fm"
                                         << "密码录入框";
        QTest::newRow("support") << "TFormzxbz"
                                 << "在线技术支持";
    }
    void windowTitles()
    {
        QFETCH(QString, className);
        QFETCH(QString, title);
        // Built without a parent, so the unique_ptr alone owns it and deletes it at the end of the
        // row.
        std::unique_ptr<QWidget> w(make(className, nullptr));
        QVERIFY2(w, qPrintable(className));
        QCOMPARE(w->windowTitle(), title);
        // The handle's title is what the window system is given. A widget has a handle only once
        // its native window exists; for one that was not shown there may be none, and the widget's
        // title is then used again.
        QCOMPARE(w->windowHandle() ? w->windowHandle()->title() : w->windowTitle(), title);
    }

    // The main window keeps its own title whatever task window it holds,
    // maximised or not: the task window's title is not added to it.
    void mainTitleStaysWithEveryTask_data()
    {
        // The rows come from the program's own task list, so a task added there is tested without
        // a change here. Each listed task must open, or the test fails for its row.
        QTest::addColumn<QString>("className");
        for (const TaskWindow &t : taskWindows())
            QTest::newRow(qPrintable(t.className)) << t.className;
    }
    void mainTitleStaysWithEveryTask()
    {
        QFETCH(QString, className);
        TFormmain main(nullptr, m_settings.get(), m_db.get());
        // The session already holds a login, so the main window must not ask for one when shown.
        main.setLoginOnShow(false);
        main.resize(1200, 800);
        main.show();
        // The window handle read further down exists only after the window has been shown.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.windowTitle(), appTitle);

        QWidget *task = main.openTask(className);
        QVERIFY(task);
        // Lets events posted while the task opened be handled first, so a title changed late is
        // still caught.
        QCoreApplication::processEvents();
        QCOMPARE(main.windowTitle(), appTitle);
        // Both are checked because Qt builds the handle's title from the widget's and may add to
        // it on the way.
        QCOMPARE(main.windowHandle()->title(), appTitle);

        // Maximised, restored and maximised again, and retitled.
        QMdiSubWindow *sub = main.workArea()->subWindowList().value(0);
        // value(0) gives null on an empty list, where indexing would fail outright.
        QVERIFY(sub);
        // By default Qt changes a main window's title to the form "main - [child]" while a
        // sub-window is maximised, and takes it back on restoring. The title is therefore read
        // after each change of state.
        sub->showMaximized();
        QCOMPARE(main.windowTitle(), appTitle);
        sub->showNormal();
        QCOMPARE(main.windowTitle(), appTitle);
        sub->showMaximized();
        // Retitled while maximised, the state in which Qt would pass a new child title on to the
        // main window.
        task->setWindowTitle(task->windowTitle() + QStringLiteral("（改）"));
        QCoreApplication::processEvents();
        QCOMPARE(main.windowTitle(), appTitle);
        // The sub-window itself must still follow the task's title; keeping the main title fixed
        // must not cut that link.
        QCOMPARE(sub->windowTitle(), task->windowTitle());
    }

    // Message boxes: the caption given, or the application title, whole;
    // the box is wide enough for the window manager to show all of it.
    void messageTitles_data()
    {
        // caption is what the caller passes and title what the box must show; they differ only
        // where the caption is empty and the application title takes its place.
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("short text, no caption") << false << ""
                                                << "保存成功！" << appTitle;
        QTest::newRow("caption") << false << "提示"
                                 << "密码必须为数字值！"
                                 << "提示";
        QTest::newRow("question") << true << "询问"
                                  << "您确定要删除选择的这条记录吗？"
                                  << "询问";
        QTest::newRow("question, no caption") << true << ""
                                              << "是否继续？" << appTitle;
        // The text is a single character, so the width of the box can only come from the caption.
        QTest::newRow("long caption") << false << "服务器名称或IP不能为空，请检查设置文件"
                                      << "好"
                                      << "服务器名称或IP不能为空，请检查设置文件";
    }
    void messageTitles()
    {
        QFETCH(bool, question);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, title);
        // The real prompter is called directly, because the box it builds is what is being tested.
        WidgetPrompter prompter;
        QString shownTitle;
        int width = 0;
        int room = 0;
        // Installed before the box is opened, since message() and question() return only after it
        // closes. Title, width and font are read in here, while the box exists, and close() then
        // lets the call return. If no box appeared, shownTitle would stay empty and the first
        // comparison would fail.
        ModalDriver::onNextModal([&](QWidget *m) {
            shownTitle = m->windowTitle();
            width = m->width();
            room = WidgetPrompter::titleRoom(m->windowTitle(), m->font());
            m->close();
        });
        if (question)
            prompter.question(nullptr, text, caption);
        else
            prompter.message(nullptr, text, caption, Prompter::Icon::Information);
        QCOMPARE(shownTitle, title);
        QVERIFY2(width >= room, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(room)));
        // Guards the check above: a titleRoom() that gave 0, or no more than the bare text width,
        // would let too narrow a box pass. The room must also cover what the window manager puts
        // beside the title.
        QVERIFY(room > QFontMetrics(QApplication::font()).horizontalAdvance(title));
    }

    // The toolkit's own texts: a text field's context menu and the file
    // dialog speak Chinese.
    void toolkitTextsAreChinese_data()
    {
        // Qt finds a translation by context and source text together, so both must match Qt's own
        // spelling, including the "&" that marks the shortcut letter.
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("copy") << "QLineEdit"
                              << "&Copy"
                              << "复制(&C)";
        QTest::newRow("select all") << "QLineEdit"
                                    << "Select All"
                                    << "全选";
        QTest::newRow("file dialog") << "QFileDialog"
                                     << "Look in:"
                                     << "查找范围：";
        QTest::newRow("print dialog button") << "QPrintDialog"
                                             << "OK"
                                             << "确定";
    }
    void toolkitTextsAreChinese()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        // translate() returns the source unchanged when it finds no translation, so a missing
        // catalogue shows up here as the English text.
        QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), chinese);
    }

    // The file dialogs' type column, where the toolkit's catalogue has no
    // Chinese.
    void fileTypesAreChinese_data()
    {
        QTest::addColumn<QString>("name"); // a file made for the case, or a folder's path
        QTest::addColumn<QString>("type");
        QTest::newRow("folder") << QDir::tempPath() << "文件夹";
        QTest::newRow("root") << QDir::rootPath() << "驱动器";
        // An ending that belongs to no known type, so the general word for a file is expected.
        QTest::newRow("unknown kind") << "a.zz9q"
                                      << "文件";
    }
    void fileTypesAreChinese()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QString path = name;
        // "a.zz9q" is relative and is created as an empty file in the temporary folder; the folder
        // and root cases are absolute paths that exist already and are used as they are.
        if (QDir::isRelativePath(name)) {
            path = m_dir->filePath(name);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The provider is asked directly, without a file dialog, for the text of the type column.
        QCOMPARE(NameIconProvider().type(QFileInfo(path)), type);
    }

    void contextMenuAndFileDialogAreChinese()
    {
        QLineEdit field(QStringLiteral("合同"));
        // createStandardContextMenu() leaves the menu to the caller, so the unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        // An action's text may carry its shortcut after a tab: "复制(&C)", a tab and "Ctrl+C" are
        // cut to "复制(&C)". Without the cut the comparison would depend on the platform's
        // shortcuts.
        for (const QAction *a : menu->actions())
            texts << a->text().section(u'\t', 0, 0);
        QVERIFY2(texts.contains(QStringLiteral("复制(&C)")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("全选")), qPrintable(texts.join(u'|')));

        QFileDialog dialog(nullptr, QStringLiteral("导出"));
        // A native dialog belongs to the platform and has no Qt label inside to look up, so Qt's
        // own dialog is forced before findChild.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The object name comes from Qt's own dialog form; should it change there, the check below
        // fails instead of reading through null.
        auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text(), QStringLiteral("查找范围："));
    }
};

// The application object comes first, since the tests use qApp and build widgets, and being
// declared first it also outlives the test object.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestTitles tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_titles.moc"
