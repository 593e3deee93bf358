#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The side panel "导航向导": a title with a roll button over a column of
// shortcut buttons. Rolled up it is a narrow strip with the button alone.
class NavigationPanel : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationPanel(QWidget *parent = nullptr);

    // Adds a shortcut button below the others.
    QToolButton *addButton(const QString &text);
    QList<QToolButton *> buttons() const { return m_buttons; }

    // The button of the task window that is open, highlighted; nullptr when
    // no task window with a button is open.
    QToolButton *currentButton() const { return m_current; }
    void setCurrentButton(QToolButton *button);

    bool isRolledUp() const { return m_rolledUp; }
    void setRolledUp(bool rolledUp);
    QToolButton *rollButton() const { return m_roll; }

private:
    void toggle() { setRolledUp(!m_rolledUp); }

    QWidget *m_header;
    QLabel *m_title;
    QLabel *m_strip;
    QToolButton *m_roll;
    QWidget *m_body;
    QVBoxLayout *m_buttonColumn;
    QList<QToolButton *> m_buttons;
    QPointer<QToolButton> m_current;
    bool m_rolledUp = false;
};
