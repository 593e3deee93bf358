/*
 * Adds up what contracts owe, by buyer and by age. read() first gathers the receipts dated after a
 * cut-off day, then goes through the contracts once, adds those receipts back, skips what comes to
 * zero, books negative amounts as credit and puts the rest in the bucket AgeingSettings picks.
 * Amounts stay Decimal until Sums::row() turns them into doubles. Buyers come out in the order of
 * their first contract read, so sorting by name rests on the query alone.
 */
#include "ageing.h"

#include "decimal.h"
#include "otherparams.h"
#include "query.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tglobal.h"

#include <QHash>

#include <algorithm>

AgeingSettings AgeingSettings::fromSettings(const TGlobal *settings)
{
    AgeingSettings s;
    if (!settings)
        return s;
    // Each setting is judged by itself: a bad one keeps its own default and leaves the others in
    // force.
    if (const auto edges = parseEdges(settings->ageingEdges))
        s.edges = *edges;
    if (settings->ageingFrom.trimmed().compare(QLatin1String("jhrq"), Qt::CaseInsensitive) == 0)
        s.from = From::Delivery;
    // Whole days from 0 to 3650 are taken; other text leaves the default.
    const auto grace = TextFormat::parseInt32(settings->overdueGraceDays.trimmed());
    if (grace && *grace >= 0 && *grace <= 3650)
        s.graceDays = *grace;
    return s;
}

std::optional<QList<int>> AgeingSettings::parseEdges(const QString &text)
{
    // The parser's empty list means the text was refused, so callers get nullopt and never an
    // empty list of edges.
    const QList<int> edges = OtherParams::parseAgeingEdges(text);
    if (edges.isEmpty())
        return std::nullopt;
    return edges;
}

int AgeingSettings::bucketOf(int days) const
{
    // Upper ends belong to their bucket and must ascend, as the first match wins. With 30, 60, 90,
    // 180 an age of 30 gives 0, 31 gives 1 and 181 gives 4, the open bucket after the last edge.
    for (int i = 0; i < edges.size(); ++i) {
        if (days <= edges.at(i))
            return i;
    }
    return int(edges.size());
}

QStringList AgeingSettings::bucketTitles() const
{
    QStringList titles;
    // Each bucket starts a day after the edge before it: edges 30 and 60 give 0-30天, 31-60天 and
    // 60天以上.
    int low = 0;
    for (int edge : edges) {
        titles << QStringLiteral("%1-%2天").arg(low).arg(edge);
        low = edge + 1;
    }
    titles << QStringLiteral("%1天以上").arg(edges.isEmpty() ? 0 : edges.last());
    return titles;
}

QString AgeingSettings::fromColumn() const
{
    return from == From::Delivery ? QStringLiteral("jhrq") : QStringLiteral("qdrq");
}

namespace Ageing {

namespace {

struct Sums
{
    QString buyer;
    Decimal owed;
    QList<Decimal> buckets;
    Decimal credit;
    int contracts = 0;

    // Converting once, after all adding is done, keeps binary rounding out of the sums.
    AgeingRow row() const
    {
        AgeingRow r;
        r.buyer = buyer;
        r.owed = owed.toDouble();
        for (const Decimal &b : buckets)
            r.buckets << b.toDouble();
        r.credit = credit.toDouble();
        r.contracts = contracts;
        return r;
    }
};

} // namespace

AgeingResult read(Tdbhouse *db,
                  const AgeingFilter &filter,
                  const AgeingSettings &settings,
                  const QDate &today,
                  Order order)
{
    const SqlDialect &d = db->dialect();
    AgeingResult result;
    result.asOf = filter.cutoff.value_or(today);
    // The first moment after the cut-off day: receipts and contracts of the
    // day count whatever time of day they carry.
    const QDateTime after(result.asOf.addDays(1), QTime(0, 0));

    // Receipts after the cut-off day, which as of that day were still owed.
    QHash<QString, Decimal> later;
    // Several receipts of one contract add up under its number. A contract that stores 100 as owed
    // and had 40 paid after the cut-off day owed 140 on that day. Without a cut-off the hash stays
    // empty and the stored amount stands.
    if (filter.cutoff) {
        Query receipts(db, QStringLiteral("qzlfxhk"));
        receipts.prepare(QStringLiteral("select htbh,hkje from h_hkb where djrq>= :jzrq "));
        receipts.setParam(QStringLiteral("jzrq"), after);
        receipts.open();
        const int number = receipts.columnIndex(QStringLiteral("htbh"));
        const int amount = receipts.columnIndex(QStringLiteral("hkje"));
        for (int r = 0; r < receipts.rowCount(); ++r)
            later[receipts.textAt(r, number)] += Decimal::fromDouble(receipts.numberAt(r, amount));
    }

    Query contracts(db, QStringLiteral("qzlfx"));
    contracts.prepare(QStringLiteral("select htbh,khmc,qdrq,jhrq,wfkje from h_htb "
                                     "where khmc %1 :khmc ")
                          .arg(d.like()));
    // An empty buyer gives %%, which matches every name that is not null.
    contracts.setParam(QStringLiteral("khmc"), QString(u'%' + filter.buyer + u'%'));
    if (filter.from) {
        contracts.add(QStringLiteral(" and qdrq>= :rq0 "));
        contracts.setParam(QStringLiteral("rq0"), *filter.from);
    }
    if (filter.to) {
        contracts.add(QStringLiteral(" and qdrq<= :rq1 "));
        contracts.setParam(QStringLiteral("rq1"), *filter.to);
    }
    // Contracts that store zero must stay in here: one paid in full after the cut-off day was
    // still owing on it, and only the receipts added below show that.
    if (filter.cutoff) {
        contracts.add(QStringLiteral(" and qdrq< :jzrq "));
        contracts.setParam(QStringLiteral("jzrq"), after);
    } else {
        // Without a cut-off a contract owes what it stores: settled ones add nothing.
        contracts.add(QStringLiteral(" and wfkje<> :zero "));
        contracts.setParam(QStringLiteral("zero"), 0.0);
    }
    if (order == Order::ByName)
        contracts.add(QStringLiteral(" order by %1,htbh ").arg(d.byName(QStringLiteral("khmc"))));
    contracts.open();

    const int number = contracts.columnIndex(QStringLiteral("htbh"));
    const int buyer = contracts.columnIndex(QStringLiteral("khmc"));
    const int signing = contracts.columnIndex(QStringLiteral("qdrq"));
    const int ageFrom = contracts.columnIndex(settings.fromColumn());
    const int stored = contracts.columnIndex(QStringLiteral("wfkje"));

    QList<Sums> buyers;
    QHash<QString, int> buyerIndex;
    Sums total;
    // Sized beforehand because the loop adds by index; each buyer's list gets the same length.
    total.buckets.resize(settings.bucketCount());
    for (int r = 0; r < contracts.rowCount(); ++r) {
        Decimal owed = Decimal::fromDouble(contracts.numberAt(r, stored));
        if (!later.isEmpty())
            owed += later.value(contracts.textAt(r, number));
        const double owedValue = owed.toDouble();
        // Skipped before the buyer is looked up, so a buyer whose contracts are all settled gets
        // no row.
        if (owed.isZero() || owedValue == 0)
            continue;
        const QString name = contracts.textAt(r, buyer);
        // The hash holds positions, not pointers, because appending to buyers can move its
        // elements. For the same reason the reference is taken only after the append.
        auto it = buyerIndex.constFind(name);
        if (it == buyerIndex.cend()) {
            it = buyerIndex.insert(name, int(buyers.size()));
            Sums s;
            s.buyer = name;
            s.buckets.resize(settings.bucketCount());
            buyers << s;
        }
        Sums &sums = buyers[it.value()];
        // An amount of -50 adds 50 to the credit and touches neither owed, buckets nor the
        // contract count, so the buckets still add up to owed.
        if (owedValue < 0) {
            sums.credit -= owed;
            total.credit -= owed;
            continue;
        }
        // A contract without the date counted from is aged from its signing.
        QDate start = ageFrom < 0 ? QDate() : contracts.dateAt(r, ageFrom);
        if (!start.isValid())
            start = contracts.dateAt(r, signing);
        // With neither date valid the age is 0, so the amount lands in the first bucket instead of
        // dropping out of the split.
        const int days = start.isValid() ? int(start.daysTo(result.asOf)) : 0;
        const int bucket = settings.bucketOf(days);
        sums.owed += owed;
        sums.buckets[bucket] += owed;
        ++sums.contracts;
        // The total is built from the same exact amounts as the buyers, not from their rows
        // already turned into doubles.
        total.owed += owed;
        total.buckets[bucket] += owed;
        ++total.contracts;
    }

    for (const Sums &s : std::as_const(buyers))
        result.rows << s.row();
    total.buyer = QStringLiteral("合计");
    result.total = total.row();
    return result;
}

} // namespace Ageing
