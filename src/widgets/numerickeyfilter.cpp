/*
 * An event filter that swallows key presses whose text passes() rejects, and leaves other events
 * to the base class.
 */
#include "numerickeyfilter.h"

#include <QKeyEvent>

NumericKeyFilter::NumericKeyFilter(QObject *parent)
    : QObject(parent)
{
}

void NumericKeyFilter::install(QObject *widget)
{
    widget->installEventFilter(new NumericKeyFilter(widget));
}

bool NumericKeyFilter::passes(const QString &typed)
{
    // Keys without text, such as the arrows, skip the loop and pass.
    for (const QChar c : typed) {
        const ushort u = c.unicode();
        if (u == 8 || u == 27 || u == u'-' || u == u'.' || (u >= u'0' && u <= u'9'))
            continue;
        // Other control characters are shortcuts (copy, select all), not typing.
        if (u < 0x20 || u == 0x7f)
            continue;
        return false;
    }
    return true;
}

bool NumericKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true ends the event here, so the field never sees the key.
        if (!passes(key->text()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
