/*
 * Lets commands that talk to the user run without one. Messages are kept instead of shown, so a
 * caller can clear lastInfo and lastError beforehand and read them afterwards to learn how the
 * command ended.
 */
#pragma once

#include "prompter.h"

// Answers the export's save dialog with a fixed file and every question with
// Yes, so commands run unattended.
class BenchPrompter : public Prompter
{
public:
    QString file;
    QString filter;

    void message(QObject *, const QString &text, const QString &, Icon icon) override
    {
        if (icon != Icon::Information)
            lastError = text;
        else
            lastInfo = text;
    }
    bool question(QObject *, const QString &, const QString &) override { return true; }
    QString chooseSaveFile(
        QObject *, const QString &, const QString &, const QString &, QString *chosen) override
    {
        // An empty filter leaves *chosen as the caller set it.
        if (chosen && !filter.isEmpty())
            *chosen = filter;
        return file;
    }
    QString chooseOpenFile(QObject *, const QString &, const QString &, const QString &) override
    {
        return file;
    }
    QString text(QObject *, const QString &, const QString &, const QString &, bool *ok) override
    {
        // Text input is answered as if it had been cancelled.
        if (ok)
            *ok = false;
        return QString();
    }

    QString lastError;
    QString lastInfo;
};
