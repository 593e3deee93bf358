#pragma once

#include <QDialog>

class QLineEdit;
class QTableView;
class Query;

// The goods picker "产品信息". The caller fills the data module's qdcsp before
// exec(); on Accepted the chosen goods are the current row of qdcsp.
class TFormdcsp : public QDialog
{
    Q_OBJECT

public:
    explicit TFormdcsp(QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }

    // "查询": goods whose initials or model hold the search text.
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
