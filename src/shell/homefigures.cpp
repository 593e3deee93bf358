/*
 * Computes the home screen's figures for one day from contracts, receipts and the ageing result.
 * The read that takes the settings only extracts the ageing values and the number of days and
 * passes them to the other read, which runs the queries under one snapshot, so that sums, counts
 * and debtors describe the same state. The sums taken here are added up as Decimal and become
 * double only at the end, since adding many doubles would let rounding errors build up.
 */
#include "homefigures.h"

#include "contractqueries.h"
#include "decimal.h"
#include "pinyin.h"
#include "query.h"
#include "readsnapshot.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tglobal.h"

#include <QHash>

#include <algorithm>

namespace {

// Day limits are bound as date-times at 00:00. With >= on the first day and < on the day after the
// last, any time of day within the range is included.
QDateTime midnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

// Count and exact sum of a number column over a statement's rows.
struct Tally
{
    int count = 0;
    Decimal sum;
};

// The caller must have opened the query. A row counts even when its amount is zero, so count is
// the number of rows and not of amounts.
Tally tally(Query &q, const QString &column)
{
    Tally t;
    const int c = q.columnIndex(column);
    for (int r = 0; r < q.rowCount(); ++r) {
        t.sum += Decimal::fromDouble(q.numberAt(r, c));
        ++t.count;
    }
    return t;
}

} // namespace

int HomeFigures::deliveryDays(const TGlobal *settings)
{
    // Missing settings and a text that is no number both end as 0 days.
    if (!settings)
        return 0;
    const auto days = TextFormat::parseInt32(settings->strtqtsr.trimmed());
    return days.value_or(0);
}

HomeFigures HomeFigures::read(Tdbhouse *db, const QDate &today, const TGlobal *settings)
{
    return read(db, today, AgeingSettings::fromSettings(settings), deliveryDays(settings));
}

HomeFigures
HomeFigures::read(Tdbhouse *db, const QDate &today, const AgeingSettings &ageing, int dueDays)
{
    HomeFigures f;
    f.today = today;
    f.graceDays = ageing.graceDays;
    f.dueDays = dueDays;

    const QDate thisMonth = monthStart(today);
    // Eleven months back plus this one make twelve: for 2024-03-15 the range starts at 2023-04-01
    // and ends before 2024-04-01.
    const QDate firstMonth = thisMonth.addMonths(-11);
    const QDate nextMonth = thisMonth.addMonths(1);
    for (int i = 0; i < 12; ++i)
        f.months << Month { firstMonth.addMonths(i) };
    // Index of the date's month in the lists of twelve, or -1 for an invalid date or one outside
    // the range. With firstMonth 2023-04-01, the date 2024-03-10 gives (2024 - 2023) * 12 + 3 - 4
    // = 11, which is this month.
    const auto monthOf = [&](const QDate &d) {
        if (!d.isValid() || d < firstMonth || d >= nextMonth)
            return -1;
        return (d.year() - firstMonth.year()) * 12 + d.month() - firstMonth.month();
    };

    // Declared ahead of the first query and alive until the return, so that the ageing read and
    // the queries below all fall within it.
    ReadSnapshot snapshot(db);

    // Signed and collected in the last twelve months, this month among them.
    QList<Decimal> signedSums(12);
    QList<Decimal> collectedSums(12);
    {
        Query q(db, QStringLiteral("qgztht"));
        q.prepare(QStringLiteral("select qdrq,zje from h_htb where qdrq>= :rq0 and qdrq< :rq1 "));
        q.setParam(QStringLiteral("rq0"), midnight(firstMonth));
        q.setParam(QStringLiteral("rq1"), midnight(nextMonth));
        q.open();
        const int date = q.columnIndex(QStringLiteral("qdrq"));
        const int amount = q.columnIndex(QStringLiteral("zje"));
        for (int r = 0; r < q.rowCount(); ++r) {
            const int m = monthOf(q.dateAt(r, date));
            if (m < 0)
                continue;
            signedSums[m] += Decimal::fromDouble(q.numberAt(r, amount));
            // Index 11 is this month. The count leaves the other months out, so it belongs to the
            // amount taken from months.last() below.
            if (m == 11)
                ++f.signedCount;
        }
    }
    {
        Query q(db, QStringLiteral("qgzthk"));
        q.prepare(QStringLiteral("select djrq,hkje from h_hkb where djrq>= :rq0 and djrq< :rq1 "));
        q.setParam(QStringLiteral("rq0"), midnight(firstMonth));
        q.setParam(QStringLiteral("rq1"), midnight(nextMonth));
        q.open();
        const int date = q.columnIndex(QStringLiteral("djrq"));
        const int amount = q.columnIndex(QStringLiteral("hkje"));
        for (int r = 0; r < q.rowCount(); ++r) {
            const int m = monthOf(q.dateAt(r, date));
            if (m < 0)
                continue;
            collectedSums[m] += Decimal::fromDouble(q.numberAt(r, amount));
            if (m == 11)
                ++f.receiptCount;
        }
    }
    for (int i = 0; i < 12; ++i) {
        f.months[i].signedAmount = signedSums.at(i).toDouble();
        f.months[i].collected = collectedSums.at(i).toDouble();
    }
    f.signedAmount = f.months.last().signedAmount;
    f.collected = f.months.last().collected;

    // What is owed, by age and by buyer.
    // Only sums and the largest debtors: no need for the buyers' name order.
    const AgeingResult owed
        = Ageing::read(db, AgeingFilter(), ageing, today, Ageing::Order::AsRead);
    f.owed = owed.total.owed;
    f.owingCount = owed.total.contracts;
    f.ageingTitles = ageing.bucketTitles();
    f.ageing = owed.total.buckets;
    QList<AgeingRow> buyers = owed.rows;
    // Equal debts in the name order, whatever order the rows came in.
    std::sort(buyers.begin(), buyers.end(), [](const AgeingRow &a, const AgeingRow &b) {
        if (a.owed != b.owed)
            return a.owed > b.owed;
        return Pinyin::compareInPinyinOrder(a.buyer, b.buyer) < 0;
    });
    for (const AgeingRow &b : std::as_const(buyers)) {
        // The debts fall from here on, so the first buyer at zero or below ends the list: nobody
        // after that one owes anything.
        if (f.topDebtors.size() == 10 || b.owed <= 0)
            break;
        f.topDebtors << qMakePair(b.buyer, b.owed);
    }

    {
        Query q(db, QStringLiteral("qgztyq"));
        q.prepare(QStringLiteral("select wfkje from h_htb where wfkje> :zero and jhrq< :rq0 "));
        q.setParam(QStringLiteral("zero"), 0.0);
        // With today 2024-05-20 and 10 grace days the limit is 2024-05-10 00:00: a delivery date
        // of 05-09 is overdue, one of 05-10 is not yet.
        q.setParam(QStringLiteral("rq0"), midnight(today.addDays(-f.graceDays)));
        q.open();
        const Tally t = tally(q, QStringLiteral("wfkje"));
        f.overdueCount = t.count;
        f.overdueAmount = t.sum.toDouble();
    }
    // Without a limit the query is skipped, and dueCount and dueAmount keep their zeros.
    if (const auto limit = ContractQueries::deliveryLimit(today, f.dueDays)) {
        Query q(db, QStringLiteral("qgztjh"));
        q.prepare(QStringLiteral("select zje from h_htb where  jhrq<= :rq0"));
        q.setParam(QStringLiteral("rq0"), *limit);
        q.open();
        const Tally t = tally(q, QStringLiteral("zje"));
        f.dueCount = t.count;
        f.dueAmount = t.sum.toDouble();
    }
    return f;
}
