/*
 * Draws a report page to scale and turns mouse and keys into changes of the shared ReportDocument,
 * whose signals make the canvas resize and repaint. Two coordinate systems meet here, widget
 * pixels and millimetres from the corner of the printable area, joined by scale(), toMm() and
 * toWidget(). A left press picks a handle, an item or an empty spot and sets m_drag accordingly.
 * Moves then pass boxes worked out from the state at the press to the document, and the release
 * ends the drag. For moving and resizing the order is beginLive, setLive as often as needed,
 * finishLive.
 */
#include "designcanvas.h"

#include "reportdocument.h"
#include "reportrenderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int desk = 24; // pixels of desk around the paper
constexpr double handleSize = 7; // pixels
constexpr double grabDistance = 4; // pixels around a line or a frame that select it

} // namespace

// Keeps the bare document pointer, which must not be null and has to outlive the canvas's use of
// it.
DesignCanvas::DesignCanvas(ReportDocument *document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held too, for cursorMoved and the cursor shape.
    setMouseTracking(true);
    // Promises Qt that paintEvent covers the whole widget, which it does by filling rect() first;
    // a gap there would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_document, &ReportDocument::changed, this, &DesignCanvas::documentChanged);
    connect(m_document, &ReportDocument::selectionChanged, this,
            qOverload<>(&DesignCanvas::update));
}

void DesignCanvas::documentChanged()
{
    // The paper size may have changed with the template; most edits leave it alone and need just
    // the repaint.
    if (size() != sizeHint())
        resize(sizeHint());
    update();
}

void DesignCanvas::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 6.0);
    resize(sizeHint());
    updateGeometry();
    update();
}

double DesignCanvas::scale() const
{
    // Pixels per millimetre: at 96 dpi and zoom 1 this is 96 / 25.4, about 3.78. The horizontal
    // dpi serves both axes, so the page keeps its proportions.
    return m_zoom * logicalDpiX() / 25.4;
}

void DesignCanvas::setGridVisible(bool visible)
{
    m_grid = visible;
    update();
}

void DesignCanvas::setSnapToGrid(bool snap)
{
    m_snap = snap;
}

void DesignCanvas::setBackgroundVisible(bool visible)
{
    m_background = visible;
    update();
}

void DesignCanvas::setRecord(const ReportRecord &record)
{
    m_record = record;
    update();
}

QSize DesignCanvas::sizeHint() const
{
    // Rounded up so that the paper's last partial pixel fits: 210 mm at 3.78 px/mm is 793.7,
    // giving 794 + 48 = 842 pixels of width.
    const QSizeF paper = m_document->reportTemplate().paperSize() * scale();
    return QSize(int(std::ceil(paper.width())) + 2 * desk,
                 int(std::ceil(paper.height())) + 2 * desk);
}

// Both itemRect() and paintEvent() take their scale and origin from here, which keeps hit tests
// and drawing in step.
ReportPaint DesignCanvas::paint() const
{
    ReportPaint p;
    p.scale = scale();
    p.origin = QPointF(desk, desk);
    p.background = m_background;
    p.design = true;
    return p;
}

QPointF DesignCanvas::toMm(const QPointF &pos) const
{
    // Takes off the desk, scales, then takes off the margin. With a 10 mm margin and 4 px/mm, x =
    // 64 gives 40 / 4 - 10 = 0, while the paper's edge at x = 24 gives -10, so positions in the
    // margin are negative.
    return (pos - QPointF(desk, desk)) / scale()
        - m_document->reportTemplate().contentRect().topLeft();
}

QPointF DesignCanvas::toWidget(const QPointF &mm) const
{
    return QPointF(desk, desk)
        + (mm + m_document->reportTemplate().contentRect().topLeft()) * scale();
}

QRectF DesignCanvas::itemRect(int index) const
{
    return ReportRenderer::itemRect(m_document->reportTemplate(), m_document->item(index), paint());
}

int DesignCanvas::itemAt(const QPointF &pos) const
{
    // Walks backwards because paintEvent draws in ascending order: the item with the highest index
    // lies on top and is hit first.
    for (int i = m_document->itemCount() - 1; i >= 0; --i) {
        const ReportItem &item = m_document->item(i);
        const QRectF r = itemRect(i);
        if (item.type == ReportItem::Type::Line) {
            QPainterPath path(r.topLeft());
            path.lineTo(r.bottomRight());
            QPainterPathStroker stroker;
            // The stroke is centred on the line, so double the distance gives 4 pixels on either
            // side.
            stroker.setWidth(2 * grabDistance);
            if (stroker.createStroke(path).contains(pos))
                return i;
        } else if (item.type == ReportItem::Type::Rect) {
            // A frame is taken by its border, so the items inside stay reachable.
            const QRectF outer
                = r.adjusted(-grabDistance, -grabDistance, grabDistance, grabDistance);
            const QRectF inner
                = r.adjusted(grabDistance, grabDistance, -grabDistance, -grabDistance);
            // A frame under 8 pixels wide or high has no inside left: 6 pixels wide makes inner -2
            // wide. QRectF::contains also accepts negative sizes, so without isValid() a hole
            // would remain in the middle of the frame.
            if (outer.contains(pos) && !(inner.isValid() && inner.contains(pos)))
                return i;
        } else if (r.adjusted(-1, -1, 1, 1).contains(pos)) {
            return i;
        }
    }
    return -1;
}

// Handle squares in widget pixels, numbered clockwise from the top left: 0 top left, 2 top right,
// 4 bottom right, 6 bottom left, odd numbers on the sides. updateCursor and mouseMoveEvent depend
// on this numbering. A line fills just 0 and 4 and leaves null rectangles between, so its two ends
// keep the same numbers.
QList<QRectF> DesignCanvas::handles(int index) const
{
    const QRectF r = itemRect(index);
    const double h = handleSize / 2;
    auto at = [h](const QPointF &p) { return QRectF(p.x() - h, p.y() - h, 2 * h, 2 * h); };
    if (m_document->item(index).type == ReportItem::Type::Line)
        return { at(r.topLeft()), QRectF(), QRectF(), QRectF(), at(r.bottomRight()) };
    const QPointF c = r.center();
    return { at(r.topLeft()),     at(QPointF(c.x(), r.top())),
             at(r.topRight()),    at(QPointF(r.right(), c.y())),
             at(r.bottomRight()), at(QPointF(c.x(), r.bottom())),
             at(r.bottomLeft()),  at(QPointF(r.left(), c.y())) };
}

int DesignCanvas::handleAt(const QPointF &pos) const
{
    // Handles exist for a single selected item only, as paintSelection draws them.
    if (m_document->selection().size() != 1)
        return -1;
    const QList<QRectF> list = handles(m_document->current());
    for (int k = 0; k < list.size(); ++k) {
        // The null test must come before the widening, which would turn an unused handle into a 4
        // pixel target at the widget's corner.
        if (!list[k].isNull() && list[k].adjusted(-2, -2, 2, 2).contains(pos))
            return k;
    }
    return -1;
}

double DesignCanvas::snap(double mm, bool enabled) const
{
    // Whole millimetres when enabled, otherwise tenths: 12.34 becomes 12 or 12.3.
    return enabled ? std::round(mm) : std::round(mm * 10) / 10;
}

void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x86, 0x8c));
    const ReportTemplate &tmpl = m_document->reportTemplate();
    const QRectF paper(QPointF(desk, desk), tmpl.paperSize() * scale());
    painter.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.fillRect(paper, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);

    ReportPaint p = paint();
    if (p.background) {
        // Only the background: the grid goes between it and the items.
        ReportTemplate backgroundOnly = tmpl;
        // Works on a copy, so clearing the items leaves the document's template untouched.
        backgroundOnly.items.clear();
        painter.setOpacity(0.55);
        ReportRenderer::paintPage(&painter, backgroundOnly, m_record, p);
        // Back to full opacity, or the grid and the items would come out faded as well.
        painter.setOpacity(1);
        p.background = false;
    }
    if (m_grid)
        paintGrid(painter);

    const QRectF content(toWidget(QPointF(0, 0)), tmpl.contentRect().size() * scale());
    painter.setPen(QPen(QColor(120, 160, 220), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(content);

    painter.setRenderHint(QPainter::TextAntialiasing);
    // Ascending order puts later items on top, the order itemAt() reverses.
    for (int i = 0; i < m_document->itemCount(); ++i) {
        const ReportItem &item = m_document->item(i);
        if (item.isText()) {
            painter.setPen(QPen(QColor(170, 180, 200), 1, Qt::DotLine));
            painter.drawRect(itemRect(i));
        }
        ReportRenderer::paintItem(&painter, tmpl, item, m_record, p);
    }
    paintSelection(painter);
}

void DesignCanvas::paintGrid(QPainter &painter) const
{
    const ReportTemplate &tmpl = m_document->reportTemplate();
    const QRectF paperMm(QPointF(0, 0), tmpl.paperSize());
    const QPointF originMm = tmpl.contentRect().topLeft();
    const double s = scale();
    // Lines every millimetre when they stand far enough apart, else every 5.
    const double step = s >= 5 ? 1 : 5;
    auto lineColor = [](double mm) {
        // Rounds first, since x and y are doubles and the remainder needs a whole number. Tens are
        // darkest, fives lighter, the rest lightest; negative values work too, as -10 % 10 is 0.
        const long n = std::lround(mm);
        if (n % 10 == 0)
            return QColor(200, 212, 230);
        if (n % 5 == 0)
            return QColor(222, 230, 242);
        return QColor(238, 242, 248);
    };
    // The saved state also brings back the normal composition mode; otherwise the items painted
    // later would be multiplied into the page.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Multiplied, so that the lines tint white paper and leave a background's
    // dark strokes as they are.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    // Starts at the first multiple of step on the paper, counted from the printable corner, so a
    // line always runs through 0. With a 12 mm margin and step 5 it is -10, which lies 2 mm from
    // the paper's edge.
    const double startX = -std::floor(originMm.x() / step) * step;
    for (double x = startX; originMm.x() + x <= paperMm.width(); x += step) {
        painter.setPen(QPen(lineColor(x), 1));
        const double px = desk + (originMm.x() + x) * s;
        painter.drawLine(QPointF(px, desk), QPointF(px, desk + paperMm.height() * s));
    }
    const double startY = -std::floor(originMm.y() / step) * step;
    for (double y = startY; originMm.y() + y <= paperMm.height(); y += step) {
        painter.setPen(QPen(lineColor(y), 1));
        const double py = desk + (originMm.y() + y) * s;
        painter.drawLine(QPointF(desk, py), QPointF(desk + paperMm.width() * s, py));
    }
    painter.restore();
}

void DesignCanvas::paintSelection(QPainter &painter) const
{
    const QList<int> &selection = m_document->selection();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int index : selection) {
        const QRectF r = itemRect(index);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(
            QPen(index == m_document->current() ? QColor(0, 90, 220) : QColor(0, 150, 240), 1,
                 Qt::SolidLine));
        // Drawn one pixel outside the item so that its own border stays visible.
        painter.drawRect(r.adjusted(-1, -1, 1, 1));
    }
    if (selection.size() == 1) {
        painter.setPen(QPen(QColor(0, 90, 220), 1));
        painter.setBrush(Qt::white);
        for (const QRectF &h : handles(selection.first())) {
            if (!h.isNull())
                painter.drawRect(h);
        }
    }
    if (m_drag == Drag::Rubber) {
        painter.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
        painter.setBrush(QColor(0, 120, 240, 30));
        // The band has a negative size when dragged up or left, hence normalized().
        painter.drawRect(m_rubber.normalized());
    }
    painter.restore();
}

void DesignCanvas::updateCursor(const QPointF &pos)
{
    const int handle = handleAt(pos);
    if (handle >= 0) {
        // Indexed by handle number; opposite handles share a shape.
        static const Qt::CursorShape shapes[]
            = { Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor };
        setCursor(shapes[handle]);
    } else if (itemAt(pos) >= 0) {
        setCursor(Qt::SizeAllCursor);
    } else {
        unsetCursor();
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    m_pressPos = pos;
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);

    // With Shift or Ctrl held a press changes the selection, so handles are not considered.
    m_handle = adding ? -1 : handleAt(pos);
    if (m_handle >= 0) {
        m_drag = Drag::Resize;
        m_dragItems = m_document->selection();
    } else {
        const int hit = itemAt(pos);
        if (hit < 0) {
            // A plain press on an empty spot drops the selection at once; with a modifier it
            // stays, and the release adds the band's items to it.
            if (!adding)
                m_document->setSelection({});
            m_drag = Drag::Rubber;
            m_rubber = QRectF(pos, pos);
            return;
        }
        QList<int> selection = m_document->selection();
        if (adding) {
            if (selection.contains(hit))
                selection.removeAll(hit);
            else
                selection << hit;
            m_document->setSelection(selection);
            m_drag = Drag::None;
            return;
        }
        // Pressing an item that is already selected keeps the whole selection, so several items
        // can be dragged together.
        if (!selection.contains(hit))
            m_document->setSelection({ hit });
        m_drag = Drag::Move;
        m_dragItems = m_document->selection();
    }
    // The boxes at the press, in the order of m_dragItems. Every later move is computed from them.
    m_dragStart.clear();
    for (int i : std::as_const(m_dragItems))
        m_dragStart << m_document->item(i).box;
    m_document->beginLive();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    Q_EMIT cursorMoved(toMm(pos));
    if (m_drag == Drag::None) {
        updateCursor(pos);
        return;
    }
    // Alt suspends snapping for as long as it is held.
    const bool snapping = m_snap && !(event->modifiers() & Qt::AltModifier);
    if (m_drag == Drag::Rubber) {
        m_rubber.setBottomRight(pos);
        update();
        return;
    }
    // Measured from the press and not from the previous event, so rounding does not add up during
    // a drag.
    const QPointF raw = (pos - m_pressPos) / scale();
    if (m_drag == Drag::Move) {
        const QPointF start = m_dragStart.first().topLeft();
        // Only the first item's corner is snapped, and all items shift by the same delta, which
        // keeps their spacing. A start of 10.4 dragged by 2.3 snaps from 12.7 to 13, so everything
        // moves 2.6.
        const QPointF delta(snap(start.x() + raw.x(), snapping) - start.x(),
                            snap(start.y() + raw.y(), snapping) - start.y());
        QList<QRectF> boxes;
        for (const QRectF &b : std::as_const(m_dragStart))
            boxes << b.translated(delta);
        m_document->setLive(m_dragItems, boxes);
        return;
    }
    // Resizing by a handle: the sides it holds follow the mouse.
    QRectF b = m_dragStart.first();
    const bool line = m_document->item(m_dragItems.first()).type == ReportItem::Type::Line;
    // Other items keep at least 1 mm; a line may shrink to 0 so that it can be level or upright.
    const double minimum = line ? 0 : 1;
    const bool left = m_handle == 0 || m_handle == 6 || m_handle == 7;
    const bool right = m_handle == 2 || m_handle == 3 || m_handle == 4;
    const bool top = m_handle == 0 || m_handle == 1 || m_handle == 2;
    const bool bottom = m_handle == 4 || m_handle == 5 || m_handle == 6;
    // The opposite side stays put and limits the movement: with the right side at 30 and a minimum
    // of 1, the left side stops at 29.
    if (left)
        b.setLeft(std::min(snap(b.left() + raw.x(), snapping), b.right() - minimum));
    if (right)
        b.setRight(std::max(snap(b.right() + raw.x(), snapping), b.left() + minimum));
    if (top)
        b.setTop(std::min(snap(b.top() + raw.y(), snapping), b.bottom() - minimum));
    if (bottom)
        b.setBottom(std::max(snap(b.bottom() + raw.y(), snapping), b.top() + minimum));
    m_document->setLive(m_dragItems, { b });
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The state is cleared before the document is told, so m_drag is already None while its
    // signals are handled.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Rubber) {
        const QRectF band = m_rubber.normalized();
        QList<int> chosen = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            ? m_document->selection()
            : QList<int>();
        // A band of at most 2 pixels both ways counts as a click and collects nothing.
        if (band.width() > 2 || band.height() > 2) {
            for (int i = 0; i < m_document->itemCount(); ++i) {
                // An item must lie wholly inside the band; the second test keeps an item chosen
                // earlier from being listed twice.
                if (band.contains(itemRect(i)) && !chosen.contains(i))
                    chosen << i;
            }
        }
        m_document->setSelection(chosen);
        update();
        return;
    }
    if (drag == Drag::Move || drag == Drag::Resize)
        m_document->finishLive(drag == Drag::Move ? QStringLiteral("移动")
                                                  : QStringLiteral("改变大小"));
    updateCursor(event->position());
}

// Does not go through mousePressEvent, so the second press of a double click starts no drag.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int hit = itemAt(event->position());
    if (hit >= 0) {
        m_document->setSelection({ hit });
        Q_EMIT itemActivated(hit);
    }
}

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = QPointF(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPointF(1, 0);
        break;
    case Qt::Key_Up:
        step = QPointF(0, -1);
        break;
    case Qt::Key_Down:
        step = QPointF(0, 1);
        break;
    case Qt::Key_Escape:
        if (!m_document->selection().isEmpty()) {
            m_document->setSelection({});
            return;
        }
        // With nothing selected, Escape goes on to the base class, which lets a parent widget
        // handle it.
        QWidget::keyPressEvent(event);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_document->selection().isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrows move by a millimetre, with Shift by a tenth; with Ctrl they
    // change the size of the selected items instead.
    if (event->modifiers() & Qt::ShiftModifier)
        step /= 10;
    // The selected indexes go into the merge key, such as "move-keys:2,5", so steps on different
    // items or of a different kind have different keys.
    QStringList ids;
    for (int i : m_document->selection())
        ids << QString::number(i);
    if (event->modifiers() & Qt::ControlModifier) {
        m_document->editSelected(
            [step](ReportItem &item) {
                const double minimum = item.type == ReportItem::Type::Line ? 0 : 1;
                // The top left corner stays; Right and Down enlarge, Left and Up shrink down to
                // the minimum. Sizes are not snapped here.
                item.box.setWidth(std::max(minimum, item.box.width() + step.x()));
                item.box.setHeight(std::max(minimum, item.box.height() + step.y()));
            },
            QStringLiteral("改变大小"), QStringLiteral("size-keys:") + ids.join(u','));
        return;
    }
    m_document->moveSelected(step, QStringLiteral("move-keys:") + ids.join(u','));
}
