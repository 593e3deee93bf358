/*
 * Shows the goods in a maximised list window and starts the work on them. The window and its grid
 * share one statement, qcpcx: a search fills it, the editor and the delete change the table and
 * then have the list shown again through showStored(), and the import window reopens the same
 * statement itself. The actions on a single row first ask hasRow() and do nothing without one.
 */
#include "tformcpcx.h"

#include "goodsstore.h"
#include "gridbinder.h"
#include "gridcolumns.h"
#include "gridexport.h"
#include "modaldialog.h"
#include "prompter.h"
#include "query.h"
#include "recordcountbar.h"
#include "tdbhouse.h"
#include "tformdyzl.h"
#include "tformxzcp.h"
#include "windowcommand.h"
#include "wrappingrow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

// The base class must get the statement first, since m_list is read back from it with list(), and
// the count bar is in turn built on m_list.
TFormcpcx::TFormcpcx(QWidget *parent)
    : ListWindow(QStringLiteral("TFormcpcx"),
                 QStringLiteral("产品管理"),
                 Tdbhouse::instance()->qcpcx,
                 parent)
    , m_list(list())
    , m_text(new QLineEdit(this))
    , m_grid(new QTableView(this))
    , m_status(new RecordCountBar(m_list, this))
{
    setWindowState(Qt::WindowMaximized);
    m_text->setObjectName(QStringLiteral("searchText"));
    m_text->setMinimumWidth(180);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("名称/规格型号"), this));
    searchRow->addWidget(m_text);
    searchRow->addWidget(new QLabel(QStringLiteral("(支持模糊查询)"), this));
    auto *bar = new QHBoxLayout;
    addButton(bar, QStringLiteral("查询"), [this] { search(); });
    addButton(bar, QStringLiteral("新增"), [this] { addGoods(); });
    addButton(bar, QStringLiteral("修改"), [this] { changeGoods(); });
    addButton(bar, QStringLiteral("删除"), [this] { deleteGoods(); });
    addButton(bar, QStringLiteral("导出Excel"), [this] { exportList(); });
    addButton(bar, QStringLiteral("导入数据"), [this] { importGoods(); });
    addButton(bar, QStringLiteral("返回"), [this] { close(); });
    bar->addStretch(1);

    layOut(new WrappingRow(searchRow, bar, this), m_grid, m_status);

    GridBinder::bind(m_grid, Tdbhouse::instance()->qcpcx_s, GridColumns::goodsList());
    // Enter in the text does the same as the search button.
    connect(m_text, &QLineEdit::returnPressed, this, &TFormcpcx::search);
}

void TFormcpcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first search waits until the window is shown and runs once; showing the window again
    // later keeps the rows and the search the user left.
    if (!m_searched) {
        m_searched = true;
        search();
    }
}

void TFormcpcx::search()
{
    runCommand(this, [this] { GoodsStore::search(m_list, m_text->text()); });
}

void TFormcpcx::runEditor(TFormxzcp *editor)
{
    // Connected before exec(), because the saves happen while the editor is open. The name and
    // model sent with the signal let showStored() look for the goods just stored.
    connect(editor, &TFormxzcp::saved, this, [this](const QString &spmc, const QString &gg) {
        showStored({ { QStringLiteral("spmc"), spmc }, { QStringLiteral("gg"), gg } });
    });
    editor->exec();
}

void TFormcpcx::addGoods()
{
    ModalDialog editor(new TFormxzcp(this));
    runEditor(editor.get());
}

void TFormcpcx::changeGoods()
{
    if (!hasRow())
        return;
    ModalDialog editor(new TFormxzcp(this));
    // The editor gets the values of the current row before it runs; addGoods() leaves this step
    // out and so starts empty.
    editor->edit(GoodsStore::fromCurrentRow(m_list));
    runEditor(editor.get());
}

void TFormcpcx::deleteGoods()
{
    if (!hasRow())
        return;
    // The identity is taken before the question, so the row that was current when the user clicked
    // is the one deleted.
    const qint64 iid = m_list->whole(QStringLiteral("iid"));
    if (!Prompter::instance()->question(this, QStringLiteral("您确定要删除选择的这条记录吗？"),
                                        QStringLiteral("询问")))
        return;
    runCommand(this, [this, iid] {
        // An exception here skips showStored(), so the list is run again just after a delete that
        // went through.
        GoodsStore::remove(Tdbhouse::instance(), iid);
        // The row deleted is gone: the list stays near it.
        showStored({});
    });
}

void TFormcpcx::exportList()
{
    if (m_list->isOpen() && !m_list->isEmpty())
        GridExport::exportGrid(m_grid);
}

void TFormcpcx::importGoods()
{
    // No refresh is needed afterwards: after a successful import that window lists qcpcx anew,
    // which is this window's statement.
    ModalDialog import(new TFormdyzl(this));
    import.exec();
}
