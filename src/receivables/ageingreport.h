#pragma once

#include "ageing.h"
#include "reportdata.h"

// The printed ageing list (template report/zlfx.hrt): a fixed number of
// buyers a page, the columns' titles and the conditions on every page, the
// total row on the last one. The template has five age columns; more buckets
// than that are added into the fifth, whose title then starts at its edge.
namespace AgeingReport {

constexpr int rowsPerPage = 20;
constexpr int printedBuckets = 5;

// The template's name in the template folder.
QString templateName();
// The template folder: "report" beside the program unless set (tests).
QString templateFolder();
void setTemplateFolder(const QString &folder);
QString templateFile();

// The columns the template may show, with their captions, for the designer.
QList<ReportField> fields();

// The pages of a result: conditions is a line naming them, printed under
// the title.
ReportData data(const AgeingResult &result,
                const AgeingSettings &settings,
                const QString &conditions,
                const QDate &printed);

} // namespace AgeingReport
