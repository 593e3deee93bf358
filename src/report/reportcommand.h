#pragma once

#include "reportdocument.h"

#include <QUndoCommand>

// One undo step of the designer: the document before and after it. Steps
// with the same merge key that follow one another become one.
class ReportCommand : public QUndoCommand
{
public:
    ReportCommand(ReportDocument *document,
                  const ReportDocument::State &before,
                  const ReportDocument::State &after,
                  const QString &text,
                  const QString &mergeKey);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

private:
    ReportDocument *m_document;
    ReportDocument::State m_before;
    ReportDocument::State m_after;
    QString m_mergeKey;
};
