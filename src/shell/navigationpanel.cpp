/*
 * Builds a side panel that switches between a column of buttons and a narrow strip with the title
 * written downwards. The constructor creates the widgets of both looks, and setRolledUp decides
 * which of them are visible. The highlight of the current button is a dynamic property that the
 * panel's style sheet selects on, and setCurrentButton moves it from one button to the next.
 */
#include "navigationpanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int panelWidth = 160;
constexpr int stripWidth = 28;

} // namespace

NavigationPanel::NavigationPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigation"));
    // A subclass of QWidget draws the background and border of a style sheet only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#navigation { background: #dfe8f3; border-right: 1px solid #9fb3cc; }"
        "#navigationHeader { background: #2f5f98; }"
        "#navigationHeader QLabel { color: white; font-weight: bold; }"
        "#navigationHeader QToolButton { color: white; border: none; font-weight: bold; }"
        "#navigationHeader QToolButton:hover { background: #4a7bb7; }"
        "#navigationBody QToolButton { background: #f7f9fc; border: 1px solid #b6c6da;"
        " border-radius: 3px; padding: 6px; }"
        "#navigationBody QToolButton:hover { background: #fff6d5; border-color: #e0b84c; }"
        "#navigationBody QToolButton:pressed { background: #f2dc94; }"
        "#navigationBody QToolButton[current=\"true\"] { background: #f2dc94;"
        " border: 1px solid #c9962b; font-weight: bold; }"));

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("navigationHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_title = new QLabel(QStringLiteral("导航向导"), m_header);
    m_roll = new QToolButton(m_header);
    m_roll->setObjectName(QStringLiteral("roll"));
    m_roll->setAutoRaise(true);
    m_roll->setFixedSize(22, 22);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(8, 3, 3, 3);
    headerRow->addWidget(m_title, 1);
    headerRow->addWidget(m_roll);

    // The strip shows the title downwards while the panel is rolled up.
    m_strip = new QLabel(QStringLiteral("导\n航\n向\n导"), this);
    m_strip->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_strip->setStyleSheet(QStringLiteral("color: #2f5f98; font-weight: bold; padding-top: 8px;"));

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("navigationBody"));
    m_buttonColumn = new QVBoxLayout(m_body);
    m_buttonColumn->setContentsMargins(10, 12, 10, 12);
    m_buttonColumn->setSpacing(10);
    // The stretch keeps the buttons at the top. It has to stay the last item, as addButton places
    // new buttons relative to it.
    m_buttonColumn->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_strip, 1);
    layout->addWidget(m_body, 1);

    connect(m_roll, &QToolButton::clicked, this, &NavigationPanel::toggle);
    // Comes last because it reaches into the title, body, strip, header layout and roll button.
    // The call is needed although m_rolledUp is false already: the arrow, the tool tip and the
    // panel's width are set only there.
    setRolledUp(false);
}

QToolButton *NavigationPanel::addButton(const QString &text)
{
    auto *b = new QToolButton(m_body);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(38);
    // Goes in just before the closing stretch: with two buttons the layout holds three items, so
    // the new one gets index 2, below the others.
    m_buttonColumn->insertWidget(m_buttonColumn->count() - 1, b);
    m_buttons << b;
    return b;
}

void NavigationPanel::setCurrentButton(QToolButton *button)
{
    if (button == m_current)
        return;
    const auto mark = [this](QToolButton *b, bool current) {
        // Null stands for no button: none was current, none is to be, or the current one has been
        // deleted and its QPointer was cleared.
        if (!b)
            return;
        b->setProperty("current", current);
        // The style sheet reads the property when the button is polished.
        style()->unpolish(b);
        style()->polish(b);
        b->update();
    };
    // The old button is unmarked before m_current changes; afterwards it could no longer be
    // reached from here and would stay highlighted.
    mark(m_current, false);
    m_current = button;
    mark(m_current, true);
}

void NavigationPanel::setRolledUp(bool rolledUp)
{
    m_rolledUp = rolledUp;
    m_title->setVisible(!rolledUp);
    m_body->setVisible(!rolledUp);
    m_strip->setVisible(rolledUp);
    // The strip is 28 wide, so margins of 3 on both sides leave the 22 that the roll button is
    // fixed at; the usual 8 on the left would not leave room.
    m_header->layout()->setContentsMargins(rolledUp ? 3 : 8, 3, 3, 3);
    m_roll->setText(rolledUp ? QStringLiteral("»") : QStringLiteral("«"));
    m_roll->setToolTip(rolledUp ? QStringLiteral("展开导航向导") : QStringLiteral("收起导航向导"));
    setFixedWidth(rolledUp ? stripWidth : panelWidth);
}
