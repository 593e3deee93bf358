#pragma once

#include "reportitem.h"

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPointF>
#include <QSizeF>

#include <optional>

// A report template: the page, the printer offset, an optional background
// image and the items. It is kept in a readable, versioned text file (JSON,
// one item per line) described in report/README.md.
class ReportTemplate
{
public:
    static constexpr int formatVersion = 1;
    static constexpr const char *fileSuffix = "hrt";

    QString title;
    QString paper = QStringLiteral("A4"); // a name of paperNames()
    QSizeF customSize { 210, 297 }; // millimetres, for the paper "Custom"
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins { 15, 15, 15, 15 }; // millimetres
    // Moves everything printed on paper, to line it up with a pre-printed form.
    QPointF printOffset;
    // A scan of the pre-printed form, shown on screen and never printed:
    // relative to the template's folder, or absolute.
    QString background;
    QList<ReportItem> items;

    // The file the template was loaded from or last saved to.
    QString filePath;

    static QStringList paperNames();
    static QString paperCaption(const QString &paper);

    // The paper as placed (width and height swapped for landscape), in mm.
    QSizeF paperSize() const;
    // The printable area inside the margins, in mm from the paper's corner.
    QRectF contentRect() const;
    QPageLayout pageLayout() const;
    // Takes paper, orientation and margins from a page set-up.
    void setPageLayout(const QPageLayout &layout);
    // The background image's file, or an empty text when there is none.
    QString backgroundFile() const;
    // Every column the items show, in the order of first use.
    QStringList fields() const;

    QByteArray toJson() const;
    // Nothing, with the reason in *error, for a text that is not a template
    // of a version this program reads.
    static std::optional<ReportTemplate> fromJson(const QByteArray &json, QString *error);

    // Reads a file; the reason of a failure, naming the file, goes to *error.
    static std::optional<ReportTemplate> load(const QString &path, QString *error);
    // Writes the whole file or nothing, and remembers path as filePath.
    bool save(const QString &path, QString *error);

    // Everything but filePath.
    bool operator==(const ReportTemplate &other) const;
    bool operator!=(const ReportTemplate &other) const { return !(*this == other); }
};
