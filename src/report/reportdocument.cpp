/*
 * Holds the template being edited, its selection and the undo history, and tells the views about
 * changes. An edit copies the present state, alters the copy and hands it to commit, which pushes
 * a command with the states before and after; pushing runs the command's redo at once, so the
 * edits do not write to the template themselves. Drags differ: they change boxes in place and
 * become one command at the end. Loading another template clears the history.
 */
#include "reportdocument.h"

#include "reportcommand.h"

#include <QMimeData>
#include <QUndoStack>

#include <algorithm>

ReportDocument::ReportDocument(const ReportTemplate &tmpl, QObject *parent)
    : QObject(parent)
    , m_template(tmpl)
    , m_undo(new QUndoStack(this))
{
}

ReportDocument::~ReportDocument()
{
    // The history goes first and quietly: its last signals would reach
    // windows that show a document already half gone.
    m_undo->blockSignals(true);
    delete m_undo;
}

// Undoing back to the saved step makes the document unmodified again.
bool ReportDocument::isModified() const
{
    return !m_undo->isClean();
}

void ReportDocument::setSaved(const QString &filePath)
{
    m_template.filePath = filePath;
    m_undo->setClean();
}

void ReportDocument::load(const ReportTemplate &tmpl)
{
    // The old steps hold whole states of the previous template, and undoing one would bring that
    // back.
    m_undo->clear();
    m_template = tmpl;
    m_selection.clear();
    m_pasteCount = 0;
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

// Drops repeats and indices out of range but keeps the order, because align takes the first one as
// its reference: with three items, {2, 5, 2, 0} becomes {2, 0}.
void ReportDocument::setSelection(const QList<int> &items)
{
    QList<int> valid;
    for (int i : items) {
        if (i >= 0 && i < itemCount() && !valid.contains(i))
            valid << i;
    }
    if (valid == m_selection)
        return;
    m_selection = valid;
    Q_EMIT selectionChanged();
}

void ReportDocument::selectAll()
{
    QList<int> all;
    for (int i = 0; i < itemCount(); ++i)
        all << i;
    setSelection(all);
}

void ReportDocument::restore(const State &state)
{
    // The path belongs to the file and not to a step, so undo after a save under another name
    // keeps the new name.
    const QString filePath = m_template.filePath;
    m_template = state.tmpl;
    m_template.filePath = filePath;
    const bool selectionMoved = m_selection != state.selection;
    // Replaced before changed is sent, so that listeners do not find indices of items the restored
    // template lacks.
    m_selection = state.selection;
    Q_EMIT changed();
    if (selectionMoved)
        Q_EMIT selectionChanged();
}

void ReportDocument::commit(const State &after, const QString &text, const QString &mergeKey)
{
    // An edit without effect leaves no step behind and sends no signal.
    if (after.tmpl == m_template && after.selection == m_selection)
        return;
    m_undo->push(new ReportCommand(this, state(), after, text, mergeKey));
}

int ReportDocument::addItem(const ReportItem &item)
{
    State after = state();
    after.tmpl.items << item;
    after.selection = { int(after.tmpl.items.size()) - 1 };
    commit(after, QStringLiteral("添加%1").arg(ReportItem::typeCaption(item.type)));
    return after.selection.first();
}

void ReportDocument::removeSelected()
{
    if (m_selection.isEmpty())
        return;
    State after = state();
    QList<int> doomed = m_selection;
    // Removing from the highest index down keeps the remaining ones valid; taking out 1 first
    // would turn 3 into 2.
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    for (int i : doomed)
        after.tmpl.items.removeAt(i);
    after.selection.clear();
    commit(after, QStringLiteral("删除"));
}

void ReportDocument::moveSelected(const QPointF &deltaMm, const QString &mergeKey)
{
    if (m_selection.isEmpty() || deltaMm.isNull())
        return;
    State after = state();
    for (int i : m_selection)
        after.tmpl.items[i].box.translate(deltaMm);
    commit(after, QStringLiteral("移动"), mergeKey);
}

void ReportDocument::setItemBox(int index, const QRectF &box)
{
    if (index < 0 || index >= itemCount())
        return;
    State after = state();
    after.tmpl.items[index].box = box;
    commit(after, QStringLiteral("改变大小"));
}

void ReportDocument::editSelected(const std::function<void(ReportItem &)> &edit,
                                  const QString &text,
                                  const QString &mergeKey)
{
    if (m_selection.isEmpty())
        return;
    State after = state();
    for (int i : m_selection)
        edit(after.tmpl.items[i]);
    commit(after, text, mergeKey);
}

void ReportDocument::editPage(const std::function<void(ReportTemplate &)> &edit,
                              const QString &text,
                              const QString &mergeKey)
{
    State after = state();
    edit(after.tmpl);
    commit(after, text, mergeKey);
}

void ReportDocument::align(Align how)
{
    if (m_selection.size() < 2)
        return;
    State after = state();
    // The first selected item stays put as the reference. With ref from x = 10 to 50 and b 20
    // wide, Right gives 50 - 20 = 30 and HCenter 30 - 10 = 20; moveLeft keeps the width, which
    // setRight would change.
    const QRectF ref = m_template.items[m_selection.first()].box;
    for (int i : m_selection.mid(1)) {
        QRectF &b = after.tmpl.items[i].box;
        switch (how) {
        case Align::Left:
            b.moveLeft(ref.left());
            break;
        case Align::HCenter:
            b.moveLeft(ref.center().x() - b.width() / 2);
            break;
        case Align::Right:
            b.moveLeft(ref.right() - b.width());
            break;
        case Align::Top:
            b.moveTop(ref.top());
            break;
        case Align::VCenter:
            b.moveTop(ref.center().y() - b.height() / 2);
            break;
        case Align::Bottom:
            b.moveTop(ref.bottom() - b.height());
            break;
        case Align::SameWidth:
            b.setWidth(ref.width());
            break;
        case Align::SameHeight:
            b.setHeight(ref.height());
            break;
        }
    }
    commit(after, QStringLiteral("对齐"));
}

void ReportDocument::bringToFront()
{
    if (m_selection.isEmpty())
        return;
    State after = state();
    QList<int> chosen = m_selection;
    std::sort(chosen.begin(), chosen.end());
    QList<ReportItem> moved;
    // Taken from the highest index down and prepended, the items keep their order: A B C D with
    // {2, 0} selected gives moved = A C, then B D A C with selection {2, 3}.
    for (int k = int(chosen.size()) - 1; k >= 0; --k)
        moved.prepend(after.tmpl.items.takeAt(chosen[k]));
    after.selection.clear();
    for (const ReportItem &item : moved) {
        after.tmpl.items << item;
        after.selection << int(after.tmpl.items.size()) - 1;
    }
    commit(after, QStringLiteral("移到最前"));
}

void ReportDocument::sendToBack()
{
    if (m_selection.isEmpty())
        return;
    State after = state();
    QList<int> chosen = m_selection;
    std::sort(chosen.begin(), chosen.end());
    QList<ReportItem> moved;
    for (int k = int(chosen.size()) - 1; k >= 0; --k)
        moved.prepend(after.tmpl.items.takeAt(chosen[k]));
    after.selection.clear();
    // The same order rule at the other end: A B C D with {1, 3} selected becomes B D A C with
    // selection {0, 1}.
    for (int k = 0; k < moved.size(); ++k) {
        after.tmpl.items.insert(k, moved[k]);
        after.selection << k;
    }
    commit(after, QStringLiteral("移到最后"));
}

// Unlike load this can be undone. The selection is emptied, as its indices belong to the old
// items.
void ReportDocument::replaceAll(const ReportTemplate &tmpl, const QString &text)
{
    State after { tmpl, {} };
    after.tmpl.filePath = m_template.filePath;
    commit(after, text);
}

QString ReportDocument::mimeType()
{
    return QStringLiteral("application/x-hetong-report-items");
}

QMimeData *ReportDocument::copySelected() const
{
    if (m_selection.isEmpty())
        return nullptr;
    ReportTemplate clip;
    for (int i : m_selection)
        clip.items << m_template.items[i];
    const QByteArray json = clip.toJson();
    auto *data = new QMimeData;
    data->setData(mimeType(), json);
    m_pasteCount = 0;
    return data;
}

bool ReportDocument::canPaste(const QMimeData *data) const
{
    return data && data->hasFormat(mimeType());
}

bool ReportDocument::paste(const QMimeData *data)
{
    if (!canPaste(data))
        return false;
    QString error;
    const std::optional<ReportTemplate> clip
        = ReportTemplate::fromJson(data->data(mimeType()), &error);
    if (!clip || clip->items.isEmpty())
        return false;
    // Counted after the clip has been read, so a failed paste does not count. The first paste
    // after a copy lands 5 mm right and down, the second 10, so they do not cover one another.
    ++m_pasteCount;
    const QPointF shift(5.0 * m_pasteCount, 5.0 * m_pasteCount);
    State after = state();
    after.selection.clear();
    for (ReportItem item : clip->items) {
        item.box.translate(shift);
        after.tmpl.items << item;
        after.selection << int(after.tmpl.items.size()) - 1;
    }
    commit(after, QStringLiteral("粘贴"));
    return true;
}

// The state kept here becomes the before state of the single step that finishLive pushes.
void ReportDocument::beginLive()
{
    m_live = true;
    m_liveStart = state();
}

// Writes boxes straight into the template without an undo step; indices out of range or without a
// partner in boxes are passed over.
void ReportDocument::setLive(const QList<int> &indices, const QList<QRectF> &boxes)
{
    for (int k = 0; k < indices.size() && k < boxes.size(); ++k) {
        if (indices[k] >= 0 && indices[k] < itemCount())
            m_template.items[indices[k]].box = boxes[k];
    }
    Q_EMIT changed();
}

void ReportDocument::finishLive(const QString &text)
{
    if (!m_live)
        return;
    m_live = false;
    const State after = state();
    // A drag that ends where it began leaves no step.
    if (after.tmpl == m_liveStart.tmpl)
        return;
    // The live steps are taken back first, so that the step starts from the
    // state before the drag.
    m_template = m_liveStart.tmpl;
    m_undo->push(new ReportCommand(this, m_liveStart, after, text, QString()));
}
