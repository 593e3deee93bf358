#include "tformcpcx.h"

#include "goodsstore.h"
#include "gridbinder.h"
#include "gridcolumns.h"
#include "gridexport.h"
#include "prompter.h"
#include "query.h"
#include "recordcountbar.h"
#include "tdbhouse.h"
#include "tformdyzl.h"
#include "tformxzcp.h"
#include "windowcommand.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFormcpcx::TFormcpcx(QWidget *parent)
    : QWidget(parent)
    , m_list(Tdbhouse::instance()->qcpcx)
    , m_text(new QLineEdit(this))
    , m_grid(new QTableView(this))
    , m_status(new RecordCountBar(m_list, this))
{
    setObjectName(QStringLiteral("TFormcpcx"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("产品管理"));
    setWindowState(Qt::WindowMaximized);

    m_text->setObjectName(QStringLiteral("searchText"));
    m_text->setMinimumWidth(180);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("名称/规格型号"), this));
    bar->addWidget(m_text);
    bar->addWidget(new QLabel(QStringLiteral("(支持模糊查询)"), this));
    bar->addSpacing(8);
    auto addButton = [this, bar](const QString &text, void (TFormcpcx::*slot)()) {
        auto *b = new QPushButton(text, this);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    addButton(QStringLiteral("查询"), &TFormcpcx::search);
    addButton(QStringLiteral("新增"), &TFormcpcx::addGoods);
    addButton(QStringLiteral("修改"), &TFormcpcx::changeGoods);
    addButton(QStringLiteral("删除"), &TFormcpcx::deleteGoods);
    addButton(QStringLiteral("导出Excel"), &TFormcpcx::exportList);
    addButton(QStringLiteral("导入数据"), &TFormcpcx::importGoods);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    bar->addWidget(back);
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    bar->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);

    GridBinder::bind(m_grid, Tdbhouse::instance()->qcpcx_s, GridColumns::goodsList());
    connect(m_text, &QLineEdit::returnPressed, this, &TFormcpcx::search);
}

void TFormcpcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_searched) {
        m_searched = true;
        search();
    }
}

void TFormcpcx::closeEvent(QCloseEvent *event)
{
    m_list->close();
    QWidget::closeEvent(event);
}

bool TFormcpcx::hasRow() const
{
    return m_list->isOpen() && !m_list->isEmpty() && !m_list->eof();
}

void TFormcpcx::search()
{
    runCommand(this, [this] { GoodsStore::search(m_list, m_text->text()); });
}

void TFormcpcx::addGoods()
{
    TFormxzcp editor(this);
    editor.exec();
}

void TFormcpcx::changeGoods()
{
    if (!hasRow())
        return;
    TFormxzcp editor(this);
    editor.edit(GoodsStore::fromCurrentRow(m_list));
    editor.exec();
}

void TFormcpcx::deleteGoods()
{
    if (!hasRow())
        return;
    const qint64 iid = m_list->whole(QStringLiteral("iid"));
    if (!Prompter::instance()->question(this, QStringLiteral("您确定要删除选择的这条记录吗？"),
                                        QStringLiteral("询问")))
        return;
    runCommand(this, [this, iid] {
        GoodsStore::remove(Tdbhouse::instance(), iid);
        const int row = m_list->row();
        m_list->close();
        m_list->open();
        m_list->setRow(std::min(row, std::max(0, m_list->rowCount() - 1)));
    });
}

void TFormcpcx::exportList()
{
    if (m_list->isOpen() && !m_list->isEmpty())
        GridExport::exportGrid(m_grid);
}

void TFormcpcx::importGoods()
{
    TFormdyzl import(this);
    import.exec();
}
