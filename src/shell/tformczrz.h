#pragma once

#include "changelog.h"
#include "gridcolumn.h"
#include "listwindow.h"
#include "querymodel.h"

#include <optional>

class DateField;
class QComboBox;
class QLineEdit;
class QTableView;
class RecordCountBar;
class Tdbhouse;

// The rows of the change history as the 操作日志 grid shows them: the time
// with its seconds, the table by its Chinese name, the content on one line
// (the export keeps its line breaks).
class HistoryLogModel : public QueryModel
{
    Q_OBJECT

public:
    using QueryModel::QueryModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// 操作日志: the change history of the whole database, for the built-in
// operator admin alone. Lists the rows of a date range (the last 30 days to
// start with), of one operator, one table, and a key containing a text,
// newest first; shows a row's fields with their old and new values; exports
// the list. Nothing here changes or deletes a row.
class TFormczrz : public ListWindow
{
    Q_OBJECT

public:
    explicit TFormczrz(QWidget *parent = nullptr, Tdbhouse *db = nullptr);

    // Whether the logged-in operator may see the history.
    static bool mayOpen();
    // The window of the menu: for another operator, a message and nullptr.
    static QWidget *create();
    // The message a refusal shows.
    static QString refusal();

    static const QList<GridColumn> &columns();

    DateField *fromField() const { return m_from; }
    DateField *toField() const { return m_to; }
    QComboBox *operatorBox() const { return m_operator; }
    QComboBox *tableBox() const { return m_table; }
    QLineEdit *keyField() const { return m_key; }
    QTableView *grid() const { return m_grid; }
    RecordCountBar *countBar() const { return m_count; }

    // The conditions as the fields hold them; nothing, with the fault
    // reported, when a date is none.
    std::optional<ChangeLog::Filter> filter();
    // "查询": lists the rows of the conditions. A date that is none, or an
    // operator who is not admin, is reported and the list stays as it was;
    // false then.
    bool runQuery();
    // "详细": the fields of the current row with their old and new values.
    void showDetail();
    // "导出": every listed row through the shared grid export.
    void exportList();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillChoices();

    Tdbhouse *m_db;
    DateField *m_from;
    DateField *m_to;
    QComboBox *m_operator;
    QComboBox *m_table;
    QLineEdit *m_key;
    QTableView *m_grid;
    RecordCountBar *m_count;
    HistoryLogModel *m_model;
    bool m_shown = false;
};
