/*
 * Edits settings that live in two places: the contact people and the contract notes go through the
 * database, the seller's details, print mode, price memory and receivables through TGlobal. The
 * constructor builds one box per group, and the first show calls load() to fill them. After that
 * each group is saved by its own button, except the print mode, which is stored on the click
 * itself. The notes grid shows a query shared through Tdbhouse, which load() opens and
 * closeEvent() closes.
 */
#include "tformqtcs.h"

#include "gridbinder.h"
#include "gridcolumns.h"
#include "otherparams.h"
#include "prompter.h"
#include "query.h"
#include "tdbhouse.h"
#include "tglobal.h"
#include "windowcommand.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

// The inputs are made without a parent because the group functions place them: once a box's layout
// holds an input, Qt makes it a child of that box, which then owns it. They must exist before
// those functions run, so they are created in the initialiser list.
TFormqtcs::TFormqtcs(QWidget *parent)
    : QWidget(parent)
    , m_cjxx(new QLineEdit)
    , m_cjdh(new QLineEdit)
    , m_cjcz(new QLineEdit)
    , m_wtdbr(new QLineEdit)
    , m_qyfzr(new QLineEdit)
    , m_lxdh(new QLineEdit)
    , m_note(new QLineEdit)
    , m_notes(new QTableView)
    , m_wholeForm(new QRadioButton(QStringLiteral("打印全部表格")))
    , m_fillInOnly(new QRadioButton(QStringLiteral("只套打")))
    , m_priceMemory(new QComboBox)
    , m_graceDays(new QLineEdit)
    , m_ageingEdges(new QLineEdit)
    , m_ageingFrom(new QComboBox)
{
    setObjectName(QStringLiteral("TFormqtcs"));
    // Closing destroys the window, so m_loaded starts at false again in the next one and the
    // values are read afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("其它参数设置"));
    // No caption buttons: the window is left by "返回" or by another window.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowState(Qt::WindowMaximized);

    m_cjxx->setObjectName(QStringLiteral("strcjxx"));
    m_cjdh->setObjectName(QStringLiteral("strcjdh"));
    m_cjcz->setObjectName(QStringLiteral("strcjcz"));
    m_wtdbr->setObjectName(QStringLiteral("wtdbr"));
    m_qyfzr->setObjectName(QStringLiteral("qyfzr"));
    m_lxdh->setObjectName(QStringLiteral("lxdh"));
    m_note->setObjectName(QStringLiteral("zy"));
    m_priceMemory->setObjectName(QStringLiteral("strjyjg"));

    auto *left = new QVBoxLayout;
    left->addWidget(sellerGroup());
    left->addWidget(printGroup());
    left->addWidget(priceMemoryGroup());
    left->addWidget(receivablesGroup());
    left->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(notesGroup());
    layout->addStretch(1);
}

QWidget *TFormqtcs::sellerGroup()
{
    auto *box = new QGroupBox(QStringLiteral("卖方信息设置"), this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("卖方名称"), m_cjxx);
    form->addRow(QStringLiteral("卖方电话"), m_cjdh);
    form->addRow(QStringLiteral("卖方传真"), m_cjcz);
    form->addRow(QStringLiteral("委托代理人"), m_wtdbr);
    form->addRow(QStringLiteral("区域负责人"), m_qyfzr);
    form->addRow(QStringLiteral("区域负责人电话"), m_lxdh);
    m_wtdbr->setMinimumWidth(200);

    auto *save = new QPushButton(QStringLiteral("保存"), box);
    auto *back = new QPushButton(QStringLiteral("返回"), box);
    connect(save, &QPushButton::clicked, this, &TFormqtcs::saveSellerContact);
    // close() leads to closeEvent(), which also closes the notes query. Fields not yet saved are
    // dropped without a question.
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(back);

    auto *layout = new QVBoxLayout(box);
    layout->addLayout(form);
    layout->addLayout(buttons);
    return box;
}

QWidget *TFormqtcs::notesGroup()
{
    auto *box = new QGroupBox(QStringLiteral("注意事项设置"), this);
    auto *save = new QPushButton(QStringLiteral("保存"), box);
    auto *remove = new QPushButton(QStringLiteral("删除"), box);
    connect(save, &QPushButton::clicked, this, &TFormqtcs::addNote);
    // The outer command covers the part of deleteNote() that looks at the query and reads the key,
    // which happens before deleteNote() starts a command of its own.
    connect(remove, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { deleteNote(); }); });

    auto *entry = new QHBoxLayout;
    entry->addWidget(new QLabel(QStringLiteral("注意事项名称"), box));
    entry->addWidget(m_note, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(remove);

    // The grid is bound while the window is being built, ahead of the openNotes() call in load()
    // that supplies its rows.
    GridBinder::bind(m_notes, Tdbhouse::instance()->qzzy_s, GridColumns::notes());
    m_notes->setMinimumWidth(300);

    auto *layout = new QVBoxLayout(box);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    layout->addWidget(m_notes, 1);
    return box;
}

QWidget *TFormqtcs::printGroup()
{
    auto *box = new QGroupBox(QStringLiteral("打印方式设置"), this);
    auto *layout = new QHBoxLayout(box);
    // Both buttons become children of this box, and Qt keeps radio buttons of one parent
    // exclusive. That is why load() checks one button and never has to uncheck the other.
    layout->addWidget(m_wholeForm);
    layout->addWidget(m_fillInOnly);
    layout->addStretch(1);
    // Clicks only: showing the stored mode must not change it.
    connect(m_wholeForm, &QRadioButton::clicked, this,
            [] { OtherParams::setFillInOnly(TGlobal::instance(), false); });
    connect(m_fillInOnly, &QRadioButton::clicked, this,
            [] { OtherParams::setFillInOnly(TGlobal::instance(), true); });
    return box;
}

QWidget *TFormqtcs::priceMemoryGroup()
{
    auto *box = new QGroupBox(QStringLiteral("是否启用记忆每个客户销售产品单价功能"), this);
    // Being editable, the box can show a stored value that is neither of the two entries, and the
    // operator can type one too. savePriceMemory() therefore has to be ready for a refusal.
    m_priceMemory->setEditable(true);
    m_priceMemory->addItems({ QStringLiteral("是"), QStringLiteral("否") });
    m_priceMemory->setMinimumWidth(80);
    auto *save = new QPushButton(QStringLiteral("保存"), box);
    connect(save, &QPushButton::clicked, this, &TFormqtcs::savePriceMemory);
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(new QLabel(QStringLiteral("启用否"), box));
    layout->addWidget(m_priceMemory);
    layout->addWidget(save);
    layout->addStretch(1);
    return box;
}

QWidget *TFormqtcs::receivablesGroup()
{
    auto *box = new QGroupBox(QStringLiteral("应收账款设置"), this);
    m_graceDays->setObjectName(QStringLiteral("overdueGraceDays"));
    m_ageingEdges->setObjectName(QStringLiteral("ageingEdges"));
    m_ageingFrom->setObjectName(QStringLiteral("ageingFrom"));
    // The order matters: load() and saveReceivables() know the choice by its index, 0 for the
    // signing date and 1 for the delivery date. A new entry put in front would shift both
    // meanings.
    m_ageingFrom->addItems({ QStringLiteral("签订日期"), QStringLiteral("交货日期") });
    m_graceDays->setMaximumWidth(80);
    m_ageingEdges->setToolTip(QStringLiteral("各段账龄的最大天数，由小到大，用逗号分开"));
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("逾期宽限天数"), m_graceDays);
    form->addRow(QStringLiteral("账龄分段（天）"), m_ageingEdges);
    form->addRow(QStringLiteral("账龄起算日期"), m_ageingFrom);
    auto *save = new QPushButton(QStringLiteral("保存"), box);
    connect(save, &QPushButton::clicked, this, &TFormqtcs::saveReceivables);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(form);
    layout->addLayout(buttons);
    return box;
}

void TFormqtcs::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loading again on a later show would overwrite what the operator has typed but not saved. The
    // flag is set before load(), so a show event arriving while load() is still running does not
    // start a second one.
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
}

void TFormqtcs::closeEvent(QCloseEvent *event)
{
    // The query belongs to Tdbhouse and outlives this window, so it is closed here and not left to
    // the window's destruction.
    Tdbhouse::instance()->qzzy->close();
    QWidget::closeEvent(event);
}

void TFormqtcs::load()
{
    Tdbhouse *db = Tdbhouse::instance();
    // The result is not looked at: if the database part fails, the settings below are still shown.
    // The notes come first, so a throw from openNotes() leaves the three contact fields untouched.
    runCommand(this, [this, db] {
        OtherParams::openNotes(db);
        const OtherParams::SellerContact c = OtherParams::sellerContact(db);
        m_wtdbr->setText(c.wtdbr);
        m_qyfzr->setText(c.qyfzr);
        m_lxdh->setText(c.lxdh);
    });
    const TGlobal *settings = TGlobal::instance();
    const OtherParams::SellerDetails seller = OtherParams::sellerDetails(settings);
    m_cjxx->setText(seller.name);
    m_cjdh->setText(seller.telephone);
    m_cjcz->setText(seller.fax);
    if (OtherParams::isFillInOnly(settings))
        m_fillInOnly->setChecked(true);
    else
        m_wholeForm->setChecked(true);
    // setEditText() changes the text without choosing an entry, so the stored value appears
    // exactly as it is, even when it is not in the list.
    m_priceMemory->setEditText(settings->strjyjg);
    const OtherParams::ReceivablesSettings receivables = OtherParams::receivablesSettings(settings);
    m_graceDays->setText(receivables.graceDays);
    m_ageingEdges->setText(receivables.ageingEdges);
    m_ageingFrom->setCurrentIndex(receivables.fromDelivery ? 1 : 0);
}

void TFormqtcs::saveSellerContact()
{
    // Both sets are read from the fields before anything is written. The database goes first: if
    // it fails, the settings stay as they were and no success is announced. If the settings fail
    // after it, the contact row is already stored.
    const OtherParams::SellerContact c { m_wtdbr->text(), m_qyfzr->text(), m_lxdh->text() };
    const OtherParams::SellerDetails seller { m_cjxx->text(), m_cjdh->text(), m_cjcz->text() };
    if (!runCommand(this, [&c] { OtherParams::saveSellerContact(Tdbhouse::instance(), c); }))
        return;
    // A failed write of the settings file has been reported by the settings.
    if (OtherParams::saveSellerDetails(TGlobal::instance(), seller))
        Prompter::instance()->info(QStringLiteral("保存成功！"), this);
}

void TFormqtcs::addNote()
{
    runCommand(this, [this] {
        QString refusal;
        // A refusal is an ordinary result here, not a failure of the command: its text is shown as
        // a warning and the typed note stays in the field.
        if (!OtherParams::addNote(Tdbhouse::instance(), m_note->text(), &refusal))
            Prompter::instance()->warn(refusal, this);
    });
}

void TFormqtcs::deleteNote()
{
    Tdbhouse *db = Tdbhouse::instance();
    Query *notes = db->qzzy;
    // The open test comes first because the other two ask about rows. Without a current row the
    // button does nothing.
    if (!notes->isOpen() || notes->isEmpty() || notes->eof())
        return;
    // The key is taken by value, so the deletion does not depend on where the query stands when it
    // runs.
    const qint64 iid = notes->whole(QStringLiteral("iid"));
    runCommand(this, [db, iid] { OtherParams::deleteNote(db, iid); });
}

void TFormqtcs::savePriceMemory()
{
    QString refusal;
    // There are three outcomes: true announces success, false with a text warns with that text,
    // and false with an empty text shows nothing from here.
    if (OtherParams::savePriceMemory(TGlobal::instance(), m_priceMemory->currentText(), &refusal)) {
        Prompter::instance()->info(QStringLiteral("保存成功！"), this);
    } else if (!refusal.isEmpty()) {
        Prompter::instance()->warn(refusal, this);
    }
}

void TFormqtcs::saveReceivables()
{
    QString refusal;
    // The inverse of load(): choosing the second entry gives index 1 and stores true, which load()
    // turns back into index 1. Any other index, including -1 for no choice, counts as the signing
    // date.
    const OtherParams::ReceivablesSettings values { m_graceDays->text(), m_ageingEdges->text(),
                                                    m_ageingFrom->currentIndex() == 1 };
    if (OtherParams::saveReceivablesSettings(TGlobal::instance(), values, &refusal)) {
        // The fields are filled again from the settings, so the operator sees the values as they
        // were stored. After a refusal the typed text stays, ready to be corrected.
        m_ageingEdges->setText(TGlobal::instance()->ageingEdges);
        m_graceDays->setText(TGlobal::instance()->overdueGraceDays);
        Prompter::instance()->info(QStringLiteral("保存成功！"), this);
    } else if (!refusal.isEmpty()) {
        Prompter::instance()->warn(refusal, this);
    }
}
