/*
 * Turns a report template and its records into an image, a PDF file or a print job. Each function
 * sets up its paint device, works out the dots per millimetre and hands the wanted pages to
 * ReportRenderer::paintPage(), one record per page.
 */
#include "reportoutput.h"

#include "reportrenderer.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>

namespace ReportOutput {

QImage
pageImage(const ReportTemplate &tmpl, const ReportRecord &record, double dpi, bool background)
{
    const double scale = dpi / 25.4;
    const QSizeF paper = tmpl.paperSize() * scale;
    // Rounded up so that no part of a dot is cut off: at 200 dpi, 210 mm are 1653.5 dots and the
    // image is 1654 wide.
    QImage image(int(std::ceil(paper.width())), int(std::ceil(paper.height())),
                 QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    ReportPaint paint;
    paint.scale = scale;
    paint.background = background;
    ReportRenderer::paintPage(&painter, tmpl, record, paint);
    return image;
}

bool exportPdf(const ReportTemplate &tmpl,
               const ReportData &data,
               const QString &path,
               const QString &title,
               QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法写入文件 %1：%2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    {
        // The block ends the painter and then the writer, in that order, so the PDF is complete
        // before commit() puts it in place of an old file.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("合同管理系统"));
        writer.setTitle(title.isEmpty() ? tmpl.title : title);
        writer.setResolution(1200);
        QPageLayout layout = tmpl.pageLayout();
        // Full page puts the origin at the paper's corner instead of inside the margins.
        layout.setMode(QPageLayout::FullPageMode);
        writer.setPageLayout(layout);
        QPainter painter(&writer);
        ReportPaint paint;
        paint.scale = writer.resolution() / 25.4;
        for (int page = 0; page < data.pageCount(); ++page) {
            if (page > 0)
                writer.newPage();
            ReportRenderer::paintPage(&painter, tmpl, data.record(page), paint);
        }
    }
    if (!file.commit()) {
        *error = QStringLiteral("无法写入文件 %1：%2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

void print(QPrinter *printer, const ReportTemplate &tmpl, const ReportData &data)
{
    printer->setFullPage(true);
    int first = 0;
    int last = data.pageCount() - 1;
    // The printer counts pages from 1, the data from 0: pages 2 to 3 become 1 and 2. A toPage() of
    // 0 leaves the last page as the end.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = std::max(first, printer->fromPage() - 1);
        last = std::min(last, printer->toPage() > 0 ? printer->toPage() - 1 : last);
    }
    // Returning before the painter exists keeps an empty range from starting a print job.
    if (first > last)
        return;
    QPainter painter(printer);
    ReportPaint paint;
    paint.scale = printer->resolution() / 25.4;
    paint.onPaper = true;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer->newPage();
        ReportRenderer::paintPage(&painter, tmpl, data.record(page), paint);
    }
}

} // namespace ReportOutput
