#pragma once

#include "reportdata.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

// The print row h_htbdy: one contract as the templates show it. Every value
// is a text except qdrq (a date) and jsfs (always NULL).
class PrintRow
{
public:
    // The columns, those of ContractColumn with a print caption in its
    // order.
    static const QStringList &columns();
    // The captions the designer offers the columns under.
    static QList<ReportField> fields();

    QVariant value(const QString &column) const { return m_values.value(column); }
    QString text(const QString &column) const;
    void set(const QString &column, const QVariant &value);

    // The row as a report's one page: every column as text, the date as
    // yyyy-MM-dd.
    ReportData reportData() const;

    bool operator==(const PrintRow &other) const { return m_values == other.m_values; }

private:
    QHash<QString, QVariant> m_values;
};
