#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

class QWidget;

// Writes pictures of windows into one folder, each named after its window
// followed by the suffix.
class Shooter
{
public:
    explicit Shooter(const QString &dir, const QString &suffix = QString());

    // Lets the window lay itself out and paint, then saves it as
    // name + suffix + ".png".
    bool save(const QString &name, QWidget *window);

    QStringList written() const { return m_written; }
    QStringList failed() const { return m_failed; }

    // Runs posted events, deferred deletions included, until things settle.
    static void settle();

private:
    QDir m_dir;
    QString m_suffix;
    QStringList m_written;
    QStringList m_failed;
};
