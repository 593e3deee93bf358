/*
 * A status bar that shows a list's row count and refreshes it on the query's reset signal; for
 * paged lists the number arrives through showCount().
 */
#include "recordcountbar.h"

#include "query.h"

#include <QLabel>

RecordCountBar::RecordCountBar(Query *list, QWidget *parent)
    : QStatusBar(parent)
    , m_list(list)
    , m_count(new QLabel(this))
{
    setSizeGripEnabled(false);
    auto *title = new QLabel(QStringLiteral("总记录数："), this);
    title->setMinimumWidth(90);
    title->setAlignment(Qt::AlignCenter);
    m_count->setMinimumWidth(120);
    addWidget(title);
    addWidget(m_count, 1);
    connect(m_list, &Query::reset, this, &RecordCountBar::update);
    // The list may already be open, in which case no reset signal is due to fill in the count.
    update();
}

QString RecordCountBar::countText() const
{
    return m_count->text();
}

void RecordCountBar::showCount(int count)
{
    m_count->setText(QString::number(count));
}

// Blanks the count for closed and paged lists, so showCount() has to follow each reset.
void RecordCountBar::update()
{
    // A paged list's count comes from its window, after the list is read.
    m_count->setText(m_list->isOpen() && !m_list->isPaged() ? QString::number(m_list->rowCount())
                                                            : QString());
}
