/*
 * Presents an ageing result as a table, with the total as an extra row after the buyers. value()
 * maps a column to its raw value, which data() formats and sort() compares. titles(),
 * columnCount() and value() share one layout, three fixed columns, then the buckets, then the
 * credit, and must change together. Sorting reorders the stored rows themselves, so rows() follows
 * the screen.
 */
#include "ageingmodel.h"

#include "textformat.h"

#include <QBrush>
#include <QCollator>
#include <QColor>
#include <QFont>

#include <algorithm>

// Columns: 买方名称, 合同数, 欠款合计, the buckets, 多收款.
AgeingModel::AgeingModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void AgeingModel::setResult(const AgeingResult &result, const QStringList &bucketTitles)
{
    beginResetModel();
    m_result = result;
    // Compared before the old titles are overwritten. The header signal waits until after the
    // reset, when columnCount() already counts the new buckets.
    const bool columnsChanged = bucketTitles != m_bucketTitles;
    m_bucketTitles = bucketTitles;
    m_filled = true;
    endResetModel();
    if (columnsChanged)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int AgeingModel::rowCount(const QModelIndex &parent) const
{
    // Before the first result there is not even a total row; after it, a result without buyers
    // still shows the total.
    if (parent.isValid() || !m_filled)
        return 0;
    return int(m_result.rows.size()) + 1;
}

int AgeingModel::columnCount(const QModelIndex &parent) const
{
    // Four columns stand beside the buckets, so five buckets make nine columns.
    return parent.isValid() ? 0 : int(m_bucketTitles.size()) + 4;
}

QStringList AgeingModel::titles() const
{
    return QStringList { QStringLiteral("买方名称"), QStringLiteral("合同数"),
                         QStringLiteral("欠款合计") }
    + m_bucketTitles + QStringList { QStringLiteral("多收款") };
}

QVariant AgeingModel::value(const AgeingRow &row, int column) const
{
    if (column == 0)
        return row.buyer;
    if (column == 1)
        return row.contracts;
    if (column == 2)
        return row.owed;
    // With five buckets, columns 3 to 7 are buckets and column 8 falls through to the credit. This
    // needs as many buckets in the row as there are bucket titles.
    const int bucket = column - 3;
    if (bucket < row.buckets.size())
        return row.buckets.at(bucket);
    return row.credit;
}

QVariant AgeingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const bool total = isTotalRow(index.row());
    // The total's row number equals rows.size(), so it must be told apart before at() is called.
    const AgeingRow &row = total ? m_result.total : m_result.rows.at(index.row());
    switch (role) {
    case Qt::EditRole:
        return value(row, index.column());
    case Qt::DisplayRole: {
        const QVariant v = value(row, index.column());
        // Name and contract count are shown as they are; the columns after them are amounts.
        if (index.column() <= 1)
            return v.toString();
        return TextFormat::decimal(v.toDouble());
    }
    case Qt::TextAlignmentRole:
        return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::FontRole:
        if (total) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::BackgroundRole:
        return total ? QBrush(QColor(0xf2, 0xf5, 0xfa)) : QVariant();
    case Qt::ForegroundRole:
        // A credit is money of the buyer's: shown apart, in another colour.
        if (index.column() == columnCount() - 1 && row.credit != 0)
            return QBrush(QColor(0x1f, 0x6f, 0x3a));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant AgeingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titles().value(section);
    // Buyers are numbered from 1 in the order shown, and the total has no number.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return isTotalRow(section) ? QVariant() : QVariant(section + 1);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void AgeingModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Compares names by Chinese collation rather than by character code.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    const auto less = [&](const AgeingRow &a, const AgeingRow &b) {
        if (column == 0)
            return collator.compare(a.buyer, b.buyer) < 0;
        const double x = value(a, column).toDouble();
        const double y = value(b, column).toDouble();
        return x < y;
    };
    // Descending order swaps the arguments instead of negating less: a negated test would be true
    // for equal rows, which std::stable_sort does not allow. Equal rows keep their former order
    // both ways. The total lies outside the list and so stays last.
    if (order == Qt::AscendingOrder)
        std::stable_sort(m_result.rows.begin(), m_result.rows.end(), less);
    else
        std::stable_sort(m_result.rows.begin(), m_result.rows.end(),
                         [&](const AgeingRow &a, const AgeingRow &b) { return less(b, a); });
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
