/*
 * Shows the database's change history in a read-only grid and lets the operator narrow it by date,
 * operator, table and key. The constructor builds the fields and the model on one query object,
 * and the first show fills the operator choices and runs the first search. Each search turns the
 * fields into a filter, reopens that same query and passes the resulting count to the count bar.
 * Access is tested in create(), on the first show and in each search, so a window constructed
 * directly lists nothing for other operators.
 */
#include "tformczrz.h"

#include "databasesetup.h"
#include "datefield.h"
#include "enterkeys.h"
#include "gridbinder.h"
#include "gridexport.h"
#include "historydialog.h"
#include "modaldialog.h"
#include "prompter.h"
#include "query.h"
#include "recordcountbar.h"
#include "screenfit.h"
#include "selectonfocus.h"
#include "session.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "windowcommand.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// The order must match the list in columns(), because HistoryLogModel::data() compares these
// values with the grid's column numbers. A column added or moved in one place has to change in the
// other too.
enum Column { When, Operator, Machine, Table, Key, Action, Content };

} // namespace

QVariant HistoryLogModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QueryModel::data(index, role);
    // The raw value is read under the edit role for both roles, so the conversions below start
    // from the stored data and not from a text already formatted for display.
    const QVariant value = QueryModel::data(index, Qt::EditRole);
    switch (index.column()) {
    case When:
        return role == Qt::DisplayRole ? QVariant(TextFormat::dateTime(value.toDateTime())) : value;
    // The label replaces the stored table name under the edit role as well, so code reading this
    // model never gets the raw name from this column.
    case Table:
        return ChangeLog::tableLabel(value.toString());
    case Content:
        // Only the display joins the lines: a content of two lines "a" and "b" shows as "a；b",
        // while the edit role still returns it with the line break.
        if (role == Qt::DisplayRole)
            return value.toString().replace(u'\n', QStringLiteral("；"));
        return value;
    default:
        return QueryModel::data(index, role);
    }
}

const QList<GridColumn> &TFormczrz::columns()
{
    static const QList<GridColumn> cols = {
        { QStringLiteral("sj"), QStringLiteral("时间"), 140, true,
          QStringLiteral("2026-12-14 23:59:59") },
        { QStringLiteral("czy"), QStringLiteral("操作员"), 70 },
        { QStringLiteral("jqm"), QStringLiteral("机器"), 100 },
        { QStringLiteral("bm"), QStringLiteral("表"), 70, true, QStringLiteral("卖方联系人") },
        { QStringLiteral("jlh"), QStringLiteral("记录"), 140, true, TypicalText::documentNumber() },
        { QStringLiteral("dz"), QStringLiteral("操作"), 50 },
        { QStringLiteral("nr"), QStringLiteral("内容"), 420 },
    };
    return cols;
}

bool TFormczrz::mayOpen()
{
    return session().operatorCode == QLatin1String(DatabaseSetup::adminCode);
}

QString TFormczrz::refusal()
{
    return QStringLiteral("只有系统默认用户admin才能查看操作日志！");
}

QWidget *TFormczrz::create()
{
    // The test comes before the constructor, so a refused operator costs one message and no window
    // is built.
    if (!mayOpen()) {
        Prompter::instance()->info(refusal());
        return nullptr;
    }
    return new TFormczrz;
}

// The base class receives the query first, which is why list() can already be used for the count
// bar among the members. Without a db argument, both the query and m_db fall back to the shared
// Tdbhouse instance.
TFormczrz::TFormczrz(QWidget *parent, Tdbhouse *db)
    : ListWindow(QStringLiteral("TFormczrz"),
                 QStringLiteral("操作日志"),
                 new Query(db ? db : Tdbhouse::instance(), QStringLiteral("qczrz")),
                 parent)
    , m_db(db ? db : Tdbhouse::instance())
    , m_from(new DateField(DateField::ButtonMode::ShownWithFocus, this))
    , m_to(new DateField(DateField::ButtonMode::ShownWithFocus, this))
    , m_operator(new QComboBox(this))
    , m_table(new QComboBox(this))
    , m_key(new QLineEdit(this))
    , m_grid(new QTableView(this))
    , m_count(new RecordCountBar(list(), this))
{
    // The statement object is the window's own and goes with it.
    list()->setParent(this);
    setWindowState(Qt::WindowMaximized);
    m_from->setNextFocus(m_to->lineEdit());
    selectAllOnFocus(m_key);

    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *fields = new QHBoxLayout;
    fields->setSpacing(6);
    // Adds a label and its widget to the row. The extra gap of 10 is left out while the row is
    // empty, so the first label starts at the left edge.
    const auto field = [&](const QString &label, QWidget *w, int least, int width) {
        if (fields->count() > 0)
            fields->addSpacing(10);
        fields->addWidget(new QLabel(label, box));
        setFlexibleWidth(w, least, width);
        fields->addWidget(w);
    };
    field(QStringLiteral("日期从"), m_from, 120, 140);
    field(QStringLiteral("到"), m_to, 120, 140);
    field(QStringLiteral("操作员"), m_operator, 80, 110);
    field(QStringLiteral("表"), m_table, 90, 110);
    field(QStringLiteral("记录"), m_key, 100, 160);
    fields->addStretch();

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The slots return different types, bool for runQuery and void for showDetail, so the inner
    // lambda calls the slot and drops its result.
    const auto command = [&](const QString &text, auto slot) {
        QPushButton *b = addButton(row, text, [this, slot] { (this->*slot)(); });
        b->setMinimumWidth(80);
    };
    command(QStringLiteral("查询"), &TFormczrz::runQuery);
    command(QStringLiteral("详细"), &TFormczrz::showDetail);
    command(QStringLiteral("导出"), &TFormczrz::exportList);
    command(QStringLiteral("关闭"), &TFormczrz::close);
    row->addStretch();
    // The search button is fetched by its caption, so this has to follow the command() calls and
    // use the same text.
    EnterKeys::pressOnEnter({ m_from, m_to, m_operator, m_table, m_key },
                            button(QStringLiteral("查询")));

    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(10, 6, 10, 8);
    boxLayout->addLayout(fields);
    boxLayout->addLayout(row);

    layOut(box, m_grid, m_count);

    m_model = new HistoryLogModel(list(), this);
    GridBinder::bind(m_grid, m_model, columns());
    // The content takes the room the other columns leave.
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A double click does the same as 详细, but has to be wrapped in runCommand here because it does
    // not pass through addButton.
    connect(m_grid, &QTableView::doubleClicked, this,
            [this] { runCommand(this, [this] { showDetail(); }); });

    // The range is set before the first show, whose search reads it from the fields. On 31 March
    // it starts on 1 March.
    const QDate today = QDate::currentDate();
    m_from->setText(TextFormat::date(today.addDays(-30)));
    m_to->setText(TextFormat::date(today));
    // Both 全部 entries carry no data, so filter() reads an empty string from them, whereas the
    // other entries carry the code or table name to search for.
    m_operator->addItem(QStringLiteral("全部"));
    m_table->addItem(QStringLiteral("全部"));
    for (const auto &[table, name] : ChangeLog::tables())
        m_table->addItem(name, table);
}

void TFormczrz::fillChoices()
{
    // The union below reads h_xgjl, so without the history table the box keeps only 全部.
    if (!m_db->hasHistoryTable())
        return;
    // Operators deleted since keep their rows: their codes are choices too.
    Query q(m_db, QStringLiteral("qczrz_czy"));
    // A union drops duplicates, so an operator found in both tables comes back once, and the
    // result is sorted by code.
    q.prepare(QStringLiteral("select dm as czy from userk union select czy from h_xgjl"
                             " order by 1"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString code = q.text(QStringLiteral("czy"));
        // Rows without an operator are skipped, and so is a code the box already lists.
        if (!code.isEmpty() && m_operator->findText(code) < 0)
            m_operator->addItem(code, code);
    }
}

void TFormczrz::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    if (m_shown)
        return;
    // Set before the command runs, so that another show event arriving meanwhile does not start a
    // second first search.
    m_shown = true;
    runCommand(this, [this] {
        // Returns silently, since runQuery() would show the refusal message as soon as the window
        // appears.
        if (!mayOpen())
            return;
        fillChoices();
        runQuery();
    });
}

std::optional<ChangeLog::Filter> TFormczrz::filter()
{
    QString message;
    const auto from = TextFormat::dateField(m_from->text(), QStringLiteral("日期从"),
                                            TextFormat::DateUse::Condition, &message);
    const auto to = TextFormat::dateField(m_to->text(), QStringLiteral("日期到"),
                                          TextFormat::DateUse::Condition, &message);
    // Both dates are parsed before the message is looked at, so a fault in either one stops the
    // search. A field that gives no date and no message leaves its end of the range unset.
    if (!message.isEmpty()) {
        Prompter::instance()->warn(message, this);
        return std::nullopt;
    }
    ChangeLog::Filter f;
    if (from)
        f.from = from->date();
    if (to)
        f.to = to->date();
    f.operatorCode = m_operator->currentData().toString();
    f.table = m_table->currentData().toString();
    f.keyText = m_key->text();
    return f;
}

bool TFormczrz::runQuery()
{
    if (!mayOpen()) {
        Prompter::instance()->info(refusal(), this);
        return false;
    }
    if (!m_db->hasHistoryTable()) {
        Prompter::instance()->info(ChangeLog::missingTableMessage(), this);
        return false;
    }
    // The conditions are checked before the query is touched, which is what keeps the old rows in
    // the grid when a date is wrong.
    const std::optional<ChangeLog::Filter> f = filter();
    if (!f)
        return false;
    m_count->showCount(ChangeLog::openSearch(list(), *f));
    return true;
}

void TFormczrz::showDetail()
{
    if (!hasRow())
        return;
    // The entry is taken from the query's current row and held by value, so the dialog works on
    // its own copy.
    const ChangeLog::Entry e = ChangeLog::entryAt(*list());
    ModalDialog dialog(new HistoryDialog(
        { e }, QStringLiteral("操作日志 - %1 %2").arg(ChangeLog::tableLabel(e.table), e.key),
        this));
    dialog.exec();
}

void TFormczrz::exportList()
{
    // An empty list is left alone without a message.
    if (hasRow())
        GridExport::exportGrid(m_grid);
}
