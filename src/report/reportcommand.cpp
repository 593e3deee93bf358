/*
 * An undo step that holds the whole report state before and after a change, so undo and redo each
 * restore one of them.
 */
#include "reportcommand.h"

ReportCommand::ReportCommand(ReportDocument *document,
                             const ReportDocument::State &before,
                             const ReportDocument::State &after,
                             const QString &text,
                             const QString &mergeKey)
    : QUndoCommand(text)
    , m_document(document)
    , m_before(before)
    , m_after(after)
    , m_mergeKey(mergeKey)
{
}

void ReportCommand::undo()
{
    m_document->restore(m_before);
}

void ReportCommand::redo()
{
    m_document->restore(m_after);
}

int ReportCommand::id() const
{
    // Qt never tries to merge commands with id -1.
    return m_mergeKey.isEmpty() ? -1 : 1;
}

bool ReportCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const ReportCommand *>(other);
    if (next->m_mergeKey != m_mergeKey)
        return false;
    m_after = next->m_after;
    // One step right and one back leave equal templates, and the stack then drops the command.
    setObsolete(m_after.tmpl == m_before.tmpl);
    return true;
}
