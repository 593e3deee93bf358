#pragma once

#include "gridcolumn.h"
#include "listwindow.h"

class QLineEdit;
class QPushButton;
class QTableView;
class StatusPanels;

// The delivery-date query ("交货提前查询"): the contracts whose delivery date
// falls within a number of days from today, the overdue ones included,
// earliest first, with their count and total. The number of days is kept in
// the settings (strtqtsr).
class Tformtqcx : public ListWindow
{
    Q_OBJECT

public:
    explicit Tformtqcx(QWidget *parent = nullptr);

    // The 8 grid columns.
    static const QList<GridColumn> &columns();

    QLineEdit *daysField() const { return m_days; }
    QTableView *grid() const { return m_grid; }
    StatusPanels *statusPanels() const { return m_status; }

    // "查询": keeps the number of days in the settings, then lists the
    // contracts due. A number of days that is no whole number (or reaches
    // past the dates a database keeps) is kept all the same, reported, and
    // the list stays as it was; returns false then.
    bool runQuery();
    void exportList();

private:
    QLineEdit *m_days;
    QTableView *m_grid;
    StatusPanels *m_status;
};
