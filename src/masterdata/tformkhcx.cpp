#include "tformkhcx.h"

#include "customerstore.h"
#include "gridbinder.h"
#include "gridcolumns.h"
#include "gridexport.h"
#include "prompter.h"
#include "query.h"
#include "recordcountbar.h"
#include "session.h"
#include "tdbhouse.h"
#include "tformxzkh.h"
#include "windowcommand.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFormkhcx::TFormkhcx(QWidget *parent)
    : QWidget(parent)
    , m_list(Tdbhouse::instance()->qkhcx)
    , m_name(new QLineEdit(this))
    , m_phone(new QLineEdit(this))
    , m_grid(new QTableView(this))
    , m_status(new RecordCountBar(m_list, this))
{
    setObjectName(QStringLiteral("TFormkhcx"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("买方信息管理"));
    setWindowState(Qt::WindowMaximized);

    m_name->setObjectName(QStringLiteral("khmc"));
    m_phone->setObjectName(QStringLiteral("khdh"));
    m_name->setMinimumWidth(160);
    m_phone->setMinimumWidth(120);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("客户名称"), this));
    bar->addWidget(m_name);
    bar->addSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("电话"), this));
    bar->addWidget(m_phone);
    bar->addSpacing(8);
    auto addButton = [this, bar](const QString &text, void (TFormkhcx::*slot)()) {
        auto *b = new QPushButton(text, this);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    addButton(QStringLiteral("查询"), &TFormkhcx::search);
    addButton(QStringLiteral("新增"), &TFormkhcx::addCustomer);
    addButton(QStringLiteral("修改"), &TFormkhcx::changeCustomer);
    addButton(QStringLiteral("删除"), &TFormkhcx::deleteCustomer);
    addButton(QStringLiteral("导出Excel"), &TFormkhcx::exportList);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    bar->addWidget(back);
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    bar->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);

    GridBinder *binder
        = GridBinder::bind(m_grid, Tdbhouse::instance()->qkhcx_s, GridColumns::customers());
    connect(binder, &GridBinder::rowActivated, this, &TFormkhcx::rememberRow);
    connect(m_name, &QLineEdit::returnPressed, this, &TFormkhcx::search);
    connect(m_phone, &QLineEdit::returnPressed, this, &TFormkhcx::search);
}

TFormkhcx::~TFormkhcx() = default;

void TFormkhcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_searched) {
        m_searched = true;
        search();
    }
}

void TFormkhcx::closeEvent(QCloseEvent *event)
{
    m_list->close();
    QWidget::closeEvent(event);
}

bool TFormkhcx::hasRow() const
{
    return m_list->isOpen() && !m_list->isEmpty() && !m_list->eof();
}

void TFormkhcx::rememberRow()
{
    if (hasRow())
        selectedRowKey() = m_list->text(QStringLiteral("djh"));
}

void TFormkhcx::search()
{
    runCommand(this, [this] { CustomerStore::search(m_list, m_name->text(), m_phone->text()); });
}

void TFormkhcx::addCustomer()
{
    TFormxzkh editor(this);
    if (runCommand(this, [&editor] { editor.refill(); }))
        editor.exec();
}

void TFormkhcx::changeCustomer()
{
    if (!hasRow())
        return;
    rememberRow();
    TFormxzkh editor(this);
    editor.edit(CustomerStore::fromCurrentRow(m_list));
    editor.exec();
}

void TFormkhcx::deleteCustomer()
{
    if (!hasRow())
        return;
    const QString djh = m_list->text(QStringLiteral("djh"));
    if (!Prompter::instance()->question(this, QStringLiteral("您确定要删除选中的这条记录吗？"),
                                        QStringLiteral("询问")))
        return;
    runCommand(this, [this, &djh] {
        CustomerStore::remove(Tdbhouse::instance(), djh);
        const int row = m_list->row();
        m_list->close();
        m_list->open();
        m_list->setRow(std::min(row, std::max(0, m_list->rowCount() - 1)));
    });
}

void TFormkhcx::exportList()
{
    if (m_list->isOpen() && !m_list->isEmpty())
        GridExport::exportGrid(m_grid);
}
