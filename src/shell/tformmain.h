#pragma once

#include "taskwindow.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class DatabaseCare;
class NavigationPanel;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolButton;
class Tdbhouse;
class TGlobal;
class Tloginfm;
class TFormgzt;
class QStackedWidget;

// The main window "合同管理系统": menu, side panel and status bar around the
// work area that holds the one open task window. It asks for the login one
// second after it first shows and ends the program when the login fails.
class TFormmain : public QMainWindow
{
    Q_OBJECT

public:
    // Works on the process-wide settings object and data module unless given;
    // the task windows are those of taskWindows() unless given.
    explicit TFormmain(QWidget *parent = nullptr,
                       TGlobal *settings = nullptr,
                       Tdbhouse *db = nullptr);
    TFormmain(const QList<TaskWindow> &tasks,
              QWidget *parent = nullptr,
              TGlobal *settings = nullptr,
              Tdbhouse *db = nullptr);
    ~TFormmain() override;

    // The task windows of the menu, in menu order.
    const QList<TaskWindow> &tasks() const { return m_tasks; }
    // Installs or replaces the factory of a window class of the menu.
    void setTaskFactory(const QString &className, const TaskWindow::Factory &factory);

    // Opens the task window of the class: every open window closes first,
    // without a question, then a fresh one is created. A window that is not
    // installed is reported in the status bar; nothing closes then. Returns
    // the new window or nullptr.
    QWidget *openTask(const QString &className);
    // The open window of the class (its reference); nullptr when none.
    QWidget *taskWindow(const QString &className) const;
    // The open task windows, as the work area lists them.
    QList<QWidget *> openWindows() const;

    QMdiArea *workArea() const { return m_workArea; }
    // The home screen "工作台", shown in the work area's place while no task
    // window is open.
    TFormgzt *home() const { return m_home; }
    bool isHomeShown() const;
    // "工作台": closes every task window (as opening one does) and shows the
    // home screen; false when a window refuses to close.
    bool showHome();
    NavigationPanel *navigation() const { return m_navigation; }
    // The menu action of a window class ("act" + class name is its object name).
    QAction *taskAction(const QString &className) const;

    // Whether showing the window starts the login timer (on by default).
    void setLoginOnShow(bool on) { m_loginOnShow = on; }
    // A login window over this one whose attempts write the status bar.
    Tloginfm *createLogin();
    // Shows the login modally; closes this window unless it succeeds.
    void runLogin();
    // Ends the session: every task window closes, the session values are
    // emptied, and the login shows again as at start-up.
    void logOut();

    // Status bar panel 0..3.
    QString statusPanelText(int panel) const;
    // The passing note right of the panels ("该功能尚未安装").
    QString notice() const;

    // The daily copy and the 数据备份 / 数据恢复 entries.
    DatabaseCare *databaseCare() const { return m_care; }

    QString helpFile() const { return m_helpFile; }
    void setHelpFile(const QString &path) { m_helpFile = path; }
    void openHelp();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenu();
    void buildNavigation();
    void buildStatusBar();
    void showLoginStatus();
    // Shows the menu entries of the logged-in operator alone.
    void showOperatorEntries();
    void showNotice(const QString &text);
    const TaskWindow *task(const QString &className) const;
    // Highlights the side-panel button of the open task window.
    void showCurrentTask();
    // Shows the home screen when no task window is left open.
    void showHomeWhenIdle();

    QList<TaskWindow> m_tasks;
    TGlobal *m_settings;
    Tdbhouse *m_db;
    QMdiArea *m_workArea;
    QStackedWidget *m_stack;
    TFormgzt *m_home;
    QAction *m_homeAction = nullptr;
    QToolButton *m_homeButton = nullptr;
    NavigationPanel *m_navigation;
    QList<QLabel *> m_panels;
    QLabel *m_notice;
    QTimer *m_noticeTimer;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QToolButton *> m_buttons;
    QHash<QString, QPointer<QWidget>> m_references;
    QTimer *m_loginTimer;
    DatabaseCare *m_care = nullptr;
    QString m_helpFile;
    bool m_loginOnShow = true;
    bool m_shownOnce = false;
    bool m_destroying = false;
};
