/*
 * Keeps the main window around two stacked pages, the home screen and an MDI work area, and
 * carries a session from login to logout. Side-panel buttons trigger the menu actions, and a
 * task's action calls openTask(), which closes what is open, makes the window through its factory
 * and keeps a guarded pointer to it in m_references. That map decides the highlighted button; when
 * a task window is destroyed, a queued check brings the home screen back. The login timer, started
 * by the first show and by logOut(), leads to runLogin(), which closes the main window unless the
 * login succeeds.
 */
#include "tformmain.h"

#include "databasecare.h"
#include "helpdocument.h"
#include "historynotice.h"
#include "modaldialog.h"
#include "navigationpanel.h"
#include "prompter.h"
#include "session.h"
#include "taskroutes.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tformczrz.h"
#include "tformgzt.h"
#include "tformzlfx.h"
#include "tglobal.h"
#include "tloginfm.h"
#include "tuserfm.h"
#include "windowcommand.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int loginDelayMs = 1000;
constexpr int noticeMs = 8000;
// The operator's panel of the status bar is this wide where the window has
// the room; on a narrow screen it gives way down to the least width.
constexpr int operatorPanelWidth = 620;
constexpr int operatorPanelLeast = 120;

} // namespace

TFormmain::TFormmain(QWidget *parent, TGlobal *settings, Tdbhouse *db)
    : TFormmain(taskWindows(), parent, settings, db)
{
}

TFormmain::TFormmain(const QList<TaskWindow> &tasks,
                     QWidget *parent,
                     TGlobal *settings,
                     Tdbhouse *db)
    : QMainWindow(parent)
    , m_tasks(tasks)
    , m_settings(settings)
    , m_db(db)
    , m_helpFile(HelpDocument::defaultPath())
{
    setObjectName(QStringLiteral("TFormmain"));
    setWindowTitle(Prompter::applicationTitle());

    m_workArea = new QMdiArea(this);
    m_workArea->setObjectName(QStringLiteral("workArea"));
    m_workArea->setBackground(QColor(0xc9, 0xd5, 0xe3));
    m_navigation = new NavigationPanel(this);
    m_home = new TFormgzt(this);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_home);
    m_stack->addWidget(m_workArea);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_navigation);
    row->addWidget(m_stack, 1);
    setCentralWidget(central);

    // This order is needed: buildNavigation() wires its buttons to the actions buildMenu() made
    // and adds the home button only if m_homeAction is set, and showCurrentTask() then needs that
    // button to highlight it.
    buildMenu();
    buildNavigation();
    buildStatusBar();
    showCurrentTask();
    showOperatorEntries();

    // F1 opens the help document from anywhere in the window.
    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    addAction(help);
    connect(help, &QAction::triggered, this, &TFormmain::openHelp);

    m_loginTimer = new QTimer(this);
    m_loginTimer->setSingleShot(true);
    m_loginTimer->setInterval(loginDelayMs);
    connect(m_loginTimer, &QTimer::timeout, this, &TFormmain::runLogin);
}

TFormmain::~TFormmain()
{
    // The task windows go while this window can still hear of it; closed
    // ones still waiting for their deletion go with the work area, unheard.
    qDeleteAll(m_workArea->subWindowList());
    // What is left in the work area is deleted by the base class, after this class's own members
    // have gone. The flag makes the handler in openTask() return before it touches m_references.
    m_destroying = true;
}

void TFormmain::buildMenu()
{
    QHash<QString, QMenu *> menus;
    for (const TaskWindow &t : std::as_const(m_tasks)) {
        // The reference is into the hash: a title met for the first time gets a null entry, which
        // the menu made below fills, so later tasks with the same title join that menu.
        QMenu *&menu = menus[t.menu];
        if (!menu)
            menu = menuBar()->addMenu(t.menu);
        QAction *action = menu->addAction(t.entry);
        action->setObjectName(QStringLiteral("act") + t.className);
        // The lambda holds the class name, not the task: openTask() looks the task up at each
        // trigger and so finds a factory that setTaskFactory() installed later.
        const QString className = t.className;
        connect(action, &QAction::triggered, this, [this, className] { openTask(className); });
        m_actions.insert(t.className, action);
    }
    // Copies of the embedded database, under 系统维护.
    m_care = new DatabaseCare(this, m_settings, m_db);
    QMenu *&careMenu = menus[QStringLiteral("系统维护")];
    if (!careMenu)
        careMenu = menuBar()->addMenu(QStringLiteral("系统维护"));
    m_care->addActions(careMenu);
    connect(m_care, &DatabaseCare::mustEnd, this, &QWidget::close);
    // "工作台" heads the contracts menu.
    if (QMenu *contracts = menus.value(QStringLiteral("合同管理"))) {
        // Without a contracts menu this is skipped and m_homeAction stays null; buildNavigation()
        // then adds no home button.
        m_homeAction = new QAction(QStringLiteral("工作台"), this);
        m_homeAction->setObjectName(QStringLiteral("actHome"));
        contracts->insertAction(contracts->actions().value(0), m_homeAction);
        connect(m_homeAction, &QAction::triggered, this, &TFormmain::showHome);
    }
    QMenu *&helpMenu = menus[QStringLiteral("帮助")];
    if (!helpMenu)
        helpMenu = menuBar()->addMenu(QStringLiteral("帮助"));
    helpMenu->addSeparator();
    QAction *quit = helpMenu->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("actQuit"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void TFormmain::buildNavigation()
{
    if (m_homeAction) {
        m_homeButton = m_navigation->addButton(QStringLiteral("工作台"));
        m_homeButton->setObjectName(QStringLiteral("btnHome"));
        connect(m_homeButton, &QToolButton::clicked, m_homeAction, &QAction::trigger);
    }
    for (const TaskWindow &t : std::as_const(m_tasks)) {
        if (t.button.isEmpty())
            continue;
        QToolButton *b = m_navigation->addButton(t.button);
        b->setObjectName(QStringLiteral("btn") + t.className);
        m_buttons.insert(t.className, b);
        QAction *action = m_actions.value(t.className);
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
    }
}

void TFormmain::buildStatusBar()
{
    struct Panel
    {
        const char *text;
        int width;
        bool centred;
    };
    // m_panels keeps this order: 0 and 2 are fixed captions, 1 takes the operator code and 3 the
    // date. A change of order has to be followed in showLoginStatus(), logOut() and resizeEvent().
    const Panel panels[] = { { "当前操作员：", 120, true },
                             { "", operatorPanelWidth, false },
                             { "日期：", 120, true },
                             { "", 220, false } };
    for (const Panel &p : panels) {
        auto *label = new QLabel(QString::fromUtf8(p.text), this);
        label->setFixedWidth(p.width);
        label->setAlignment((p.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        statusBar()->addWidget(label);
        m_panels << label;
    }
    // Short notes use the room right of the panels, which stay as the login left them.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setContentsMargins(8, 0, 4, 0);
    m_notice->setStyleSheet(QStringLiteral("color: #a05a00;"));
    statusBar()->addWidget(m_notice, 1);
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    connect(m_noticeTimer, &QTimer::timeout, m_notice, &QLabel::clear);
}

void TFormmain::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_noticeTimer->start(noticeMs);
}

QString TFormmain::notice() const
{
    return m_notice->text();
}

const TaskWindow *TFormmain::task(const QString &className) const
{
    for (const TaskWindow &t : m_tasks) {
        if (t.className == className)
            return &t;
    }
    return nullptr;
}

void TFormmain::setTaskFactory(const QString &className, const TaskWindow::Factory &factory)
{
    for (TaskWindow &t : m_tasks) {
        if (t.className == className)
            t.factory = factory;
    }
}

QAction *TFormmain::taskAction(const QString &className) const
{
    return m_actions.value(className);
}

QWidget *TFormmain::openTask(const QString &className)
{
    const TaskWindow *t = task(className);
    if (!t || !t->factory) {
        showNotice(QStringLiteral("该功能尚未安装"));
        return nullptr;
    }
    for (QMdiSubWindow *sub : m_workArea->subWindowList()) {
        // A window that refuses to close keeps its place, and no second one opens.
        if (!sub->close())
            return nullptr;
    }
    // Closing a window schedules its deletion, so the old one may still exist here. Emptying the
    // map now keeps it from counting as current.
    m_references.clear();

    // A window that reads the database as it is made (the operator window)
    // is not opened when that fails, nor one that refuses the operator.
    QWidget *window = nullptr;
    if (!runCommand(this, [&] { window = t->factory(); }) || !window)
        return nullptr;
    // Closing must destroy the window, not just hide it: the highlight and the return to the home
    // screen hang on its destroyed() signal.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_stack->setCurrentWidget(m_workArea);
    QMdiSubWindow *sub = m_workArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    m_references.insert(className, window);
    // The operator window ends the session after three wrong old passwords.
    if (auto *operators = qobject_cast<Tuserfm *>(window))
        connect(operators, &Tuserfm::loggedOut, this, &TFormmain::logOut);
    // A buyer of the ageing list opens the buyer's contracts and receipts.
    if (auto *ageing = qobject_cast<TFormzlfx *>(window)) {
        connect(ageing, &TFormzlfx::buyerChosen, this,
                [this](const QString &buyer, const AgeingFilter &filter) {
                    // Waits until the signal has returned, because opening another task window
                    // closes the ageing window that is sending it. The lambda copies buyer and
                    // filter, which are references here.
                    QTimer::singleShot(0, this, [this, buyer, filter] {
                        TaskRoutes::buyerCollections(this, buyer, filter);
                    });
                });
    }
    // A window going empties its reference (its pointer may still be valid
    // while the window's own destructor runs) and its button's highlight.
    connect(window, &QObject::destroyed, this, [this, className](QObject *gone) {
        if (m_destroying)
            return;
        // Opening the same class again puts the new window under this name before the old one is
        // destroyed. The comparison then fails and the new reference stays.
        if (static_cast<QObject *>(m_references.value(className).data()) == gone)
            m_references.remove(className);
        showCurrentTask();
        // Queued so that the work area is looked at after the destruction; if another window has
        // opened by then, showHomeWhenIdle() does nothing.
        QTimer::singleShot(0, this, &TFormmain::showHomeWhenIdle);
    });
    // A window of its own size opens in the upper middle of the work area;
    // one larger than the work area fills it.
    const QSize room = m_workArea->viewport()->size();
    const QSize size = sub->sizeHint();
    if ((window->windowState() & Qt::WindowMaximized) || size.width() > room.width()
        || size.height() > room.height()) {
        sub->showMaximized();
    } else {
        sub->resize(size);
        // Windows too large in either direction were maximised above, so the spare room is not
        // negative. In a room of 1000 by 700, a window of 600 by 400 leaves 400 by 300 and goes to
        // (200, 100).
        const QSize spare = room - size;
        sub->move(spare.width() / 2, spare.height() / 3);
        sub->show();
    }
    showCurrentTask();
    return window;
}

void TFormmain::showCurrentTask()
{
    QToolButton *current = nullptr;
    // References whose window is gone are null and passed over. A window class without a
    // side-panel button yields no button, and with the work area in front the panel then shows no
    // highlight.
    for (auto it = m_references.cbegin(); it != m_references.cend() && !current; ++it) {
        if (it.value())
            current = m_buttons.value(it.key());
    }
    if (!current && isHomeShown())
        current = m_homeButton;
    m_navigation->setCurrentButton(current);
}

bool TFormmain::isHomeShown() const
{
    return m_stack->currentWidget() == m_home;
}

bool TFormmain::showHome()
{
    for (QMdiSubWindow *sub : m_workArea->subWindowList()) {
        if (!sub->close())
            return false;
    }
    m_references.clear();
    // A home screen already in front gets no show event from the switch below and has to be told
    // to read; otherwise showing it starts the read, and refreshing here too would ask twice.
    if (isHomeShown())
        m_home->refresh();
    m_stack->setCurrentWidget(m_home);
    showCurrentTask();
    return true;
}

void TFormmain::showHomeWhenIdle()
{
    if (!openWindows().isEmpty() || isHomeShown())
        return;
    m_stack->setCurrentWidget(m_home);
    showCurrentTask();
}

QWidget *TFormmain::taskWindow(const QString &className) const
{
    return m_references.value(className).data();
}

QList<QWidget *> TFormmain::openWindows() const
{
    QList<QWidget *> windows;
    for (QMdiSubWindow *sub : m_workArea->subWindowList()) {
        // Closed windows awaiting deletion are still listed but hidden, and must not hold back the
        // home screen. isHidden() is asked rather than isVisible(), so a window counts as open
        // even while the main window itself is not on screen.
        if (sub->widget() && !sub->isHidden())
            windows << sub->widget();
    }
    return windows;
}

Tloginfm *TFormmain::createLogin()
{
    auto *login = new Tloginfm(this, m_settings, m_db);
    connect(login, &Tloginfm::operatorChecked, this, &TFormmain::showLoginStatus);
    return login;
}

void TFormmain::runLogin()
{
    m_loginTimer->stop();
    ModalDialog login(createLogin());
    const bool accepted = login.exec();
    // The login belongs to this window: when it is gone, so is the window.
    if (login.isGone())
        return;
    login.reset();
    if (!accepted || !session().loginOk) {
        close();
        return;
    }
    m_care->startDailyBackup();
    HistoryNotice::tellAfterLogin(m_db ? m_db : Tdbhouse::instance(), this);
}

void TFormmain::logOut()
{
    // The operator window can call this through its own signal; its deletion is deferred, so it
    // outlives the call. The session ends whatever the windows answer to close().
    for (QMdiSubWindow *sub : m_workArea->subWindowList())
        sub->close();
    m_references.clear();
    session() = Session();
    m_stack->setCurrentWidget(m_home);
    m_home->refresh();
    showCurrentTask();
    m_panels.at(1)->clear();
    showOperatorEntries();
    // The timer is used rather than runLogin() itself, so that the caller returns before the modal
    // login opens.
    m_loginTimer->start();
}

void TFormmain::showOperatorEntries()
{
    // 操作日志 is the built-in operator's alone.
    if (QAction *log = m_actions.value(QStringLiteral("TFormczrz")))
        log->setVisible(TFormczrz::mayOpen());
}

void TFormmain::showLoginStatus()
{
    showOperatorEntries();
    m_panels.at(1)->setText(session().operatorCode);
    m_panels.at(3)->setText(TextFormat::date(QDate::currentDate()));
    if (isHomeShown())
        m_home->refresh();
}

QString TFormmain::statusPanelText(int panel) const
{
    return m_panels.value(panel) ? m_panels.value(panel)->text() : QString();
}

void TFormmain::openHelp()
{
    HelpDocument::open(m_helpFile, this);
}

void TFormmain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window also gets show events when it is restored after being minimised; the login and the
    // clearing below belong to the first alone.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    TGlobal *settings = m_settings ? m_settings : TGlobal::instance();
    settings->str_xq1.clear();
    settings->str_xq2.clear();
    settings->str_xq3.clear();
    if (m_loginOnShow)
        m_loginTimer->start();
}

void TFormmain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // A maximised task window would add its own title ("合同管理系统 -
    // [买方信息管理]"); the frame keeps the program's title.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != Prompter::applicationTitle())
        setWindowTitle(Prompter::applicationTitle());
}

void TFormmain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The other panels keep their widths; what the window lacks for all
    // four comes off the operator's panel.
    int others = 0;
    for (int i = 0; i < m_panels.size(); ++i) {
        if (i != 1)
            others += m_panels.at(i)->width();
    }
    const int spacing = statusBar()->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    // Four panels count as six gaps of at least 6, since some styles report a negative spacing.
    // With gaps of 6, a size grip of 13 and the other panels at 120, 120 and 220, a status bar of
    // 1000 leaves 1000 - 460 - 36 - 13 = 491 for the operator's panel; one of 1200 leaves 691, cut
    // to 620, and one of 600 leaves 91, raised to 120.
    const int room = statusBar()->width() - others - (m_panels.size() + 2) * qMax(spacing, 6)
        - statusBar()->style()->pixelMetric(QStyle::PM_SizeGripSize);
    m_panels.at(1)->setFixedWidth(qBound(operatorPanelLeast, room, operatorPanelWidth));
}

void TFormmain::closeEvent(QCloseEvent *event)
{
    // Otherwise a login could open after the window has closed.
    m_loginTimer->stop();
    TGlobal *settings = m_settings ? m_settings : TGlobal::instance();
    settings->strwysl = QStringLiteral("1");
    settings->save();
    QMainWindow::closeEvent(event);
}
