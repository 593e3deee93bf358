#pragma once

#include "gridcolumn.h"
#include "receivablesqueries.h"

#include <QWidget>

#include <optional>

class DateField;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

// Collections ("合同收款情况管理"): contracts with their total, paid and owed
// amounts and the receipts of the selected one; records and deletes receipts
// and marks contracts completed or not.
class TFormhtskgl : public QWidget
{
    Q_OBJECT

public:
    explicit TFormhtskgl(QWidget *parent = nullptr);
    ~TFormhtskgl() override;

    static const QList<GridColumn> &contractColumns();
    static const QList<GridColumn> &receiptColumns();

    QLineEdit *buyerField() const { return m_buyer; }
    QLineEdit *numberField() const { return m_number; }
    DateField *fromField() const { return m_from; }
    DateField *toField() const { return m_to; }
    QTableView *contractGrid() const { return m_contracts; }
    QTableView *receiptGrid() const { return m_receipts; }
    QPushButton *button(const QString &text) const;
    QRadioButton *choice(const QString &text, int group) const;

    // "查询": the contracts that match and the receipts of the first. A date
    // condition that is no date is reported and the lists stay as they were;
    // returns false then.
    bool runQuery();
    // The receipts of the current contract (a click on the contract list).
    void showReceipts();
    void newReceipt();
    void deleteReceipt();
    // 修改记录 of the receipt on the current row, else of the contract.
    void showReceiptHistory();
    void showContractHistory();
    void markCompleted();
    void clearCompleted();
    void exportContracts();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool hasContract() const;
    void setCompletion(bool completed);
    // The contract list again with its last conditions, on the contract
    // zddjh (the first when none matches), with its receipts, on the receipt
    // zddh when one is given and listed.
    void reopen(const QString &zddjh, const QString &zddh = QString());

    QLineEdit *m_buyer;
    QLineEdit *m_number;
    DateField *m_from;
    DateField *m_to;
    QList<QRadioButton *> m_payment;
    QList<QRadioButton *> m_completion;
    QTableView *m_contracts;
    QTableView *m_receipts;
    std::optional<ReceivablesQueries::ContractFilter> m_lastFilter;
    bool m_shown = false;
};
