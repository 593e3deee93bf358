/*
 * Paints report pages on a QPainter from positions in millimetres and the scale given in
 * ReportPaint. paintPage draws the background if asked and then hands each item to paintItem,
 * which draws a shape directly or takes a text through itemText, fittedFontSize and layoutText.
 * Measuring and painting share layoutText, itemFont and padding, so a change to one of these
 * alters both alike and keeps the fitted size valid for what is drawn.
 */
#include "reportrenderer.h"

#include <QCache>
#include <QFileInfo>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

namespace ReportRenderer {

namespace {

// A point is 1/72 inch, so 12 points are about 4.23 mm.
constexpr double mmPerPoint = 25.4 / 72;
// Text keeps this distance from the left and right side of its box.
constexpr double paddingMm = 1.0;
// Shrinking stops at this part of the item's own size.
constexpr double smallestShrink = 0.3;

// Lays text out in a box of the given width, each line placed by the
// horizontal alignment (also a line too long for the box, which does not
// wrap); returns the size the text takes.
QSizeF layoutText(QTextLayout &layout, double width, bool wrap, Qt::Alignment alignment)
{
    // The layout stays left-aligned because x is worked out below; aligning here as well would
    // shift each line twice.
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    double widest = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const double natural = line.naturalTextWidth();
        // A negative x is intended for a line wider than the box: at width 100 and a natural width
        // of 120, centring gives -10 and right alignment -20, so the text sticks out on both sides
        // or on the left.
        double x = 0;
        if (alignment & Qt::AlignHCenter)
            x = (width - natural) / 2;
        else if (alignment & Qt::AlignRight)
            x = width - natural;
        line.setPosition(QPointF(x, height));
        height += line.height();
        widest = std::max(widest, natural);
    }
    layout.endLayout();
    return QSizeF(widest, height);
}

// QTextLayout breaks lines at the line separator character, not at a newline. The pair \r\n is
// replaced first so that no \r stays in the text.
QString layoutString(const QString &text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\n', QChar::LineSeparator);
    return s;
}

// Narrow boxes give up the side distance to leave room for text: a box of 8 mm loses 1 mm on each
// side, one of 7 mm nothing.
double padding(const QRectF &boxMm)
{
    return boxMm.width() >= 8 * paddingMm ? paddingMm : 0;
}

// A device of 1200 dots per inch on which text is measured, so that an item
// shrinks the same on the screen, on paper and in a PDF file.
const QPaintDevice *measuringDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // 1200 dots per inch divided by 0.0254 metres are about 47244 dots per metre.
        image.setDotsPerMeterX(47244);
        image.setDotsPerMeterY(47244);
        return image;
    }();
    return &device;
}

// Lays the text out at the given size on the measuring device and compares it with the padded box.
// The scale is about 47 dots per millimetre, so the tolerance of half a dot is near 0.01 mm and
// only absorbs rounding.
bool fits(const ReportItem &item, const QString &text, double pointSize)
{
    const QPaintDevice *device = measuringDevice();
    const double scale = device->logicalDpiX() / 25.4;
    ReportItem sized = item;
    sized.fontSize = pointSize;
    const QRectF box(0, 0, (item.box.width() - 2 * padding(item.box)) * scale,
                     item.box.height() * scale);
    QTextLayout layout(layoutString(text), itemFont(sized, scale, device),
                       const_cast<QPaintDevice *>(device));
    const QSizeF need = layoutText(layout, box.width(), item.wordWrap, item.alignment);
    return need.width() <= box.width() + 0.5 && need.height() <= box.height() + 0.5;
}

QImage backgroundImage(const QString &file)
{
    static QCache<QString, QImage> cache(4);
    const QFileInfo info(file);
    // The time of the last change is part of the key, so an image that is saved again is loaded
    // anew.
    const QString key = file + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (QImage *image = cache.object(key))
        return *image;
    auto *image = new QImage(file);
    // The copy is taken before the insert, as the cache then owns the pointer and may delete it.
    // QImage shares its pixels, so copying is cheap.
    const QImage result = *image;
    cache.insert(key, image);
    return result;
}

} // namespace

QStringList fallbackFamilies()
{
    return { QStringLiteral("SimSun"),           QStringLiteral("WenQuanYi Micro Hei"),
             QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
             QStringLiteral("Microsoft YaHei"),  QStringLiteral("PingFang SC") };
}

QFont itemFont(const ReportItem &item, double scale, const QPaintDevice *device)
{
    QFont font;
    QStringList families = fallbackFamilies();
    if (!item.fontFamily.isEmpty()) {
        // The item's own family moves to the front without being listed twice.
        families.removeAll(item.fontFamily);
        families.prepend(item.fontFamily);
    }
    font.setFamilies(families);
    const int dpi = device ? device->logicalDpiY() : 96;
    // Turns points into millimetres, device dots and then points of the device. At 96 dpi and a
    // scale of 7.56 dots per millimetre, 12 points become 32 dots and thus 24 points. The lower
    // limit keeps the size positive, as Qt requires.
    font.setPointSizeF(std::max(0.1, item.fontSize * mmPerPoint * scale * 72 / dpi));
    font.setBold(item.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QString itemText(const ReportItem &item, const ReportRecord &record, bool design)
{
    switch (item.type) {
    case ReportItem::Type::Text:
        return item.text;
    case ReportItem::Type::Field: {
        const QString value = record.value(item.field);
        // An empty value also drops the prefix and suffix, so no lone unit or label is printed. In
        // design the field's name stands in for it.
        if (value.isEmpty())
            return design ? QStringLiteral("[%1]").arg(item.field) : QString();
        return item.prefix + value + item.suffix;
    }
    case ReportItem::Type::Memo: {
        static const QRegularExpression placeholder(
            QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\]"));
        QString result;
        qsizetype last = 0;
        for (auto it = placeholder.globalMatch(item.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            result += item.text.mid(last, m.capturedStart() - last);
            const QString name = m.captured(1);
            // With id holding 7 and no field x, "No. [id]/[x]" becomes "No. 7/[x]": unknown names
            // stay as written, while a known field without a value leaves nothing.
            result += record.contains(name) ? record.value(name) : m.captured(0);
            last = m.capturedEnd();
        }
        return result + item.text.mid(last);
    }
    case ReportItem::Type::Line:
    case ReportItem::Type::Rect:
        break;
    }
    return QString();
}

// With the content area starting at 10 mm, an item at 5 mm, a print offset of 2 mm and a scale of
// 4, the left edge lies 68 dots from the origin on paper and 60 elsewhere.
QRectF itemRect(const ReportTemplate &tmpl, const ReportItem &item, const ReportPaint &paint)
{
    QPointF mm = tmpl.contentRect().topLeft() + item.box.topLeft();
    if (paint.onPaper)
        mm += tmpl.printOffset;
    return QRectF(paint.origin + mm * paint.scale, item.box.size() * paint.scale);
}

double fittedFontSize(const ReportItem &item, const QString &text, const QPaintDevice *)
{
    if (!item.shrinkToFit || text.isEmpty() || fits(item, text, item.fontSize))
        return item.fontSize;
    // The largest size that fits, to a twentieth of a point.
    double low = item.fontSize * smallestShrink;
    double high = item.fontSize;
    // Text too large even at the smallest size is returned at that size, and paintItem clips what
    // sticks out.
    if (!fits(item, text, low))
        return low;
    // low always fits and high does not, so returning low is right wherever the loop stops. From
    // 12 points the span of 8.4 is halved eight times, down to about 0.03.
    while (high - low > 0.05) {
        const double mid = (low + high) / 2;
        if (fits(item, text, mid))
            low = mid;
        else
            high = mid;
    }
    return low;
}

void paintItem(QPainter *painter,
               const ReportTemplate &tmpl,
               const ReportItem &item,
               const ReportRecord &record,
               const ReportPaint &paint)
{
    const QRectF rect = itemRect(tmpl, item, paint);
    painter->save();
    if (item.isShape()) {
        QPen pen(Qt::black);
        // Qt draws a pen of width 0 one pixel wide at any scale.
        pen.setWidthF(item.lineWidth > 0 ? item.lineWidth * paint.scale : 0);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A line runs from the top left to the bottom right corner of its box, so a height of 0
        // makes it horizontal.
        if (item.type == ReportItem::Type::Line)
            painter->drawLine(rect.topLeft(), rect.bottomRight());
        else
            painter->drawRect(rect);
        painter->restore();
        return;
    }

    const QString text = itemText(item, record, paint.design);
    if (text.isEmpty()) {
        painter->restore();
        return;
    }
    ReportItem sized = item;
    sized.fontSize = fittedFontSize(item, text, painter->device());
    const double pad = padding(item.box) * paint.scale;
    const QRectF inner = rect.adjusted(pad, 0, -pad, 0);
    QTextLayout layout(layoutString(text), itemFont(sized, paint.scale, painter->device()),
                       painter->device());
    const QSizeF need = layoutText(layout, inner.width(), item.wordWrap, item.alignment);
    // Text taller than the box starts above it when centred or set at the bottom: 14 in a box of
    // 10 starts at -2 or -4.
    double y = inner.top();
    if (item.alignment & Qt::AlignVCenter)
        y += (inner.height() - need.height()) / 2;
    else if (item.alignment & Qt::AlignBottom)
        y += inner.height() - need.height();
    const double x = inner.left();
    // Intersecting keeps a clip that the caller has set; restore then brings it back.
    painter->setClipRect(rect, Qt::IntersectClip);
    // Blue marks the field name shown in design in place of a missing value.
    painter->setPen(paint.design && item.type == ReportItem::Type::Field
                            && record.value(item.field).isEmpty()
                        ? QColor(40, 90, 200)
                        : QColor(Qt::black));
    layout.draw(painter, QPointF(x, y));
    painter->restore();
}

void paintPage(QPainter *painter,
               const ReportTemplate &tmpl,
               const ReportRecord &record,
               const ReportPaint &paint)
{
    if (paint.background) {
        const QString file = tmpl.backgroundFile();
        if (!file.isEmpty()) {
            const QImage image = backgroundImage(file);
            if (!image.isNull()) {
                // The image covers the whole sheet, margins included, and is not moved by the
                // print offset.
                const QRectF paper(paint.origin, tmpl.paperSize() * paint.scale);
                painter->save();
                painter->setRenderHint(QPainter::SmoothPixmapTransform);
                painter->drawImage(paper, image);
                painter->restore();
            }
        }
    }
    // Items are painted in list order, so a later one lies over an earlier one.
    for (const ReportItem &item : tmpl.items)
        paintItem(painter, tmpl, item, record, paint);
}

} // namespace ReportRenderer
