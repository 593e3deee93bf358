#pragma once

#include "contractfields.h"

#include <QHash>
#include <QWidget>

#include <array>

class DateField;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The fields of a contract laid out as the paper form: the parties and dates,
// the goods lines with the delivery time beside them, the terms, and the
// buyer's particulars as they stand under the signature. It holds texts only;
// the editor gives them their behaviour. Enter in 买方 or a goods name presses
// its ">>>"; Tab goes through the fields as they read.
class ContractForm : public QWidget
{
    Q_OBJECT

public:
    explicit ContractForm(QWidget *parent = nullptr);

    // A one-line field by the h_htb column it is saved to ("cjmc", "sl3",
    // "qdrq", "zy", the hidden "zsl", ...); jhts stands for the delivery-days
    // field. nullptr for qtyd (multi-line) and unknown names.
    QLineEdit *edit(const QString &column) const;
    // The widget that takes the focus for a column, qtyd included.
    QWidget *focusWidget(const QString &column) const;

    DateField *signingDate() const { return m_qdrq; }
    DateField *deliveryDate() const { return m_jhrq; }
    QComboBox *noteBox() const { return m_zy; }
    QPlainTextEdit *termsEdit() const { return m_qtyd; }
    QPushButton *customerButton() const { return m_customerButton; }
    // The ">>>" of goods line 1 to 5.
    QPushButton *goodsButton(int line) const { return m_goodsButtons[line - 1]; }

    // 0, 1, 2: 买方自提, 卖方代办运输, 卖方送货.
    int deliveryWay() const;
    void setDeliveryWay(int way);
    // 0, 1: 买方负担, 卖方负担.
    int freightWay() const;
    void setFreightWay(int way);

    // Whether the form has a field for the h_htb column (ContractColumn):
    // a one-line field, qtyd, or the choice of jhfs or yffs.
    bool holds(const QString &column) const;
    // The text of the column's field, a choice as its stored text.
    QString text(const QString &column) const;
    // Sets the column's field; a choice to one of its stored texts (another
    // text leaves the choice as it is).
    void setText(const QString &column, const QString &text);

    // Every field's text, the choices as their stored texts.
    ContractFields fields() const;

private:
    QWidget *buildParties();
    QWidget *buildGoods();
    QWidget *buildTerms();
    QWidget *buildBuyer();
    QLineEdit *addEdit(const QString &column);
    void orderTabs();

    QHash<QString, QLineEdit *> m_edits;
    DateField *m_qdrq;
    DateField *m_jhrq;
    QComboBox *m_zy;
    QPlainTextEdit *m_qtyd;
    QPushButton *m_customerButton;
    std::array<QPushButton *, ContractFields::lineCount> m_goodsButtons {};
    QButtonGroup *m_delivery;
    QButtonGroup *m_freight;
};
