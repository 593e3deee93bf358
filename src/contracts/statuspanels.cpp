/*
 * Lays out four sunken labels of equal width, captions alternating with values. Only the two value
 * labels are kept as members, and the text getters read back what they display.
 */
#include "statuspanels.h"

#include "textformat.h"

#include <QLabel>

namespace {

QLabel *panel(const QString &text, QStatusBar *bar)
{
    auto *l = new QLabel(text, bar);
    l->setFixedWidth(150);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(l);
    return l;
}

} // namespace

StatusPanels::StatusPanels(QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    panel(QStringLiteral("总记录数："), this);
    m_count = panel(QString(), this);
    panel(QStringLiteral("总金额"), this);
    m_total = panel(QString(), this);
}

void StatusPanels::setFigures(int count, double total)
{
    m_count->setText(QString::number(count));
    m_total->setText(TextFormat::decimal(total));
}

void StatusPanels::clearFigures()
{
    // Blank differs from zero: setFigures(0, ...) displays "0", while countText() is empty after
    // this.
    m_count->clear();
    m_total->clear();
}

QString StatusPanels::countText() const
{
    return m_count->text();
}

QString StatusPanels::totalText() const
{
    return m_total->text();
}
