/*
 * Builds the statements of the receivables lists and opens them on query objects of Tdbhouse,
 * where the grids read them. Optional conditions are added piece by piece, each together with its
 * parameter, and the order clause comes last because nothing may follow it. The spelling of LIKE
 * and of the ordering by name comes from the dialect. Sums shown to the operator are added up from
 * the rows as Decimal and become double at the end.
 */
#include "receivablesqueries.h"

#include "contractamounts.h"
#include "query.h"
#include "readsnapshot.h"
#include "tdbhouse.h"
#include "textformat.h"

namespace ReceivablesQueries {

std::optional<QDate> dateCondition(const QString &text, const QString &label, QString *message)
{
    const std::optional<QDateTime> d
        = TextFormat::dateField(text, label, TextFormat::DateUse::Condition, message);
    // An empty field and an unreadable text both end here; the caller tells them apart by the
    // message.
    if (!d)
        return std::nullopt;
    return d->date();
}

void openContracts(Tdbhouse *db, const ContractFilter &f)
{
    Query *q = db->qhthz;
    const SqlDialect &d = db->dialect();
    // An empty buyer gives the pattern %%, which matches all names that are not NULL.
    q->prepare(QStringLiteral("select * from h_htb where khmc %1 :khmc   ").arg(d.like()));
    q->setParam(QStringLiteral("khmc"), QString(u'%' + f.buyer + u'%'));
    if (!f.contractNumber.isEmpty()) {
        // The wildcard stands at the end alone: "A12" finds "A123" but not "BA12".
        q->add(QStringLiteral(" and htbh %1 :htbh ").arg(d.like()));
        q->setParam(QStringLiteral("htbh"), QString(f.contractNumber + u'%'));
    }
    // Both bounds are included, so the same day in both fields lists that day.
    if (f.from) {
        q->add(QStringLiteral(" and qdrq>= :rq0 "));
        q->setParam(QStringLiteral("rq0"), *f.from);
    }
    if (f.to) {
        q->add(QStringLiteral(" and qdrq<= :rq1 "));
        q->setParam(QStringLiteral("rq1"), *f.to);
    }
    switch (f.payment) {
    case ContractFilter::Payment::All:
        break;
    // Overpaid contracts count as paid up: a total of 1000 with receipts of 1200 leaves wfkje at
    // -200, which is listed here and not under Owing.
    case ContractFilter::Payment::PaidUp:
        q->add(QStringLiteral(" and wfkje<= :wfkje "));
        q->setParam(QStringLiteral("wfkje"), 0.0);
        break;
    case ContractFilter::Payment::Owing:
        q->add(QStringLiteral(" and wfkje> :wfkje "));
        q->setParam(QStringLiteral("wfkje"), 0.0);
        break;
    }
    // A contract whose sfwc holds neither of the two texts is listed under All alone.
    if (f.completion != ContractFilter::Completion::All) {
        q->add(QStringLiteral(" and sfwc= :sfwc "));
        q->setParam(QStringLiteral("sfwc"),
                    f.completion == ContractFilter::Completion::Completed ? QStringLiteral("是")
                                                                          : QStringLiteral("否"));
    }
    q->add(QStringLiteral(" order by %1,htbh ").arg(d.byName(QStringLiteral("khmc"))));
    q->open();
}

void openContractReceipts(Tdbhouse *db, const QString &contractNumber)
{
    Query *q = db->qhkmxcx;
    q->prepare(QStringLiteral("select * from h_hkb where htbh= :htbh  order by djrq "));
    q->setParam(QStringLiteral("htbh"), contractNumber);
    q->open();
}

OwedTotals openOwedPerBuyer(Tdbhouse *db, const QString &buyer)
{
    // Shared by both statements below, which must select the same contracts for the sums to fit
    // the list.
    const QString khmc = u'%' + buyer + u'%';
    const SqlDialect &d = db->dialect();
    // The list and its totals read one state of the database.
    ReadSnapshot snapshot(db);
    Query *list = db->qzqk;
    // Most contracts are read: in the table's order, as walking the buyer
    // index for the grouping would read the table out of order (several
    // times slower on a large file).
    list->prepare(
        QStringLiteral("select khmc ,sum(wfkje) as expr1001  from h_htb%3 where (khmc %1 :khmc   ) "
                       "and wfkje> :wfkje  group by khmc order by %2")
            .arg(d.like(), d.byName(QStringLiteral("khmc")), d.scanned()));
    list->setParam(QStringLiteral("khmc"), khmc);
    // Overpaid contracts are left out and do not lower what a buyer owes: 500 on one contract and
    // -200 on another show as 500.
    list->setParam(QStringLiteral("wfkje"), 0.0);
    list->open();

    // The same contracts one by one, added up here: a database adds
    // floating-point numbers, and fifty contracts owing 99.99 would come to
    // 4999.49999999999.
    Query *rows = db->qsum;
    rows->prepare(QStringLiteral("select khmc,wfkje from h_htb where (khmc %1 :khmc  ) "
                                 "and wfkje> :wfkje   ")
                      .arg(d.like()));
    rows->setParam(QStringLiteral("khmc"), khmc);
    rows->setParam(QStringLiteral("wfkje"), 0.0);
    rows->open();
    QHash<QString, Decimal> sums;
    Decimal total;
    const int name = rows->columnIndex(QStringLiteral("khmc"));
    const int owed = rows->columnIndex(QStringLiteral("wfkje"));
    for (int r = 0; r < rows->rowCount(); ++r) {
        // Each double becomes a decimal before it is added, so no error builds up: fifty times
        // 99.99 comes to 4999.5.
        const Decimal amount = Decimal::fromDouble(rows->valueAt(r, owed).toDouble());
        // A buyer's first row creates the entry, later rows add to it.
        sums[rows->textAt(r, name)] += amount;
        total += amount;
    }
    // This statement is done with once the rows are added up; the list in qzqk stays open for its
    // grid.
    rows->close();

    OwedTotals t;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        t.perBuyer.insert(it.key(), it.value().toDouble());
    t.total = total.toDouble();
    return t;
}

double openReceipts(Tdbhouse *db, const ReceiptFilter &f)
{
    Query *list = db->qhkmx;
    const SqlDialect &d = db->dialect();
    list->prepare(QStringLiteral("select * from h_hkb where khmc %1 :khmc ").arg(d.like()));
    list->setParam(QStringLiteral("khmc"), QString(u'%' + f.buyer + u'%'));
    if (f.from) {
        list->add(QStringLiteral(" and djrq>= :rq0 "));
        list->setParam(QStringLiteral("rq0"), *f.from);
    }
    if (f.to) {
        list->add(QStringLiteral(" and djrq<= :rq1 "));
        list->setParam(QStringLiteral("rq1"), *f.to);
    }
    // Ordering by buyer does not sort one buyer's receipts by date.
    list->add(f.byBuyer ? QStringLiteral(" order by %1 ").arg(d.byName(QStringLiteral("khmc")))
                        : QStringLiteral(" order by djrq "));
    list->open();
    // The sum of what is listed, added up as decimals rather than by the
    // database in floating point.
    return ContractAmounts::sum(*list, QStringLiteral("hkje")).toDouble();
}

} // namespace ReceivablesQueries
