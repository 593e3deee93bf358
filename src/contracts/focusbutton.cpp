/*
 * Attaches one event filter to both a line edit and its button and toggles the button's visibility
 * from their focus events. Events are only observed, so both widgets still handle them as usual.
 */
#include "focusbutton.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

FocusButton::FocusButton(QLineEdit *field, QPushButton *button)
    : QObject(field)
    , m_field(field)
    , m_button(button)
{
}

void FocusButton::attach(QLineEdit *field, QPushButton *button)
{
    auto *f = new FocusButton(field, button);
    QSizePolicy sp = button->sizePolicy();
    // Must be set on the button's own policy before hiding; the layout otherwise gives the space
    // away.
    sp.setRetainSizeWhenHidden(true);
    button->setSizePolicy(sp);
    button->hide();
    field->installEventFilter(f);
    button->installEventFilter(f);
}

bool FocusButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == m_field) {
        m_button->show();
    } else if (event->type() == QEvent::FocusOut && (watched == m_field || watched == m_button)) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Qt has already updated focusWidget() when FocusOut arrives, so this is the receiver, or
        // null when nothing takes the focus.
        QWidget *to = QApplication::focusWidget();
        const bool staysHere = to == m_field || to == m_button;
        // The picker the button opens takes the focus to its own window.
        const bool otherWindow = reason == Qt::ActiveWindowFocusReason
            || reason == Qt::PopupFocusReason || (to && to->window() != m_field->window());
        if (!staysHere && !otherWindow)
            m_button->hide();
    }
    return QObject::eventFilter(watched, event);
}
