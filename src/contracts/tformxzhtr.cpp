#include "tformxzhtr.h"

#include "contractform.h"
#include "decimal.h"
#include "docnumber.h"
#include "prompter.h"
#include "query.h"
#include "recalculation.h"
#include "screencentre.h"
#include "session.h"
#include "sqltext.h"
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
#include <QPushButton>

#include <algorithm>

namespace {

TFormxzhtr::Hook &previewHook()
{
    static TFormxzhtr::Hook hook;
    return hook;
}

TFormxzhtr::Hook &designHook()
{
    static TFormxzhtr::Hook hook;
    return hook;
}

QString lineKey(const char *field, int line)
{
    return QString::fromLatin1(field) + QString::number(line);
}

} // namespace

void TFormxzhtr::setPrintPreviewHook(Hook hook)
{
    previewHook() = std::move(hook);
}

void TFormxzhtr::setReportDesignHook(Hook hook)
{
    designHook() = std::move(hook);
}

TFormxzhtr::TFormxzhtr(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_form(new ContractForm(this))
{
    setObjectName(QStringLiteral("TFormxzhtr"));
    setWindowTitle(QStringLiteral("编辑合同"));
    setModal(true);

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
    m_closeButton = button(QStringLiteral("返回"), &TFormxzhtr::reject);
    m_designButton = button(QStringLiteral("报表设计"), &TFormxzhtr::designReport);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    for (QPushButton *b :
         { m_resetButton, m_printButton, m_saveButton, m_closeButton, m_designButton })
        buttons->addWidget(b);
    buttons->addStretch();

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 4, 10, 6);
    v->setSpacing(4);
    v->addWidget(m_form);
    v->addLayout(buttons);

    connect(m_form->customerButton(), &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { lookupCustomer(); }); });
    for (int n = 1; n <= ContractFields::lineCount; ++n) {
        connect(m_form->goodsButton(n), &QPushButton::clicked, this,
                [this, n] { runCommand(this, [this, n] { lookupGoods(n); }); });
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
    const auto shown
        = TextFormat::parseDecimal(f.djje.trimmed().isEmpty() ? QStringLiteral("0") : f.djje);
    const auto loaded = TextFormat::parseDecimal(
        m_loadedDeposit.trimmed().isEmpty() ? QStringLiteral("0") : m_loadedDeposit);
    if (!shown || !loaded || Decimal::fromDouble(*shown) != Decimal::fromDouble(*loaded))
        return f; // a deposit typed in: printed as typed
    if (const auto deposit = ContractStore::storedDeposit(Tdbhouse::instance(), f.zddjh))
        f.djje = TextFormat::decimal(*deposit);
    return f;
}

void TFormxzhtr::prepareNew()
{
    m_mode = Mode::New;
    m_loadedIid = 0;
    m_loadedDeposit.clear();
    reset();
}

void TFormxzhtr::prepareChange(const Query &row)
{
    m_mode = Mode::Change;
    reset();
    m_resetButton->hide();
    loadForChange(ContractFields::fromRow(row), row.whole(QStringLiteral("iid")));
}

void TFormxzhtr::reset()
{
    Tdbhouse *db = Tdbhouse::instance();
    setText("zddjh", DocNumber::nextContractNumber(db));
    setText("htbh", DocNumber::nextContractNumber(db));

    // The buyer goes first, so that clearing the lines computes nothing.
    for (const char *column : { "cjmc", "khmc", "jhts", "jhrq", "qddz" })
        setText(column, QString());
    for (int n = 1; n <= ContractFields::lineCount; ++n) {
        for (const char *field : { "bdmc", "gg", "dw", "sl", "dj", "je" })
            m_form->edit(lineKey(field, n))->clear();
    }
    for (const char *column : { "bx", "djje", "djsm" })
        setText(column, QString());
    m_form->termsEdit()->clear();
    for (const char *column : { "bzsm", "bzsm2", "khmc2", "khdz", "frdb", "wtdlr", "khdh", "khcz",
                                "khyh", "khkh", "khyzbm", "zje", "zsl" })
        setText(column, QString());

    const TGlobal &s = *TGlobal::instance();
    setText("cjmc", s.strcjxx);
    setText("bx", s.strbxsm);
    setText("djsm", s.strdjsm);
    m_form->termsEdit()->setPlainText(s.strqtyd);
    setText("bzsm", s.strbzsm9);
    setText("bzsm2", s.strbzsm10);
    setText("cjdh", s.strcjdh);
    setText("cjcz", s.strcjcz);

    setText("qdrq", TextFormat::date(QDate::currentDate()));
    fillNoteList();
}

void TFormxzhtr::fillNoteList()
{
    QComboBox *box = m_form->noteBox();
    box->clear();
    box->setEditText(QString());
    Query *q = Tdbhouse::instance()->qcx;
    q->close();
    q->clear();
    q->add(QStringLiteral("select * from h_zyb order by zy "));
    q->open();
    QStringList notes;
    for (q->first(); !q->eof(); q->next())
        notes << q->text(QStringLiteral("zy"));
    q->close();
    box->addItems(notes);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

void TFormxzhtr::loadForChange(const ContractFields &f, qint64 iid)
{
    m_mode = Mode::Change;
    m_loadedIid = iid;
    m_loadedDeposit = f.djje;

    // Field by field, in this order: the buyer comes before the lines, so the
    // quantities and prices loaded run the recalculation as typed ones do.
    setText("cjmc", f.cjmc);
    setText("khmc", f.khmc);
    setText("htbh", f.htbh);
    setText("qddz", f.qddz);
    setText("qdrq", f.qdrq);
    setText("zddjh", f.zddjh);
    setText("jhrq", f.jhrq);
    for (int n = 0; n < ContractFields::lineCount; ++n) {
        const ContractLine &l = f.lines[n];
        const int line = n + 1;
        m_form->edit(lineKey("bdmc", line))->setText(l.bdmc);
        m_form->edit(lineKey("gg", line))->setText(l.gg);
        m_form->edit(lineKey("dw", line))->setText(l.dw);
        m_form->edit(lineKey("sl", line))->setText(l.sl);
        m_form->edit(lineKey("dj", line))->setText(l.dj);
        m_form->edit(lineKey("je", line))->setText(l.je);
    }
    setText("zsl", f.zsl);
    setText("zje", f.zje);
    setText("bx", f.bx);
    const int way = ContractFields::deliveryWays().indexOf(f.jhfs);
    if (way >= 0)
        m_form->setDeliveryWay(way);
    const int freight = ContractFields::freightWays().indexOf(f.yffs);
    if (freight >= 0)
        m_form->setFreightWay(freight);
    setText("djje", f.djje);
    setText("djsm", f.djsm);
    m_form->termsEdit()->setPlainText(f.qtyd);
    setText("bzsm", f.bzsm);
    setText("bzsm2", f.bzsm2);
    setText("khmc2", f.khmc2);
    setText("khdz", f.khdz);
    setText("frdb", f.frdb);
    setText("wtdlr", f.wtdlr);
    setText("khdh", f.khdh);
    setText("khcz", f.khcz);
    setText("khyh", f.khyh);
    setText("khkh", f.khkh);
    setText("khyzbm", f.khyzbm);
    setText("jhts", f.jhts);
    m_form->noteBox()->setEditText(f.zy);
    setText("cjdh", f.cjdh);
    setText("cjcz", f.cjcz);
}

void TFormxzhtr::lookupCustomer()
{
    Query *q = Tdbhouse::instance()->qdckhxx;
    q->close();
    q->clear();
    q->add(QStringLiteral("select * from h_khxxb where khmc like :khmc "));
    q->setParam(QStringLiteral("khmc"), u'%' + m_form->edit(QStringLiteral("khmc"))->text() + u'%');
    q->add(QStringLiteral(" order by khmc "));
    q->open();
    if (q->isEmpty()) {
        q->close();
        Prompter::instance()->info(QStringLiteral("没有您需要查询的数据"), this);
        return;
    }
    TFormdckhxx picker(this);
    if (picker.exec() == QDialog::Accepted)
        copyCustomer(*q);
}

void TFormxzhtr::copyCustomer(const Query &row)
{
    const auto t = [&row](const char *column) { return row.text(QString::fromLatin1(column)); };
    setText("khmc", t("khmc"));
    setText("khmc2", t("khmc"));
    setText("khdz", t("khdz"));
    setText("frdb", t("frdb"));
    setText("wtdlr", t("wtdbr"));
    setText("khdh", t("khdh"));
    setText("khcz", t("khcz"));
    setText("khyh", t("khyh"));
    setText("khkh", t("yhkh"));
    setText("khyzbm", t("yzbm"));
}

void TFormxzhtr::lookupGoods(int line)
{
    Tdbhouse *db = Tdbhouse::instance();
    QLineEdit *name = m_form->edit(lineKey("bdmc", line));
    QLineEdit *spec = m_form->edit(lineKey("gg", line));
    QLineEdit *price = m_form->edit(lineKey("dj", line));

    Query *q = db->qdcsp;
    q->close();
    q->clear();
    q->add(QStringLiteral("select * from h_spmcb where  pyzjh like :pyzjh or gg like :gg or spmc "
                          "like :spmc  order by gg "));
    const QString pattern = u'%' + name->text() + u'%';
    q->setParam(QStringLiteral("pyzjh"), pattern);
    q->setParam(QStringLiteral("gg"), pattern);
    q->setParam(QStringLiteral("spmc"), pattern);
    q->open();
    if (q->isEmpty()) {
        q->close();
        Prompter::instance()->info(QStringLiteral("没有您需要查询的记录！"), this);
        return;
    }
    TFormdcsp picker(this);
    if (picker.exec() == QDialog::Accepted) {
        name->setText(q->text(QStringLiteral("spmc")));
        spec->setText(q->text(QStringLiteral("gg")));
        m_form->edit(lineKey("dw", line))->setText(q->text(QStringLiteral("dw")));
        price->setText(TextFormat::decimal(q->number(QStringLiteral("dj"))));
    }

    // The price last agreed with this buyer replaces the catalogue price,
    // also when nothing was chosen.
    if (TGlobal::instance()->strjyjg != QStringLiteral("是"))
        return;
    Query *memory = db->qcx;
    memory->close();
    memory->clear();
    memory->add(
        QStringLiteral("select * from x_jyb where khmc= :khmc and cpmc= :cpmc and xhgg= :xhgg "));
    memory->setParam(QStringLiteral("khmc"), sqlText(m_form->edit(QStringLiteral("khmc"))->text()));
    memory->setParam(QStringLiteral("cpmc"), sqlText(name->text()));
    memory->setParam(QStringLiteral("xhgg"), sqlText(spec->text()));
    memory->open();
    if (!memory->isEmpty())
        price->setText(TextFormat::decimal(memory->number(QStringLiteral("dj"))));
    memory->close();
}

void TFormxzhtr::recalculate()
{
    // Writing the results changes quantity and price fields again; those
    // nested changes are part of this one run.
    if (m_recalculating)
        return;
    m_recalculating = true;
    ContractFields f = m_form->fields();
    Recalculation::run(f);
    const auto put = [this](const QString &column, const QString &text) {
        QLineEdit *e = m_form->edit(column);
        if (e->text() != text)
            e->setText(text);
    };
    put(QStringLiteral("djje"), f.djje);
    for (int n = 0; n < ContractFields::lineCount; ++n) {
        put(lineKey("sl", n + 1), f.lines[n].sl);
        put(lineKey("dj", n + 1), f.lines[n].dj);
        put(lineKey("je", n + 1), f.lines[n].je);
    }
    put(QStringLiteral("zje"), f.zje);
    put(QStringLiteral("zsl"), f.zsl);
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
    const ContractStore::SaveResult r
        = ContractStore::save(Tdbhouse::instance(), request, *TGlobal::instance());
    if (!r.saved) {
        Prompter::instance()->warn(r.message, this);
        if (QWidget *w = m_form->focusWidget(r.field))
            w->setFocus(Qt::OtherFocusReason);
        return false;
    }

    const QString shown = request.fields.zddjh;
    setText("zddjh", r.zddjh);
    setText("htbh", r.htbh);
    Q_EMIT saved(r.zddjh);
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
    reset();
    return true;
}

void TFormxzhtr::printPreview()
{
    if (previewHook())
        previewHook()(this);
    else
        Prompter::instance()->info(QStringLiteral("打印功能尚未安装"), this);
}

void TFormxzhtr::designReport()
{
    if (designHook())
        designHook()(this);
    else
        Prompter::instance()->info(QStringLiteral("打印功能尚未安装"), this);
}
