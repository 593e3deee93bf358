/*
 * Shows change log entries as a read-only grid in a dialog. The constructor that takes a database
 * reads the entries and passes them to the other constructor, which sets up the grid and calls
 * fill() to expand each entry into lines. The static show() is the guarded way in: it checks that
 * the history table exists before it builds and runs the dialog.
 */
#include "historydialog.h"

#include "changelog.h"
#include "modaldialog.h"
#include "prompter.h"
#include "tdbhouse.h"
#include "textformat.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The history is read while the arguments are evaluated, before any part of the dialog exists, so
// an error there leaves no half-built window.
HistoryDialog::HistoryDialog(Tdbhouse *db,
                             const QString &table,
                             const QString &key,
                             QWidget *parent)
    : HistoryDialog(ChangeLog::history(db, table, key),
                    QStringLiteral("修改记录 - %1 %2").arg(ChangeLog::tableLabel(table), key),
                    parent)
{
}

HistoryDialog::HistoryDialog(const QList<ChangeLog::Entry> &entries,
                             const QString &title,
                             QWidget *parent)
    : QDialog(parent)
    , m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(title);
    // The order has to match the list of cells in fill(), which places values by position.
    const QStringList titles { QStringLiteral("时间"), QStringLiteral("操作员"),
                               QStringLiteral("机器"), QStringLiteral("操作"),
                               QStringLiteral("字段"), QStringLiteral("原值"),
                               QStringLiteral("新值") };
    m_grid->setColumnCount(int(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Needs the column count set above, because the items are placed in existing columns and the
    // widths are then fitted to them.
    fill(entries);

    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    v->addLayout(buttons);
    resize(820, 420);
}

void HistoryDialog::fill(const QList<ChangeLog::Entry> &entries)
{
    int row = 0;
    for (const ChangeLog::Entry &e : entries) {
        ChangeLog::Fields fields = ChangeLog::fromText(e.text);
        // An entry whose text yields no fields still gets one line, with the last three columns
        // blank. Two entries with three fields and none thus give four lines.
        if (fields.isEmpty())
            fields.append(ChangeLog::Field());
        for (const ChangeLog::Field &f : std::as_const(fields)) {
            m_grid->insertRow(row);
            const QStringList cells { TextFormat::dateTime(e.when),
                                      e.operatorCode,
                                      e.machine,
                                      e.action,
                                      f.name,
                                      f.before,
                                      f.after };
            for (int c = 0; c < cells.size(); ++c)
                m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
            ++row;
        }
    }
    m_grid->resizeColumnsToContents();
}

void HistoryDialog::show(Tdbhouse *db, const QString &table, const QString &key, QWidget *parent)
{
    if (!db->hasHistoryTable()) {
        Prompter::instance()->message(parent, ChangeLog::missingTableMessage(),
                                      QStringLiteral("提示"), Prompter::Icon::Information);
        return;
    }
    // The dialog is a child of parent, so it may be deleted during exec(); nothing here touches it
    // afterwards.
    ModalDialog dialog(new HistoryDialog(db, table, key, parent));
    dialog.exec();
}
