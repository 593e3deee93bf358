/*
 * Common base of windows that show one query: it closes the query with the window, builds the
 * layout and buttons, and restores the position after a stored change. showStored() calls the
 * virtual rerun() and then looks for the saved row.
 */
#include "listwindow.h"

#include "query.h"
#include "windowcommand.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QPushButton>

#include <algorithm>

ListWindow::ListWindow(const QString &objectName,
                       const QString &title,
                       Query *list,
                       QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
}

ListWindow::~ListWindow()
{
    // A window deleted by its parent gets no close event, so the query is closed here as well as
    // in closeEvent().
    if (m_list)
        m_list->close();
}

QPushButton *ListWindow::button(const QString &text) const
{
    for (QPushButton *b : findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

bool ListWindow::hasRow() const
{
    return m_list->isOpen() && !m_list->isEmpty() && !m_list->eof();
}

void ListWindow::closeEvent(QCloseEvent *event)
{
    if (m_list)
        m_list->close();
    QWidget::closeEvent(event);
}

QPushButton *
ListWindow::addButton(QBoxLayout *bar, const QString &text, const std::function<void()> &action)
{
    auto *b = new QPushButton(text, this);
    bar->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, action] { runCommand(this, action); });
    return b;
}

QVBoxLayout *ListWindow::verticalLayout()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 0);
    v->setSpacing(6);
    return v;
}

void ListWindow::layOut(QLayout *conditions, QWidget *grid, QWidget *status)
{
    QVBoxLayout *v = verticalLayout();
    v->addLayout(conditions);
    v->addWidget(grid, 1);
    v->addWidget(status);
}

void ListWindow::layOut(QWidget *conditions, QWidget *grid, QWidget *status)
{
    QVBoxLayout *v = verticalLayout();
    v->addWidget(conditions);
    v->addWidget(grid, 1);
    v->addWidget(status);
}

bool ListWindow::rerun()
{
    return ListRefresh::reopen(m_list);
}

bool ListWindow::showStored(const RowKey &key)
{
    return refreshAfterChange(this, [this, &key] {
        // Noted before rerun(), because reading the list again can move the current row.
        const int row = m_list->row();
        if (!rerun())
            return;
        // If row 7, the last of eight, was deleted, seven rows remain and min(7, 6) selects row 6.
        // The inner max keeps the result at 0 for an empty list.
        if (!ListRefresh::locate(m_list, key))
            m_list->setRow(std::min(row, std::max(0, m_list->rowCount() - 1)));
    });
}
