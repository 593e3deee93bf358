#include "shooter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QWidget>

Shooter::Shooter(const QString &dir)
    : m_dir(dir)
{
}

void Shooter::settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

bool Shooter::save(const QString &name, QWidget *window)
{
    settle();
    const QString file = m_dir.filePath(name + QStringLiteral(".png"));
    if (!window || !window->grab().save(file)) {
        m_failed << name;
        return false;
    }
    m_written << file;
    return true;
}
