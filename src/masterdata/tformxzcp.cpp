/*
 * Edits one product's name, specification, unit and price and stores them through GoodsStore. The
 * caller prepares the dialog with edit() for an existing product or refill() for a new one. save()
 * then emits saved() for each product stored, and the outcome decides what follows: a change
 * closes the dialog, an addition clears it for the next product, a refusal leaves it as it is.
 */
#include "tformxzcp.h"

#include "prompter.h"
#include "screencentre.h"
#include "selectonfocus.h"
#include "tdbhouse.h"
#include "windowcommand.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormxzcp::TFormxzcp(QWidget *parent)
    : QDialog(parent)
    , m_spmc(new QLineEdit(this))
    , m_gg(new QLineEdit(this))
    , m_dw(new QLineEdit(this))
    , m_dj(new QLineEdit(this))
    , m_refill(new QPushButton(QStringLiteral("重填"), this))
{
    setObjectName(QStringLiteral("TFormxzcp"));
    setWindowTitle(QStringLiteral("编辑产品"));

    m_spmc->setObjectName(QStringLiteral("spmc"));
    m_gg->setObjectName(QStringLiteral("gg"));
    m_dw->setObjectName(QStringLiteral("dw"));
    m_dj->setObjectName(QStringLiteral("dj"));
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("产品名称"), m_spmc);
    form->addRow(QStringLiteral("规格型号"), m_gg);
    form->addRow(QStringLiteral("单位"), m_dw);
    form->addRow(QStringLiteral("单价"), m_dj);
    m_spmc->setMinimumWidth(300);
    selectAllOnFocus(m_dj);

    auto *saveButton = new QPushButton(QStringLiteral("保存"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : { m_refill, saveButton, cancelButton }) {
        // Buttons in a QDialog are auto-default, so Enter in a field would press one of them. With
        // the first being the refill button, that could wipe the typed values.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(m_refill, &QPushButton::clicked, this, &TFormxzcp::refill);
    connect(saveButton, &QPushButton::clicked, this, &TFormxzcp::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

void TFormxzcp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

// The dialog keeps no note of which product it was opened on: save() passes on the four texts
// alone, and GoodsStore::save() reports whether they were added or changed. The refill button is
// hidden, and no code here shows it again, so a new product needs a new dialog.
void TFormxzcp::edit(const GoodsStore::Goods &goods)
{
    m_spmc->setText(goods.spmc);
    m_gg->setText(goods.gg);
    m_dw->setText(goods.dw);
    m_dj->setText(goods.price);
    m_refill->hide();
}

GoodsStore::Goods TFormxzcp::goods() const
{
    // The values are matched by position, so their order must follow the fields of
    // GoodsStore::Goods.
    return { m_spmc->text(), m_gg->text(), m_dw->text(), m_dj->text() };
}

void TFormxzcp::refill()
{
    for (QLineEdit *e : { m_spmc, m_gg, m_dw, m_dj })
        e->clear();
    m_spmc->setFocus();
}

void TFormxzcp::save()
{
    Tdbhouse *db = Tdbhouse::instance();
    runCommand(this, [this, db] {
        QString refusal;
        // Copied before saving because refill() empties the fields after an addition, while the
        // signal below still needs the name and specification.
        const GoodsStore::Goods g = goods();
        const GoodsStore::Saved result = GoodsStore::save(db, g, &refusal);
        switch (result) {
        // The return leaves the lambda, so neither saved() nor accept() is reached and the
        // operator can correct the input.
        case GoodsStore::Saved::Refused:
            Prompter::instance()->warn(refusal, this);
            return;
        case GoodsStore::Saved::Changed:
            Prompter::instance()->info(QStringLiteral("修改成功！"), this);
            break;
        case GoodsStore::Saved::Added:
            Prompter::instance()->info(QStringLiteral("新增成功！"), this);
            refill();
            break;
        }
        // Emitted before accept(), so directly connected listeners hear of a change while the
        // dialog is still open. Adding two products in a row emits it twice, with the dialog open
        // throughout.
        Q_EMIT saved(g.spmc, g.gg);
        if (result == GoodsStore::Saved::Changed)
            accept();
    });
}
