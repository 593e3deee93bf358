/*
 * Lays out a search line above a grid and lets the user pick a row of a statement it is given. The
 * search button and Enter in the text run the search function from the constructor; the OK button
 * and the grid's Enter or double-click end in choose(). The dialog hands back no value: the
 * statement's current row is the result, so the caller must read it before moving or rerunning the
 * statement.
 */
#include "pickerdialog.h"

#include "gridpick.h"
#include "query.h"
#include "screencentre.h"
#include "screenfit.h"
#include "windowcommand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

PickerDialog::PickerDialog(const Setup &setup, Search search, QWidget *parent)
    : QDialog(parent)
    , m_list(setup.list)
    , m_search(std::move(search))
    , m_centred(setup.centred)
    , m_text(new QLineEdit(this))
    , m_grid(new QTableView(this))
{
    setObjectName(setup.objectName);
    setWindowTitle(setup.title);
    fitToScreen(this, setup.size);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(setup.prompt, this));
    m_text->setMinimumWidth(setup.textWidth);
    bar->addWidget(m_text);
    auto *searchButton = new QPushButton(QStringLiteral("查询"), this);
    bar->addWidget(searchButton);
    bar->addStretch(1);
    auto *okButton = new QPushButton(QStringLiteral("确定"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), this);
    bar->addWidget(okButton);
    bar->addWidget(cancelButton);
    // With auto-default on, Enter in the search text would also press a button of the dialog, not
    // just start the search.
    for (QPushButton *b : { searchButton, okButton, cancelButton })
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);

    GridBinder::bind(m_grid, setup.model, setup.columns);
    GridPick::install(m_grid, [this] { choose(); });
    connect(searchButton, &QPushButton::clicked, this, &PickerDialog::search);
    connect(m_text, &QLineEdit::returnPressed, this, &PickerDialog::search);
    connect(okButton, &QPushButton::clicked, this, &PickerDialog::choose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void PickerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_centred)
        centreOnScreen(this);
    // The rows are there before the dialog opens, so the arrow keys and Enter work on them at
    // once.
    m_grid->setFocus();
}

void PickerDialog::search()
{
    runCommand(this, [this] { m_search(m_list, m_text->text()); });
}

void PickerDialog::choose()
{
    // Without a current row the dialog stays open, so a caller that sees Accepted can read the row
    // unchecked.
    if (m_list->isOpen() && !m_list->isEmpty() && !m_list->eof())
        accept();
}
