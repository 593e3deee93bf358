#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Query;

// A column the items of a template may show, with the caption the designer
// offers it under.
struct ReportField
{
    QString name;
    QString caption;
};

// The values one page of a report shows: column name -> text.
using ReportRecord = QHash<QString, QString>;

// The data a report is prepared from: one page per record, and one empty page
// when there is no record.
struct ReportData
{
    QStringList columns;
    QList<ReportRecord> records;

    int pageCount() const { return records.isEmpty() ? 1 : int(records.size()); }
    ReportRecord record(int page) const
    {
        return page >= 0 && page < records.size() ? records[page] : ReportRecord();
    }

    // Every row of an open query, each value as the client writes it
    // (numbers in the general decimal form, dates as yyyy-MM-dd).
    static ReportData fromQuery(const Query &query);
};
