#include "tformdckhxx.h"

#include "customerstore.h"
#include "gridbinder.h"
#include "gridcolumns.h"
#include "gridpick.h"
#include "query.h"
#include "screencentre.h"
#include "tdbhouse.h"
#include "windowcommand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFormdckhxx::TFormdckhxx(QWidget *parent)
    : QDialog(parent)
    , m_list(Tdbhouse::instance()->qdckhxx)
    , m_text(new QLineEdit(this))
    , m_grid(new QTableView(this))
{
    setObjectName(QStringLiteral("TFormdckhxx"));
    setWindowTitle(QStringLiteral("买方查询"));
    resize(860, 460);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("请输入客户名称或电话"), this));
    m_text->setMinimumWidth(200);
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

    GridBinder::bind(m_grid, Tdbhouse::instance()->qdckhxx_s, GridColumns::customers());
    GridPick::install(m_grid, [this] { choose(); });
    connect(searchButton, &QPushButton::clicked, this, &TFormdckhxx::search);
    connect(m_text, &QLineEdit::returnPressed, this, &TFormdckhxx::search);
    connect(okButton, &QPushButton::clicked, this, &TFormdckhxx::choose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormdckhxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    m_grid->setFocus();
}

void TFormdckhxx::search()
{
    runCommand(this, [this] { CustomerStore::searchByName(m_list, m_text->text()); });
}

void TFormdckhxx::choose()
{
    if (m_list->isOpen() && !m_list->isEmpty() && !m_list->eof())
        accept();
}
