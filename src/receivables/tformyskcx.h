#pragma once

#include "gridcolumn.h"

#include <QWidget>

class BackgroundReader;
class DateField;
class OwedModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTableView;

// Receivables statistics ("合同应收款查询统计"): what each buyer still owes,
// and the receipts of a period by buyer. It only reads.
class TFormyskcx : public QWidget
{
    Q_OBJECT

public:
    explicit TFormyskcx(QWidget *parent = nullptr);
    ~TFormyskcx() override;

    static const QList<GridColumn> &owedColumns();
    static const QList<GridColumn> &receiptColumns();

    QTabWidget *pages() const { return m_pages; }
    QLineEdit *owedBuyerField() const { return m_owedBuyer; }
    QLineEdit *receiptBuyerField() const { return m_receiptBuyer; }
    DateField *fromField() const { return m_from; }
    DateField *toField() const { return m_to; }
    QRadioButton *byBuyerChoice() const { return m_byBuyer; }
    QTableView *owedGrid() const { return m_owed; }
    QTableView *receiptGrid() const { return m_receipts; }
    // The totals as the status bars show them.
    QString owedTotalText() const;
    QString receiptTotalText() const;
    // A button of a page (0: owed per buyer, 1: receipts).
    QPushButton *button(const QString &text, int page) const;

    // The lists are read beside the window (see BackgroundReader): while a
    // page reads, its grid is empty and its total says so; its button asks
    // again, the newer read replacing the running one. A read that fails is
    // reported and leaves its page empty.
    // "统计": owed per buyer and the grand total.
    void countOwed();
    // "查询": the receipts and their sum. A date condition that is no date is
    // reported at once and nothing changes; returns false then.
    bool queryReceipts();
    // Whether either page is reading.
    bool isReading() const;
    void exportOwed();
    void exportReceipts();

Q_SIGNALS:
    // A page's read has ended: its list and total are shown, or its failure
    // reported.
    void readDone();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStatusBar *totalBar(const QString &caption, QLabel **value);
    void readFailed(QLabel *total, const QString &message);

    QTabWidget *m_pages;
    QLineEdit *m_owedBuyer;
    QLineEdit *m_receiptBuyer;
    DateField *m_from;
    DateField *m_to;
    QRadioButton *m_byDate;
    QRadioButton *m_byBuyer;
    QTableView *m_owed;
    OwedModel *m_owedModel = nullptr;
    QTableView *m_receipts;
    QLabel *m_owedTotal = nullptr;
    QLabel *m_receiptTotal = nullptr;
    BackgroundReader *m_owedReader;
    BackgroundReader *m_receiptReader;
    bool m_shown = false;
};
