#pragma once

#include <QObject>
#include <QString>

// Every message box, question, file dialog and input box of the client goes
// through the current prompter, so that tests can answer them without a
// window ever blocking. The parent is the window the dialog belongs to; when
// that window is closed and deleted while the dialog is open, the dialog
// goes with it and ends as cancelled (a question as No, the input box not
// confirmed, no file chosen).
class Prompter
{
public:
    virtual ~Prompter();

    enum class Icon { Information, Warning, Critical };

    // An OK message box; an empty caption is the application title.
    virtual void message(QObject *parent, const QString &text, const QString &caption, Icon icon)
        = 0;
    // A Yes/No box with the question icon; true for Yes.
    virtual bool question(QObject *parent, const QString &text, const QString &caption) = 0;
    // A save dialog; returns the chosen file or an empty text. *filter is the
    // filter to preselect and receives the one chosen. Of file only the name
    // is proposed: every file dialog starts in startFolder(). A file of the
    // database in use is refused with a message, as if cancelled.
    QString saveFileName(QObject *parent,
                         const QString &caption,
                         const QString &file,
                         const QString &filters,
                         QString *filter);
    // An open dialog, in startFolder() whatever dir says; refuses as above.
    QString openFileName(QObject *parent,
                         const QString &caption,
                         const QString &dir,
                         const QString &filters);
    // A one-line input box; *ok tells whether it was confirmed.
    virtual QString text(QObject *parent,
                         const QString &caption,
                         const QString &label,
                         const QString &value,
                         bool *ok)
        = 0;

    // Shortcuts for the usual boxes.
    void info(const QString &text, QObject *parent = nullptr, const QString &caption = QString())
    {
        message(parent, text, caption, Icon::Information);
    }
    void warn(const QString &text, QObject *parent = nullptr, const QString &caption = QString())
    {
        message(parent, text, caption, Icon::Warning);
    }
    void error(const QString &text, QObject *parent = nullptr, const QString &caption = QString())
    {
        message(parent, text, caption, Icon::Critical);
    }
    bool ask(const QString &text, QObject *parent = nullptr, const QString &caption = QString())
    {
        return question(parent, text, caption);
    }

    // Whether a file the user chose may be written: yes when it does not
    // exist, otherwise the user's answer to "该文件已经存在，要覆盖吗？".
    bool mayReplace(const QString &file, QObject *parent = nullptr);

    // The folder file dialogs start in: the folder of the last file chosen in
    // one, else the user's documents; never a folder that holds the database
    // in use.
    static QString startFolder();
    // Forgets the last folder used (tests).
    static void forgetLastFolder();

    // The application title "合同管理系统": the caption of a message box that
    // names none.
    static QString applicationTitle();

    // The current prompter; a console one until a window prompter is set.
    static Prompter *instance();
    // Installs p (not owned); nullptr goes back to the console prompter.
    static void setInstance(Prompter *p);

protected:
    // The dialogs themselves: file is the proposed file in the start folder,
    // dir the start folder.
    virtual QString chooseSaveFile(QObject *parent,
                                   const QString &caption,
                                   const QString &file,
                                   const QString &filters,
                                   QString *filter)
        = 0;
    virtual QString chooseOpenFile(QObject *parent,
                                   const QString &caption,
                                   const QString &dir,
                                   const QString &filters)
        = 0;

private:
    QString checkedChoice(QObject *parent, const QString &file);
};

// Writes messages to standard error and answers every question with No.
class ConsolePrompter : public Prompter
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
