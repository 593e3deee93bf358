#pragma once

#include <QDialog>

class DateField;
class QLineEdit;
class QPushButton;
class Query;

// The contract a receipt is entered for, as the collections list shows it.
struct ReceiptContract
{
    QString number; // htbh
    QString buyer; // khmc
    QString phone; // khdh
    double total = 0; // zje
    double owed = 0; // wfkje
    double paid = 0; // djje

    // The current row of a contract list.
    static ReceiptContract fromCurrentRow(const Query &contracts);
};

// Receipt entry ("应收管理"): records a payment against one contract. The
// caller sets the contract and the receipt number it drew, then runs exec();
// the dialog announces the receipt it saved and is accepted.
class TFormxzhk : public QDialog
{
    Q_OBJECT

public:
    explicit TFormxzhk(QWidget *parent = nullptr);

    void setContract(const ReceiptContract &contract);
    // The receipt number shown; after a save, the number stored.
    void setReceiptNumber(const QString &number);
    QString receiptNumber() const;

    QLineEdit *manualNumberField() const { return m_manual; }
    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *noteField() const { return m_note; }
    DateField *dateField() const { return m_date; }
    QLineEdit *shownField(const QString &label) const;
    QPushButton *button(const QString &text) const;

    // "选择": the note phrases that begin with the note typed; one is taken at
    // once, several are offered in the note phrase picker.
    void lookUpNote();
    // "保存": checks the fields, stores the receipt, announces it and
    // closes. False when nothing was stored.
    bool save();

Q_SIGNALS:
    // A receipt was stored under this number.
    void saved(const QString &zddh);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *readOnlyField();

    QLineEdit *m_htbh;
    QLineEdit *m_khmc;
    QLineEdit *m_zje;
    QLineEdit *m_wfkje;
    QLineEdit *m_djje;
    QLineEdit *m_khdh;
    QLineEdit *m_number;
    QLineEdit *m_manual;
    QLineEdit *m_amount;
    QLineEdit *m_note;
    DateField *m_date;
};
