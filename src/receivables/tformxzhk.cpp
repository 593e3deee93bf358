/*
 * Takes one payment against one contract and stores it. setContract() and setReceiptNumber() fill
 * read-only fields before the dialog runs, and those fields are the only place the values are
 * kept: save() reads the contract number, buyer and phone back from them. save() checks the input,
 * hands a NewReceipt to ReceiptStore::record() and shows the number that comes back, which can
 * differ from the one set before. The note can be typed or taken from the stored phrases through
 * lookUpNote(), which uses the shared query qzy and closes it on each way out.
 */
#include "tformxzhk.h"

#include "datefield.h"
#include "enterkeys.h"
#include "modaldialog.h"
#include "otherparams.h"
#include "prompter.h"
#include "query.h"
#include "receiptstore.h"
#include "receivablesqueries.h"
#include "screencentre.h"
#include "selectonfocus.h"
#include "session.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "textlimit.h"
#include "tformdczyxx.h"
#include "windowcommand.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Reads the row the query stands on and does not move it, so the caller must have placed the query
// on the contract wanted. Columns are taken by name; wfkje is the amount still owed and djje the
// amount already paid.
ReceiptContract ReceiptContract::fromCurrentRow(const Query &q)
{
    ReceiptContract c;
    c.number = q.text(QStringLiteral("htbh"));
    c.buyer = q.text(QStringLiteral("khmc"));
    c.phone = q.text(QStringLiteral("khdh"));
    c.total = q.number(QStringLiteral("zje"));
    c.owed = q.number(QStringLiteral("wfkje"));
    c.paid = q.number(QStringLiteral("djje"));
    return c;
}

// The read-only fields can be made in the initialiser list because the QDialog base, their parent,
// is already built by then. CustomizeWindowHint with the title hint alone gives a title bar
// without a close button, so the mouse leaves the dialog through its own buttons.
TFormxzhk::TFormxzhk(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_htbh(readOnlyField())
    , m_khmc(readOnlyField())
    , m_zje(readOnlyField())
    , m_wfkje(readOnlyField())
    , m_djje(readOnlyField())
    , m_khdh(readOnlyField())
    , m_number(readOnlyField())
    , m_manual(new QLineEdit(this))
    , m_amount(new QLineEdit(this))
    , m_note(new QLineEdit(this))
    , m_date(new DateField(DateField::ButtonMode::AlwaysShown, this))
{
    setObjectName(QStringLiteral("TFormxzhk"));
    setWindowTitle(QStringLiteral("应收管理"));
    limitTextLength(m_note, 255);

    const auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    auto *contractBox = new QGroupBox(QStringLiteral("合同信息"), this);
    auto *upper = new QGridLayout(contractBox);
    upper->setHorizontalSpacing(8);
    upper->setVerticalSpacing(8);
    const struct
    {
        const char *text;
        QLineEdit *field;
    } shown[] = {
        { "合同编号", m_htbh },      { "买方名称", m_khmc },       { "本张单销售总额", m_zje },
        { "本张单据总欠", m_wfkje }, { "本张单据已还款", m_djje }, { "客户联系电话", m_khdh },
    };
    // Two fields to a row, each with its label on the left. For i = 3 the row is 3 / 2 = 1, the
    // label goes to column 2 and the field to column 3. The caption doubles as the object name,
    // which is the key shownField() searches by, so changing a caption changes that key too.
    for (int i = 0; i < 6; ++i) {
        const QString text = QString::fromUtf8(shown[i].text);
        shown[i].field->setObjectName(text);
        shown[i].field->setMinimumWidth(190);
        upper->addWidget(label(text), i / 2, (i % 2) * 2);
        upper->addWidget(shown[i].field, i / 2, (i % 2) * 2 + 1);
    }
    upper->setColumnMinimumWidth(2, 110);

    auto *receiptBox = new QGroupBox(QStringLiteral("还款信息"), this);
    auto *lower = new QGridLayout(receiptBox);
    lower->setHorizontalSpacing(8);
    lower->setVerticalSpacing(8);
    m_number->setObjectName(QStringLiteral("自动单号"));
    auto *pick = new QPushButton(QStringLiteral("选择"), receiptBox);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would then
    // press one of them. It is turned off for the three buttons here; Enter in the note field is
    // tied to this one explicitly.
    pick->setAutoDefault(false);
    EnterKeys::pressOnEnter({ m_note }, pick);
    selectAllOnFocus(m_amount);
    connect(pick, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { lookUpNote(); }); });
    auto *noteRow = new QHBoxLayout;
    noteRow->setSpacing(4);
    noteRow->addWidget(m_note, 1);
    noteRow->addWidget(pick);
    lower->addWidget(label(QStringLiteral("自动单号")), 0, 0);
    lower->addWidget(m_number, 0, 1);
    lower->addWidget(label(QStringLiteral("手工单号")), 0, 2);
    lower->addWidget(m_manual, 0, 3);
    lower->addWidget(label(QStringLiteral("还款金额")), 1, 0);
    lower->addWidget(m_amount, 1, 1);
    lower->addWidget(label(QStringLiteral("登记日期")), 1, 2);
    lower->addWidget(m_date, 1, 3);
    lower->addWidget(label(QStringLiteral("还款摘要")), 2, 0);
    lower->addLayout(noteRow, 2, 1, 1, 3);
    lower->setColumnMinimumWidth(1, 190);
    lower->setColumnMinimumWidth(2, 110);
    lower->setColumnMinimumWidth(3, 190);

    auto *save = new QPushButton(QStringLiteral("保存"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    save->setAutoDefault(false);
    back->setAutoDefault(false);
    save->setMinimumWidth(90);
    back->setMinimumWidth(90);
    connect(save, &QPushButton::clicked, this, &TFormxzhk::save);
    connect(back, &QPushButton::clicked, this, &TFormxzhk::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addSpacing(16);
    buttons->addWidget(back);
    buttons->addStretch();

    auto *v = new QVBoxLayout(this);
    // The dialog keeps the size its layout asks for, so the user cannot resize it.
    v->setSizeConstraint(QLayout::SetFixedSize);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(10);
    v->addWidget(contractBox);
    v->addWidget(receiptBox);
    v->addLayout(buttons);

    setTabOrder(m_manual, m_amount);
    // The date field goes in as a whole: naming only its line edit, whose
    // focus it takes, tangles the chain so that Tab never leaves the date.
    setTabOrder(m_amount, m_date);
    setTabOrder(m_date->lineEdit(), m_date->button());
    setTabOrder(m_date->button(), m_note);
    setTabOrder(m_note, pick);
    setTabOrder(pick, save);
    setTabOrder(save, back);

    // Today is only a proposal and can be overwritten. The focus starts on the amount, past the
    // manual number, which save() does not require.
    m_date->setText(TextFormat::date(QDate::currentDate()));
    m_amount->setFocus();
}

void TFormxzhk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

// Focus by click only keeps the field out of the Tab chain while its text can still be selected
// and copied. The base colour is set to the window colour so that it does not look like an input.
QLineEdit *TFormxzhk::readOnlyField()
{
    auto *e = new QLineEdit(this);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
    return e;
}

// The three amounts are formatted for display and are not read back. Number, buyer and phone are,
// by save(), so they go in unformatted.
void TFormxzhk::setContract(const ReceiptContract &c)
{
    m_htbh->setText(c.number);
    m_khmc->setText(c.buyer);
    m_zje->setText(TextFormat::decimal(c.total));
    m_wfkje->setText(TextFormat::decimal(c.owed));
    m_djje->setText(TextFormat::decimal(c.paid));
    m_khdh->setText(c.phone);
}

void TFormxzhk::setReceiptNumber(const QString &number)
{
    m_number->setText(number);
}

QString TFormxzhk::receiptNumber() const
{
    return m_number->text();
}

// Finds one of the read-only fields by its caption, for instance 自动单号; a caption that no field
// carries gives null.
QLineEdit *TFormxzhk::shownField(const QString &label) const
{
    return findChild<QLineEdit *>(label);
}

QPushButton *TFormxzhk::button(const QString &text) const
{
    for (QPushButton *b : findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The typed text is passed to the search as it stands. No match, a failed search or a cancelled
// picker leaves the note unchanged.
void TFormxzhk::lookUpNote()
{
    Tdbhouse *db = Tdbhouse::instance();
    Query *q = db->qzy;
    const bool found = runCommand(this, [&] { OtherParams::searchPhrases(q, m_note->text()); });
    // A failed search is tested first, so the query is not asked about rows it never got.
    if (!found || q->isEmpty()) {
        q->close();
        return;
    }
    if (q->rowCount() == 1) {
        m_note->setText(q->text(QStringLiteral("zymc")));
    } else {
        // The query stays open while the picker runs and is closed only after the choice has been
        // copied into the note.
        ModalDialog picker(new TFormdczyxx(this));
        if (picker.exec())
            m_note->setText(picker->chosenPhrase());
    }
    q->close();
}

// The checks run in a fixed order and stop at the first that fails, so the user sees one message
// at a time. Until the store has succeeded, each way out leaves the dialog open with the input
// intact.
bool TFormxzhk::save()
{
    Prompter *p = Prompter::instance();
    // Warns, moves the focus and returns false, so that a check can refuse in one return
    // statement. Contract number and buyer pass no field, because the user cannot type into those.
    const auto refuse = [&](const QString &text, QWidget *field) {
        p->warn(text, this);
        if (field)
            field->setFocus();
        return false;
    };
    if (m_htbh->text().isEmpty())
        return refuse(QStringLiteral("欠款单号不能为空！"), nullptr);
    if (m_khmc->text().isEmpty())
        return refuse(QStringLiteral("客户名称单号不能为空！"), nullptr);
    if (m_amount->text().isEmpty())
        return refuse(QStringLiteral("还款金额不能为空！"), m_amount);
    const std::optional<double> amount = TextFormat::parseDecimal(m_amount->text());
    if (!amount)
        return refuse(QStringLiteral("还款金额“%1”不是有效的数字！").arg(m_amount->text()),
                      m_amount);
    QString message;
    const std::optional<QDate> date
        = ReceivablesQueries::dateCondition(m_date->text(), QStringLiteral("登记日期"), &message);
    // No date with an empty message means the field was blank, which a query condition may be but
    // a receipt may not; that case gets its own text here. Otherwise the message already says what
    // is wrong.
    if (!date) {
        return refuse(message.isEmpty() ? QStringLiteral("登记日期不能为空！") : message,
                      m_date->lineEdit());
    }

    NewReceipt r;
    r.number = m_number->text();
    r.manualNumber = m_manual->text();
    r.contractNumber = m_htbh->text();
    r.note = m_note->text();
    r.amount = *amount;
    r.date = *date;
    r.operatorCode = session().operatorCode;
    r.phone = m_khdh->text();
    r.buyer = m_khmc->text();

    Tdbhouse *db = Tdbhouse::instance();
    QString stored;
    // When the command fails nothing below runs: no number is changed, no signal is sent, and the
    // user can press save again.
    if (!runCommand(this, [&] { stored = ReceiptStore::record(db, r); }))
        return false;
    m_number->setText(stored);

    QString done = QStringLiteral("数据保存成功！");
    // Compares the number shown before the save with the one stored. If 0012 was set and 0013 came
    // back, the user is told of both; if no number was set, there is nothing to compare and the
    // plain message is shown.
    if (!r.number.isEmpty() && stored != r.number)
        done += QStringLiteral("\n自动单号 %1 已被其他操作员使用，本单已保存为 %2。")
                    .arg(r.number, stored);
    p->info(done, this);
    // Emitted before accept(), so directly connected slots run while exec() has not yet returned
    // to the caller.
    Q_EMIT saved(stored);
    accept();
    return true;
}
