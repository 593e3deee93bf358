#pragma once

#include "ageing.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class TGlobal;
class Tdbhouse;

// The figures of the home screen for a day, each what the window it leads
// to lists: read together in one state of the database.
struct HomeFigures
{
    QDate today;

    // Contracts signed this month (qdrq in the calendar month of today).
    int signedCount = 0;
    double signedAmount = 0;
    // Receipts dated this month.
    int receiptCount = 0;
    double collected = 0;
    // What the contracts owing something owe, as "合同应收款查询统计" counts it.
    int owingCount = 0;
    double owed = 0;
    // Owing contracts whose delivery date plus the grace days lies before today.
    int overdueCount = 0;
    double overdueAmount = 0;
    int graceDays = 0;
    // Contracts due for delivery within the delivery query's number of days
    // from today, overdue ones included, as that query lists them.
    int dueCount = 0;
    double dueAmount = 0;
    int dueDays = 0;

    // What is owed by age, the buckets of the ageing settings.
    QStringList ageingTitles;
    QList<double> ageing;

    // The last twelve calendar months, oldest first, this month last.
    struct Month
    {
        QDate first; // the month's first day
        double signedAmount = 0;
        double collected = 0;
    };
    QList<Month> months;

    // The buyers who owe most, at most ten, largest first.
    QList<QPair<QString, double>> topDebtors;

    // Reads every figure in one read snapshot. Throws DbError.
    static HomeFigures read(Tdbhouse *db, const QDate &today, const TGlobal *settings);
    // The same with the settings' values taken beforehand, for a read on
    // another thread.
    static HomeFigures
    read(Tdbhouse *db, const QDate &today, const AgeingSettings &ageing, int dueDays);

    // The signing dates of this month, first and last day.
    static QDate monthStart(const QDate &day) { return QDate(day.year(), day.month(), 1); }
    static QDate monthEnd(const QDate &day) { return monthStart(day).addMonths(1).addDays(-1); }
    // The number of days of the delivery query (strtqtsr); 0 when it is none.
    static int deliveryDays(const TGlobal *settings);
};
