/*
 * Replaces the cells of expr1001 with sums looked up by buyer name and leaves the rest to
 * QueryModel; the sums can be set before or after the rows are read, as each call of data looks
 * them up anew.
 */
#include "owedmodel.h"

#include "query.h"
#include "textformat.h"

OwedModel::OwedModel(Query *query, QObject *parent)
    : QueryModel(query, parent)
{
}

void OwedModel::setTotals(const QHash<QString, double> &perBuyer)
{
    m_totals = perBuyer;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant OwedModel::data(const QModelIndex &index, int role) const
{
    const int c = resultColumn(index.column());
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || c < 0
        || query()->columnName(c).compare(QLatin1String("expr1001"), Qt::CaseInsensitive) != 0)
        return QueryModel::data(index, role);
    // A result without khmc ends like an unknown name, at cend.
    const int name = query()->columnIndex(QStringLiteral("khmc"));
    const auto it
        = name < 0 ? m_totals.cend() : m_totals.constFind(query()->textAt(index.row(), name));
    if (it == m_totals.cend())
        return QueryModel::data(index, role);
    if (role == Qt::EditRole)
        return it.value();
    return TextFormat::decimal(it.value());
}
