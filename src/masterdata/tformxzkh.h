#pragma once

#include "customerstore.h"

#include <QDialog>

class QLineEdit;

// The customer editor "编辑客户信息": a new customer under a freshly drawn
// number, or the change of a customer from the list.
class TFormxzkh : public QDialog
{
    Q_OBJECT

public:
    explicit TFormxzkh(QWidget *parent = nullptr);

    // "重填": draws the next customer number and clears the fields, for a
    // new customer. Throws DbError when no number can be drawn.
    void refill();
    // Fills the fields with a stored customer, to change it.
    void edit(const CustomerStore::Customer &customer);

    CustomerStore::Customer customer() const;
    CustomerStore::Mode mode() const { return m_mode; }

    // "保存".
    void save();

Q_SIGNALS:
    // A customer was stored under this number.
    void saved(const QString &djh);

private:
    void fill(const CustomerStore::Customer &c);

    QLineEdit *m_khmc;
    QLineEdit *m_khdz;
    QLineEdit *m_frdb;
    QLineEdit *m_wtdbr;
    QLineEdit *m_khdh;
    QLineEdit *m_khcz;
    QLineEdit *m_khyh;
    QLineEdit *m_yhkh;
    QLineEdit *m_yzbm;
    QLineEdit *m_djh; // hidden, read-only
    CustomerStore::Mode m_mode = CustomerStore::Mode::New;
};
