/*
 * Finds, saves and deletes customer rows of h_khxxb. The searches leave an open result in the
 * caller's Query, and fromCurrentRow() turns its current row into a Customer. save() and remove()
 * each work in one transaction: they write the row and pass its values before and after to the
 * change log ahead of the commit, so data and history are kept or dropped together. The helpers
 * run on the query objects that db holds (qin, qcx, qup), so each prepare() there replaces the
 * statement before it.
 */
#include "customerstore.h"

#include "changelog.h"
#include "docnumber.h"
#include "query.h"
#include "tdbhouse.h"
#include "transaction.h"

namespace CustomerStore {

namespace {

// The number comes from djh and not from c.djh: while a new customer is saved, the number tried
// may differ from the one in c, which is updated only after the insert has succeeded.
void insert(Tdbhouse *db, const Customer &c, const QString &djh)
{
    Query *q = db->qin;
    q->prepare(
        QStringLiteral("insert into h_khxxb(khmc,khdz,frdb,wtdbr,khdh,khcz,khyh,yhkh,yzbm,djh)"
                       " values(:khmc,:khdz,:frdb,:wtdbr,:khdh,:khcz,:khyh,:yhkh,:yzbm,:djh)"));
    q->setParam(QStringLiteral("khmc"), c.khmc);
    q->setParam(QStringLiteral("khdz"), c.khdz);
    q->setParam(QStringLiteral("frdb"), c.frdb);
    q->setParam(QStringLiteral("wtdbr"), c.wtdbr);
    q->setParam(QStringLiteral("khdh"), c.khdh);
    q->setParam(QStringLiteral("khcz"), c.khcz);
    q->setParam(QStringLiteral("khyh"), c.khyh);
    q->setParam(QStringLiteral("yhkh"), c.yhkh);
    q->setParam(QStringLiteral("yzbm"), c.yzbm);
    q->setParam(QStringLiteral("djh"), djh);
    q->exec();
}

bool isStored(Tdbhouse *db, const QString &djh)
{
    Query *q = db->qcx;
    // A count gives one row even when nothing matches, so an unknown number reads as 0.
    q->prepare(QStringLiteral("select count(*) as expr1001 from h_khxxb where djh= :djh "));
    q->setParam(QStringLiteral("djh"), djh);
    return q->scalar().toLongLong() != 0;
}

ChangeLog::Values stored(Tdbhouse *db, const QString &djh)
{
    return ChangeLog::read(db, QStringLiteral("h_khxxb"), QStringLiteral("djh= :djh"),
                           { { QStringLiteral("djh"), djh } });
}

// An empty before stands for a customer added and an empty after for one removed.
void writeHistory(Tdbhouse *db,
                  const QString &djh,
                  const ChangeLog::Values &before,
                  const ChangeLog::Values &after)
{
    ChangeLog::writeChange(db, QStringLiteral("h_khxxb"), djh, before, after);
}

} // namespace

Customer fromCurrentRow(const Query *q)
{
    Customer c;
    c.khmc = q->text(QStringLiteral("khmc"));
    c.khdz = q->text(QStringLiteral("khdz"));
    c.frdb = q->text(QStringLiteral("frdb"));
    c.wtdbr = q->text(QStringLiteral("wtdbr"));
    c.khdh = q->text(QStringLiteral("khdh"));
    c.khcz = q->text(QStringLiteral("khcz"));
    c.khyh = q->text(QStringLiteral("khyh"));
    c.yhkh = q->text(QStringLiteral("yhkh"));
    c.yzbm = q->text(QStringLiteral("yzbm"));
    c.djh = q->text(QStringLiteral("djh"));
    return c;
}

void search(Query *q, const QString &name, const QString &phone)
{
    const SqlDialect &d = q->database()->dialect();
    q->prepare(QStringLiteral("select * from h_khxxb where khmc %1 :khmc ").arg(d.like()));
    // An empty name becomes %%, which matches every row whose khmc is not null.
    q->setParam(QStringLiteral("khmc"), QLatin1Char('%') + name + QLatin1Char('%'));
    // The phone condition extends the statement already prepared, so it has to be added before the
    // order by clause.
    if (!phone.isEmpty()) {
        q->add(QStringLiteral(" and khdh= :khdh "));
        q->setParam(QStringLiteral("khdh"), phone);
    }
    q->add(QStringLiteral(" order by %1 ").arg(d.byName(QStringLiteral("khmc"))));
    q->open();
}

void searchByName(Query *q, const QString &name)
{
    const SqlDialect &d = q->database()->dialect();
    q->prepare(QStringLiteral("select * from h_khxxb where khmc %1 :khmc  order by %2 ")
                   .arg(d.like(), d.byName(QStringLiteral("khmc"))));
    q->setParam(QStringLiteral("khmc"), QLatin1Char('%') + name + QLatin1Char('%'));
    q->open();
}

QString check(const Customer &c)
{
    if (c.khmc.isEmpty())
        return QStringLiteral("客户名称不能为空！");
    return QString();
}

Saved save(Tdbhouse *db, Customer &c, Mode mode, const QString &userId, QString *refusal)
{
    const QString problem = check(c);
    if (!problem.isEmpty()) {
        if (refusal)
            *refusal = problem;
        return Saved::Refused;
    }

    // The check has passed by now, so a refused customer never opens a transaction. A DbError
    // thrown below skips commit().
    Transaction tx(db);
    ChangeLog::requireTable(db);
    if (mode == Mode::New) {
        // The number shown may have been taken by another client since it
        // was drawn: then the next free one is stored.
        c.djh = DocNumber::insertWithNumber(
            db, DocNumber::Kind::Customer, userId, [&](const QString &djh) { insert(db, c, djh); },
            c.djh);
        // The row is read back under c.djh, which now holds the number really stored.
        writeHistory(db, c.djh, {}, CustomerStore::stored(db, c.djh));
        tx.commit();
        return Saved::Added;
    }

    // This must be read before the delete, or the history would lose the old values.
    const ChangeLog::Values before = CustomerStore::stored(db, c.djh);
    const bool stored = isStored(db, c.djh);
    if (stored) {
        Query *q = db->qup;
        q->prepare(QStringLiteral("delete from h_khxxb where djh= :djh "));
        q->setParam(QStringLiteral("djh"), c.djh);
        q->exec();
    }
    insert(db, c, c.djh);
    // The qualified name is needed because the local bool stored hides the function here.
    writeHistory(db, c.djh, before, CustomerStore::stored(db, c.djh));
    tx.commit();
    return stored ? Saved::Changed : Saved::Added;
}

int remove(Tdbhouse *db, const QString &djh)
{
    Transaction tx(db);
    ChangeLog::requireTable(db);
    const ChangeLog::Values before = stored(db, djh);
    Query *q = db->qup;
    q->prepare(QStringLiteral("delete from h_khxxb where djh= :djh "));
    q->setParam(QStringLiteral("djh"), djh);
    // An unknown number deletes no row; the transaction still commits and 0 is returned.
    const int deleted = q->exec();
    writeHistory(db, djh, before, {});
    tx.commit();
    return deleted;
}

} // namespace CustomerStore
