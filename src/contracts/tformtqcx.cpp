/*
 * Lists the contracts due for delivery within a typed number of days. The constructor builds the
 * condition box, closes qtqcx and binds the grid to qtqcx_s, so nothing is listed until runQuery
 * opens the query. runQuery works in a fixed order: it stores the text, parses it, turns it into a
 * date limit, then opens the query and shows the figures. Both queries are reached through the
 * shared Tdbhouse instance, and the days text goes through TGlobal, from where the next window of
 * this kind takes it.
 */
#include "tformtqcx.h"

#include "contractqueries.h"
#include "enterkeys.h"
#include "gridbinder.h"
#include "gridexport.h"
#include "prompter.h"
#include "query.h"
#include "selectonfocus.h"
#include "statuspanels.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tglobal.h"
#include "windowcommand.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

const QList<GridColumn> &Tformtqcx::columns()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid for every caller.
    static const QList<GridColumn> cols = {
        { QStringLiteral("cjmc"), QStringLiteral("卖方"), 118, true, TypicalText::companyName() },
        { QStringLiteral("khmc"), QStringLiteral("买方"), 210, true, TypicalText::companyName() },
        { QStringLiteral("htbh"), QStringLiteral("合同编号"), 152, true,
          TypicalText::contractNumber() },
        { QStringLiteral("qddz"), QStringLiteral("签订地点"), 175, true },
        { QStringLiteral("qdrq"), QStringLiteral("签订时间"), 124, true, TypicalText::date() },
        { QStringLiteral("zje"), QStringLiteral("总金额"), 80, true, TypicalText::amount() },
        { QStringLiteral("jhts"), QStringLiteral("付定金后交货天数"), 113, true },
        { QStringLiteral("jhrq"), QStringLiteral("交货日期"), 94, true, TypicalText::date() },
    };
    return cols;
}

Tformtqcx::Tformtqcx(QWidget *parent)
    : ListWindow(QStringLiteral("Tformtqcx"),
                 QStringLiteral("交货提前查询"),
                 Tdbhouse::instance()->qtqcx,
                 parent)
    , m_days(new QLineEdit(this))
    , m_grid(new QTableView(this))
    , m_status(new StatusPanels(this))
{
    setWindowState(Qt::WindowMaximized);
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    m_days->setFixedWidth(90);
    m_days->setAlignment(Qt::AlignRight);
    selectAllOnFocus(m_days);
    auto *hint = new QLabel(QStringLiteral("(填0则不提前天数)"), box);
    hint->setStyleSheet(QStringLiteral("color: blue;"));
    auto *warning = new QLabel(QStringLiteral("提示：输入了合同交货日期的才能查询！"), box);
    warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    auto *daysLabel = new QLabel(QStringLiteral("交货提前天数"), box);
    auto *daysRow = new QHBoxLayout;
    daysRow->setSpacing(6);
    daysRow->addWidget(daysLabel);
    daysRow->addWidget(m_days);
    auto *hintRow = new QHBoxLayout;
    // Indents the hint by the label's width plus the 6 pixels of spacing set on daysRow, so that
    // it starts under the input field. The two 6s must change together.
    hintRow->addSpacing(daysLabel->sizeHint().width() + 6);
    hintRow->addWidget(hint);
    auto *daysColumn = new QVBoxLayout;
    daysColumn->setSpacing(2);
    daysColumn->addLayout(daysRow);
    daysColumn->addLayout(hintRow);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addLayout(daysColumn);
    row->addSpacing(24);
    row->addWidget(warning, 0, Qt::AlignTop);
    row->addSpacing(24);
    // The click handler takes this and slot by value, because it runs long after the constructor's
    // locals are gone. What a slot returns, such as the bool of runQuery, is dropped here.
    const auto command = [&](const QString &text, auto slot) {
        QPushButton *b
            = addButton(row, text, [this, slot] { runCommand(this, [&] { (this->*slot)(); }); });
        b->setMinimumWidth(80);
        row->setAlignment(b, Qt::AlignTop);
    };
    command(QStringLiteral("查询"), &Tformtqcx::runQuery);
    command(QStringLiteral("导出Excel"), &Tformtqcx::exportList);
    // Must follow the line that adds "查询": the button is looked up by that same text.
    EnterKeys::pressOnEnter({ m_days }, button(QStringLiteral("查询")));
    command(QStringLiteral("返回"), &Tformtqcx::close);
    row->addStretch(1);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(10, 6, 10, 6);
    boxLayout->addLayout(row);

    layOut(box, m_grid, m_status);

    // The grid stays empty until the first query.
    Tdbhouse *db = Tdbhouse::instance();
    db->qtqcx->close();
    GridBinder::bind(m_grid, db->qtqcx_s, columns());
    m_days->setText(TGlobal::instance()->strtqtsr);
}

bool Tformtqcx::runQuery()
{
    // An empty field counts as 0 days, and the 0 is written back so that the operator sees what
    // was asked.
    if (m_days->text().isEmpty())
        m_days->setText(QStringLiteral("0"));
    TGlobal &settings = *TGlobal::instance();
    settings.strtqtsr = m_days->text();
    settings.save();

    const QString text = settings.strtqtsr;
    // Trimmed for parsing only: " 7 " is kept in the settings with its spaces but counts as 7.
    const auto days = TextFormat::parseInt32(text.trimmed());
    if (!days) {
        Prompter::instance()->warn(QStringLiteral("交货提前天数“%1”不是有效的整数！").arg(text),
                                   this);
        return false;
    }
    // A valid whole number can still lead to no usable date, hence a second check with its own
    // message.
    const auto limit = ContractQueries::deliveryLimit(QDate::currentDate(), *days);
    if (!limit) {
        Prompter::instance()->warn(
            QStringLiteral("交货提前天数“%1”超出了可以查询的日期范围！").arg(text), this);
        return false;
    }
    Tdbhouse *db = Tdbhouse::instance();
    // openDue both opens the query and returns the total, so the row count may only be read after
    // it.
    const double total = ContractQueries::openDue(db, *limit);
    m_status->setFigures(db->qtqcx->rowCount(), total);
    return true;
}

void Tformtqcx::exportList()
{
    Query *q = Tdbhouse::instance()->qtqcx;
    // Before the first query there is no open list; then, as with an empty result, the command
    // ends silently.
    if (q->isOpen() && !q->isEmpty())
        GridExport::exportGrid(m_grid);
}
