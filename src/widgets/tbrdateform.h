#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

// The date picker: a month calendar with year and month moves. It opens on
// today's date; after exec() returns Accepted the caller reads selectedDate().
// Enter confirms whatever was moved: the move buttons never take the focus
// from the calendar, and "确定" is the default button.
class TBrDateForm : public QDialog
{
    Q_OBJECT

public:
    explicit TBrDateForm(QWidget *parent = nullptr);

    // The years a date may have: those the database's date-time values hold.
    static constexpr int firstYear = 1753;
    static constexpr int lastYear = 9999;
    static QDate firstDate() { return QDate(firstYear, 1, 1); }
    static QDate lastDate() { return QDate(lastYear, 12, 31); }

    QDate selectedDate() const { return m_date; }
    // A date outside firstDate()..lastDate() is not taken.
    void setSelectedDate(const QDate &date);

    // The moves stop at the first and the last year.
    void previousYear() { setSelectedDate(m_date.addYears(-1)); }
    void nextYear() { setSelectedDate(m_date.addYears(1)); }
    void previousMonth() { setSelectedDate(m_date.addMonths(-1)); }
    void nextMonth() { setSelectedDate(m_date.addMonths(1)); }

    QCalendarWidget *calendar() const { return m_calendar; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateHeading();

    QDate m_date;
    QLabel *m_heading;
    QCalendarWidget *m_calendar;
    QPushButton *m_previousYear = nullptr;
    QPushButton *m_nextYear = nullptr;
    QPushButton *m_previousMonth = nullptr;
    QPushButton *m_nextMonth = nullptr;
};
