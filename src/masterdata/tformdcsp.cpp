#include "tformdcsp.h"

#include "goodsstore.h"
#include "gridbinder.h"
#include "gridcolumns.h"
#include "gridpick.h"
#include "query.h"
#include "tdbhouse.h"
#include "windowcommand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFormdcsp::TFormdcsp(QWidget *parent)
    : QDialog(parent)
    , m_list(Tdbhouse::instance()->qdcsp)
    , m_text(new QLineEdit(this))
    , m_grid(new QTableView(this))
{
    setObjectName(QStringLiteral("TFormdcsp"));
    setWindowTitle(QStringLiteral("产品信息"));
    resize(660, 420);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("请输入规格型号"), this));
    m_text->setMinimumWidth(180);
    bar->addWidget(m_text);
    auto *searchButton = new QPushButton(QStringLiteral("查询"), this);
    bar->addWidget(searchButton);
    bar->addStretch(1);
    auto *okButton = new QPushButton(QStringLiteral("确定"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), this);
    bar->addWidget(okButton);
    bar->addWidget(cancelButton);
    for (QPushButton *b : { searchButton, okButton, cancelButton })
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);

    GridBinder::bind(m_grid, Tdbhouse::instance()->qdcsp_s, GridColumns::goodsPicker());
    GridPick::install(m_grid, [this] { choose(); });
    connect(searchButton, &QPushButton::clicked, this, &TFormdcsp::search);
    connect(m_text, &QLineEdit::returnPressed, this, &TFormdcsp::search);
    connect(okButton, &QPushButton::clicked, this, &TFormdcsp::choose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormdcsp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_grid->setFocus();
}

void TFormdcsp::search()
{
    runCommand(this, [this] { GoodsStore::pickerSearch(m_list, m_text->text()); });
}

void TFormdcsp::choose()
{
    if (m_list->isOpen() && !m_list->isEmpty() && !m_list->eof())
        accept();
}
