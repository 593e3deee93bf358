#pragma once

#include "ageing.h"

#include <QAbstractTableModel>

// The ageing list as its grid shows it: one row per buyer, then the total
// row, which stays last whatever column the rows are sorted by. Amounts are
// numbers in the edit role (for the export) and decimal texts on screen.
class AgeingModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AgeingModel(QObject *parent = nullptr);

    // The columns follow the buckets of the settings.
    void setResult(const AgeingResult &result, const QStringList &bucketTitles);
    const AgeingResult &result() const { return m_result; }
    // The buyer rows in the order shown, the total row not among them.
    const QList<AgeingRow> &rows() const { return m_result.rows; }
    bool isTotalRow(int row) const { return row == m_result.rows.size(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The column titles, in order.
    QStringList titles() const;

private:
    QVariant value(const AgeingRow &row, int column) const;

    AgeingResult m_result;
    QStringList m_bucketTitles;
    bool m_filled = false;
};
