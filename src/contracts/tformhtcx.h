#pragma once

#include "contractqueries.h"
#include "gridcolumn.h"
#include "listwindow.h"

#include <optional>

class BackgroundReader;
class ContractPrinter;
class DateField;
class QLineEdit;
class QPushButton;
class QTableView;
class StatusPanels;
class TFormxzhtr;

// The contract list ("合同管理"): finds contracts by buyer, contract number and
// signing date, shows them with their count and total, and opens the editor
// for a new or the selected contract.
class TFormhtcx : public ListWindow
{
    Q_OBJECT

public:
    explicit TFormhtcx(QWidget *parent = nullptr);
    ~TFormhtcx() override;

    // The 54 grid columns: the listed ones of ContractColumn.
    static const QList<GridColumn> &columns();

    // What the editors this list opens print with (ContractPrinter); none
    // by default. The printer outlives the list.
    void setPrinter(ContractPrinter *printer) { m_printer = printer; }
    ContractPrinter *printer() const { return m_printer; }

    QLineEdit *customerField() const { return m_khmc; }
    QLineEdit *numberField() const { return m_htbh; }
    DateField *fromField() const { return m_from; }
    DateField *toField() const { return m_to; }
    QTableView *grid() const { return m_grid; }
    StatusPanels *statusPanels() const { return m_status; }

    // "查询": the list and its count and total from the conditions. A date
    // condition that is no date is reported and nothing changes; returns
    // false then. The list's first rows are shown at once; its count and
    // total follow when they are read (figuresShown()).
    bool runQuery();
    // From the list's reading until its count and total are shown.
    bool figuresPending() const;
    // What the list does after its editor stored a change of the contract
    // that had the identity: the row takes the stored contract (putBack),
    // or else the list is read again and stands on it.
    void showChanged(qint64 iid, const QString &zddjh);
    void newContract();
    void changeContract();
    void deleteContract();
    void exportList();

Q_SIGNALS:
    // The count and total of the list read last are shown.
    void figuresShown();

protected:
    void showEvent(QShowEvent *event) override;
    // The list again with the conditions of the last query.
    bool rerun() override;

private:
    void open(const ContractQueries::ListFilter &filter);
    // Runs the contract editor; the list follows its saves. A contract
    // changed from the list (changed: its identity) is put back in its row.
    void runEditor(TFormxzhtr *editor, qint64 changed = 0);
    // Puts the stored contract (by its number) back in the row of the
    // identity it had, the total
    // following its amount; false when the list must be read again: the row
    // is not among those read, the contract is gone, or its buyer, signing
    // date or number no longer fit where the row stands.
    bool putBack(qint64 iid, const QString &zddjh);
    void showFigures();
    // Reads the list's count and total in the background; the panels stay
    // blank until they are shown.
    void countFigures();
    // The figures after a change of the list's rows by this window: a count
    // still being read may or may not have seen the change, and is read
    // again.
    void followChange(int count, double total);

    QLineEdit *m_khmc;
    QLineEdit *m_htbh;
    DateField *m_from;
    DateField *m_to;
    QTableView *m_grid;
    StatusPanels *m_status;
    ContractPrinter *m_printer = nullptr;
    std::optional<ContractQueries::ListFilter> m_lastFilter;
    ContractQueries::Figures m_figures;
    BackgroundReader *m_counter;
    bool m_shown = false;
};
