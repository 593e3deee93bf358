/*
 * Shows contracts in an upper grid and one contract's receipts in a lower one, and runs the
 * commands on them. The grids read the shared queries qhthz and qhkmxcx, and the current row of
 * each is what a command acts on. runQuery reads the conditions, keeps them in m_lastFilter and
 * opens both lists. After a change, reopen repeats that filter and looks for the same contract
 * again. Commands copy what they need from the current row before the lists are reopened, and
 * write through ReceiptStore.
 */
#include "tformhtskgl.h"

#include "datefield.h"
#include "docnumber.h"
#include "enterkeys.h"
#include "gridbinder.h"
#include "gridexport.h"
#include "historydialog.h"
#include "listrefresh.h"
#include "modaldialog.h"
#include "prompter.h"
#include "query.h"
#include "receiptstore.h"
#include "screenfit.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tformxzhk.h"
#include "windowcommand.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>

namespace {

// Taking an initializer_list lets each braced row build a GridColumn, with the defaults for what a
// row leaves out, as the one for zsl does.
QList<GridColumn> columnTable(std::initializer_list<GridColumn> columns)
{
    return QList<GridColumn>(columns);
}

} // namespace

const QList<GridColumn> &TFormhtskgl::contractColumns()
{
    // Built at the first call and kept, so the returned reference stays valid for the program's
    // run.
    static const QList<GridColumn> cols = columnTable({
        { QStringLiteral("htbh"), QStringLiteral("合同编号"), 133, true,
          TypicalText::contractNumber() },
        { QStringLiteral("khmc"), QStringLiteral("买方名称"), 137, true,
          TypicalText::companyName() },
        { QStringLiteral("khdh"), QStringLiteral("电话"), 115, true, TypicalText::phone() },
        { QStringLiteral("qdrq"), QStringLiteral("签订日期"), 90, true, TypicalText::date() },
        { QStringLiteral("jhrq"), QStringLiteral("交货日期"), 90, true, TypicalText::date() },
        { QStringLiteral("zsl"), QStringLiteral("总数量"), 83 },
        { QStringLiteral("zje"), QStringLiteral("总金额"), 101, true, TypicalText::amount() },
        { QStringLiteral("djje"), QStringLiteral("已付金额"), 80, true, TypicalText::amount() },
        { QStringLiteral("wfkje"), QStringLiteral("未付款金额"), 90, true, TypicalText::amount() },
        { QStringLiteral("sfwc"), QStringLiteral("合同完成否"), 75 },
    });
    return cols;
}

const QList<GridColumn> &TFormhtskgl::receiptColumns()
{
    // zddh is not among the columns although the delete question names it; the commands read it
    // from the query, which selects all fields of h_hkb.
    static const QList<GridColumn> cols = columnTable({
        { QStringLiteral("htbh"), QStringLiteral("合同编号"), 195, true,
          TypicalText::contractNumber() },
        { QStringLiteral("sddh"), QStringLiteral("手动单号"), 90, false },
        { QStringLiteral("khmc"), QStringLiteral("买方名称"), 115, true,
          TypicalText::companyName() },
        { QStringLiteral("khdh"), QStringLiteral("联系电话"), 106, true, TypicalText::phone() },
        { QStringLiteral("zy"), QStringLiteral("摘要"), 166 },
        { QStringLiteral("hkje"), QStringLiteral("还款金额"), 90, true, TypicalText::amount() },
        { QStringLiteral("djrq"), QStringLiteral("还款日期"), 98, true, TypicalText::date() },
        { QStringLiteral("czy"), QStringLiteral("操作员"), 90 },
    });
    return cols;
}

TFormhtskgl::TFormhtskgl(QWidget *parent)
    : QWidget(parent)
    , m_buyer(new QLineEdit(this))
    , m_number(new QLineEdit(this))
    , m_from(new DateField(DateField::ButtonMode::ShownWithFocus, this))
    , m_to(new DateField(DateField::ButtonMode::ShownWithFocus, this))
    , m_contracts(new QTableView(this))
    , m_receipts(new QTableView(this))
{
    setObjectName(QStringLiteral("TFormhtskgl"));
    // Its own name keeps the receipt grid's column widths apart from the other grid's.
    m_receipts->setObjectName(QStringLiteral("receipts"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The window has always been titled "Formhtskgl"; the frame at its top
    // carries the heading. Opened maximised, the title shows nowhere.
    setWindowTitle(QStringLiteral("Formhtskgl"));
    setWindowState(Qt::WindowMaximized);
    m_from->setNextFocus(m_to->lineEdit());

    auto *filter = new QGroupBox(QStringLiteral("合同收款情况管理"), this);
    auto *fields = new QHBoxLayout;
    fields->setSpacing(6);
    // Adds one captioned field to the row, with a wider gap before each but the first.
    const auto field = [&](const QString &label, QWidget *w, int least, int width) {
        if (fields->count() > 0)
            fields->addSpacing(12);
        fields->addWidget(new QLabel(label, filter));
        setFlexibleWidth(w, least, width);
        fields->addWidget(w);
    };
    field(QStringLiteral("买方"), m_buyer, 140, 220);
    field(QStringLiteral("合同编号"), m_number, 120, 160);
    field(QStringLiteral("签订日期从"), m_from, 130, 150);
    field(QStringLiteral("到"), m_to, 130, 150);
    fields->addStretch();

    // Builds one framed set of radio buttons and appends them to the list in the order of the
    // texts. runQuery pairs the buttons with filter values by position, so a text moved here must
    // move in its arrays too.
    const auto choices = [&](const QStringList &texts, QList<QRadioButton *> *buttons) {
        auto *frame = new QFrame(filter);
        frame->setFrameShape(QFrame::StyledPanel);
        auto *h = new QHBoxLayout(frame);
        h->setContentsMargins(8, 2, 8, 2);
        // Each frame has its own group, so a choice in one set does not clear the other.
        auto *group = new QButtonGroup(frame);
        for (const QString &t : texts) {
            auto *b = new QRadioButton(t, frame);
            group->addButton(b);
            h->addWidget(b);
            buttons->append(b);
        }
        // One button of each set is thus checked from the start, and the first query lists all
        // contracts of the period.
        buttons->first()->setChecked(true);
        return frame;
    };
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(
        choices({ QStringLiteral("所有"), QStringLiteral("已付清"), QStringLiteral("未付清") },
                &m_payment));
    row->addWidget(choices(
        { QStringLiteral("所有"), QStringLiteral("合同完成"), QStringLiteral("合同未完成") },
        &m_completion));
    row->addSpacing(8);
    const auto addButton
        = [this](QBoxLayout *layout, QWidget *parent, const QString &text, auto slot) {
              auto *b = new QPushButton(text, parent);
              b->setMinimumWidth(80);
              // The slot is a member function pointer, called inside runCommand at each click; a
              // result it returns is dropped.
              connect(b, &QPushButton::clicked, this,
                      [this, slot] { runCommand(this, [&] { (this->*slot)(); }); });
              layout->addWidget(b);
          };
    addButton(row, filter, QStringLiteral("查询"), &TFormhtskgl::runQuery);
    addButton(row, filter, QStringLiteral("合同完成"), &TFormhtskgl::markCompleted);
    addButton(row, filter, QStringLiteral("合同完成取消"), &TFormhtskgl::clearCompleted);
    addButton(row, filter, QStringLiteral("导出汇总到Excel"), &TFormhtskgl::exportContracts);
    row->addStretch();
    QList<QWidget *> conditions = { m_buyer, m_number, m_from, m_to };
    for (QRadioButton *b : m_payment + m_completion)
        conditions << b;
    // Must come after the buttons are added to the filter box, as button() searches the window's
    // children and would return nullptr before that.
    EnterKeys::pressOnEnter(conditions, button(QStringLiteral("查询")));

    auto *filterLayout = new QVBoxLayout(filter);
    filterLayout->setContentsMargins(10, 6, 10, 8);
    filterLayout->addLayout(fields);
    filterLayout->addLayout(row);

    auto *contractBox = new QGroupBox(QStringLiteral("合同信息"));
    auto *contractLayout = new QVBoxLayout(contractBox);
    contractLayout->setContentsMargins(4, 4, 4, 4);
    contractLayout->addWidget(m_contracts);

    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(4, 4, 4, 4);
    pageLayout->addWidget(m_receipts, 1);
    auto *receiptButtons = new QHBoxLayout;
    addButton(receiptButtons, page, QStringLiteral("新增应收款"), &TFormhtskgl::newReceipt);
    addButton(receiptButtons, page, QStringLiteral("删除应收款"), &TFormhtskgl::deleteReceipt);
    addButton(receiptButtons, page, QStringLiteral("修改记录"), &TFormhtskgl::showReceiptHistory);
    addButton(receiptButtons, page, QStringLiteral("合同修改记录"),
              &TFormhtskgl::showContractHistory);
    receiptButtons->addStretch();
    pageLayout->addLayout(receiptButtons);
    auto *tabs = new QTabWidget;
    tabs->addTab(page, QStringLiteral("应收款管理"));

    // The splitter takes over the box and the tabs, which were made without a parent. Extra height
    // is shared 3 to 2 between contracts and receipts, and neither can be dragged shut.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(contractBox);
    split->addWidget(tabs);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(6);
    v->addWidget(filter);
    v->addWidget(split, 1);

    Tdbhouse *db = Tdbhouse::instance();
    // The queries are shared and may still hold rows of an earlier use. Closed before they are
    // bound, they leave hasContract false until the first query has run.
    db->qhthz->close();
    db->qhkmxcx->close();
    GridBinder *binder = GridBinder::bind(m_contracts, db->qhthz_s, contractColumns());
    connect(binder, &GridBinder::rowActivated, this,
            [this] { runCommand(this, [this] { showReceipts(); }); });
    GridBinder::bind(m_receipts, db->qhkmxcx_s, receiptColumns());

    const QDate today = QDate::currentDate();
    // Both ends are included, so this covers 31 days: on 31 March the period starts on 1 March.
    m_from->setText(TextFormat::date(today.addDays(-30)));
    m_to->setText(TextFormat::date(today));
}

TFormhtskgl::~TFormhtskgl()
{
    // The window may go when there is no Tdbhouse instance; then there is nothing to close.
    if (Tdbhouse *db = Tdbhouse::instance()) {
        db->qhthz->close();
        db->qhkmxcx->close();
    }
}

QPushButton *TFormhtskgl::button(const QString &text) const
{
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // The whole caption is compared, which keeps "修改记录" apart from "合同修改记录".
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Group 0 is the payment set, any other number the completion set. The text alone is not enough,
// as both sets have a "所有".
QRadioButton *TFormhtskgl::choice(const QString &text, int group) const
{
    for (QRadioButton *b : group == 0 ? m_payment : m_completion) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

void TFormhtskgl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Set before the query, as a message box opened from it handles events and another show event
    // must not start a second query.
    m_shown = true;
    runQuery();
}

// Tells whether qhthz has a row to read. The commands ask this first, as the list is closed before
// the first query and may be empty after one.
bool TFormhtskgl::hasContract() const
{
    const Query *q = Tdbhouse::instance()->qhthz;
    return q->isOpen() && !q->isEmpty();
}

bool TFormhtskgl::runQuery()
{
    using Filter = ReceivablesQueries::ContractFilter;
    QString message;
    Filter f;
    f.buyer = m_buyer->text();
    f.contractNumber = m_number->text();
    f.from
        = ReceivablesQueries::dateCondition(m_from->text(), QStringLiteral("签订日期从"), &message);
    f.to = ReceivablesQueries::dateCondition(m_to->text(), QStringLiteral("签订日期到"), &message);
    // Checked once both dates are read and before anything is opened, so a wrong date leaves the
    // lists and m_lastFilter as they were.
    if (!message.isEmpty()) {
        Prompter::instance()->warn(message, this);
        return false;
    }
    // In the order of the radio buttons made in the constructor: the second payment button stands
    // for PaidUp, the third for Owing.
    const Filter::Payment payments[]
        = { Filter::Payment::All, Filter::Payment::PaidUp, Filter::Payment::Owing };
    const Filter::Completion completions[]
        = { Filter::Completion::All, Filter::Completion::Completed,
            Filter::Completion::NotCompleted };
    for (int i = 0; i < 3; ++i) {
        if (m_payment[i]->isChecked())
            f.payment = payments[i];
        if (m_completion[i]->isChecked())
            f.completion = completions[i];
    }
    return runCommand(this, [&] {
        Tdbhouse *db = Tdbhouse::instance();
        // Kept before the list is opened, so reopen repeats this query even when opening it
        // failed.
        m_lastFilter = f;
        ReceivablesQueries::openContracts(db, f);
        // With no contract listed, the receipts are opened for an empty number, so those of the
        // contract shown before do not stay in the grid.
        ReceivablesQueries::openContractReceipts(
            db, hasContract() ? db->qhthz->text(QStringLiteral("htbh")) : QString());
    });
}

void TFormhtskgl::showReceipts()
{
    if (!hasContract())
        return;
    const QString htbh = Tdbhouse::instance()->qhthz->text(QStringLiteral("htbh"));
    runCommand(this, [&] { ReceivablesQueries::openContractReceipts(Tdbhouse::instance(), htbh); });
}

// Repeats the last query and not what the fields now hold, so conditions typed since then wait for
// the query button. zddjh names the contract to return to, zddh the receipt, if one is given.
void TFormhtskgl::reopen(const QString &zddjh, const QString &zddh)
{
    if (!m_lastFilter)
        return;
    Tdbhouse *db = Tdbhouse::instance();
    ReceivablesQueries::openContracts(db, *m_lastFilter);
    // Must come before the receipts are opened, as they are read for the current contract. The
    // contract may have left the list: one marked completed no longer matches a filter for
    // uncompleted ones.
    ListRefresh::locate(db->qhthz, { { QStringLiteral("zddjh"), zddjh } });
    ReceivablesQueries::openContractReceipts(
        db, hasContract() ? db->qhthz->text(QStringLiteral("htbh")) : QString());
    if (!zddh.isEmpty())
        ListRefresh::locate(db->qhkmxcx, { { QStringLiteral("zddh"), zddh } });
}

void TFormhtskgl::newReceipt()
{
    if (!hasContract())
        return;
    Tdbhouse *db = Tdbhouse::instance();
    Query *q = db->qhthz;
    // The list comes back to the contract paid, on the receipt stored.
    const QString zddjh = q->text(QStringLiteral("zddjh"));
    const ReceiptContract contract = ReceiptContract::fromCurrentRow(*q);
    QString number;
    // The number is a proposal for the entry window; storing may replace it if another client
    // takes it first. That is why the saved signal's number, not this one, is used to find the
    // receipt.
    if (!runCommand(this, [&] { number = DocNumber::nextReceiptNumber(db); }))
        return;
    ModalDialog entry(new TFormxzhk(this));
    entry->setContract(contract);
    entry->setReceiptNumber(number);
    // Connected before exec, which does not return until the dialog ends. The contract's zddjh is
    // captured by value, since reopening the list replaces the rows it was read from.
    connect(entry.get(), &TFormxzhk::saved, this, [this, zddjh](const QString &zddh) {
        refreshAfterChange(this, [&] { reopen(zddjh, zddh); });
    });
    entry.exec();
}

void TFormhtskgl::showContractHistory()
{
    Tdbhouse *db = Tdbhouse::instance();
    if (!hasContract())
        return;
    // zddjh is the key under which ReceiptStore::setCompleted logs a contract's changes.
    HistoryDialog::show(db, QStringLiteral("h_htb"), db->qhthz->text(QStringLiteral("zddjh")),
                        this);
}

void TFormhtskgl::showReceiptHistory()
{
    Tdbhouse *db = Tdbhouse::instance();
    Query *receipts = db->qhkmxcx;
    // Without a receipt to ask about, the contract's history is shown instead.
    if (!receipts->isOpen() || receipts->isEmpty()) {
        showContractHistory();
        return;
    }
    HistoryDialog::show(db, QStringLiteral("h_hkb"), receipts->text(QStringLiteral("zddh")), this);
}

void TFormhtskgl::deleteReceipt()
{
    Tdbhouse *db = Tdbhouse::instance();
    Query *receipts = db->qhkmxcx;
    if (!hasContract() || !receipts->isOpen() || receipts->isEmpty())
        return;
    // All listed values are taken, not the number alone, as ReceiptStore::remove compares them
    // with the stored row.
    const ListedReceipt receipt = ListedReceipt::fromCurrentRow(*receipts);
    const QString &zddh = receipt.number;
    if (!Prompter::instance()->ask(QStringLiteral("您确定要删除自动单号为：%1记录吗？").arg(zddh),
                                   this, QStringLiteral("询问")))
        return;
    // Tells two outcomes apart: runCommand returns false when the command failed, while removed
    // stays false when the receipt was no longer stored as listed. In the second case the lists
    // are still read again, so the operator sees the present state.
    bool removed = false;
    if (!runCommand(this, [&] { removed = ReceiptStore::remove(db, receipt); }))
        return;
    // The contract list stays on the contract whose receipts are shown.
    const QString zddjh = db->qhthz->text(QStringLiteral("zddjh"));
    // Not run through runCommand, as an error message at this point would read as if the delete
    // had failed.
    try {
        reopen(zddjh);
    } catch (const DbError &) {
        // The receipt is deleted; the lists show it at the next query.
    }
    if (!removed) {
        Prompter::instance()->info(
            QStringLiteral("自动单号为：%1的应收款已不存在，可能已被其他操作员删除。").arg(zddh),
            this);
    }
}

void TFormhtskgl::markCompleted()
{
    setCompletion(true);
}

void TFormhtskgl::clearCompleted()
{
    setCompletion(false);
}

void TFormhtskgl::setCompletion(bool completed)
{
    if (!hasContract())
        return;
    Tdbhouse *db = Tdbhouse::instance();
    Query *q = db->qhthz;
    Prompter *p = Prompter::instance();
    const QString sfwc = q->text(QStringLiteral("sfwc"));
    const QString htbh = q->text(QStringLiteral("htbh"));
    // This tests the value in the list, which may be older than the database. A contract with
    // neither text in sfwc passes both tests and can be set either way.
    if (completed && sfwc == QStringLiteral("是")) {
        p->info(QStringLiteral("此合同已经是完成状态，不能再设置"), this);
        return;
    }
    if (!completed && sfwc == QStringLiteral("否")) {
        p->info(QStringLiteral("此合同已经是未完成状态，不用取消"), this);
        return;
    }
    const QString question = completed
        ? QStringLiteral("您确定要把合同编号为:%1记录设置为完成状态吗？").arg(htbh)
        : QStringLiteral("您确定要把合同编号为:%1的合同状态设置为没有完成状态吗？").arg(htbh);
    if (!p->ask(question, this, QStringLiteral("询问")))
        return;
    // iid addresses the row to update, zddjh finds the contract in the reopened list, and htbh
    // names it in the messages.
    const qint64 iid = q->whole(QStringLiteral("iid"));
    const QString zddjh = q->text(QStringLiteral("zddjh"));
    bool changed = false;
    if (!runCommand(this, [&] { changed = ReceiptStore::setCompleted(db, iid, completed); }))
        return;
    // Comes before the warning, whose text sends the operator to the refreshed list.
    refreshAfterChange(this, [&] { reopen(zddjh); });
    if (!changed) {
        p->warn(QStringLiteral(
                    "合同编号为:%1的合同已被其他操作员修改或删除，没有设置，请查看刷新后的列表。")
                    .arg(htbh),
                this);
    }
}

void TFormhtskgl::exportContracts()
{
    // Exports the contracts and not the receipts; with an empty list nothing happens.
    if (hasContract())
        GridExport::exportGrid(m_contracts);
}
