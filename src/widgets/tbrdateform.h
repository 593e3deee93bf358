#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

// The date picker: a month calendar with year and month moves. It opens on
// today's date; after exec() returns Accepted the caller reads selectedDate().
class TBrDateForm : public QDialog
{
    Q_OBJECT

public:
    explicit TBrDateForm(QWidget *parent = nullptr);

    QDate selectedDate() const { return m_date; }
    void setSelectedDate(const QDate &date);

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
};
