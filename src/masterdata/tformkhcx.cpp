/*
 * Lets the operator find customers by name and phone, and add, change, delete or export them from
 * a grid. The query behind list() carries the shared state: search() fills it, and changing and
 * deleting work on its current row. Adding and changing both end in runEditor(), which feeds the
 * editor's saves back into the list through showStored(). Database work started here goes through
 * runCommand(), whose result decides whether a following step runs.
 */
#include "tformkhcx.h"

#include "customerstore.h"
#include "gridbinder.h"
#include "gridcolumns.h"
#include "gridexport.h"
#include "modaldialog.h"
#include "prompter.h"
#include "query.h"
#include "recordcountbar.h"
#include "tdbhouse.h"
#include "tformxzkh.h"
#include "windowcommand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

TFormkhcx::TFormkhcx(QWidget *parent)
    : ListWindow(QStringLiteral("TFormkhcx"),
                 QStringLiteral("买方信息管理"),
                 Tdbhouse::instance()->qkhcx,
                 parent)
    , m_list(list())
    , m_name(new QLineEdit(this))
    , m_phone(new QLineEdit(this))
    , m_grid(new QTableView(this))
    , m_status(new RecordCountBar(m_list, this))
{
    setWindowState(Qt::WindowMaximized);
    m_name->setObjectName(QStringLiteral("khmc"));
    m_phone->setObjectName(QStringLiteral("khdh"));
    m_name->setMinimumWidth(110);
    m_phone->setMinimumWidth(90);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("客户名称"), this));
    bar->addWidget(m_name);
    bar->addSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("电话"), this));
    bar->addWidget(m_phone);
    bar->addSpacing(8);
    addButton(bar, QStringLiteral("查询"), [this] { search(); });
    addButton(bar, QStringLiteral("新增"), [this] { addCustomer(); });
    addButton(bar, QStringLiteral("修改"), [this] { changeCustomer(); });
    addButton(bar, QStringLiteral("删除"), [this] { deleteCustomer(); });
    addButton(bar, QStringLiteral("导出Excel"), [this] { exportList(); });
    addButton(bar, QStringLiteral("返回"), [this] { close(); });
    bar->addStretch(1);

    layOut(bar, m_grid, m_status);

    GridBinder::bind(m_grid, Tdbhouse::instance()->qkhcx_s, GridColumns::customers());
    connect(m_name, &QLineEdit::returnPressed, this, &TFormkhcx::search);
    connect(m_phone, &QLineEdit::returnPressed, this, &TFormkhcx::search);
}

TFormkhcx::~TFormkhcx() = default;

void TFormkhcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown many times, so the flag keeps the automatic search to the first show.
    // A later show leaves the rows and the current row as they were.
    if (!m_searched) {
        m_searched = true;
        search();
    }
}

void TFormkhcx::search()
{
    runCommand(this, [this] { CustomerStore::search(m_list, m_name->text(), m_phone->text()); });
}

void TFormkhcx::runEditor(TFormxzkh *editor)
{
    // Connected before exec(), which returns only when the dialog has closed, so that a save made
    // while the editor is open reaches the list at once.
    connect(editor, &TFormxzkh::saved, this, [this](const QString &djh) {
        showStored({ { QStringLiteral("djh"), djh } });
    });
    editor->exec();
}

void TFormkhcx::addCustomer()
{
    ModalDialog editor(new TFormxzkh(this));
    // The editor opens only if refill() went through; otherwise the ModalDialog goes out of scope
    // without having been shown.
    if (runCommand(this, [&editor] { editor->refill(); }))
        runEditor(editor.get());
}

void TFormkhcx::changeCustomer()
{
    if (!hasRow())
        return;
    ModalDialog editor(new TFormxzkh(this));
    editor->edit(CustomerStore::fromCurrentRow(m_list));
    runEditor(editor.get());
}

void TFormkhcx::deleteCustomer()
{
    if (!hasRow())
        return;
    // The key is copied before the question is asked, so the customer deleted is the one that was
    // current when the command began.
    const QString djh = m_list->text(QStringLiteral("djh"));
    if (!Prompter::instance()->question(this, QStringLiteral("您确定要删除选中的这条记录吗？"),
                                        QStringLiteral("询问")))
        return;
    runCommand(this, [this, &djh] {
        // If remove() throws, showStored() is not reached and the list is not refreshed.
        CustomerStore::remove(Tdbhouse::instance(), djh);
        // The row deleted is gone: the list stays near it.
        showStored({});
    });
}

void TFormkhcx::exportList()
{
    // isOpen() is tested first, so isEmpty() is asked only of an open query. A closed or empty
    // list exports nothing and shows no message.
    if (m_list->isOpen() && !m_list->isEmpty())
        GridExport::exportGrid(m_grid);
}
