/*
 * Edits one contract in a modal form, either a new one or a stored one. prepareNew or
 * prepareChange comes first and sets the mode, the loaded identity and the loaded deposit; the
 * values themselves live in m_form, and fields() takes a snapshot of them. Clearing, defaults,
 * loading and copying a buyer all walk ContractColumn::all(), whose order matters because changed
 * quantities and prices start recalculate. save hands a snapshot with the loaded values to
 * ContractStore and announces the stored number through saved. m_unchanged is the snapshot that
 * decides whether closing must ask first.
 */
#include "tformxzhtr.h"

#include "contractform.h"
#include "contractprinter.h"
#include "contractqueries.h"
#include "customerstore.h"
#include "decimal.h"
#include "docnumber.h"
#include "historydialog.h"
#include "modaldialog.h"
#include "prompter.h"
#include "query.h"
#include "recalculation.h"
#include "screencentre.h"
#include "session.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tformdckhxx.h"
#include "tformdcsp.h"
#include "tglobal.h"
#include "windowcommand.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

// Names a field of a goods line: lineKey("sl", 2) gives "sl2".
QString lineKey(const char *field, int line)
{
    return QString::fromLatin1(field) + QString::number(line);
}

} // namespace

TFormxzhtr::TFormxzhtr(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_form(new ContractForm(this))
{
    setObjectName(QStringLiteral("TFormxzhtr"));
    setWindowTitle(QStringLiteral("编辑合同"));
    setModal(true);

    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would
    // then click one of them; setAutoDefault(false) prevents that.
    const auto button = [this](const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        b->setMinimumWidth(88);
        connect(b, &QPushButton::clicked, this,
                [this, slot] { runCommand(this, [&] { (this->*slot)(); }); });
        return b;
    };
    m_resetButton = button(QStringLiteral("重填"), &TFormxzhtr::reset);
    m_printButton = button(QStringLiteral("打印预览"), &TFormxzhtr::printPreview);
    m_saveButton = button(QStringLiteral("保存"), &TFormxzhtr::save);
    m_closeButton = button(QStringLiteral("返回"), &TFormxzhtr::closeWithoutAsking);
    m_designButton = button(QStringLiteral("报表设计"), &TFormxzhtr::designReport);
    m_historyButton = button(QStringLiteral("修改记录"), &TFormxzhtr::showHistory);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    for (QPushButton *b : { m_resetButton, m_printButton, m_saveButton, m_closeButton,
                            m_designButton, m_historyButton })
        buttons->addWidget(b);
    buttons->addStretch();

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 4, 10, 6);
    v->setSpacing(4);
    v->addWidget(m_form);
    v->addLayout(buttons);

    connect(m_form->customerButton(), &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { lookupCustomer(); }); });
    // Goods lines count from 1. The handlers copy n, since they run after the loop has ended.
    for (int n = 1; n <= ContractFields::lineCount; ++n) {
        connect(m_form->goodsButton(n), &QPushButton::clicked, this,
                [this, n] { runCommand(this, [this, n] { lookupGoods(n); }); });
        // textChanged fires for setText as well as for typing, so prices filled in by loading or
        // by a lookup are recalculated too.
        for (const char *field : { "sl", "dj" })
            connect(m_form->edit(lineKey(field, n)), &QLineEdit::textChanged, this,
                    &TFormxzhtr::recalculate);
    }
    // The form a clerk knows, readable on a 1366x768 screen.
    const QSize hint = sizeHint();
    setFixedSize(std::max(944, hint.width()), hint.height());
}

void TFormxzhtr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

void TFormxzhtr::setText(const char *column, const QString &text)
{
    m_form->edit(QString::fromLatin1(column))->setText(text);
}

ContractFields TFormxzhtr::fields() const
{
    return m_form->fields();
}

ContractFields TFormxzhtr::printedFields() const
{
    ContractFields f = fields();
    if (m_mode != Mode::Change)
        return f;
    // A blank deposit counts as 0 on both sides, so a field that was loaded blank and now shows
    // "0" is still unchanged.
    const auto shown
        = TextFormat::parseDecimal(f.djje.trimmed().isEmpty() ? QStringLiteral("0") : f.djje);
    const auto loaded = TextFormat::parseDecimal(
        m_loadedDeposit.trimmed().isEmpty() ? QStringLiteral("0") : m_loadedDeposit);
    // Compared as amounts, not as texts: "100" and "100.00" are the same deposit. A text that is
    // no number is printed as it stands.
    if (!shown || !loaded || Decimal::fromDouble(*shown) != Decimal::fromDouble(*loaded))
        return f; // a deposit typed in: printed as typed
    if (const auto deposit = ContractStore::storedDeposit(Tdbhouse::instance(), f.zddjh))
        f.djje = TextFormat::decimal(*deposit);
    return f;
}

void TFormxzhtr::showHistory()
{
    HistoryDialog::show(Tdbhouse::instance(), QStringLiteral("h_htb"), fields().zddjh, this);
}

void TFormxzhtr::prepareNew()
{
    // reset leaves the mode, the identity and the loaded deposit alone, so they are cleared here;
    // otherwise save would pass on those of an earlier contract.
    m_mode = Mode::New;
    m_loadedIid = 0;
    m_loadedDeposit.clear();
    reset();
}

void TFormxzhtr::prepareChange(const Query &row)
{
    m_mode = Mode::Change;
    reset();
    // Another reset would put fresh numbers on the form while m_loadedIid still points to the
    // stored contract.
    m_resetButton->hide();
    loadForChange(ContractFields::fromRow(row), row.whole(QStringLiteral("iid")));
}

void TFormxzhtr::reset()
{
    Tdbhouse *db = Tdbhouse::instance();
    // Both numbers are drawn before any field is touched, so a DbError thrown here leaves the form
    // as it was.
    const QString zddjh = DocNumber::nextContractNumber(db, session().userId);
    const QString htbh = DocNumber::nextContractNumber(db, session().userId);

    // In the order of the columns: the buyer goes before the lines, so that
    // clearing the lines computes nothing. The choices stay as they are.
    for (const ContractColumn &c : ContractColumn::all()) {
        if (c.kind != ContractColumn::Kind::Choice && m_form->holds(c.name))
            m_form->setText(c.name, QString());
    }
    const TGlobal &s = *TGlobal::instance();
    // A second pass after the clearing. Columns without a setting stay blank, and the numbers and
    // date written below win over any default.
    for (const ContractColumn &c : ContractColumn::all()) {
        if (c.setting)
            m_form->setText(c.name, s.*c.setting);
    }
    setText("zddjh", zddjh);
    setText("htbh", htbh);
    setText("qdrq", TextFormat::date(QDate::currentDate()));
    fillNoteList();
    // Comes last, so that the defaults and fresh numbers don't count as the operator's changes.
    markUnchanged();
}

void TFormxzhtr::fillNoteList()
{
    QComboBox *box = m_form->noteBox();
    box->clear();
    box->setEditText(QString());
    box->addItems(ContractQueries::notes(Tdbhouse::instance()));
    // Adding items to an empty combo box makes the first one current and shows its text, so index
    // and text are cleared once more.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

void TFormxzhtr::loadForChange(const ContractFields &f, qint64 iid)
{
    m_mode = Mode::Change;
    m_loadedIid = iid;
    // Kept as loaded: save passes it to the store, and printedFields compares the shown deposit
    // with it.
    m_loadedDeposit = f.djje;

    // Field by field, in the order of the columns: the buyer comes before the
    // lines, so the quantities and prices loaded run the recalculation as
    // typed ones do, and the totals and the deposit come after them.
    for (const ContractColumn &c : ContractColumn::all()) {
        if (c.hasField() && m_form->holds(c.name))
            m_form->setText(c.name, c.text(f));
    }
    // The snapshot is read back from the form, not taken from f, so whatever the recalculation
    // altered during loading doesn't count as a change.
    markUnchanged();
}

void TFormxzhtr::lookupCustomer()
{
    Query *q = Tdbhouse::instance()->qdckhxx;
    CustomerStore::searchByName(q, m_form->edit(QStringLiteral("khmc"))->text());
    if (q->isEmpty()) {
        q->close();
        Prompter::instance()->info(QStringLiteral("没有您需要查询的数据"), this);
        return;
    }
    // The picker is given no query; the chosen row is afterwards read from the shared qdckhxx,
    // which must not be moved or reopened in between.
    ModalDialog picker(new TFormdckhxx(this));
    const bool chosen = picker.exec();
    // Gone with the editor, which was closed while the picker ran.
    if (picker.isGone())
        return;
    if (chosen)
        copyCustomer(*q);
}

void TFormxzhtr::copyCustomer(const Query &row)
{
    for (const ContractColumn &c : ContractColumn::all()) {
        // Columns without a customer counterpart are skipped, so goods lines and contract numbers
        // survive a change of buyer.
        if (!c.customerColumn.isEmpty())
            m_form->setText(c.name, row.text(c.customerColumn));
    }
}

void TFormxzhtr::lookupGoods(int line)
{
    Tdbhouse *db = Tdbhouse::instance();
    QLineEdit *name = m_form->edit(lineKey("bdmc", line));
    QLineEdit *spec = m_form->edit(lineKey("gg", line));
    QLineEdit *price = m_form->edit(lineKey("dj", line));

    ContractQueries::findGoods(db, name->text());
    Query *q = db->qdcsp;
    if (q->isEmpty()) {
        q->close();
        Prompter::instance()->info(QStringLiteral("没有您需要查询的记录！"), this);
        return;
    }
    ModalDialog picker(new TFormdcsp(this));
    const bool chosen = picker.exec();
    // Must precede any use of name, spec and price, which belong to this editor's form and are
    // gone with it.
    if (picker.isGone())
        return;
    if (chosen) {
        name->setText(q->text(QStringLiteral("spmc")));
        spec->setText(q->text(QStringLiteral("gg")));
        m_form->edit(lineKey("dw", line))->setText(q->text(QStringLiteral("dw")));
        price->setText(TextFormat::decimal(q->number(QStringLiteral("dj"))));
    }

    // The price last agreed with this buyer replaces the catalogue price,
    // also when nothing was chosen.
    if (TGlobal::instance()->strjyjg != QStringLiteral("是"))
        return;
    // Name and specification are read again here, so after a choice the price is sought for the
    // goods picked, not for the text typed before. With a catalogue price of 12 and an agreed one
    // of 11.5, the field ends at 11.5; without an agreed price it keeps what it has.
    if (const std::optional<double> agreed = ContractStore::agreedPrice(
            db, m_form->edit(QStringLiteral("khmc"))->text(), name->text(), spec->text()))
        price->setText(TextFormat::decimal(*agreed));
}

void TFormxzhtr::recalculate()
{
    // Writing the results changes quantity and price fields again; those
    // nested changes are part of this one run.
    if (m_recalculating)
        return;
    m_recalculating = true;
    // One snapshot is computed and written back, so fields already rewritten can't feed into the
    // results.
    ContractFields f = m_form->fields();
    Recalculation::run(f);
    // Equal texts are left alone, because setText would move the cursor to the end while the
    // operator is typing.
    const auto put = [this](const QString &column, const QString &text) {
        QLineEdit *e = m_form->edit(column);
        if (e->text() != text)
            e->setText(text);
    };
    // The numbers: the lines' quantities, prices and amounts, the totals
    // and the deposit.
    for (const ContractColumn &c : ContractColumn::all()) {
        if (c.kind == ContractColumn::Kind::Number && m_form->holds(c.name))
            put(c.name, c.text(f));
    }
    // Cleared only after the last write; while it is set, every change of quantity or price is
    // ignored.
    m_recalculating = false;
}

bool TFormxzhtr::save()
{
    ContractStore::SaveRequest request;
    request.fields = fields();
    request.mode = m_mode;
    request.loadedIid = m_loadedIid;
    request.loadedDeposit = m_loadedDeposit;
    request.operatorCode = session().operatorCode;
    request.userId = session().userId;
    const ContractStore::SaveResult r
        = ContractStore::save(Tdbhouse::instance(), request, *TGlobal::instance());
    // The store names the field at fault, and the focus goes there after the message, if the form
    // has a widget for it.
    if (!r.saved) {
        Prompter::instance()->warn(r.message, this);
        if (QWidget *w = m_form->focusWidget(r.field))
            w->setFocus(Qt::OtherFocusReason);
        return false;
    }

    // The number the operator saw before saving. The store may have assigned another, and the
    // message below then names both.
    const QString shown = request.fields.zddjh;
    // The form takes the stored numbers before saved is emitted, so a receiver that reads the
    // editor finds the same ones.
    setText("zddjh", r.zddjh);
    setText("htbh", r.htbh);
    Q_EMIT saved(r.zddjh);
    // A change ends in accept, which doesn't pass through reject, so no question about unsaved
    // changes appears.
    if (!r.created) {
        Prompter::instance()->info(QStringLiteral("修改成功！"), this);
        accept();
        return true;
    }
    QString text = QStringLiteral("新增成功！");
    if (r.zddjh != shown) {
        text += QStringLiteral(
                    "\n自动编号 %1 已被其他合同占用，本合同已改用自动编号 %2，合同编号 %3。")
                    .arg(shown, r.zddjh, r.htbh);
    }
    Prompter::instance()->info(text, this);
    // The mode stays New and fresh numbers are drawn, so the next save creates a further contract.
    reset();
    return true;
}

void TFormxzhtr::markUnchanged()
{
    m_unchanged = m_form->fields();
}

bool TFormxzhtr::isModified() const
{
    // Compares values, not edits: a text typed and then put back counts as unmodified, while a
    // total altered by recalculation counts as modified.
    return m_form->fields() != m_unchanged;
}

void TFormxzhtr::reject()
{
    if (isModified()) {
        const QPointer<TFormxzhtr> self(this);
        const bool discard = Prompter::instance()->ask(
            QStringLiteral("合同内容已修改，确定放弃修改吗？"), this, QStringLiteral("询问"));
        // The editor may have gone with its window while the question was open.
        if (!self || !discard)
            return;
    }
    // The base class call ends the dialog. "返回" calls it directly through closeWithoutAsking and
    // so skips the question.
    QDialog::reject();
}

void TFormxzhtr::printPreview()
{
    // The printer receives the editor itself, not a snapshot, and so can ask it for printedFields.
    if (m_printer)
        m_printer->printPreview(this);
    else
        Prompter::instance()->info(QStringLiteral("打印功能尚未安装"), this);
}

void TFormxzhtr::designReport()
{
    if (m_printer)
        m_printer->designReport(this);
    else
        Prompter::instance()->info(QStringLiteral("打印功能尚未安装"), this);
}
