#pragma once

#include "listwindow.h"

class QLineEdit;
class QTableView;
class RecordCountBar;
class TFormxzkh;

// The customer list "买方信息管理": search by name (part of it) and phone
// (exact), add, change, delete and export customers.
class TFormkhcx : public ListWindow
{
    Q_OBJECT

public:
    explicit TFormkhcx(QWidget *parent = nullptr);
    ~TFormkhcx() override;

    QTableView *grid() const { return m_grid; }

    void search();
    // Opens the customer editor for a new customer.
    void addCustomer();
    // Opens the customer editor on the current row; nothing on an empty list.
    void changeCustomer();
    // Asks, then deletes the current row's customer; nothing on an empty list.
    void deleteCustomer();
    void exportList();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Runs the customer editor; the list follows its saves.
    void runEditor(TFormxzkh *editor);

    Query *m_list;
    QLineEdit *m_name;
    QLineEdit *m_phone;
    QTableView *m_grid;
    RecordCountBar *m_status;
    bool m_searched = false;
};
