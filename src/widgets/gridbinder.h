#pragma once

#include "gridcolumn.h"
#include "querymodel.h"

#include <QList>
#include <QObject>

class QTableView;

// Binds a read-only grid to a list object's data source: the columns of the
// window's column table (fields and titles to the model, widths and hidden
// columns to the grid), fixed row heights, one selected row that is the
// object's current row (both ways).
class GridBinder : public QObject
{
    Q_OBJECT

public:
    static GridBinder *
    bind(QTableView *view, QueryModel *model, const QList<GridColumn> &columns = {});

    QTableView *view() const { return m_view; }
    QueryModel *model() const { return m_model; }

Q_SIGNALS:
    // The user clicked or moved to another row.
    void rowActivated(int row);

private:
    GridBinder(QTableView *view, QueryModel *model);
    void showQueryRow(int row);
    void applyWidths();

    QTableView *m_view;
    QueryModel *m_model;
    QList<GridColumn> m_columns;
    bool m_syncing = false;
};
