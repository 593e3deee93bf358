/*
 * Lets the user pick one date from a month calendar with year and month moves. The moves, calendar
 * clicks and selection changes go through setSelectedDate, which stores m_date, narrows the
 * calendar to that month and updates the buttons and the heading. m_date is thus the value that a
 * confirmation hands over, and the calendar only mirrors it. An event filter on the calendar turns
 * Enter into that confirmation.
 */
#include "tbrdateform.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

namespace {

// A month calendar whose cells outside the month shown stay empty.
class MonthCalendar : public QCalendarWidget
{
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override
    {
        if (date.year() == yearShown() && date.month() == monthShown())
            QCalendarWidget::paintCell(painter, rect, date);
        else
            painter->fillRect(rect, palette().brush(QPalette::Base));
    }
};

} // namespace

TBrDateForm::TBrDateForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_date(QDate::currentDate())
{
    setObjectName(QStringLiteral("TBrDateForm"));
    setWindowTitle(QStringLiteral("选择日期"));
    setModal(true);

    m_heading = new QLabel(this);
    m_heading->setAlignment(Qt::AlignCenter);
    QFont f = m_heading->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    m_heading->setFont(f);

    m_calendar = new MonthCalendar(this);
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setGridVisible(true);
    m_calendar->setMinimumSize(300, 200);
    m_calendar->installEventFilter(this);
    // The days are drawn by a table view inside the calendar, which takes the keys, so Enter has
    // to be caught there too.
    if (auto *view = m_calendar->findChild<QTableView *>())
        view->installEventFilter(this);

    auto *buttons = new QVBoxLayout;
    const auto addButton = [&](const QString &text, void (TBrDateForm::*slot)()) {
        auto *b = new QPushButton(text, this);
        // Push buttons in a dialog are auto-default otherwise, and one with the focus would take
        // Enter from the default button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    // A move, by a click or its access key, leaves the focus in the
    // calendar, so Enter still confirms. (An access key gives its button the
    // focus whatever the button's policy: it goes back.)
    const auto addMove = [&](const QString &text, void (TBrDateForm::*slot)()) {
        QPushButton *b = addButton(text, slot);
        b->setFocusPolicy(Qt::NoFocus);
        // Connected after the slot, so it runs second: the focus goes back once the move is done,
        // even if the move disabled its button.
        connect(b, &QPushButton::clicked, m_calendar,
                [this] { m_calendar->setFocus(Qt::OtherFocusReason); });
        return b;
    };
    m_previousYear = addMove(QStringLiteral("上年&P"), &TBrDateForm::previousYear);
    m_nextYear = addMove(QStringLiteral("下年&N"), &TBrDateForm::nextYear);
    m_previousMonth = addMove(QStringLiteral("上月&S"), &TBrDateForm::previousMonth);
    m_nextMonth = addMove(QStringLiteral("下月&X"), &TBrDateForm::nextMonth);
    buttons->addStretch();
    addButton(QStringLiteral("确定&Y"), &TBrDateForm::accept)->setDefault(true);
    addButton(QStringLiteral("关闭&C "), &TBrDateForm::reject);

    auto *left = new QVBoxLayout;
    left->addWidget(m_heading);
    left->addWidget(m_calendar, 1);
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);

    connect(m_calendar, &QCalendarWidget::clicked, this, &TBrDateForm::setSelectedDate);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
            [this] { setSelectedDate(m_calendar->selectedDate()); });
    // A double click also ends here; the date is stored before accept(), so the caller reads the
    // day activated.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &d) {
        setSelectedDate(d);
        accept();
    });

    // Needs the heading, the calendar and the four move buttons to exist, and comes before
    // sizeHint() so that the heading's text counts in the fixed size.
    setSelectedDate(m_date);
    setFixedSize(sizeHint());
}

void TBrDateForm::setSelectedDate(const QDate &date)
{
    // A refused date leaves the buttons, calendar and heading as they were.
    if (!date.isValid() || date < firstDate() || date > lastDate())
        return;
    m_date = date;
    m_previousYear->setEnabled(date.year() > firstYear);
    m_nextYear->setEnabled(date.year() < lastYear);
    // In 1753 February can still go back, January cannot.
    m_previousMonth->setEnabled(date.year() > firstYear || date.month() > 1);
    m_nextMonth->setEnabled(date.year() < lastYear || date.month() < 12);
    // Only days of the month shown can be chosen.
    const QDate first(date.year(), date.month(), 1);
    // For 10 February 2024: 1 March less a day gives 29 February.
    const QDate last = first.addMonths(1).addDays(-1);
    // Narrowing the range can shift the calendar's old selection, and its selectionChanged would
    // call this method again halfway through.
    const QSignalBlocker block(m_calendar);
    // The range comes before the selection, since the calendar pulls a date outside its range to
    // the nearest end.
    m_calendar->setDateRange(first, last);
    m_calendar->setCurrentPage(date.year(), date.month());
    m_calendar->setSelectedDate(date);
    updateHeading();
}

void TBrDateForm::updateHeading()
{
    m_heading->setText(QStringLiteral("%1 年 %2 月 %3 日")
                           .arg(m_date.year())
                           .arg(m_date.month())
                           .arg(m_date.day()));
}

void TBrDateForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    updateHeading();
    m_calendar->setFocus();
}

bool TBrDateForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            // Consumed, so the view does not also act on the key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
