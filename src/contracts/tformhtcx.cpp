/*
 * Lists contracts by buyer, number and signing date, and starts the editor, deletion and export
 * from the selected row. A search goes through runQuery() and open(), which remembers the filter,
 * fills the shared query and starts a separate count for the status bar. After a change or
 * deletion the window tries to patch the one row and adjust the figures, and falls back to reading
 * again when that cannot work. The remembered filter, the query's current row and m_figures are
 * the state these paths share.
 */
#include "tformhtcx.h"

#include "backgroundreader.h"
#include "contractfields.h"
#include "datefield.h"
#include "dberror.h"
#include "enterkeys.h"
#include "gridbinder.h"
#include "gridexport.h"
#include "listrefresh.h"
#include "modaldialog.h"
#include "pagefetcher.h"
#include "prompter.h"
#include "query.h"
#include "querymodel.h"
#include "screenfit.h"
#include "statuspanels.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tformxzhtr.h"
#include "windowcommand.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>

namespace {

// A typical value of a listed column whose values are longer than its 80
// pixels; empty for the others.
QString typicalValue(const QString &column)
{
    // Built once, on the first call. A column missing from the table yields an empty string, which
    // columns() passes on as it is.
    static const QHash<QString, QString> typical = [] {
        QHash<QString, QString> t {
            { QStringLiteral("cjmc"), TypicalText::companyName() },
            { QStringLiteral("khmc"), TypicalText::companyName() },
            { QStringLiteral("khmc2"), TypicalText::companyName() },
            { QStringLiteral("htbh"), TypicalText::contractNumber() },
            { QStringLiteral("qdrq"), TypicalText::date() },
            { QStringLiteral("zje"), TypicalText::amount() },
            { QStringLiteral("khdz"), TypicalText::address() },
            { QStringLiteral("khdh"), TypicalText::phone() },
            { QStringLiteral("khcz"), TypicalText::phone() },
            { QStringLiteral("khyh"), TypicalText::bank() },
            { QStringLiteral("khkh"), TypicalText::account() },
            { QStringLiteral("cjdh"), TypicalText::phone() },
            { QStringLiteral("cjcz"), TypicalText::phone() },
        };
        for (int line = 1; line <= 5; ++line) {
            t.insert(QStringLiteral("bdmc%1").arg(line), TypicalText::goodsName());
            t.insert(QStringLiteral("gg%1").arg(line), TypicalText::goodsModel());
            t.insert(QStringLiteral("je%1").arg(line), TypicalText::amount());
        }
        return t;
    }();
    return typical.value(column);
}

} // namespace

const QList<GridColumn> &TFormhtcx::columns()
{
    // Columns without a list title are left out; the rest keep the order of ContractColumn::all().
    // The list is shared by all windows of this type.
    static const QList<GridColumn> cols = [] {
        QList<GridColumn> list;
        for (const ContractColumn &c : ContractColumn::all()) {
            if (!c.listTitle.isEmpty())
                list.append({ c.name, c.listTitle, 80, true, typicalValue(c.name) });
        }
        return list;
    }();
    return cols;
}

TFormhtcx::TFormhtcx(QWidget *parent)
    : ListWindow(QStringLiteral("TFormhtcx"),
                 QStringLiteral("合同管理"),
                 Tdbhouse::instance()->qhtcx,
                 parent)
    , m_khmc(new QLineEdit(this))
    , m_htbh(new QLineEdit(this))
    , m_from(new DateField(DateField::ButtonMode::ShownWithFocus, this))
    , m_to(new DateField(DateField::ButtonMode::ShownWithFocus, this))
    , m_grid(new QTableView(this))
    , m_status(new StatusPanels(this))
    , m_counter(new BackgroundReader(QStringLiteral("listfigures"), this))
{
    setWindowState(Qt::WindowMaximized);
    m_from->setNextFocus(m_to->lineEdit());

    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *fields = new QHBoxLayout;
    fields->setSpacing(6);
    // The fields take their full widths where the window has the room and
    // narrow down to what a name or date needs on a small screen.
    const auto field = [&](const QString &label, QWidget *w, int least, int width) {
        // The extra gap goes between fields only, so the first label starts at the edge of the
        // box.
        if (fields->count() > 0)
            fields->addSpacing(12);
        fields->addWidget(new QLabel(label, box));
        setFlexibleWidth(w, least, width);
        fields->addWidget(w);
    };
    field(QStringLiteral("客户名称"), m_khmc, 140, 220);
    field(QStringLiteral("合同编号"), m_htbh, 120, 160);
    field(QStringLiteral("签订日期从"), m_from, 130, 150);
    field(QStringLiteral("到"), m_to, 130, 150);
    fields->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The slot's type is left open because the commands differ in it: runQuery() and close()
    // return bool, others return nothing. The result is dropped, and each click goes through
    // runCommand().
    const auto command = [&](const QString &text, auto slot) {
        addButton(buttons, text, [this, slot] {
            runCommand(this, [&] { (this->*slot)(); });
        })->setMinimumWidth(80);
    };
    command(QStringLiteral("查询"), &TFormhtcx::runQuery);
    command(QStringLiteral("新增"), &TFormhtcx::newContract);
    command(QStringLiteral("修改"), &TFormhtcx::changeContract);
    command(QStringLiteral("删除"), &TFormhtcx::deleteContract);
    command(QStringLiteral("导出Excel"), &TFormhtcx::exportList);
    command(QStringLiteral("返回"), &TFormhtcx::close);
    buttons->addStretch(1);
    // Has to follow the command() calls, because button() looks the search button up by its
    // caption.
    EnterKeys::pressOnEnter({ m_khmc, m_htbh, m_from, m_to }, button(QStringLiteral("查询")));

    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(10, 6, 10, 8);
    boxLayout->addLayout(fields);
    boxLayout->addLayout(buttons);

    layOut(box, m_grid, m_status);

    Tdbhouse *db = Tdbhouse::instance();
    // The query belongs to Tdbhouse and not to this window, so rows from earlier use are dropped
    // before the grid is bound.
    db->qhtcx->close();
    GridBinder::bind(m_grid, db->qhtcx_s, columns());
    // The pages after the first are read in the background as the grid
    // scrolls: a long list never holds the window up while it is read.
    db->qhtcx_s->setFetcher(new PageFetcher(db->qhtcx, this));
    // A page read as the grid scrolls that fails ends the list there; the
    // message waits until the grid's own event is over.
    connect(
        db->qhtcx_s, &QueryModel::fetchFailed, this,
        [this](const QString &message) {
            Prompter::instance()->warn(QStringLiteral("读取列表的后续记录时出错：%1").arg(message),
                                       this);
        },
        Qt::QueuedConnection);
    connect(m_counter, &BackgroundReader::failed, this, [this](const QString &message) {
        Prompter::instance()->warn(
            QStringLiteral("统计合同的总记录数和总金额时出错：%1").arg(message), this);
    });
    connect(m_grid, &QTableView::doubleClicked, this,
            [this] { runCommand(this, [this] { changeContract(); }); });

    // The first search, run from showEvent(), reads these texts, so they must be filled in here.
    // Opened on 31 March, the range starts on 1 March.
    const QDate today = QDate::currentDate();
    m_from->setText(TextFormat::date(today.addDays(-30)));
    m_to->setText(TextFormat::date(today));
}

TFormhtcx::~TFormhtcx()
{
    // A count being read is stopped before the window it reports to goes.
    delete m_counter;
}

void TFormhtcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt also sends show events when a window is restored or shown again; the flag keeps those
    // from repeating the first search and losing the user's place.
    if (m_shown)
        return;
    m_shown = true;
    runCommand(this, [this] { runQuery(); });
}

bool TFormhtcx::runQuery()
{
    const ContractQueries::Parsed p
        = ContractQueries::parse({ m_khmc->text(), m_htbh->text(), m_from->text(), m_to->text() });
    // Unusable input leaves the current list and the remembered filter as they were, so rerun()
    // still repeats the last accepted search.
    if (!p.filter) {
        Prompter::instance()->warn(p.message, this);
        return false;
    }
    open(*p.filter);
    return true;
}

void TFormhtcx::open(const ContractQueries::ListFilter &filter)
{
    Tdbhouse *db = Tdbhouse::instance();
    // Remembered before the list is opened: countFigures() reads it, and rerun() can retry the
    // same search if opening throws.
    m_lastFilter = filter;
    ContractQueries::openList(db, filter);
    countFigures();
}

bool TFormhtcx::figuresPending() const
{
    return m_counter->isReading();
}

void TFormhtcx::countFigures()
{
    if (!m_lastFilter)
        return;
    m_status->clearFigures();
    // The reading step gets its own copy of the filter and its own database object, so a new
    // search may replace m_lastFilter meanwhile. The window's members are touched only in the
    // function it returns.
    const ContractQueries::ListFilter filter = *m_lastFilter;
    m_counter->read(Tdbhouse::instance(), [this, filter](Tdbhouse *own) -> std::function<void()> {
        const ContractQueries::Figures figures = ContractQueries::listFigures(own, filter);
        return [this, figures] {
            m_figures = figures;
            showFigures();
            Q_EMIT figuresShown();
        };
    });
}

void TFormhtcx::showChanged(qint64 iid, const QString &zddjh)
{
    // When the row cannot be patched, the list is shown again at the contract, found by its
    // automatic number.
    if (!putBack(iid, zddjh))
        showStored({ { QStringLiteral("zddjh"), zddjh } });
}

void TFormhtcx::showFigures()
{
    m_status->setFigures(m_figures.count, m_figures.total);
}

void TFormhtcx::followChange(int count, double total)
{
    // While a count is running, m_figures is still the old result and the running count may or may
    // not include this change, so counting starts over. Otherwise the difference is added: with 12
    // contracts totalling 5000, deleting one of 800 gives 11 and 4200.
    if (figuresPending()) {
        countFigures();
        return;
    }
    m_figures.count += count;
    m_figures.total += total;
    showFigures();
}

bool TFormhtcx::putBack(qint64 iid, const QString &zddjh)
{
    Tdbhouse *db = Tdbhouse::instance();
    Query *q = db->qhtcx;
    // The grid still holds the identity from before the save, so the row is found by that, and the
    // fresh record by the automatic number.
    const int row = ListRefresh::rowOf(q, { { QStringLiteral("iid"), QString::number(iid) } });
    if (row < 0)
        return false;
    double amountChange = 0;
    try {
        // A change stores the contract anew: its number stays, its identity
        // does not.
        const QSqlRecord record = ContractQueries::listRow(db, zddjh);
        if (record.isEmpty())
            return false;
        // A contract renumbered away from the number searched for no longer belongs in the list,
        // so patching is given up.
        if (m_lastFilter && !m_lastFilter->htbh.isEmpty()
            && record.value(QStringLiteral("htbh")).toString() != m_lastFilter->htbh)
            return false;
        // The old amount must be read before replaceRow() overwrites it. Going from 1000 to 1200
        // passes 200 on, with the count unchanged.
        const double was = q->valueAt(row, q->columnIndex(QStringLiteral("zje"))).toDouble();
        if (!q->replaceRow(row, record))
            return false;
        amountChange = record.value(QStringLiteral("zje")).toDouble() - was;
    } catch (const DbError &) {
        // The list is read again, which reports what fails.
        return false;
    }
    q->setRow(row);
    followChange(0, amountChange);
    return true;
}

bool TFormhtcx::rerun()
{
    // Without an accepted search there is nothing to repeat.
    if (!m_lastFilter)
        return false;
    open(*m_lastFilter);
    return true;
}

void TFormhtcx::runEditor(TFormxzhtr *editor, qint64 changed)
{
    // Runs inside the editor's save, after the contract is stored: a list
    // that cannot be shown again is reported on its own and never reaches
    // the save. A new contract has its place in the list's order, which
    // only the list read again shows.
    connect(editor, &TFormxzhtr::saved, this, [this, changed](const QString &zddjh) {
        // newContract() leaves this identity at its default and changeContract() passes the row's,
        // so zero stands for a new contract.
        if (changed)
            showChanged(changed, zddjh);
        else
            showStored({ { QStringLiteral("zddjh"), zddjh } });
    });
    editor->exec();
}

void TFormhtcx::newContract()
{
    ModalDialog editor(new TFormxzhtr(this));
    editor->setPrinter(m_printer);
    editor->prepareNew();
    runEditor(editor.get());
}

void TFormhtcx::changeContract()
{
    Query *q = Tdbhouse::instance()->qhtcx;
    if (!q->isOpen() || q->isEmpty())
        return;
    ModalDialog editor(new TFormxzhtr(this));
    editor->setPrinter(m_printer);
    // Taken before the editor runs, since the save handler needs the identity the row had when it
    // was opened.
    const qint64 iid = q->whole(QStringLiteral("iid"));
    editor->prepareChange(*q);
    runEditor(editor.get(), iid);
}

void TFormhtcx::deleteContract()
{
    Query *q = Tdbhouse::instance()->qhtcx;
    if (!q->isOpen() || q->isEmpty())
        return;
    if (!Prompter::instance()->ask(QStringLiteral("您确定要删除选中的这条记录吗？"), this,
                                   QStringLiteral("询问")))
        return;
    // Row and amount are noted first, because they describe the current row, which is about to go.
    // If the deletion throws, neither the list nor the figures are touched.
    const int row = q->row();
    const double amount = q->number(QStringLiteral("zje"));
    ContractQueries::deleteContract(Tdbhouse::instance(), q->whole(QStringLiteral("iid")));
    // The row leaves the list; the others stay as they were read.
    q->removeRow(row);
    followChange(-1, -amount);
}

void TFormhtcx::exportList()
{
    Query *q = Tdbhouse::instance()->qhtcx;
    if (q->isOpen() && !q->isEmpty())
        GridExport::exportGrid(m_grid);
}
