/*
 * Polls for a modal widget every 10 ms from a timer, which keeps firing inside the nested event
 * loop of exec(). Waiting timers hang on one shared parent, where cancelPending() finds them.
 */
#include "modaldriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace ModalDriver {

namespace {

// The timers of the actions still waiting; each owns its clock.
QObject &pending()
{
    static QObject parent;
    return parent;
}

} // namespace

void onNextModal(std::function<void(QWidget *)> action, int timeoutMs)
{
    auto *timer = new QTimer(&pending());
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QObject::destroyed, [clock] { delete clock; });
    // A modal already open at this point is not the awaited one.
    QWidget *before = QApplication::activeModalWidget();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, before, action, timeoutMs] {
        QWidget *w = QApplication::activeModalWidget();
        if ((w && w != before) || clock->elapsed() > timeoutMs) {
            // Retire the timer before action runs, as action may enter a nested event loop in
            // which the timer would fire again.
            timer->stop();
            timer->setParent(nullptr);
            timer->deleteLater();
            if (w && w != before)
                action(w);
        }
    });
    timer->start(10);
}

void cancelPending()
{
    const auto timers = pending().findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    for (QTimer *t : timers) {
        t->stop();
        t->setParent(nullptr);
        t->deleteLater();
    }
}

} // namespace ModalDriver
