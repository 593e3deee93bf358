#include "modaldriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace ModalDriver {

void onNextModal(std::function<void(QWidget *)> action, int timeoutMs)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QWidget *before = QApplication::activeModalWidget();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, before, action, timeoutMs] {
        QWidget *w = QApplication::activeModalWidget();
        if ((w && w != before) || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (w && w != before)
                action(w);
        }
    });
    timer->start(10);
}

} // namespace ModalDriver
