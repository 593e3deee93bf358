#pragma once

#include "contractfields.h"
#include "contractstore.h"

#include <QDialog>

class ContractForm;
class ContractPrinter;
class Query;
class QPushButton;

// The contract editor ("编辑合同"): a modal dialog that writes a new contract
// or changes a stored one. It keeps the mode it was opened in; saving a new
// contract leaves it open with fresh numbers, saving a change closes it.
class TFormxzhtr : public QDialog
{
    Q_OBJECT

public:
    using Mode = ContractStore::Mode;

    explicit TFormxzhtr(QWidget *parent = nullptr);

    // What "打印预览" and "报表设计" do; without a printer the buttons say
    // that printing is not installed. The printer outlives the editor.
    void setPrinter(ContractPrinter *printer) { m_printer = printer; }
    ContractPrinter *printer() const { return m_printer; }

    // A blank contract: the reset. Throws DbError when no number can be drawn.
    void prepareNew();
    // The current row of a contract list (select * from h_htb), for a
    // change: the reset, "重填" hidden, the row loaded.
    void prepareChange(const Query &row);

    Mode mode() const { return m_mode; }
    qint64 loadedIid() const { return m_loadedIid; }
    ContractForm *form() const { return m_form; }
    ContractFields fields() const;
    // The fields as the contract is printed. For a stored contract whose
    // 付款金额(定金) still shows the amount paid as loaded, the deposit is
    // its deposit receipt's amount instead (0 without one).
    ContractFields printedFields() const;

    QPushButton *resetButton() const { return m_resetButton; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *designButton() const { return m_designButton; }

    // "重填": fresh numbers, the fields cleared, the defaults from the
    // settings, today as the signing date, the note list read again.
    void reset();
    // Loads a stored contract, field by field, as a change of it.
    void loadForChange(const ContractFields &fields, qint64 iid);
    // ">>>" beside the buyer and of goods line 1 to 5.
    void lookupCustomer();
    void lookupGoods(int line);
    // Line amounts and totals from the quantities and prices.
    void recalculate();
    // "保存": false when refused (the reason was shown). Throws DbError when
    // the database fails; nothing of the contract is stored then.
    bool save();
    void printPreview();
    void designReport();
    // 修改记录 of the contract opened for change.
    void showHistory();

    // Whether a field or a choice differs from the contract as it was
    // opened, reset or last saved.
    bool isModified() const;
    // Esc and the window's close: a contract with changes is given up only
    // when the operator says so. "返回" closes without asking.
    void reject() override;

Q_SIGNALS:
    // A contract was stored under this automatic number.
    void saved(const QString &zddjh);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setText(const char *column, const QString &text);
    void fillNoteList();
    void copyCustomer(const Query &row);
    void markUnchanged();
    void closeWithoutAsking() { QDialog::reject(); }

    ContractForm *m_form;
    QPushButton *m_resetButton;
    QPushButton *m_printButton;
    QPushButton *m_saveButton;
    QPushButton *m_closeButton;
    QPushButton *m_designButton;
    QPushButton *m_historyButton;
    ContractPrinter *m_printer = nullptr;
    Mode m_mode = Mode::New;
    qint64 m_loadedIid = 0;
    QString m_loadedDeposit; // 付款金额(定金) as loaded for a change
    ContractFields m_unchanged; // the fields as opened, reset or saved
    bool m_recalculating = false;
};
