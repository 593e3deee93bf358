#pragma once

#include "reportdata.h"
#include "reporttemplate.h"

#include <optional>

// A prepared report saved from the preview: the template and the values of
// every page in one readable JSON file (.hrp), so that it can be opened,
// looked at and printed again later exactly as it was.
namespace PreparedReport {

constexpr const char *fileSuffix = "hrp";
constexpr int formatVersion = 1;

struct Contents
{
    ReportTemplate reportTemplate;
    ReportData data;
    QString title;
};

// Writes the whole file or nothing; the reason of a failure goes to *error.
bool save(const QString &path, const Contents &contents, QString *error);
// nullopt with the reason in *error when the file is not a prepared report
// this program can read.
std::optional<Contents> load(const QString &path, QString *error);

} // namespace PreparedReport
