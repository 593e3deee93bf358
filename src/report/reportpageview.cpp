/*
 * Draws one report page as a widget whose size follows the paper and the zoom. setPage() and
 * setZoom() store their values and resize the widget to sizeHint(); paintEvent() then draws desk,
 * paper, page and highlights anew from what is stored.
 */
#include "reportpageview.h"

#include "reportrenderer.h"

#include <QPainter>

ReportPageView::ReportPageView(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent() fills the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReportPageView::setPage(const ReportTemplate &tmpl, const ReportRecord &record)
{
    m_template = tmpl;
    m_record = record;
    // Highlights are indices into the former template's items, so callers set them again after
    // setPage().
    m_highlights.clear();
    resize(sizeHint());
    update();
}

void ReportPageView::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    resize(sizeHint());
    updateGeometry();
    update();
}

double ReportPageView::fitZoom(const QSize &size, bool wholePage) const
{
    const QSizeF paper = m_template.paperSize() * (logicalDpiX() / 25.4);
    // At 96 dpi, 210 mm are 793.7 pixels at zoom 1; a width of 1000 less 32 for the desk gives
    // 1.22.
    const double byWidth = (size.width() - 2 * desk) / paper.width();
    const double byHeight = (size.height() - 2 * desk) / paper.height();
    return std::max(0.1, wholePage ? std::min(byWidth, byHeight) : byWidth);
}

void ReportPageView::setHighlights(const QList<int> &items)
{
    m_highlights = items;
    update();
}

double ReportPageView::scale() const
{
    return m_zoom * logicalDpiX() / 25.4;
}

QSize ReportPageView::sizeHint() const
{
    const QSizeF paper = m_template.paperSize() * scale();
    return QSize(int(paper.width()) + 2 * desk, int(paper.height()) + 2 * desk);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x86, 0x8c));
    const QRectF paper(QPointF(desk, desk), m_template.paperSize() * scale());
    painter.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.fillRect(paper, Qt::white);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    ReportPaint paint;
    paint.scale = scale();
    paint.origin = paper.topLeft();
    paint.background = true;
    ReportRenderer::paintPage(&painter, m_template, m_record, paint);
    for (int index : std::as_const(m_highlights)) {
        // setHighlights() takes indices unchecked; those outside the items are passed over here.
        if (index < 0 || index >= m_template.items.size())
            continue;
        const QRectF r = ReportRenderer::itemRect(m_template, m_template.items[index], paint);
        painter.fillRect(r.adjusted(-2, -2, 2, 2), QColor(255, 200, 0, 90));
        painter.setPen(QPen(QColor(230, 120, 0), 1.5));
        painter.drawRect(r.adjusted(-2, -2, 2, 2));
    }
}
