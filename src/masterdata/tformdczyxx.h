#pragma once

#include <QDialog>

class QLineEdit;
class QTableView;
class Query;

// The note phrase picker "摘要信息查询". The caller fills the data module's
// qzy before exec(); on Accepted the chosen phrase is chosenPhrase(), the
// zymc of the current row of qzy.
class TFormdczyxx : public QDialog
{
    Q_OBJECT

public:
    explicit TFormdczyxx(QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QString chosenPhrase() const;

    // "查询": phrases that begin with the text typed.
    void search();
    // "选择", Enter or a double-click: ends with yes when there is a row.
    void choose();
    // "删除": deletes the current phrase and shows what is left.
    void deletePhrase();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool hasRow() const;

    Query *m_list;
    QLineEdit *m_text;
    QTableView *m_grid;
};
