#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// A window that the main window opens from its menu and side panel. Only one
// of them is open at a time.
struct TaskWindow
{
    // Creates the window without a parent; the main window puts it into its
    // work area and deletes it when it closes. A window that wants to fill the
    // work area sets Qt::WindowMaximized on itself.
    using Factory = std::function<QWidget *()>;

    QString className; // window class: its reference and its picture are named after it
    QString menu; // top-level menu
    QString entry; // entry of that menu
    QString button; // side-panel button; empty when there is none
    Factory factory; // empty while the window is not installed
};

// The factory of a window class with a default constructor.
template<typename Window> TaskWindow::Factory windowFactory()
{
    return [] { return new Window; };
}

// Every task window, in menu order; the side-panel buttons follow the same
// order.
QList<TaskWindow> taskWindows();
