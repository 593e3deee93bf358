#pragma once

#include "gridbinder.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QTableView;
class Query;
class QueryModel;

// A picker over one statement object of the data module: a search text with
// "查询", "确定" and "取消" above the grid. The caller fills the statement
// before exec(); on Accepted the chosen row is its current row.
class PickerDialog : public QDialog
{
    Q_OBJECT

public:
    struct Setup
    {
        QString objectName;
        QString title;
        QSize size;
        QString prompt; // the label before the search text
        int textWidth = 180;
        Query *list = nullptr;
        QueryModel *model = nullptr;
        QList<GridColumn> columns;
        bool centred = false; // placed in the middle of the screen when shown
    };
    // Fills the statement with the rows that match the search text.
    using Search = std::function<void(Query *list, const QString &text)>;

    PickerDialog(const Setup &setup, Search search, QWidget *parent);

    QTableView *grid() const { return m_grid; }

    // "查询" or Enter in the search text.
    void search();
    // "确定", Enter or a double-click: ends with yes when there is a row.
    void choose();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Query *m_list;
    Search m_search;
    bool m_centred;
    QLineEdit *m_text;
    QTableView *m_grid;
};
