/*
 * Keeps one contract's print values by column name and turns them into the single record a report
 * draws. columns() and fields() apply the same caption test to ContractColumn::all(), so the names
 * offered in the designer match the keys of the record.
 */
#include "printrow.h"

#include "contractfields.h"
#include "textformat.h"

#include <QDate>

const QStringList &PrintRow::columns()
{
    // Built once, at the first call, and shared by every row afterwards.
    static const QStringList names = [] {
        QStringList list;
        for (const ContractColumn &c : ContractColumn::all()) {
            if (!c.printCaption.isEmpty())
                list << c.name;
        }
        return list;
    }();
    return names;
}

QList<ReportField> PrintRow::fields()
{
    QList<ReportField> list;
    for (const ContractColumn &c : ContractColumn::all()) {
        if (!c.printCaption.isEmpty())
            list << ReportField { c.name, c.printCaption };
    }
    return list;
}

QString PrintRow::text(const QString &column) const
{
    // A column that was never set gives an invalid QVariant and so an empty text.
    const QVariant v = m_values.value(column);
    if (v.metaType().id() == QMetaType::QDate)
        return TextFormat::date(v.toDate());
    return v.toString();
}

void PrintRow::set(const QString &column, const QVariant &value)
{
    m_values.insert(column, value);
}

ReportData PrintRow::reportData() const
{
    ReportData data;
    data.columns = columns();
    ReportRecord record;
    // Goes by columns(), not by the stored values: an unset column still gets its empty entry, and
    // a value set under another name stays out of the report.
    for (const QString &c : columns())
        record.insert(c, text(c));
    data.records << record;
    return data;
}
