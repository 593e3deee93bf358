#pragma once

#include "listwindow.h"

class QLineEdit;
class QTableView;
class RecordCountBar;
class TFormxzcp;

// The goods list "产品管理": search in initials, model and name;
// add, change, delete, export and import goods.
class TFormcpcx : public ListWindow
{
    Q_OBJECT

public:
    explicit TFormcpcx(QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }

    void search();
    // Opens the goods editor empty.
    void addGoods();
    // Opens the goods editor on the current row; nothing on an empty list.
    void changeGoods();
    // Asks, then deletes the current row; nothing on an empty list.
    void deleteGoods();
    void exportList();
    // Opens the import window.
    void importGoods();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Runs the goods editor; the list follows its saves.
    void runEditor(TFormxzcp *editor);

    Query *m_list;
    QLineEdit *m_text;
    QTableView *m_grid;
    RecordCountBar *m_status;
    bool m_searched = false;
};
