/*
 * Builds and runs the SQL behind the contract list, its figures, the notes, the goods picker and
 * the delivery-date query, mostly on the statement objects that Tdbhouse shares. Typed list
 * conditions go through parse() into a ListFilter, and openList() and listFigures() both append
 * the same where clause from it, so rows, count and total cover the same contracts. openList(),
 * findGoods() and openDue() leave their statement open for the reader, while listFigures() and
 * notes() close theirs. Conditions are bound as parameters; only operators and sort terms from the
 * dialect are put into the SQL text.
 */
#include "contractqueries.h"

#include "changelog.h"
#include "dberror.h"
#include "query.h"
#include "readsnapshot.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ContractQueries {

Parsed parse(const ListConditions &c)
{
    Parsed p;
    ListFilter f;
    f.khmc = c.khmc;
    f.htbh = c.htbh;
    using TextFormat::DateUse;
    f.from = TextFormat::dateField(c.from, QStringLiteral("签订日期从"), DateUse::Condition,
                                   &p.message);
    f.to
        = TextFormat::dateField(c.to, QStringLiteral("签订日期到"), DateUse::Condition, &p.message);
    // The filter is set only when neither date left a message, so a caller can test either member
    // to learn whether the conditions were accepted.
    if (p.message.isEmpty())
        p.filter = f;
    return p;
}

namespace {

// The conditions of the contract list, after "select ... from h_htb". A name
// that begins with nothing is any name: the plain test of a name is cheaper
// than matching every row.
void addListConditions(Query *q, const ListFilter &f, const SqlDialect &d)
{
    // Both branches open the where clause, so the conditions below can begin with "and". Both also
    // leave out rows whose khmc is NULL, which openList() relies on when it marks the buyer's sort
    // term as present.
    if (f.khmc.isEmpty()) {
        q->add(QStringLiteral(" where khmc is not null "));
    } else {
        q->add(QStringLiteral(" where khmc %1 :khmc ").arg(d.like()));
        q->setParam(QStringLiteral("khmc"), QString(f.khmc + u'%'));
    }
    if (!f.htbh.isEmpty()) {
        q->add(QStringLiteral(" and htbh= :htbh "));
        q->setParam(QStringLiteral("htbh"), f.htbh);
    }
    if (f.from) {
        q->add(QStringLiteral(" and qdrq>= :rq0 "));
        q->setParam(QStringLiteral("rq0"), *f.from);
    }
    if (f.to) {
        q->add(QStringLiteral(" and qdrq<= :rq1 "));
        q->setParam(QStringLiteral("rq1"), *f.to);
    }
}

} // namespace

void openList(Tdbhouse *db, const ListFilter &f)
{
    Query *list = db->qhtcx;
    const SqlDialect &d = db->dialect();
    list->prepare(QStringLiteral("select * from h_htb"));
    addListConditions(list, f, d);
    // The buyer's name is never NULL in the list.
    Query::OrderTerm buyer { d.byName(QStringLiteral("khmc")), QStringLiteral("khmc") };
    buyer.present = true;
    // Buyer and date may repeat, so iid comes last to give each row one definite place in the
    // order; without it a page could repeat or miss rows.
    list->setPaging({ buyer,
                      { QStringLiteral("qdrq"), QStringLiteral("qdrq") },
                      { QStringLiteral("iid"), QStringLiteral("iid") } },
                    listPageSize);
    list->setPageIdentity(QStringLiteral("h_htb"), QStringLiteral("iid"));
    list->open();
}

Figures listFigures(Tdbhouse *db, const ListFilter &f)
{
    Query *sum = db->qsum;
    // An aggregate without "group by" gives one row even when nothing matches, so no test for an
    // empty result is needed.
    sum->prepare(QStringLiteral("select count(*) as n, sum(zje) as expr1001 from h_htb"));
    addListConditions(sum, f, db->dialect());
    sum->open();
    Figures figures;
    figures.count = int(sum->whole(QStringLiteral("n")));
    figures.total = sum->number(QStringLiteral("expr1001"));
    sum->close();
    return figures;
}

// Runs on a query object of its own, so a list open on qhtcx is not disturbed. It bypasses Query,
// hence the explicit noteStatement() call.
QSqlRecord listRow(Tdbhouse *db, const QString &zddjh)
{
    const QString sql = QStringLiteral("select * from h_htb where zddjh= :zddjh ");
    Query::noteStatement(db->backend(), sql);
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(db->errorText(q.lastError()));
    q.bindValue(QStringLiteral(":zddjh"), zddjh);
    if (!q.exec())
        throw DbError(db->errorText(q.lastError()));
    return q.next() ? q.record() : QSqlRecord();
}

void deleteContract(Tdbhouse *db, qint64 iid)
{
    Transaction tx(db);
    ChangeLog::requireTable(db);
    // Read before the delete, because the history entry needs the values the row had; the empty
    // set passed to writeChange() stands for the state afterwards.
    const ChangeLog::Values was
        = ChangeLog::read(db, QStringLiteral("h_htb"), QStringLiteral("iid= :iid"),
                          { { QStringLiteral("iid"), iid } });
    Query *q = db->qup;
    q->prepare(QStringLiteral("delete from h_htb where iid= :iid "));
    q->setParam(QStringLiteral("iid"), iid);
    q->exec();
    ChangeLog::writeChange(db, QStringLiteral("h_htb"),
                           ChangeLog::valueOf(was, QStringLiteral("zddjh")), was, {});
    tx.commit();
}

QStringList notes(Tdbhouse *db)
{
    Query *q = db->qcx;
    q->prepare(QStringLiteral("select * from h_zyb order by %1 ")
                   .arg(db->dialect().byName(QStringLiteral("zy"))));
    q->open();
    QStringList notes;
    for (q->first(); !q->eof(); q->next())
        notes << q->text(QStringLiteral("zy"));
    q->close();
    return notes;
}

void findGoods(Tdbhouse *db, const QString &text)
{
    Query *q = db->qdcsp;
    const SqlDialect &d = db->dialect();
    q->prepare(QStringLiteral("select * from h_spmcb where  pyzjh %1 :pyzjh or gg %1 :gg or "
                              "spmc %1 :spmc  order by %2 ")
                   .arg(d.like(), d.byName(QStringLiteral("gg"))));
    // An empty text gives "%%", which matches every goods row with a value in at least one of the
    // three columns.
    const QString pattern = u'%' + text + u'%';
    q->setParam(QStringLiteral("pyzjh"), pattern);
    q->setParam(QStringLiteral("gg"), pattern);
    q->setParam(QStringLiteral("spmc"), pattern);
    q->open();
}

std::optional<QDateTime> deliveryLimit(const QDate &today, int days)
{
    // For example, 10 March and 30 days give 9 April at 00:00; -1 gives 9 March.
    const QDate limit = today.addDays(days);
    if (!TextFormat::isStorableDate(limit))
        return std::nullopt;
    return QDateTime(limit, QTime(0, 0));
}

double openDue(Tdbhouse *db, const QDateTime &limit)
{
    Query *sum = db->qsum;
    Query *list = db->qtqcx;
    sum->prepare(QStringLiteral("select  sum(zje) as expr1001 from h_htb where jhrq<= :rq0 "));
    sum->setParam(QStringLiteral("rq0"), limit);
    list->prepare(QStringLiteral("select * from h_htb where  jhrq<= :rq0"));
    list->setParam(QStringLiteral("rq0"), limit);
    list->add(QStringLiteral(" order by jhrq "));

    // Held over both reads, so that the sum and the rows come from the same state of the table.
    ReadSnapshot snapshot(db);
    list->open();
    return sum->scalar().toDouble();
}

} // namespace ContractQueries
