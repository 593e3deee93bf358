#pragma once

#include "prompter.h"

#include <QList>
#include <QStringList>

// A prompter for tests: records every message and question, and answers from
// queues (questions default to defaultAnswer, dialogs to cancel). Installs
// itself for its lifetime.
class ScriptedPrompter : public Prompter
{
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    void message(QObject *parent, const QString &text, const QString &caption, Icon icon) override;
    bool question(QObject *parent, const QString &text, const QString &caption) override;
    QString chooseSaveFile(QObject *parent,
                           const QString &caption,
                           const QString &file,
                           const QString &filters,
                           QString *filter) override;
    QString chooseOpenFile(QObject *parent,
                           const QString &caption,
                           const QString &dir,
                           const QString &filters) override;
    QString text(QObject *parent,
                 const QString &caption,
                 const QString &label,
                 const QString &value,
                 bool *ok) override;

    QStringList messages; // texts of the message boxes shown, in order
    QStringList captions; // their captions
    QStringList questions; // texts of the questions asked
    QList<bool> answers; // next answers to questions
    bool defaultAnswer = true;
    QStringList files; // next file names (empty text: cancelled)
    QString chosenFilter; // filter to report as chosen ("" keeps the proposed one)
    QStringList texts; // next input box texts
    QStringList fileCaptions;

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }
    void reset();

private:
    Prompter *m_previous;
};
