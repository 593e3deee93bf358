/*
 * Two event filters turn a plain Enter press into a button click. One sits on the application
 * object and acts when the key goes to a focused push or tool button; the other sits on chosen
 * fields and clicks the button they were given. Qt runs application filters first, so the field
 * filter gets only keys that the first one let through.
 */
#include "enterkeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// Return or Enter, alone or from the keypad.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // The keypad flag is masked out, so Shift, Ctrl or Alt with Enter does not count.
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The cast is unchecked: call this only after isEnter has accepted the event.
bool isRepeat(const QEvent *event)
{
    return static_cast<const QKeyEvent *>(event)->isAutoRepeat();
}

class FocusedButtonFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isEnter(event))
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Check boxes and radio buttons leave Enter to their window.
        if (!button || !button->hasFocus()
            || !(qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
            return false;
        if (!isRepeat(event))
            button->click();
        // Repeats are swallowed too, or a held key would reach the dialog's default button.
        return true;
    }
};

class PressOnEnter : public QObject
{
public:
    // The button owns the filter, so both go together and Qt drops the filter from the fields.
    explicit PressOnEnter(QAbstractButton *button)
        : QObject(button)
        , m_button(button)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!isEnter(event) || !m_button)
            return false;
        if (!isRepeat(event))
            m_button->click();
        return true;
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

namespace EnterKeys {

void install(QCoreApplication *app)
{
    const QString name = QStringLiteral("EnterKeys");
    if (app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new FocusedButtonFilter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

void pressOnEnter(const QList<QWidget *> &fields, QAbstractButton *button)
{
    auto *filter = new PressOnEnter(button);
    for (QWidget *field : fields) {
        QWidget *target = field;
        // Key events go to the widget that really holds the focus, the end of the proxy chain.
        while (target->focusProxy())
            target = target->focusProxy();
        target->installEventFilter(filter);
    }
}

} // namespace EnterKeys
