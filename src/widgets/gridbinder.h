#pragma once

#include "gridcolumn.h"
#include "querymodel.h"

#include <QList>
#include <QObject>

class QTableView;

// Binds a read-only grid to a list object's data source: the columns of the
// window's column table (fields and titles to the model, widths and hidden
// columns to the grid), fixed row heights, one selected row that is the
// object's current row (both ways). A width the user gives a column by
// dragging is kept in the settings under the window's object name and the
// column's field, and the grid of that window takes it the next time.
class GridBinder : public QObject
{
    Q_OBJECT

public:
    static GridBinder *
    bind(QTableView *view, QueryModel *model, const QList<GridColumn> &columns = {});

    // The width a column of the table starts with in the view: its own,
    // grown to its sample and title in the view's fonts.
    static int naturalWidth(const QTableView *view, const GridColumn &column);
    // The settings key of a column's width: "window.field"; empty when the
    // view's window has no object name.
    static QString widthKey(const QTableView *view, const GridColumn &column);

    QTableView *view() const { return m_view; }
    QueryModel *model() const { return m_model; }

Q_SIGNALS:
    // The user clicked or moved to another row.
    void rowActivated(int row);

private:
    GridBinder(QTableView *view, QueryModel *model);
    void showQueryRow(int row);
    void applyWidths();
    void keepWidth(int column, int width);

    QTableView *m_view;
    QueryModel *m_model;
    QList<GridColumn> m_columns;
    bool m_syncing = false;
    bool m_applying = false;
};
