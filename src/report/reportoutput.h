#pragma once

#include "reportdata.h"
#include "reporttemplate.h"

#include <QImage>

class QPrinter;

// The outputs of a prepared report, all painted by ReportRenderer.
namespace ReportOutput {

// One page as an image of white paper at dpi dots per inch. The background
// image is drawn only when asked for (as on screen); the print offset never.
QImage pageImage(const ReportTemplate &tmpl,
                 const ReportRecord &record,
                 double dpi,
                 bool background = false);

// Writes every page to a PDF file with its fonts embedded, without the
// background image and without the print offset. The whole file or nothing
// is written; the reason of a failure goes to *error.
bool exportPdf(const ReportTemplate &tmpl,
               const ReportData &data,
               const QString &path,
               const QString &title,
               QString *error);

// Prints the printer's page range (all pages when it has none) on the
// printer's paper, shifted by the template's print offset.
void print(QPrinter *printer, const ReportTemplate &tmpl, const ReportData &data);

} // namespace ReportOutput
