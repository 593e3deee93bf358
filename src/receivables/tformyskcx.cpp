/*
 * Shows two independent lists on two tabs, the debt of each buyer and the receipts of a period,
 * each with its own total and its own BackgroundReader. A query empties its list, then passes the
 * reader a function in two stages: the outer one works only on the Tdbhouse it is given and takes
 * the rows out of it, and the function it returns puts those rows into the shared queries and
 * updates the window. Widgets are therefore touched only before the read and in the returned part.
 * readDone() follows both success and failure.
 */
#include "tformyskcx.h"

#include "application.h"
#include "backgroundreader.h"
#include "datefield.h"
#include "enterkeys.h"
#include "gridbinder.h"
#include "gridexport.h"
#include "owedmodel.h"
#include "prompter.h"
#include "query.h"
#include "receivablesqueries.h"
#include "screenfit.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "windowcommand.h"
#include "wrappingrow.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>

namespace {

// Shows every cell centred.
class CentredDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call has to come first: it fills the option from the model, alignment included, and
    // would overwrite a value set before it.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
    }
};

// Searches below the given widget only. Both tabs have a button 导出Excel, so a search from the
// window would find whichever came first.
QPushButton *findButton(const QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. expr1001 is the field that holds the buyer's total.
const QList<GridColumn> &TFormyskcx::owedColumns()
{
    static const QList<GridColumn> cols = {
        { QStringLiteral("khmc"), QStringLiteral("买方名称"), 193, true,
          TypicalText::companyName() },
        { QStringLiteral("expr1001"), QStringLiteral("总欠款金额"), 180, true,
          TypicalText::amount() },
    };
    return cols;
}

const QList<GridColumn> &TFormyskcx::receiptColumns()
{
    static const QList<GridColumn> cols = {
        { QStringLiteral("zddh"), QStringLiteral("自动单号"), 150, true,
          TypicalText::receiptNumber() },
        { QStringLiteral("sddh"), QStringLiteral("手动单号"), 123 },
        { QStringLiteral("htbh"), QStringLiteral("合同编号"), 123, true,
          TypicalText::contractNumber() },
        { QStringLiteral("khmc"), QStringLiteral("客户姓名"), 170, true,
          TypicalText::companyName() },
        { QStringLiteral("khdh"), QStringLiteral("联系电话"), 115, true, TypicalText::phone() },
        { QStringLiteral("zy"), QStringLiteral("摘要"), 220 },
        { QStringLiteral("hkje"), QStringLiteral("还款金额"), 80, true, TypicalText::amount() },
        { QStringLiteral("djrq"), QStringLiteral("还款日期"), 80, true, TypicalText::date() },
        { QStringLiteral("czy"), QStringLiteral("操作员"), 57 },
    };
    return cols;
}

// Most widgets are made without a parent and get one when their layout or tab is installed. The
// order matters: the tabs must be in place before button() can look into them, and the models must
// exist before the first show starts a read.
TFormyskcx::TFormyskcx(QWidget *parent)
    : QWidget(parent)
    , m_pages(new QTabWidget(this))
    , m_owedBuyer(new QLineEdit)
    , m_receiptBuyer(new QLineEdit)
    , m_from(new DateField(DateField::ButtonMode::ShownWithFocus))
    , m_to(new DateField(DateField::ButtonMode::ShownWithFocus))
    , m_byDate(new QRadioButton(QStringLiteral("按日期排序")))
    , m_byBuyer(new QRadioButton(QStringLiteral("按客户排序")))
    , m_owed(new QTableView)
    , m_receipts(new QTableView)
    , m_owedReader(new BackgroundReader(QStringLiteral("owed"), this))
    , m_receiptReader(new BackgroundReader(QStringLiteral("receipts"), this))
{
    setObjectName(QStringLiteral("TFormyskcx"));
    // Its own name keeps the receipt grid's column widths apart from the other grid's.
    m_receipts->setObjectName(QStringLiteral("receipts"));
    // Closing the window destroys it, and with that runs the destructor that stops the reads and
    // closes the lists.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("合同应收款查询统计"));
    setWindowState(Qt::WindowMaximized);
    m_from->setNextFocus(m_to->lineEdit());

    // Takes slots of different return types, such as countOwed() and queryReceipts(); a returned
    // value is dropped, as queryReceipts() has already warned the user itself. Each click goes
    // through runCommand().
    const auto addButton = [this](QBoxLayout *layout, const QString &text, auto slot) {
        auto *b = new QPushButton(text);
        b->setMinimumWidth(80);
        connect(b, &QPushButton::clicked, this,
                [this, slot] { runCommand(this, [&] { (this->*slot)(); }); });
        layout->addWidget(b);
    };
    const auto labelled
        = [](QBoxLayout *layout, const QString &label, QWidget *w, int least, int width) {
              layout->addWidget(new QLabel(label));
              setFlexibleWidth(w, least, width);
              layout->addWidget(w);
              layout->addSpacing(12);
          };

    auto *owedPage = new QWidget;
    auto *owedConditions = new QHBoxLayout;
    owedConditions->setSpacing(6);
    labelled(owedConditions, QStringLiteral("买方名称"), m_owedBuyer, 140, 220);
    addButton(owedConditions, QStringLiteral("统计"), &TFormyskcx::countOwed);
    addButton(owedConditions, QStringLiteral("导出Excel"), &TFormyskcx::exportOwed);
    owedConditions->addStretch();
    auto *owedLayout = new QVBoxLayout(owedPage);
    owedLayout->setContentsMargins(6, 6, 6, 0);
    owedLayout->addLayout(owedConditions);
    owedLayout->addWidget(m_owed, 1);
    owedLayout->addWidget(totalBar(QStringLiteral("总欠款金额"), &m_owedTotal));

    auto *receiptPage = new QWidget;
    auto *receiptFields = new QHBoxLayout;
    receiptFields->setSpacing(6);
    labelled(receiptFields, QStringLiteral("买方名称"), m_receiptBuyer, 120, 200);
    labelled(receiptFields, QStringLiteral("还款日期从"), m_from, 130, 150);
    labelled(receiptFields, QStringLiteral("到"), m_to, 130, 150);
    auto *receiptConditions = new QHBoxLayout;
    receiptConditions->setSpacing(6);
    // The group makes the two choices exclusive. queryReceipts() looks at m_byBuyer alone, so the
    // date order is simply the case where that one is off.
    auto *order = new QButtonGroup(receiptPage);
    order->addButton(m_byDate);
    order->addButton(m_byBuyer);
    m_byDate->setChecked(true);
    receiptConditions->addWidget(m_byDate);
    receiptConditions->addWidget(m_byBuyer);
    receiptConditions->addSpacing(12);
    addButton(receiptConditions, QStringLiteral("查询"), &TFormyskcx::queryReceipts);
    addButton(receiptConditions, QStringLiteral("导出Excel"), &TFormyskcx::exportReceipts);
    receiptConditions->addStretch();
    auto *receiptLayout = new QVBoxLayout(receiptPage);
    receiptLayout->setContentsMargins(6, 6, 6, 0);
    receiptLayout->addWidget(new WrappingRow(receiptFields, receiptConditions));
    receiptLayout->addWidget(m_receipts, 1);
    receiptLayout->addWidget(totalBar(QStringLiteral("总还款金额"), &m_receiptTotal));

    m_pages->addTab(owedPage, QStringLiteral("买方欠款汇总"));
    m_pages->addTab(receiptPage, QStringLiteral("买方名称还款明细"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->addWidget(m_pages);
    // button() reaches the pages through the tab widget, so these lookups work only after both
    // addTab() calls.
    EnterKeys::pressOnEnter({ m_owedBuyer }, button(QStringLiteral("统计"), 0));
    EnterKeys::pressOnEnter({ m_receiptBuyer, m_from, m_to, m_byDate, m_byBuyer },
                            button(QStringLiteral("查询"), 1));

    Tdbhouse *db = Tdbhouse::instance();
    // The queries are shared through Tdbhouse and may still hold rows from elsewhere; closing them
    // makes both grids start empty.
    db->qzqk->close();
    db->qhkmx->close();
    m_owedModel = new OwedModel(db->qzqk, this);
    GridBinder::bind(m_owed, m_owedModel, owedColumns());
    m_owed->setItemDelegate(new CentredDelegate(m_owed));
    GridBinder::bind(m_receipts, db->qhkmx_s, receiptColumns());

    const QDate today = QDate::currentDate();
    // The period starts 30 days back: opened on 31 March, the window proposes 1 March to 31 March.
    m_from->setText(TextFormat::date(today.addDays(-30)));
    m_to->setText(TextFormat::date(today));

    // Each reader reports to the total of its own page, so a failure on one leaves the figure of
    // the other alone.
    connect(m_owedReader, &BackgroundReader::failed, this,
            [this](const QString &message) { readFailed(m_owedTotal, message); });
    connect(m_receiptReader, &BackgroundReader::failed, this,
            [this](const QString &message) { readFailed(m_receiptTotal, message); });
}

TFormyskcx::~TFormyskcx()
{
    // A running read is stopped before the lists it would fill are closed.
    delete m_owedReader;
    // Deleted by hand because QObject would delete its children only after this body has ended,
    // when the queries below are already closed.
    delete m_receiptReader;
    if (Tdbhouse *db = Tdbhouse::instance()) {
        db->qzqk->close();
        db->qhkmx->close();
    }
}

// Returns the bar and hands the value label back through the pointer, which is how m_owedTotal and
// m_receiptTotal get set. The constructor must have called it for both before a read can write its
// state there.
QStatusBar *TFormyskcx::totalBar(const QString &caption, QLabel **value)
{
    auto *bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    auto *title = new QLabel(caption);
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumWidth(120);
    *value = new QLabel(TextFormat::decimal(0));
    (*value)->setMinimumWidth(220);
    for (QLabel *l : { title, *value }) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(l);
    }
    return bar;
}

// While the page is being read this is the notice 正在读取… and not a number, so wait for readDone()
// before using it as a figure.
QString TFormyskcx::owedTotalText() const
{
    return m_owedTotal->text();
}

QString TFormyskcx::receiptTotalText() const
{
    return m_receiptTotal->text();
}

// The page must be 0 or 1: for another index the tab widget gives null, and findButton() uses the
// widget without a test.
QPushButton *TFormyskcx::button(const QString &text, int page) const
{
    return findButton(m_pages->widget(page), text);
}

void TFormyskcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again, for example when a minimised window is restored; the flag keeps
    // those from starting another read. Only the debts are read at first, and the receipts wait
    // for their button.
    if (m_shown)
        return;
    m_shown = true;
    countOwed();
}

// Returns as soon as the read has been handed over; the result arrives later, with readDone().
void TFormyskcx::countOwed()
{
    Tdbhouse *db = Tdbhouse::instance();
    // The old totals go before the rows do, so no figure of the last read can appear beside rows
    // of the next.
    m_owedModel->setTotals({});
    db->qzqk->close();
    m_owedTotal->setText(QStringLiteral("正在读取…"));
    // Copied here so that the read does not touch the line edit, and what is typed meanwhile has
    // no effect on it.
    const QString buyer = m_owedBuyer->text();
    m_owedReader->read(db, [this, buyer](Tdbhouse *own) -> std::function<void()> {
        const ReceivablesQueries::OwedTotals owed
            = ReceivablesQueries::openOwedPerBuyer(own, buyer);
        // The rows are taken out of the reader's own query so that they outlive it. A shared
        // pointer is used because a std::function must be copyable; copying it then copies no
        // rows.
        const std::shared_ptr<Query::Result> rows = own->qzqk->takeResult();
        // Captures by value, since the locals of the outer function are gone when this runs. The
        // totals per buyer are set before the rows are adopted, so the model already has the
        // matching figures when the rows appear.
        return [this, owed, rows] {
            m_owedModel->setTotals(owed.perBuyer);
            Tdbhouse::instance()->qzqk->adoptResult(*rows);
            m_owedTotal->setText(TextFormat::decimal(owed.total));
            Q_EMIT readDone();
        };
    });
}

// True means only that the read was started; the rows and the sum are there at readDone(). The
// filter is a copy, so later changes to the fields do not reach the running read.
bool TFormyskcx::queryReceipts()
{
    QString message;
    ReceivablesQueries::ReceiptFilter f;
    f.buyer = m_receiptBuyer->text();
    f.from
        = ReceivablesQueries::dateCondition(m_from->text(), QStringLiteral("还款日期从"), &message);
    f.to = ReceivablesQueries::dateCondition(m_to->text(), QStringLiteral("还款日期到"), &message);
    f.byBuyer = m_byBuyer->isChecked();
    // Tested before anything is closed, which is what keeps the old list and total on a bad date.
    // A blank date leaves no message and so does not stop the query.
    if (!message.isEmpty()) {
        Prompter::instance()->warn(message, this);
        return false;
    }
    Tdbhouse *db = Tdbhouse::instance();
    db->qhkmx->close();
    m_receiptTotal->setText(QStringLiteral("正在读取…"));
    m_receiptReader->read(db, [this, f](Tdbhouse *own) -> std::function<void()> {
        const double sum = ReceivablesQueries::openReceipts(own, f);
        const std::shared_ptr<Query::Result> rows = own->qhkmx->takeResult();
        return [this, sum, rows] {
            Tdbhouse::instance()->qhkmx->adoptResult(*rows);
            m_receiptTotal->setText(TextFormat::decimal(sum));
            Q_EMIT readDone();
        };
    });
    return true;
}

bool TFormyskcx::isReading() const
{
    return m_owedReader->isReading() || m_receiptReader->isReading();
}

// The rows were already removed when the read began, so only the notice in the total has to be
// replaced. readDone() comes after the report, so a listener waiting for the end is released on
// failure too.
void TFormyskcx::readFailed(QLabel *total, const QString &message)
{
    total->setText(TextFormat::decimal(0));
    Application::reportError(message, this);
    Q_EMIT readDone();
}

// During a read the query is closed, so the export does nothing then, just as with an empty list;
// neither case shows a message.
void TFormyskcx::exportOwed()
{
    const Query *q = Tdbhouse::instance()->qzqk;
    if (q->isOpen() && !q->isEmpty())
        GridExport::exportGrid(m_owed);
}

// As with the debts: queryReceipts() closes qhkmx first, so nothing half read can be exported.
void TFormyskcx::exportReceipts()
{
    const Query *q = Tdbhouse::instance()->qhkmx;
    if (q->isOpen() && !q->isEmpty())
        GridExport::exportGrid(m_receipts);
}
