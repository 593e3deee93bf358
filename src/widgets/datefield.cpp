#include "datefield.h"

#include "modaldialog.h"
#include "tbrdateform.h"
#include "textformat.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

DateField::DateField(ButtonMode mode, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_edit(new QLineEdit(this))
    , m_button(new QPushButton(QStringLiteral(">>>"), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_button->setAutoDefault(false);
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->setFixedWidth(m_button->fontMetrics().horizontalAdvance(QStringLiteral(">>>")) + 16);
    setFocusProxy(m_edit);

    if (m_mode == ButtonMode::ShownWithFocus) {
        // Keep the room of the hidden button, so the form does not jump.
        QSizePolicy sp = m_button->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        m_button->setSizePolicy(sp);
        m_button->hide();
        m_edit->installEventFilter(this);
        m_button->installEventFilter(this);
    }
    connect(m_button, &QPushButton::clicked, this, &DateField::pickDate);
}

QString DateField::text() const
{
    return m_edit->text();
}

void DateField::setText(const QString &text)
{
    m_edit->setText(text);
}

void DateField::pickDate()
{
    ModalDialog picker(new TBrDateForm(window()));
    const bool ok = picker.exec();
    // The picker belongs to the window, and this field with it.
    if (picker.isGone())
        return;
    if (ok)
        m_edit->setText(TextFormat::date(picker->selectedDate()));
    const bool movesOn = ok && m_next;
    if (m_mode == ButtonMode::ShownWithFocus) {
        m_button->hide();
        // The button is gone: the focus goes back to the field rather than
        // on to whatever follows the button.
        if (!movesOn)
            m_edit->setFocus(Qt::OtherFocusReason);
    }
    if (movesOn)
        m_next->setFocus(Qt::OtherFocusReason);
    if (ok)
        Q_EMIT datePicked();
}

bool DateField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == m_edit) {
        m_button->show();
    } else if (event->type() == QEvent::FocusOut) {
        QWidget *to = QApplication::focusWidget();
        const bool staysHere = to == m_edit || to == m_button;
        // A focus lost to a popup or another window (the picker) keeps the button.
        const bool elsewhere = to && to->window() != window();
        if (!staysHere && !elsewhere && (watched == m_edit || watched == m_button))
            m_button->hide();
    }
    return QWidget::eventFilter(watched, event);
}
