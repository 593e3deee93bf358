/*
 * Builds the contract editor as a title over four group boxes and gives access to its contents by
 * column name. Each build function creates its widgets and registers the line edits in m_edits
 * under their column names. The terms text and the two radio button choices are no line edits, so
 * holds(), text() and setText() treat them separately. The constructor calls orderTabs() last,
 * because it links widgets from all four boxes. fields() then collects the whole contract by
 * walking ContractColumn::all().
 */
#include "contractform.h"

#include "datefield.h"
#include "enterkeys.h"
#include "focusbutton.h"
#include "selectonfocus.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QPushButton *lookupButton(QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral(">>>"), parent);
    // In a dialog, push buttons are auto-default, and Enter pressed in some other field could then
    // trigger a lookup.
    b->setAutoDefault(false);
    // Measured from the font, so the text fits at any font size; the 16 pixels leave room for the
    // button's frame.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral(">>>")) + 16);
    return b;
}

QGridLayout *groupGrid(QGroupBox *box)
{
    // Creating the layout with the box installs it there, so widgets added to it later become
    // children of the box.
    auto *g = new QGridLayout(box);
    g->setContentsMargins(8, 2, 8, 3);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(2);
    return g;
}

// A field and its ">>>" side by side, as one cell of a grid.
QWidget *withButton(QLineEdit *edit, QPushButton *button, QWidget *parent)
{
    // Both widgets become children of this wrapper. The edit has the only stretch, so it takes the
    // spare width and the button keeps its own.
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(edit, 1);
    h->addWidget(button);
    return w;
}

} // namespace

ContractForm::ContractForm(QWidget *parent)
    : QWidget(parent)
{
    auto *title = new QLabel(QStringLiteral("产 品 购 销 合 同"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    title->setFont(f);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(title);
    // The order of these calls is the order on screen from top to bottom.
    v->addWidget(buildParties());
    v->addWidget(buildGoods());
    v->addWidget(buildTerms());
    v->addWidget(buildBuyer());
    // Must follow the four build calls: it uses the members they set, and setTabOrder needs both
    // of its widgets in the same window.
    orderTabs();
}

void ContractForm::orderTabs()
{
    // As the form reads: row by row, each ">>>" after its field, the goods
    // lines before the delivery days beside them, the choices of delivery
    // and freight before the deposit. The computed line amounts and the
    // automatic number take the focus by a click only.
    QList<QWidget *> order;
    // edit() gives null for a name that was not registered, so a column listed here needs a field
    // built for it.
    const auto add = [&](const char *column) { order << edit(QString::fromLatin1(column)); };
    for (const char *c : { "cjmc", "cjdh", "cjcz", "khmc" })
        add(c);
    order << m_customerButton;
    for (const char *c : { "htbh", "zddjh", "qddz" })
        add(c);
    // A date field has two stops of its own, the text and the button, and both are listed.
    order << m_qdrq->lineEdit() << m_qdrq->button() << m_jhrq->lineEdit() << m_jhrq->button();
    for (int n = 1; n <= ContractFields::lineCount; ++n) {
        const QString line = QString::number(n);
        order << edit(QStringLiteral("bdmc") + line) << m_goodsButtons[n - 1];
        // Having a place in the order does not make je a Tab stop: its focus policy still lets Tab
        // go from dj1 on to bdmc2.
        for (const char *c : { "gg", "dw", "sl", "dj", "je" })
            order << edit(QString::fromLatin1(c) + line);
    }
    // For zy the combo box itself is linked; edit("zy") would give the line edit inside it.
    order << edit(QStringLiteral("jhts")) << m_zy << edit(QStringLiteral("zje"))
          << edit(QStringLiteral("bx"));
    for (QAbstractButton *b : m_delivery->buttons())
        order << b;
    for (QAbstractButton *b : m_freight->buttons())
        order << b;
    for (const char *c : { "djje", "djsm" })
        add(c);
    order << m_qtyd;
    for (const char *c : { "bzsm", "bzsm2", "khmc2", "khdz", "frdb", "wtdlr", "khdh", "khcz",
                           "khyh", "khkh", "khyzbm" })
        add(c);
    // setTabOrder(a, b) moves b to just after a, so the pairs have to be linked from front to
    // back. In another order, a later call could pull a widget away from the place it had been
    // given.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// The edit starts as a child of the form and moves to the group box, or to a wrapper inside it,
// once it is added to a layout there. The name must be the one ContractColumn uses, or fields()
// will not find the edit. Registering a second edit under the same name would replace the first in
// m_edits.
QLineEdit *ContractForm::addEdit(const QString &column)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(column);
    m_edits.insert(column, e);
    return e;
}

QWidget *ContractForm::buildParties()
{
    auto *box = new QGroupBox(QStringLiteral("合同双方"), this);
    QGridLayout *g = groupGrid(box);

    g->addWidget(caption(QStringLiteral("卖方"), box), 0, 0);
    g->addWidget(addEdit(QStringLiteral("cjmc")), 0, 1);
    g->addWidget(caption(QStringLiteral("电话"), box), 0, 2);
    g->addWidget(addEdit(QStringLiteral("cjdh")), 0, 3);
    g->addWidget(caption(QStringLiteral("传真"), box), 0, 4);
    g->addWidget(addEdit(QStringLiteral("cjcz")), 0, 5);

    // Created before the field's row is filled, because both pressOnEnter() and withButton() need
    // it.
    m_customerButton = lookupButton(box);
    m_customerButton->setToolTip(QStringLiteral("查找客户"));
    g->addWidget(caption(QStringLiteral("买方"), box), 1, 0);
    QLineEdit *khmc = addEdit(QStringLiteral("khmc"));
    EnterKeys::pressOnEnter({ khmc }, m_customerButton);
    g->addWidget(withButton(khmc, m_customerButton, box), 1, 1);
    g->addWidget(caption(QStringLiteral("合同编号"), box), 1, 2);
    g->addWidget(addEdit(QStringLiteral("htbh")), 1, 3);
    g->addWidget(caption(QStringLiteral("自动编号"), box), 1, 4);
    QLineEdit *zddjh = addEdit(QStringLiteral("zddjh"));
    // Read-only still lets the user select and copy the number, and setText() can still fill it.
    zddjh->setReadOnly(true);
    zddjh->setFocusPolicy(Qt::ClickFocus);
    g->addWidget(zddjh, 1, 5);

    m_qdrq = new DateField(DateField::ButtonMode::AlwaysShown, box);
    m_jhrq = new DateField(DateField::ButtonMode::AlwaysShown, box);
    m_qdrq->lineEdit()->setObjectName(QStringLiteral("qdrq"));
    m_jhrq->lineEdit()->setObjectName(QStringLiteral("jhrq"));
    // The line edits inside the date fields are registered like plain ones, so text("qdrq")
    // returns the date as typed and needs no special case.
    m_edits.insert(QStringLiteral("qdrq"), m_qdrq->lineEdit());
    m_edits.insert(QStringLiteral("jhrq"), m_jhrq->lineEdit());
    m_qdrq->setNextFocus(m_jhrq->lineEdit());
    g->addWidget(caption(QStringLiteral("签订地点"), box), 2, 0);
    g->addWidget(addEdit(QStringLiteral("qddz")), 2, 1);
    g->addWidget(caption(QStringLiteral("签订日期"), box), 2, 2);
    g->addWidget(m_qdrq, 2, 3);
    g->addWidget(caption(QStringLiteral("交货日期"), box), 2, 4);
    g->addWidget(m_jhrq, 2, 5);

    // Only the odd columns, which hold the fields, stretch; the captions keep their width. The
    // shares of 5, 3 and 3 favour the names of seller and buyer.
    g->setColumnStretch(1, 5);
    g->setColumnStretch(3, 3);
    g->setColumnStretch(5, 3);
    return box;
}

// Row 0 of the grid holds the headings, rows 1 to 5 the goods lines and row 6 the note and total.
// Column 0 holds the line number, columns 1 to 6 the fields and column 7 the delivery time.
QWidget *ContractForm::buildGoods()
{
    auto *box = new QGroupBox(QStringLiteral("产品明细"), this);
    QGridLayout *g = groupGrid(box);
    g->setVerticalSpacing(1);

    const QStringList headings
        = { QStringLiteral("产品名称"), QStringLiteral("规格型号"), QStringLiteral("单位"),
            QStringLiteral("数量"),     QStringLiteral("单价(元)"), QStringLiteral("小计(元)") };
    for (int c = 0; c < headings.size(); ++c) {
        auto *h = new QLabel(headings[c], box);
        h->setAlignment(Qt::AlignCenter);
        g->addWidget(h, 0, c + 1);
    }
    // Must stay in the order of the headings above. The tests on c below also rely on it: 0 is the
    // product name, 3 to 5 are the numbers, 5 is the line amount.
    const char *const keys[] = { "bdmc", "gg", "dw", "sl", "dj", "je" };
    for (int n = 1; n <= ContractFields::lineCount; ++n) {
        auto *number = new QLabel(QString::number(n), box);
        number->setAlignment(Qt::AlignCenter);
        g->addWidget(number, n, 0);
        for (int c = 0; c < 6; ++c) {
            // With c = 4 and n = 2 this makes dj2, the name ContractColumn builds for the same
            // cell.
            QLineEdit *e = addEdit(QString::fromLatin1(keys[c]) + QString::number(n));
            if (c >= 3) {
                e->setAlignment(Qt::AlignRight);
                selectAllOnFocus(e);
            }
            if (c == 5) // the line amount is computed: Tab passes it by
                e->setFocusPolicy(Qt::ClickFocus);
            if (c == 0) {
                QPushButton *b = lookupButton(box);
                b->setToolTip(QStringLiteral("查找产品"));
                // The array counts from 0 and the lines from 1; orderTabs() looks the buttons up
                // with the same shift.
                m_goodsButtons[n - 1] = b;
                FocusButton::attach(e, b);
                EnterKeys::pressOnEnter({ e }, b);
                g->addWidget(withButton(e, b, box), n, 1);
            } else {
                g->addWidget(e, n, c + 1);
            }
        }
    }
    g->setColumnStretch(1, 6);
    g->setColumnStretch(2, 5);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(4, 2);
    g->setColumnStretch(5, 2);
    g->setColumnStretch(6, 3);

    // The delivery time beside the lines.
    auto *when = new QGroupBox(QStringLiteral("交(提)货时间"), box);
    auto *w = new QVBoxLayout(when);
    w->setContentsMargins(6, 2, 6, 4);
    QLineEdit *days = addEdit(QStringLiteral("jhts"));
    days->setAlignment(Qt::AlignRight);
    selectAllOnFocus(days);
    days->setMaximumWidth(90);
    w->addStretch();
    w->addWidget(new QLabel(QStringLiteral("收到定金后"), when));
    w->addWidget(days);
    w->addWidget(new QLabel(QStringLiteral("天交货"), when), 0, Qt::AlignRight);
    w->addStretch();
    // Spans the heading row and the five lines, six rows in all, and so ends just above the foot
    // row.
    g->addWidget(when, 0, 7, ContractFields::lineCount + 1, 1);

    const int foot = ContractFields::lineCount + 1;
    m_zy = new QComboBox(box);
    m_zy->setObjectName(QStringLiteral("zy"));
    m_zy->setEditable(true);
    m_zy->setMaxVisibleItems(15);
    // Otherwise Enter would add the typed note to the drop-down list.
    m_zy->setInsertPolicy(QComboBox::NoInsert);
    // The width follows the minimum length of 20 characters set below, so a long note in the list
    // cannot widen the form.
    m_zy->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_zy->setMinimumContentsLength(20);
    // Makes holds() and edit() know zy, although text() and setText() go through the combo box.
    m_edits.insert(QStringLiteral("zy"), m_zy->lineEdit());
    g->addWidget(caption(QStringLiteral("注:"), box), foot, 0);
    g->addWidget(m_zy, foot, 1, 1, 4);
    g->addWidget(caption(QStringLiteral("合计金额"), box), foot, 5);
    QLineEdit *zje = addEdit(QStringLiteral("zje"));
    zje->setAlignment(Qt::AlignRight);
    g->addWidget(zje, foot, 6);
    // The total quantity is computed and saved but not shown.
    addEdit(QStringLiteral("zsl"))->hide();
    return box;
}

QWidget *ContractForm::buildTerms()
{
    auto *box = new QGroupBox(QStringLiteral("合同条款"), this);
    QGridLayout *g = groupGrid(box);

    g->addWidget(caption(QStringLiteral("产品保修时间"), box), 0, 0);
    QLineEdit *bx = addEdit(QStringLiteral("bx"));
    bx->setMaximumWidth(160);
    // The warranty field, the address caption and the delivery buttons share one grid cell, so
    // their widths do not disturb the columns of the rows below.
    auto *ways = new QHBoxLayout;
    ways->setSpacing(10);
    ways->addWidget(bx);
    ways->addSpacing(16);
    ways->addWidget(new QLabel(QStringLiteral("交(提)货地址"), box));
    m_delivery = new QButtonGroup(this);
    const QStringList delivery = { QStringLiteral("1、买方自提"), QStringLiteral("2、卖方代办运输"),
                                   QStringLiteral("3、卖方送货") };
    for (int i = 0; i < delivery.size(); ++i) {
        auto *r = new QRadioButton(delivery[i], box);
        // The id links the button to the stored text at the same position in deliveryWays(). The
        // button "2、卖方代办运输" has id 1, and text("jhfs") then returns 卖方代办运输 without the number.
        m_delivery->addButton(r, i);
        ways->addWidget(r);
    }
    ways->addStretch();
    g->addLayout(ways, 0, 1);

    auto *deposit = new QHBoxLayout;
    deposit->setSpacing(6);
    QLineEdit *djje = addEdit(QStringLiteral("djje"));
    djje->setAlignment(Qt::AlignRight);
    selectAllOnFocus(djje);
    djje->setMaximumWidth(160);
    deposit->addWidget(djje);
    deposit->addWidget(new QLabel(QStringLiteral("元"), box));
    deposit->addWidget(addEdit(QStringLiteral("djsm")), 1);
    g->addWidget(caption(QStringLiteral("付款金额(定金)"), box), 1, 0);
    g->addLayout(deposit, 1, 1);

    auto *freightBox = new QGroupBox(QStringLiteral("运输费用"), box);
    auto *fl = new QVBoxLayout(freightBox);
    fl->setContentsMargins(10, 0, 10, 2);
    fl->setSpacing(2);
    m_freight = new QButtonGroup(this);
    const QStringList freight = { QStringLiteral("1、买方负担"), QStringLiteral("2、卖方负担") };
    for (int i = 0; i < freight.size(); ++i) {
        auto *r = new QRadioButton(freight[i], freightBox);
        // The ids follow freightWays() in the same way.
        m_freight->addButton(r, i);
        fl->addWidget(r);
    }
    g->addWidget(freightBox, 0, 2, 2, 1);
    // With no button checked, checkedId() is -1 and text() would return an empty choice. Once one
    // is checked, the exclusive group lets the user switch to another button but not clear them
    // all.
    setDeliveryWay(0);
    setFreightWay(0);

    m_qtyd = new QPlainTextEdit(box);
    m_qtyd->setObjectName(QStringLiteral("qtyd"));
    m_qtyd->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Otherwise Tab would type a tab character into the terms and the keyboard user could not move
    // on.
    m_qtyd->setTabChangesFocus(true);
    const int lineHeight = m_qtyd->fontMetrics().lineSpacing();
    // Room for three lines of text, with 10 pixels for the frame and margins; longer terms scroll.
    m_qtyd->setFixedHeight(lineHeight * 3 + 10);
    auto *termsCaption = caption(QStringLiteral("其它约定事项"), box);
    termsCaption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    g->addWidget(termsCaption, 2, 0);
    g->addWidget(m_qtyd, 2, 1, 1, 2);

    g->addWidget(caption(QStringLiteral("备注"), box), 3, 0);
    g->addWidget(addEdit(QStringLiteral("bzsm")), 3, 1, 1, 2);
    g->addWidget(addEdit(QStringLiteral("bzsm2")), 4, 1, 1, 2);
    g->setColumnStretch(1, 1);
    return box;
}

QWidget *ContractForm::buildBuyer()
{
    auto *box = new QGroupBox(QStringLiteral("买方信息"), this);
    QGridLayout *g = groupGrid(box);
    const struct
    {
        const char *label;
        const char *column;
        // The caption goes in col and the field starts at col + 1. The field of khdz, with col 4
        // and span 3, covers columns 5 to 7.
        int row, col, span;
    } cells[] = {
        { "买方(章)", "khmc2", 0, 0, 3 },  { "住所", "khdz", 0, 4, 3 },
        { "法定代表人", "frdb", 1, 0, 1 }, { "委托代理人", "wtdlr", 1, 2, 1 },
        { "电话", "khdh", 1, 4, 1 },       { "传真", "khcz", 1, 6, 1 },
        { "开户银行", "khyh", 2, 0, 1 },   { "帐号", "khkh", 2, 2, 3 },
        { "邮政编码", "khyzbm", 2, 6, 1 },
    };
    for (const auto &c : cells) {
        g->addWidget(caption(QString::fromUtf8(c.label), box), c.row, c.col);
        g->addWidget(addEdit(QString::fromLatin1(c.column)), c.row, c.col + 1, 1, c.span);
    }
    // The odd columns are those where fields start, and they share the spare width equally.
    for (int c = 1; c < 8; c += 2)
        g->setColumnStretch(c, 1);
    return box;
}

// Null for a column that has no line edit, such as qtyd, jhfs or yffs.
QLineEdit *ContractForm::edit(const QString &column) const
{
    return m_edits.value(column);
}

// Adds the terms text to what edit() finds. The two choices still give null, so a caller has to be
// ready for that.
QWidget *ContractForm::focusWidget(const QString &column) const
{
    if (column == QLatin1String("qtyd"))
        return m_qtyd;
    return edit(column);
}

// The position in deliveryWays(), or -1 if no button is checked.
int ContractForm::deliveryWay() const
{
    return m_delivery->checkedId();
}

void ContractForm::setDeliveryWay(int way)
{
    // An id that no button has, such as -1, leaves the choice as it is. Checking one button
    // unchecks the previous one, because the group is exclusive.
    if (QAbstractButton *b = m_delivery->button(way))
        b->setChecked(true);
}

int ContractForm::freightWay() const
{
    return m_freight->checkedId();
}

void ContractForm::setFreightWay(int way)
{
    if (QAbstractButton *b = m_freight->button(way))
        b->setChecked(true);
}

// False for columns the form has no widget for, such as the computed nf or the print-only jhfs2.
// Callers that walk ContractColumn::all() need this test before text() or setText().
bool ContractForm::holds(const QString &column) const
{
    return m_edits.contains(column) || column == QLatin1String("qtyd")
        || column == QLatin1String("jhfs") || column == QLatin1String("yffs");
}

// The column must be one that holds() accepts, since the last line uses the result of edit()
// without a test.
QString ContractForm::text(const QString &column) const
{
    if (column == QLatin1String("qtyd"))
        return m_qtyd->toPlainText();
    // value() returns an empty string for an index out of range, so an id of -1 gives an empty
    // text.
    if (column == QLatin1String("jhfs"))
        return ContractFields::deliveryWays().value(deliveryWay());
    if (column == QLatin1String("yffs"))
        return ContractFields::freightWays().value(freightWay());
    if (column == QLatin1String("zy"))
        return m_zy->currentText();
    return edit(column)->text();
}

// The counterpart of text(), with the same precondition on the column.
void ContractForm::setText(const QString &column, const QString &text)
{
    if (column == QLatin1String("qtyd")) {
        m_qtyd->setPlainText(text);
    } else if (column == QLatin1String("jhfs")) {
        // A text that is not among the stored ways, an empty one included, gives -1 and leaves the
        // checked button unchanged.
        const int way = ContractFields::deliveryWays().indexOf(text);
        if (way >= 0)
            setDeliveryWay(way);
    } else if (column == QLatin1String("yffs")) {
        const int way = ContractFields::freightWays().indexOf(text);
        if (way >= 0)
            setFreightWay(way);
    } else if (column == QLatin1String("zy")) {
        // Changes only the text shown; the note need not be in the drop-down list and is not added
        // to it.
        m_zy->setEditText(text);
    } else {
        edit(column)->setText(text);
    }
}

ContractFields ContractForm::fields() const
{
    ContractFields f;
    for (const ContractColumn &c : ContractColumn::all()) {
        // Where two columns share a field, the form has a widget for only one of them: jhts is
        // read and tqts passed over, likewise zje and zjex. So no field is written twice. Goods
        // columns go to their own line, sl2 to lines[1].sl.
        if (c.hasField() && holds(c.name))
            c.text(f) = text(c.name);
    }
    return f;
}
