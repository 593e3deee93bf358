/*
 * Searches the goods in h_spmcb, saves and deletes them, and fills in missing name initials. Model
 * and name together identify goods: save() deletes the rows with that pair and inserts one new
 * row, so a changed product gets a new iid. save() and remove() write the values before and after
 * to the change log inside their transaction, while fillMissingInitials() updates pyzjh alone and
 * logs nothing. The searches leave their result open in the caller's Query for fromCurrentRow().
 */
#include "goodsstore.h"

#include "changelog.h"
#include "dberror.h"
#include "pinyin.h"
#include "query.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "transaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <utility>
#include <vector>

namespace GoodsStore {

namespace {

// The pattern for a match at any position: "x1" becomes "%x1%". An empty text becomes "%%", which
// matches every value that is not null.
QString anywhere(const QString &text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// The price typed, 0 for an empty field; nothing when it is not a number.
std::optional<double> priceOf(const Goods &g)
{
    // Trimming serves only this test, so a field of blanks counts as 0. An empty optional keeps
    // "not a number" apart from a real price of 0.
    if (g.price.trimmed().isEmpty())
        return 0.0;
    return TextFormat::parseDecimal(g.price);
}

// The initials stored for a name: NULL when it has none, as the import
// stores them.
QVariant initialsOf(const QString &name)
{
    // NULL matters because fillMissingInitials() looks for it with "is null"; an empty text stored
    // here would not be found.
    const QString initials = Pinyin::initials(name);
    return initials.isEmpty() ? QVariant() : QVariant(initials);
}

const QString goodsTable = QStringLiteral("h_spmcb");

// The key of goods in the history: model and name.
QString keyOf(const QString &gg, const QString &spmc)
{
    // Model "A1" and name "pump" give "A1 / pump". save() and remove() both build the key here, so
    // the history of one product stays under one key.
    return gg + QStringLiteral(" / ") + spmc;
}

ChangeLog::Values stored(Tdbhouse *db, const Goods &g)
{
    return ChangeLog::read(db, goodsTable, QStringLiteral("gg= :gg and spmc= :spmc"),
                           { { QStringLiteral("gg"), g.gg }, { QStringLiteral("spmc"), g.spmc } });
}

} // namespace

Goods fromCurrentRow(const Query *q)
{
    Goods g;
    g.spmc = q->text(QStringLiteral("spmc"));
    g.gg = q->text(QStringLiteral("gg"));
    g.dw = q->text(QStringLiteral("dw"));
    g.price = q->text(QStringLiteral("dj"));
    return g;
}

void search(Query *q, const QString &text)
{
    const SqlDialect &d = q->database()->dialect();
    // arg() puts the same operator in all three places of %1. The percent signs of the pattern are
    // in the bound values and so never meet arg(). Goods with a null pyzjh can still be found by
    // model or name.
    q->prepare(QStringLiteral("select * from h_spmcb where pyzjh %1 :pyzjh or gg %1 :gg or spmc "
                              "%1 :spmc  order by %2 ")
                   .arg(d.like(), d.byName(QStringLiteral("gg"))));
    q->setParam(QStringLiteral("pyzjh"), anywhere(text));
    q->setParam(QStringLiteral("gg"), anywhere(text));
    q->setParam(QStringLiteral("spmc"), anywhere(text));
    q->open();
}

void pickerSearch(Query *q, const QString &text)
{
    const SqlDialect &d = q->database()->dialect();
    // Goods without initials are found here by model only, as the name is not searched.
    q->prepare(
        QStringLiteral("select * from h_spmcb where  pyzjh %1 :pyzjh or gg %1 :gg  order by %2 ")
            .arg(d.like(), d.byName(QStringLiteral("gg"))));
    q->setParam(QStringLiteral("pyzjh"), anywhere(text));
    q->setParam(QStringLiteral("gg"), anywhere(text));
    q->open();
}

void listInEntryOrder(Query *q)
{
    q->prepare(QStringLiteral("select * from h_spmcb order by iid "));
    q->open();
}

QString check(const Goods &g)
{
    if (g.gg.isEmpty())
        return QStringLiteral("规格型号不能为空！");
    // This tests whether there is a price at all, not its value, so 0 passes.
    if (!priceOf(g))
        return QStringLiteral("单价“%1”不是有效的数字，请重新输入！").arg(g.price);
    return QString();
}

void lockForReplacing(Tdbhouse *db)
{
    // SQLite's transactions take the write lock when they begin; on
    // PostgreSQL a delete does not see the row another client inserts
    // meanwhile, and both rows would stay.
    if (db->backend() != Backend::Postgres)
        return;
    // PostgreSQL keeps the lock until the transaction ends, so it has to be taken inside one. The
    // mode conflicts with itself and with inserts, updates and deletes, but not with plain
    // selects. QSqlQuery reports failure by its return value, hence the DbError thrown by hand.
    QSqlQuery q(db->connection());
    if (!q.exec(QStringLiteral("LOCK TABLE h_spmcb IN SHARE ROW EXCLUSIVE MODE")))
        throw DbError(db->errorText(q.lastError()));
}

Saved save(Tdbhouse *db, const Goods &g, QString *refusal)
{
    const QString problem = check(g);
    if (!problem.isEmpty()) {
        if (refusal)
            *refusal = problem;
        return Saved::Refused;
    }
    // The optional has a value here, since check() refuses goods whose price does not parse.
    const double price = *priceOf(g);

    Transaction tx(db);
    ChangeLog::requireTable(db);
    // The lock comes before the first read, so that on PostgreSQL the old values and the count
    // below still hold when the delete runs.
    lockForReplacing(db);
    const ChangeLog::Values before = GoodsStore::stored(db, g);
    Query *q = db->qcx;
    q->prepare(
        QStringLiteral("select count(*) as expr1001 from h_spmcb where gg= :gg and spmc= :spmc "));
    q->setParam(QStringLiteral("gg"), g.gg);
    q->setParam(QStringLiteral("spmc"), g.spmc);
    const bool stored = q->scalar().toLongLong() != 0;

    if (stored) {
        // The delete takes every row with the pair, so two duplicates end as one row.
        q = db->qup;
        q->prepare(QStringLiteral("delete from h_spmcb where gg= :gg and spmc= :spmc "));
        q->setParam(QStringLiteral("gg"), g.gg);
        q->setParam(QStringLiteral("spmc"), g.spmc);
        q->exec();
    }

    q = db->qin;
    q->prepare(QStringLiteral(
        "insert into h_spmcb(gg,dw,dj,spmc,pyzjh) values(:gg,:dw,:dj,:spmc,:pyzjh)"));
    q->setParam(QStringLiteral("gg"), g.gg);
    q->setParam(QStringLiteral("dw"), g.dw);
    q->setParam(QStringLiteral("dj"), price);
    q->setParam(QStringLiteral("spmc"), g.spmc);
    q->setParam(QStringLiteral("pyzjh"), initialsOf(g.spmc));
    q->exec();
    // The new row is read back before the commit. The qualified name reaches the function that the
    // local bool stored hides.
    ChangeLog::writeChange(db, goodsTable, keyOf(g.gg, g.spmc), before, GoodsStore::stored(db, g));
    tx.commit();
    return stored ? Saved::Changed : Saved::Added;
}

int fillMissingInitials(Tdbhouse *db)
{
    // Read first without a transaction: at most starts there is nothing to
    // fill, and then no write lock is taken.
    const auto missing = [db] {
        std::vector<std::pair<qint64, QString>> rows;
        Query *q = db->qcx;
        q->prepare(QStringLiteral("select iid,spmc from h_spmcb where pyzjh is null "));
        q->open();
        const int iid = q->columnIndex(QStringLiteral("iid"));
        const int spmc = q->columnIndex(QStringLiteral("spmc"));
        for (int r = 0; r < q->rowCount(); ++r) {
            QString initials = Pinyin::initials(q->textAt(r, spmc));
            // A name that yields no initials is left out. Otherwise its row, which stays null,
            // would make each call open a transaction for nothing.
            if (!initials.isEmpty())
                rows.emplace_back(q->valueAt(r, iid).toLongLong(), std::move(initials));
        }
        // The rows have been copied out, so the result can be closed before the updates start.
        q->close();
        return rows;
    };
    if (missing().empty())
        return 0;

    Transaction tx(db);
    // Read again inside: another client may have changed the goods since.
    // A changed row is a new row (delete, then insert), so an identity
    // always stands for the same name.
    const auto rows = missing();
    Query *q = db->qup;
    int filled = 0;
    for (const auto &[iid, initials] : rows) {
        // The repeated null test keeps initials that were stored since the read. Such a row adds 0
        // to filled: with 3 rows found and 1 filled elsewhere, the result is 2.
        q->prepare(
            QStringLiteral("update h_spmcb set pyzjh= :pyzjh where iid= :iid and pyzjh is null "));
        q->setParam(QStringLiteral("pyzjh"), initials);
        q->setParam(QStringLiteral("iid"), iid);
        filled += q->exec();
    }
    tx.commit();
    return filled;
}

int remove(Tdbhouse *db, qint64 iid)
{
    Transaction tx(db);
    ChangeLog::requireTable(db);
    // The caller gives only the iid, so the model and name for the history key come from this
    // read, which must precede the delete.
    const ChangeLog::Values before = ChangeLog::read(db, goodsTable, QStringLiteral("iid= :iid"),
                                                     { { QStringLiteral("iid"), iid } });
    Query *q = db->qup;
    q->prepare(QStringLiteral("delete from h_spmcb where iid= :iid "));
    q->setParam(QStringLiteral("iid"), iid);
    const int deleted = q->exec();
    ChangeLog::writeChange(db, goodsTable,
                           keyOf(ChangeLog::valueOf(before, QStringLiteral("gg")),
                                 ChangeLog::valueOf(before, QStringLiteral("spmc"))),
                           before, {});
    tx.commit();
    return deleted;
}

} // namespace GoodsStore
