/*
 * Lets the user search, pick and delete note phrases held in the shared qzy statement. Searching
 * and deleting go through OtherParams, which reruns the statement that the grid is bound to, while
 * choosing ends the dialog and leaves the current row in place for chosenPhrase(). The three
 * actions on a row rest on hasRow(), so a closed or empty list makes them do nothing.
 */
#include "tformdczyxx.h"

#include "gridbinder.h"
#include "gridcolumns.h"
#include "gridpick.h"
#include "otherparams.h"
#include "query.h"
#include "screencentre.h"
#include "screenfit.h"
#include "tdbhouse.h"
#include "windowcommand.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFormdczyxx::TFormdczyxx(QWidget *parent)
    : QDialog(parent)
    , m_list(Tdbhouse::instance()->qzy)
    , m_text(new QLineEdit(this))
    , m_grid(new QTableView(this))
{
    setObjectName(QStringLiteral("TFormdczyxx"));
    setWindowTitle(QStringLiteral("摘要信息查询"));
    // No caption buttons: "选择" or "返回" ends the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    fitToScreen(this, QSize(560, 420));

    auto *conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *searchButton = new QPushButton(QStringLiteral("查询"), conditions);
    auto *row = new QHBoxLayout(conditions);
    row->addWidget(new QLabel(QStringLiteral("摘要名称"), conditions));
    m_text->setMinimumWidth(160);
    row->addWidget(m_text);
    row->addWidget(new QLabel(QStringLiteral("(支持模糊查询)"), conditions));
    row->addWidget(searchButton);
    row->addStretch(1);

    auto *chooseButton = new QPushButton(QStringLiteral("选择"), this);
    auto *backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *deleteButton = new QPushButton(QStringLiteral("删除"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The search button joins the loop just to lose its auto-default, so that Enter in the text
    // does not press it a second time; it already sits in the group box and is not added to the
    // button row.
    for (QPushButton *b : { searchButton, chooseButton, backButton, deleteButton }) {
        b->setAutoDefault(false);
        if (b != searchButton)
            buttons->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);

    GridBinder::bind(m_grid, Tdbhouse::instance()->qzy_s, GridColumns::phrases());
    GridPick::install(m_grid, [this] { choose(); });
    connect(searchButton, &QPushButton::clicked, this, &TFormdczyxx::search);
    connect(m_text, &QLineEdit::returnPressed, this, &TFormdczyxx::search);
    connect(chooseButton, &QPushButton::clicked, this, &TFormdczyxx::choose);
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteButton, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { deletePhrase(); }); });
}

void TFormdczyxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    // Focus starts in the grid, so Enter chooses the current phrase without a click.
    m_grid->setFocus();
}

bool TFormdczyxx::hasRow() const
{
    // isOpen() comes first, so the row tests are not made on a closed statement; eof() rules out a
    // position behind the last row.
    return m_list->isOpen() && !m_list->isEmpty() && !m_list->eof();
}

QString TFormdczyxx::chosenPhrase() const
{
    // Reads the live row, so the answer changes when qzy is searched or moved again.
    return hasRow() ? m_list->text(QStringLiteral("zymc")) : QString();
}

void TFormdczyxx::search()
{
    runCommand(this, [this] { OtherParams::searchPhrases(m_list, m_text->text()); });
}

void TFormdczyxx::choose()
{
    // Without a row the dialog stays open, and the user can search again or go back.
    if (hasRow())
        accept();
}

void TFormdczyxx::deletePhrase()
{
    if (!hasRow())
        return;
    // Taken before the delete, because the rerun that follows replaces the rows and the current
    // position.
    const qint64 iid = m_list->whole(QStringLiteral("iid"));
    runCommand(this, [this, iid] { OtherParams::deletePhrase(Tdbhouse::instance(), m_list, iid); });
}
