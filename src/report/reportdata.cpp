/*
 * Copies an open query's rows into records keyed by column name; a query that is not open gives
 * empty data, hence one blank page.
 */
#include "reportdata.h"

#include "query.h"

ReportData ReportData::fromQuery(const Query &query)
{
    ReportData data;
    if (!query.isOpen())
        return data;
    for (int c = 0; c < query.columnCount(); ++c)
        data.columns << query.columnName(c);
    for (int r = 0; r < query.rowCount(); ++r) {
        ReportRecord record;
        for (int c = 0; c < query.columnCount(); ++c)
            record.insert(data.columns[c], query.textAt(r, c));
        data.records << record;
    }
    return data;
}
