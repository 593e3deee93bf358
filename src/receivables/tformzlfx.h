#pragma once

#include "ageing.h"

#include <QWidget>

#include <optional>

class AgeingModel;
class DateField;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ReportPreview;

// Receivables ageing ("应收账龄分析"): what each buyer owes, split by the age
// of the owing contracts, with a total row; the buyer's contracts and
// receipts open on a double click. It only reads.
class TFormzlfx : public QWidget
{
    Q_OBJECT

public:
    explicit TFormzlfx(QWidget *parent = nullptr);

    QLineEdit *buyerField() const { return m_buyer; }
    DateField *fromField() const { return m_from; }
    DateField *toField() const { return m_to; }
    DateField *cutoffField() const { return m_cutoff; }
    QTableView *grid() const { return m_grid; }
    AgeingModel *model() const { return m_model; }
    QPushButton *button(const QString &text) const;
    // The figures of the status bar: "欠款合计", "多收款合计", "买方数".
    QString statusText(const QString &caption) const;

    // The conditions as typed; nothing, with the message in *message, when a
    // date field holds no date.
    std::optional<AgeingFilter> filter(QString *message) const;

    // "统计": reads the list. A date that is no date is reported and the
    // list stays as it was; returns false then.
    bool runQuery();
    // "打印": the list in the report preview (template zlfx).
    bool print();
    // The preview "打印" shows, created and not shown; nullptr with the
    // reason in *error when the template cannot be read.
    ReportPreview *createPreview(QString *error);
    void exportList();
    // The buyer of a grid row; empty for the total row.
    QString buyerAt(int row) const;

Q_SIGNALS:
    // A buyer's row was double-clicked: its contracts with their receipts,
    // within the signing dates of the list.
    void buyerChosen(const QString &buyer, const AgeingFilter &filter);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString conditionsText() const;

    QLineEdit *m_buyer;
    DateField *m_from;
    DateField *m_to;
    DateField *m_cutoff;
    QLabel *m_basis;
    QTableView *m_grid;
    AgeingModel *m_model;
    QLabel *m_owedTotal;
    QLabel *m_creditTotal;
    QLabel *m_buyerCount;
    AgeingSettings m_settings;
    AgeingFilter m_shown;
    bool m_shownOnce = false;
};
