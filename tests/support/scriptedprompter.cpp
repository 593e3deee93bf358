/*
 * Stands in for the user's dialogs: the constructor makes the object the current Prompter, and
 * calls made to it then record what was shown and take their replies from the front of queues.
 * Tests fill the queues beforehand, in the order in which the dialogs will come.
 */
#include "scriptedprompter.h"

ScriptedPrompter::ScriptedPrompter()
    : m_previous(Prompter::instance())
{
    Prompter::setInstance(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    Prompter::setInstance(nullptr);
}

void ScriptedPrompter::reset()
{
    // defaultAnswer and chosenFilter keep their values.
    messages.clear();
    captions.clear();
    questions.clear();
    answers.clear();
    files.clear();
    texts.clear();
    fileCaptions.clear();
}

void ScriptedPrompter::message(QObject *, const QString &text, const QString &caption, Icon)
{
    messages << text;
    captions << caption;
}

bool ScriptedPrompter::question(QObject *, const QString &text, const QString &)
{
    questions << text;
    // With answers { false } and defaultAnswer true, the first question gets false and later ones
    // true.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

QString ScriptedPrompter::chooseSaveFile(
    QObject *, const QString &caption, const QString &, const QString &, QString *filter)
{
    fileCaptions << caption;
    if (filter && !chosenFilter.isEmpty())
        *filter = chosenFilter;
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString ScriptedPrompter::chooseOpenFile(QObject *,
                                         const QString &caption,
                                         const QString &,
                                         const QString &)
{
    fileCaptions << caption;
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString
ScriptedPrompter::text(QObject *, const QString &, const QString &, const QString &, bool *ok)
{
    // ok tells a queued empty text from a cancelled box, as both return an empty string.
    const bool have = !texts.isEmpty();
    if (ok)
        *ok = have;
    return have ? texts.takeFirst() : QString();
}
