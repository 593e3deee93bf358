#include "wrappingrow.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace {

constexpr int gap = 8;

} // namespace

WrappingRow::WrappingRow(QLayout *first, QLayout *second, QWidget *parent)
    : QWidget(parent)
    , m_inner(new QWidget(this))
    , m_box(new QBoxLayout(QBoxLayout::LeftToRight, m_inner))
    , m_first(first)
    , m_second(second)
{
    // The parts live in an inner widget that the row sizes itself: a layout
    // of the row's own would stand for it towards the window's layout, which
    // would then not ask the row how high it is at a width.
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(gap);
    m_box->addLayout(first);
    m_box->addLayout(second, 1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool WrappingRow::isWrapped() const
{
    return m_box->direction() == QBoxLayout::TopToBottom;
}

int WrappingRow::oneLineWidth() const
{
    return m_first->minimumSize().width() + gap + m_second->minimumSize().width();
}

QSize WrappingRow::sizeHint() const
{
    const QSize first = m_first->sizeHint();
    const QSize second = m_second->sizeHint();
    return QSize(first.width() + gap + second.width(), heightForWidth(width()));
}

QSize WrappingRow::minimumSizeHint() const
{
    const QSize first = m_first->minimumSize();
    const QSize second = m_second->minimumSize();
    return QSize(qMax(first.width(), second.width()), qMax(first.height(), second.height()));
}

int WrappingRow::heightForWidth(int width) const
{
    const int first = m_first->sizeHint().height();
    const int second = m_second->sizeHint().height();
    if (width >= oneLineWidth())
        return qMax(first, second);
    return first + gap + second;
}

void WrappingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_inner->setGeometry(rect());
    const bool wrap = event->size().width() < oneLineWidth();
    if (wrap != isWrapped()) {
        m_box->setDirection(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        updateGeometry();
    }
}
