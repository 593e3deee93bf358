#pragma once

#include "querymodel.h"

#include <QHash>

// The owed-per-buyer list (qzqk) as its grid shows it: each buyer's total
// ("expr1001") is the exact sum given for the buyer's name, not the database's
// floating-point one; a buyer without a given sum shows the database's.
class OwedModel : public QueryModel
{
    Q_OBJECT

public:
    explicit OwedModel(Query *query, QObject *parent = nullptr);

    void setTotals(const QHash<QString, double> &perBuyer);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, double> m_totals;
};
