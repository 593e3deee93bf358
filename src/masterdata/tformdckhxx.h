#pragma once

#include <QDialog>

class QLineEdit;
class QTableView;
class Query;

// The customer picker "买方查询". The caller fills the data module's qdckhxx
// before exec(); on Accepted the chosen customer is the current row of
// qdckhxx.
class TFormdckhxx : public QDialog
{
    Q_OBJECT

public:
    explicit TFormdckhxx(QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }

    // "查询": customers whose name holds the search text.
    void search();
    // "确定", Enter or a double-click: ends with yes when there is a row.
    void choose();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Query *m_list;
    QLineEdit *m_text;
    QTableView *m_grid;
};
