#pragma once

#include "reportdata.h"
#include "reporttemplate.h"

#include <QFont>
#include <QPointF>

class QPaintDevice;
class QPainter;

// Where and how a page is painted: the one renderer serves the screen, the
// printer, PDF files and images, so what the preview shows is what prints.
struct ReportPaint
{
    double scale = 1; // device units per millimetre
    QPointF origin; // device position of the paper's top-left corner
    bool onPaper = false; // printed output: shifted by the template's print offset
    bool background = false; // draws the background image (screen only)
    bool design = false; // an empty field shows [column]
};

namespace ReportRenderer {

// The fonts tried, in order, after an item's own: a font with Chinese glyphs
// always follows, so no text comes out as empty boxes.
QStringList fallbackFamilies();
// The font of a text item sized for the device at the given scale.
QFont itemFont(const ReportItem &item, double scale, const QPaintDevice *device);
// What a text item shows for a record (empty for shapes).
QString itemText(const ReportItem &item, const ReportRecord &record, bool design = false);
// The item's box on the device.
QRectF itemRect(const ReportTemplate &tmpl, const ReportItem &item, const ReportPaint &paint);
// The point size a text item is drawn with: its own, or smaller when it
// shrinks to fit its box.
double fittedFontSize(const ReportItem &item, const QString &text, const QPaintDevice *device);

void paintItem(QPainter *painter,
               const ReportTemplate &tmpl,
               const ReportItem &item,
               const ReportRecord &record,
               const ReportPaint &paint);
// The background (when asked for) and every item, in the template's order.
void paintPage(QPainter *painter,
               const ReportTemplate &tmpl,
               const ReportRecord &record,
               const ReportPaint &paint);

} // namespace ReportRenderer
