#pragma once

#include "query.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLayout;
class QVBoxLayout;
class QPushButton;

// A task window over one statement object of the data module: deleted when
// closed, and the statement closed with it so that its rows do
// not outlive the window.
class ListWindow : public QWidget
{
    Q_OBJECT

public:
    ListWindow(const QString &objectName, const QString &title, Query *list, QWidget *parent);
    ~ListWindow() override;

    Query *list() const { return m_list; }
    // The window's button with this caption, or nullptr.
    QPushButton *button(const QString &text) const;
    // Whether the statement is open on a row.
    bool hasRow() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Adds a button that runs action as a window command when clicked.
    QPushButton *
    addButton(QBoxLayout *bar, const QString &text, const std::function<void()> &action);
    // The window's one layout: the conditions and buttons above, the grid
    // taking the room, the status bar below.
    void layOut(QLayout *conditions, QWidget *grid, QWidget *status);
    void layOut(QWidget *conditions, QWidget *grid, QWidget *status);
    // The statement read again after a change of its rows, back on the row
    // it was on, or on its last row when that one is gone.
    void reopenNearRow();

private:
    QVBoxLayout *verticalLayout();

    QPointer<Query> m_list; // the data module may be gone first at exit
};
