#pragma once

#include <QStyledItemDelegate>

class QTableView;
class GridBinder;
class QueryModel;

// Draws the operator grid: code and name centred, and for an operator stored
// without a password a red mark in the password column (never the password).
class OperatorGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit OperatorGridDelegate(QObject *parent = nullptr);

    // Binds view to the cursor's model with the operator columns.
    static GridBinder *bind(QTableView *view, QueryModel *model);

    static QString noPasswordMark();
    // The text a cell shows.
    QString textOf(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
