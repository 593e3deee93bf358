/*
 * Saves windows as PNG files after letting pending events run, and keeps lists of the files
 * written and the names that failed.
 */
#include "shooter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QWidget>

Shooter::Shooter(const QString &dir, const QString &suffix)
    : m_dir(dir)
    , m_suffix(suffix)
{
}

void Shooter::settle()
{
    // Handling events can post new ones, hence several rounds. Deferred deletions are sent
    // explicitly because processEvents() alone does not carry them out here.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

bool Shooter::save(const QString &name, QWidget *window)
{
    settle();
    const QString file = m_dir.filePath(name + m_suffix + QStringLiteral(".png"));
    if (!window || !window->grab().save(file)) {
        m_failed << name;
        return false;
    }
    m_written << file;
    return true;
}
