#pragma once

#include "prompter.h"

// The prompter of the running client: real message boxes and dialogs.
class WidgetPrompter : public Prompter
{
public:
    void message(QObject *parent, const QString &text, const QString &caption, Icon icon) override;
    bool question(QObject *parent, const QString &text, const QString &caption) override;
    QString text(QObject *parent,
                 const QString &caption,
                 const QString &label,
                 const QString &value,
                 bool *ok) override;

protected:
    QString chooseSaveFile(QObject *parent,
                           const QString &caption,
                           const QString &file,
                           const QString &filters,
                           QString *filter) override;
    QString chooseOpenFile(QObject *parent,
                           const QString &caption,
                           const QString &dir,
                           const QString &filters) override;
};
