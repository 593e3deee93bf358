/*
 * Dialog that edits one customer record through ten line edits, nine shown and one hidden for the
 * number djh. refill() or edit() puts a record into the fields by way of fill() and sets m_mode to
 * New or Change; one of them has to run first, as the constructor leaves the number empty. save()
 * reads the fields back with customer() and hands record and mode to CustomerStore::save. Its
 * result decides whether the dialog stays as it is, closes, or starts the next customer.
 */
#include "tformxzkh.h"

#include "docnumber.h"
#include "prompter.h"
#include "query.h"
#include "session.h"
#include "tdbhouse.h"
#include "windowcommand.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormxzkh::TFormxzkh(QWidget *parent)
    : QDialog(parent)
    , m_khmc(new QLineEdit(this))
    , m_khdz(new QLineEdit(this))
    , m_frdb(new QLineEdit(this))
    , m_wtdbr(new QLineEdit(this))
    , m_khdh(new QLineEdit(this))
    , m_khcz(new QLineEdit(this))
    , m_khyh(new QLineEdit(this))
    , m_yhkh(new QLineEdit(this))
    , m_yzbm(new QLineEdit(this))
    , m_djh(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFormxzkh"));
    setWindowTitle(QStringLiteral("编辑客户信息"));

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    struct Field
    {
        const char *label;
        const char *name;
        QLineEdit *edit;
    };
    const Field fields[] = {
        { "客户名称", "khmc", m_khmc }, { "客户住所", "khdz", m_khdz },
        { "法人代表", "frdb", m_frdb }, { "委托代理人", "wtdbr", m_wtdbr },
        { "客户电话", "khdh", m_khdh }, { "客户传真", "khcz", m_khcz },
        { "开户银行", "khyh", m_khyh }, { "帐    号", "yhkh", m_yhkh },
        { "邮政编码", "yzbm", m_yzbm },
    };
    for (const Field &f : fields) {
        f.edit->setObjectName(QLatin1String(f.name));
        f.edit->setMinimumWidth(320);
        form->addRow(QString::fromUtf8(f.label), f.edit);
    }
    // Travels with the record unseen: fill() puts the number in and customer() takes it out again,
    // so a change is saved under the number it was loaded with.
    m_djh->setObjectName(QStringLiteral("djh"));
    m_djh->setReadOnly(true);
    m_djh->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *refillButton = new QPushButton(QStringLiteral("重填"), this);
    auto *saveButton = new QPushButton(QStringLiteral("保存"), this);
    auto *backButton = new QPushButton(QStringLiteral("返回"), this);
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could press 重填
    // and wipe what was typed.
    for (QPushButton *b : { refillButton, saveButton, backButton }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // refill() can throw DbError, so the click goes through runCommand; save() calls runCommand
    // itself and is connected directly.
    connect(refillButton, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { refill(); }); });
    connect(saveButton, &QPushButton::clicked, this, &TFormxzkh::save);
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

void TFormxzkh::refill()
{
    // Drawn before anything is touched: when this throws, the fields and m_mode keep their values.
    const QString number = DocNumber::nextCustomerNumber(Tdbhouse::instance(), session().userId);
    CustomerStore::Customer empty;
    empty.djh = number;
    fill(empty);
    m_mode = CustomerStore::Mode::New;
    m_khmc->setFocus();
}

void TFormxzkh::edit(const CustomerStore::Customer &customer)
{
    fill(customer);
    m_mode = CustomerStore::Mode::Change;
}

void TFormxzkh::fill(const CustomerStore::Customer &c)
{
    m_khmc->setText(c.khmc);
    m_khdz->setText(c.khdz);
    m_frdb->setText(c.frdb);
    m_wtdbr->setText(c.wtdbr);
    m_khdh->setText(c.khdh);
    m_khcz->setText(c.khcz);
    m_khyh->setText(c.khyh);
    m_yhkh->setText(c.yhkh);
    m_yzbm->setText(c.yzbm);
    m_djh->setText(c.djh);
}

CustomerStore::Customer TFormxzkh::customer() const
{
    CustomerStore::Customer c;
    c.khmc = m_khmc->text();
    c.khdz = m_khdz->text();
    c.frdb = m_frdb->text();
    c.wtdbr = m_wtdbr->text();
    c.khdh = m_khdh->text();
    c.khcz = m_khcz->text();
    c.khyh = m_khyh->text();
    c.yhkh = m_yhkh->text();
    c.yzbm = m_yzbm->text();
    c.djh = m_djh->text();
    return c;
}

void TFormxzkh::save()
{
    Tdbhouse *db = Tdbhouse::instance();
    runCommand(this, [this, db] {
        CustomerStore::Customer c = customer();
        QString refusal;
        switch (CustomerStore::save(db, c, m_mode, session().userId, &refusal)) {
        case CustomerStore::Saved::Refused:
            // A refusal leaves the fields and m_mode alone, so the entry can be corrected and
            // saved again.
            Prompter::instance()->warn(refusal, this);
            break;
        case CustomerStore::Saved::Changed:
            Prompter::instance()->info(QStringLiteral("修改成功！"), this);
            Q_EMIT saved(c.djh);
            accept();
            break;
        case CustomerStore::Saved::Added:
            Prompter::instance()->info(QStringLiteral("新增成功"), this);
            // The signal goes out before refill(), which can throw; the stored customer is then
            // already announced.
            Q_EMIT saved(c.djh);
            refill();
            break;
        }
    });
}
