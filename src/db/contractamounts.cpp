#include "contractamounts.h"

#include "query.h"
#include "tdbhouse.h"

namespace ContractAmounts {

int lock(Tdbhouse *db, const QString &htbh)
{
    // A write that changes nothing holds the row until the transaction ends.
    Query *q = db->qup;
    q->prepare(QStringLiteral("update h_htb set djje=djje where htbh= :htbh "));
    q->setParam(QStringLiteral("htbh"), htbh);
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
    q->prepare(QStringLiteral("select hkje from h_hkb where htbh= :htbh "));
    q->setParam(QStringLiteral("htbh"), htbh);
    q->open();
    const Decimal paid = sum(*q, QStringLiteral("hkje"));
    q->close();

    q->prepare(QStringLiteral("select zje from h_htb where htbh= :htbh "));
    q->setParam(QStringLiteral("htbh"), htbh);
    q->open();
    const bool stored = !q->isEmpty();
    const Decimal owed
        = stored ? Decimal::fromDouble(q->number(QStringLiteral("zje"))) - paid : Decimal();
    q->close();
    if (!stored)
        return paid;

    Query *up = db->qup;
    up->prepare(QStringLiteral("update h_htb set djje= :djje,wfkje= :wfkje where htbh= :htbh "));
    up->setParam(QStringLiteral("htbh"), htbh);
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
