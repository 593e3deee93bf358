#include "selectonfocus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

class SelectOnFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        // Not when the window comes back to the front: the operator returns
        // to the cursor where it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
            || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
            // A click places the cursor after the focus arrives: select once
            // the click is handled.
            QPointer<QLineEdit> edit = static_cast<QLineEdit *>(watched);
            QTimer::singleShot(0, edit, [edit] {
                if (edit && edit->hasFocus() && !edit->hasSelectedText())
                    edit->selectAll();
            });
        }
        return false;
    }
};

} // namespace

void selectAllOnFocus(QLineEdit *edit)
{
    edit->installEventFilter(new SelectOnFocus(edit));
}
