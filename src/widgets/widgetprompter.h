#pragma once

#include "prompter.h"

class QFont;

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

    // The width a message box keeps for its title in the window manager's
    // title bar: the title in bold and the bar's icon and buttons.
    static int titleRoom(const QString &title, const QFont &font);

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
