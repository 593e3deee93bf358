#pragma once

#include "goodsstore.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// The goods editor "编辑产品". Saving replaces the goods row with the same
// name and model, or adds one.
class TFormxzcp : public QDialog
{
    Q_OBJECT

public:
    explicit TFormxzcp(QWidget *parent = nullptr);

    // Fills the fields with a stored row, to change it; "重填" is hidden.
    void edit(const GoodsStore::Goods &goods);
    GoodsStore::Goods goods() const;

    // "重填": empties the four fields.
    void refill();
    // "保存".
    void save();

Q_SIGNALS:
    // Goods were stored under this name and model.
    void saved(const QString &spmc, const QString &gg);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_spmc;
    QLineEdit *m_gg;
    QLineEdit *m_dw;
    QLineEdit *m_dj;
    QPushButton *m_refill;
};
