#pragma once

#include "reporttemplate.h"

#include <QObject>

#include <functional>

class QMimeData;
class QUndoStack;

// The template being designed, the selected items and the undo history.
// Every change goes through here as one undo step.
class ReportDocument : public QObject
{
    Q_OBJECT

public:
    enum class Align { Left, HCenter, Right, Top, VCenter, Bottom, SameWidth, SameHeight };

    explicit ReportDocument(const ReportTemplate &tmpl, QObject *parent = nullptr);
    ~ReportDocument() override;

    const ReportTemplate &reportTemplate() const { return m_template; }
    const ReportItem &item(int index) const { return m_template.items[index]; }
    int itemCount() const { return int(m_template.items.size()); }
    QUndoStack *undoStack() const { return m_undo; }
    bool isModified() const;
    // Marks the present state as saved.
    void setSaved(const QString &filePath);
    // Starts over with another template and an empty history.
    void load(const ReportTemplate &tmpl);

    // Selection, in the order the items were picked; the first is the one
    // the others are aligned to.
    const QList<int> &selection() const { return m_selection; }
    int current() const { return m_selection.isEmpty() ? -1 : m_selection.first(); }
    void setSelection(const QList<int> &items);
    void selectAll();

    // Edits, one undo step each.
    int addItem(const ReportItem &item);
    void removeSelected();
    // mergeKey: consecutive edits with the same key are one undo step.
    void moveSelected(const QPointF &deltaMm, const QString &mergeKey = QString());
    void setItemBox(int index, const QRectF &box);
    void editSelected(const std::function<void(ReportItem &)> &edit,
                      const QString &text,
                      const QString &mergeKey = QString());
    void editPage(const std::function<void(ReportTemplate &)> &edit,
                  const QString &text,
                  const QString &mergeKey = QString());
    void align(Align how);
    void bringToFront();
    void sendToBack();
    // Replaces everything (a template started from nothing).
    void replaceAll(const ReportTemplate &tmpl, const QString &text);

    // The clipboard's form of the selected items; paste puts them 5 mm lower
    // and to the right of where they were copied from, and selects them.
    QMimeData *copySelected() const;
    bool canPaste(const QMimeData *data) const;
    bool paste(const QMimeData *data);
    static QString mimeType();

    // A change followed live, as the mouse drags: the document shows each
    // step, and finishLive() makes the whole drag one undo step.
    void beginLive();
    void setLive(const QList<int> &indices, const QList<QRectF> &boxes);
    void finishLive(const QString &text);
    bool isLive() const { return m_live; }

    struct State
    {
        ReportTemplate tmpl;
        QList<int> selection;
    };
    void restore(const State &state);

Q_SIGNALS:
    void changed();
    void selectionChanged();

private:
    void commit(const State &after, const QString &text, const QString &mergeKey = QString());
    State state() const { return { m_template, m_selection }; }

    ReportTemplate m_template;
    QList<int> m_selection;
    QUndoStack *m_undo;
    bool m_live = false;
    State m_liveStart;
    mutable int m_pasteCount = 0;
};
