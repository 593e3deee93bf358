#include "contractamounts.h"

#include "query.h"
#include "tdbhouse.h"

namespace ContractAmounts {

namespace {

void start(Query *q, const QString &line, const QString &htbh)
{
    q->close();
    q->clear();
    q->add(line);
    q->setParam(QStringLiteral("htbh"), htbh);
}

} // namespace

int lock(Tdbhouse *db, const QString &htbh)
{
    // A write that changes nothing holds the row until the transaction ends.
    Query *q = db->qup;
    start(q, QStringLiteral("update h_htb set djje=djje where htbh= :htbh "), htbh);
    int rows = q->exec();
    // On a server, a statement that waited for a change of the contract (a
    // change replaces the row) does not see the row that replaced it; the
    // next statement does.
    if (rows == 0 && db->backend() != Backend::Sqlite)
        rows = q->exec();
    return rows;
}

Decimal settle(Tdbhouse *db, const QString &htbh)
{
    Query *q = db->qcx;
    start(q, QStringLiteral("select hkje from h_hkb where htbh= :htbh "), htbh);
    q->open();
    const Decimal paid = sum(*q, QStringLiteral("hkje"));
    q->close();

    start(q, QStringLiteral("select zje from h_htb where htbh= :htbh "), htbh);
    q->open();
    const bool stored = !q->isEmpty();
    const Decimal owed
        = stored ? Decimal::fromDouble(q->number(QStringLiteral("zje"))) - paid : Decimal();
    q->close();
    if (!stored)
        return paid;

    Query *up = db->qup;
    start(up, QStringLiteral("update h_htb set djje= :djje,wfkje= :wfkje where htbh= :htbh "),
          htbh);
    up->setParam(QStringLiteral("djje"), paid.toDouble());
    up->setParam(QStringLiteral("wfkje"), owed.toDouble());
    up->exec();
    return paid;
}

Decimal sum(const Query &rows, const QString &column)
{
    Decimal total;
    const int c = rows.columnIndex(column);
    if (c < 0)
        return total;
    for (int r = 0; r < rows.rowCount(); ++r)
        total += Decimal::fromDouble(rows.valueAt(r, c).toDouble());
    return total;
}

} // namespace ContractAmounts
