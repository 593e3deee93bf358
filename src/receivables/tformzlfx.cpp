/*
 * Lists how old the debts of each buyer are, with totals in a status bar, a printed report and an
 * export. runQuery() turns the fields into a filter, reads the result and gives it to the model,
 * keeping that filter in m_shown. From then on the printout and the double click work from m_shown
 * and the model's result, not from the fields, so they match the list on screen even after the
 * user has typed new conditions without running them. The settings are read once, at construction,
 * and used for the read, the column titles and the report alike.
 */
#include "tformzlfx.h"

#include "ageingmodel.h"
#include "ageingreport.h"
#include "datefield.h"
#include "enterkeys.h"
#include "gridexport.h"
#include "modaldialog.h"
#include "prompter.h"
#include "readsnapshot.h"
#include "receivablesqueries.h"
#include "reportpreview.h"
#include "screenfit.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tglobal.h"
#include "windowcommand.h"
#include "wrappingrow.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

// Builds the widgets first and looks buttons up only after the layout holds them. A change to the
// ageing settings shows in a window opened afterwards, not in this one.
TFormzlfx::TFormzlfx(QWidget *parent)
    : QWidget(parent)
    , m_buyer(new QLineEdit)
    , m_from(new DateField(DateField::ButtonMode::ShownWithFocus))
    , m_to(new DateField(DateField::ButtonMode::ShownWithFocus))
    , m_cutoff(new DateField(DateField::ButtonMode::ShownWithFocus))
    , m_basis(new QLabel)
    , m_grid(new QTableView)
    , m_model(new AgeingModel(this))
    , m_owedTotal(new QLabel)
    , m_creditTotal(new QLabel)
    , m_buyerCount(new QLabel)
    , m_settings(AgeingSettings::fromSettings(TGlobal::instance()))
{
    setObjectName(QStringLiteral("TFormzlfx"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("应收账龄分析"));
    setWindowState(Qt::WindowMaximized);
    m_from->setNextFocus(m_to->lineEdit());
    // This label is also the last part of conditionsText(), so the printed report names the same
    // starting date as the screen.
    m_basis->setText(m_settings.from == AgeingSettings::From::Delivery
                         ? QStringLiteral("账龄自交货日期起算")
                         : QStringLiteral("账龄自签订日期起算"));
    m_basis->setStyleSheet(QStringLiteral("color: #555;"));

    const auto labelled
        = [](QBoxLayout *layout, const QString &label, QWidget *w, int least, int width) {
              layout->addWidget(new QLabel(label));
              setFlexibleWidth(w, least, width);
              layout->addWidget(w);
              layout->addSpacing(10);
          };
    auto *fields = new QHBoxLayout;
    fields->setSpacing(6);
    labelled(fields, QStringLiteral("买方名称"), m_buyer, 120, 200);
    labelled(fields, QStringLiteral("签订日期从"), m_from, 120, 140);
    labelled(fields, QStringLiteral("到"), m_to, 120, 140);
    labelled(fields, QStringLiteral("截止日期"), m_cutoff, 120, 140);
    m_cutoff->setToolTip(
        QStringLiteral("只计截止日期当天及以前的收款；空白则计全部收款，账龄算到今天"));

    auto *commands = new QHBoxLayout;
    commands->setSpacing(6);
    // The command is called directly and its result dropped; runQuery() does its own reporting and
    // wraps the read in runCommand() itself.
    const auto addButton = [this, commands](const QString &text, auto command) {
        auto *b = new QPushButton(text);
        b->setMinimumWidth(80);
        connect(b, &QPushButton::clicked, this, [this, command] { (this->*command)(); });
        commands->addWidget(b);
    };
    addButton(QStringLiteral("统计"), &TFormzlfx::runQuery);
    addButton(QStringLiteral("打印"), &TFormzlfx::print);
    addButton(QStringLiteral("导出Excel"), &TFormzlfx::exportList);
    commands->addSpacing(10);
    commands->addWidget(m_basis);
    commands->addStretch();

    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSortingEnabled(true);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 means no sort column, so the list first appears in the order the result brings.
    // runQuery() tests for this value before it sorts.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_grid->setToolTip(QStringLiteral("双击一行，查看该买方的合同及收款"));
    // Sends the conditions of the list on show, not those in the fields, so the receiver looks at
    // the same contracts the figures came from. A row without a buyer name is ignored.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const QString buyer = buyerAt(index.row());
        if (buyer.isEmpty())
            return;
        Q_EMIT buyerChosen(buyer, m_shown);
    });

    auto *bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    // The value label gets its caption as object name, which is what statusText() searches for.
    // The title label beside it gets none, so the search cannot hit it by mistake.
    const auto addFigure = [bar](const QString &caption, QLabel *value) {
        auto *title = new QLabel(caption);
        title->setAlignment(Qt::AlignCenter);
        title->setMinimumWidth(90);
        value->setMinimumWidth(150);
        value->setObjectName(caption);
        for (QLabel *l : { title, value }) {
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            bar->addWidget(l);
        }
    };
    addFigure(QStringLiteral("欠款合计"), m_owedTotal);
    addFigure(QStringLiteral("多收款合计"), m_creditTotal);
    addFigure(QStringLiteral("买方数"), m_buyerCount);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(new WrappingRow(fields, commands));
    layout->addWidget(m_grid, 1);
    layout->addWidget(bar);
    // The buttons had no parent until the layout was installed above; before that button() would
    // not have found this one.
    EnterKeys::pressOnEnter({ m_buyer, m_from, m_to, m_cutoff }, button(QStringLiteral("统计")));
    // An empty result still brings the titles, so the column count is right before the widths are
    // set: 190 for the first column, 56 for the second and 92 for the rest. From the second column
    // on these are also the least widths runQuery() starts from.
    m_model->setResult(AgeingResult(), m_settings.bucketTitles());
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, c == 0 ? 190 : (c == 1 ? 56 : 92));
}

QPushButton *TFormzlfx::button(const QString &text) const
{
    for (QPushButton *b : findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// An unknown caption gives an empty string, the same as a label that has no text yet.
QString TFormzlfx::statusText(const QString &caption) const
{
    const auto *label = findChild<QLabel *>(caption);
    return label ? label->text() : QString();
}

// Takes a row as the grid counts it. Rows outside the model's list of buyers give an empty name,
// which callers treat as no buyer.
QString TFormzlfx::buyerAt(int row) const
{
    if (row < 0 || row >= m_model->rows().size())
        return QString();
    return m_model->rows().at(row).buyer;
}

void TFormzlfx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring the window brings further show events; only the first runs the query, so a list
    // the user has set up is not read anew.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    runQuery();
}

// Each date is read only while the ones before it were fine, so the message names the first bad
// field and is not replaced by a later one. Blank dates raise no problem and leave their limit
// unset. The message pointer may be null when the caller needs only the outcome.
std::optional<AgeingFilter> TFormzlfx::filter(QString *message) const
{
    QString problem;
    AgeingFilter f;
    f.buyer = m_buyer->text();
    f.from
        = ReceivablesQueries::dateCondition(m_from->text(), QStringLiteral("签订日期从"), &problem);
    if (problem.isEmpty())
        f.to = ReceivablesQueries::dateCondition(m_to->text(), QStringLiteral("签订日期到"),
                                                 &problem);
    if (problem.isEmpty())
        f.cutoff = ReceivablesQueries::dateCondition(m_cutoff->text(), QStringLiteral("截止日期"),
                                                     &problem);
    if (!problem.isEmpty()) {
        if (message)
            *message = problem;
        return std::nullopt;
    }
    return f;
}

// False for a bad condition as well as for a failed command. The read comes before any change to
// m_shown or the model, so if it breaks off, the list and the conditions kept with it still belong
// together.
bool TFormzlfx::runQuery()
{
    QString message;
    const std::optional<AgeingFilter> f = filter(&message);
    if (!f) {
        Prompter::instance()->warn(message, this);
        return false;
    }
    return runCommand(this, [&] {
        Tdbhouse *db = Tdbhouse::instance();
        AgeingResult result;
        {
            // The inner block ends the snapshot as soon as the data is in memory, so it is not
            // held open through the grid work below.
            ReadSnapshot snapshot(db);
            result = Ageing::read(db, *f, m_settings, QDate::currentDate());
        }
        m_shown = *f;
        m_model->setResult(result, m_settings.bucketTitles());
        // The bold total row is the widest figure: grow a column to show it
        // whole, never narrower than it is.
        for (int c = 1; c < m_model->columnCount(); ++c) {
            // With a width of 92 and contents needing 80 the column goes back to 92; with contents
            // needing 110 it stays at 110. That becomes the least width for the next query, so
            // columns grow and do not shrink. The name column is left out and keeps its width.
            const int least = m_grid->columnWidth(c);
            m_grid->resizeColumnToContents(c);
            if (m_grid->columnWidth(c) < least)
                m_grid->setColumnWidth(c, least);
        }
        const QHeaderView *header = m_grid->horizontalHeader();
        // The new rows come in the order of the result, so the sort the user picked in the header
        // is applied again. Without this the arrow in the header would no longer match the rows.
        if (header->sortIndicatorSection() >= 0)
            m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
        m_owedTotal->setText(TextFormat::decimal(result.total.owed));
        m_creditTotal->setText(TextFormat::decimal(result.total.credit));
        m_buyerCount->setText(QString::number(result.rows.size()));
    });
}

// Describes the list on show for the report. With only one signing date set, the other side of 至
// stays empty; with neither, the part is left out. The closing date comes from the result, so it
// is printed even if the user left that field blank.
QString TFormzlfx::conditionsText() const
{
    QStringList parts;
    if (!m_shown.buyer.isEmpty())
        parts << QStringLiteral("买方名称含“%1”").arg(m_shown.buyer);
    if (m_shown.from || m_shown.to)
        parts << QStringLiteral("签订日期 %1 至 %2")
                     .arg(m_shown.from ? TextFormat::date(*m_shown.from) : QString(),
                          m_shown.to ? TextFormat::date(*m_shown.to) : QString());
    parts << QStringLiteral("截至 %1").arg(TextFormat::date(m_model->result().asOf));
    parts << m_basis->text();
    return parts.join(QStringLiteral("　"));
}

// Gives null when the template cannot be loaded, with the reason left in *error by the loader. The
// data comes from the model, so nothing is read from the database for it here.
ReportPreview *TFormzlfx::createPreview(QString *error)
{
    const std::optional<ReportTemplate> tmpl
        = ReportTemplate::load(AgeingReport::templateFile(), error);
    if (!tmpl)
        return nullptr;
    auto *preview = new ReportPreview(
        *tmpl,
        AgeingReport::data(m_model->result(), m_settings, conditionsText(), QDate::currentDate()),
        this);
    // The name carries the closing date of the figures, not the day of printing: for 5 March 2024
    // it ends in _20240305.
    preview->setDocumentName(QStringLiteral("应收账龄分析_")
                             + m_model->result().asOf.toString(QStringLiteral("yyyyMMdd")));
    return preview;
}

// True means the preview was opened, not that something was printed.
bool TFormzlfx::print()
{
    if (m_model->rows().isEmpty()) {
        Prompter::instance()->warn(QStringLiteral("没有可以打印的欠款！"), this);
        return false;
    }
    QString error;
    ModalDialog preview(createPreview(&error));
    // Has to be tested before exec(), because createPreview() may have given null.
    if (!preview.get()) {
        Prompter::instance()->warn(error, this);
        return false;
    }
    preview.exec();
    return true;
}

// An empty list is passed over without a message, unlike print(), which warns.
void TFormzlfx::exportList()
{
    if (!m_model->rows().isEmpty())
        GridExport::exportGrid(m_grid);
}
