/*
 * Reads and stores the small master data of the program along two paths. Values in TGlobal are set
 * in memory first and then saved, and the old values are put back when the save fails. Rows in the
 * database are changed inside a transaction that also writes a change-log entry, and the list on
 * screen is reopened after the commit. The functions keep no state of their own: they work on the
 * shared statement objects of Tdbhouse, so whatever such an object held before is replaced.
 */
#include "otherparams.h"

#include "changelog.h"
#include "query.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tglobal.h"
#include "transaction.h"

namespace OtherParams {

SellerDetails sellerDetails(const TGlobal *settings)
{
    return { settings->strcjxx, settings->strcjdh, settings->strcjcz };
}

bool saveSellerDetails(TGlobal *settings, const SellerDetails &details)
{
    // Copied before anything changes, because save() works on the settings object itself and the
    // old texts are needed again if it fails.
    const SellerDetails old = sellerDetails(settings);
    const auto set = [settings](const SellerDetails &d) {
        settings->strcjxx = d.name;
        settings->strcjdh = d.telephone;
        settings->strcjcz = d.fax;
    };
    set(details);
    if (!settings->save()) {
        set(old);
        return false;
    }
    return true;
}

SellerContact sellerContact(Tdbhouse *db)
{
    Query *q = db->qcx;
    q->prepare(QStringLiteral("select * from h_cjxx "));
    q->open();
    SellerContact c;
    // An empty table is no error: the three texts of c then stay empty.
    if (!q->isEmpty()) {
        c.wtdbr = q->text(QStringLiteral("wtdbr"));
        c.qyfzr = q->text(QStringLiteral("qyfzr"));
        c.lxdh = q->text(QStringLiteral("lxdh"));
    }
    q->close();
    return c;
}

void saveSellerContact(Tdbhouse *db, const SellerContact &contact)
{
    // Deleting and inserting belong to one transaction, so the table is not left without its
    // contact row between the two steps.
    Transaction tx(db);
    ChangeLog::requireTable(db);
    // The condition 1=1 matches every row, as the contact is stored without a key to look it up
    // by. The lambda is used twice, once before the delete and once after the insert.
    const auto stored
        = [db] { return ChangeLog::read(db, QStringLiteral("h_cjxx"), QStringLiteral("1=1"), {}); };
    // Has to run before the delete, or the log would have no old values to record.
    const ChangeLog::Values before = stored();
    Query *q = db->qup;
    q->prepare(QStringLiteral("delete from h_cjxx "));
    q->exec();

    q = db->qin;
    q->prepare(QStringLiteral("insert into h_cjxx(wtdbr,qyfzr,lxdh) values(:wtdbr,:qyfzr,:lxdh)"));
    q->setParam(QStringLiteral("wtdbr"), contact.wtdbr);
    q->setParam(QStringLiteral("qyfzr"), contact.qyfzr);
    q->setParam(QStringLiteral("lxdh"), contact.lxdh);
    q->exec();
    // stored() is called again here, after the insert but before the commit, so the log takes the
    // new values from the table and not from the argument.
    ChangeLog::writeChange(db, QStringLiteral("h_cjxx"), QStringLiteral("卖方联系人"), before,
                           stored());
    tx.commit();
}

void openNotes(Tdbhouse *db)
{
    Query *q = db->qzzy;
    // The dialect supplies the sort expression for the text column, so the statement itself stays
    // the same for each database.
    q->prepare(QStringLiteral("select * from h_zyb order by %1 ")
                   .arg(db->dialect().byName(QStringLiteral("zy"))));
    q->open();
}

bool addNote(Tdbhouse *db, const QString &text, QString *refusal)
{
    if (text.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("注意事项名称不能为空！");
        return false;
    }
    {
        Transaction tx(db);
        ChangeLog::requireTable(db);
        Query *q = db->qin;
        q->prepare(QStringLiteral("insert into h_zyb(zy) values(:zy)"));
        q->setParam(QStringLiteral("zy"), text);
        q->exec();
        // An added note has no earlier values, hence the empty list for before; deleteNote()
        // passes the empty list for after instead.
        ChangeLog::writeChange(db, QStringLiteral("h_zyb"), text, {},
                               { { QStringLiteral("zy"), text } });
        tx.commit();
    }
    // Runs after the block has closed the transaction, so the list is read from committed data.
    openNotes(db);
    return true;
}

void deleteNote(Tdbhouse *db, qint64 iid)
{
    {
        Transaction tx(db);
        ChangeLog::requireTable(db);
        // The note's text is known here just by its iid, so the row is read while it still exists;
        // its zy later names the log entry.
        const ChangeLog::Values before
            = ChangeLog::read(db, QStringLiteral("h_zyb"), QStringLiteral("iid= :iid"),
                              { { QStringLiteral("iid"), iid } });
        Query *q = db->qup;
        q->prepare(QStringLiteral("delete from h_zyb where iid= :iid "));
        q->setParam(QStringLiteral("iid"), iid);
        q->exec();
        ChangeLog::writeChange(db, QStringLiteral("h_zyb"),
                               ChangeLog::valueOf(before, QStringLiteral("zy")), before, {});
        tx.commit();
    }
    openNotes(db);
}

void searchPhrases(Query *q, const QString &text)
{
    const SqlDialect &d = q->database()->dialect();
    q->prepare(QStringLiteral("select * from x_zyb where zymc %1 :zymc order by %2 ")
                   .arg(d.like(), d.byName(QStringLiteral("zymc"))));
    // The wildcard stands at the end alone, so the text must match the beginning: 付款 becomes 付款%
    // and finds 付款方式 but not 预付款. An empty text becomes % and lists every phrase that has a name.
    q->setParam(QStringLiteral("zymc"), text + QLatin1Char('%'));
    q->open();
}

void deletePhrase(Tdbhouse *db, Query *q, qint64 iid)
{
    {
        Transaction tx(db);
        ChangeLog::requireTable(db);
        const ChangeLog::Values before
            = ChangeLog::read(db, QStringLiteral("x_zyb"), QStringLiteral("iid= :iid"),
                              { { QStringLiteral("iid"), iid } });
        // The delete goes through db->qup and leaves q alone, since q must keep its search
        // statement and value for the rerun below.
        Query *d = db->qup;
        d->prepare(QStringLiteral("delete from x_zyb where iid= :iid "));
        d->setParam(QStringLiteral("iid"), iid);
        d->exec();
        ChangeLog::writeChange(db, QStringLiteral("x_zyb"),
                               ChangeLog::valueOf(before, QStringLiteral("zymc")), before, {});
        tx.commit();
    }
    // Same statement, same values: the list shows what is left.
    q->close();
    q->open();
}

void setFillInOnly(TGlobal *settings, bool fillInOnly)
{
    settings->strtdf = fillInOnly ? QStringLiteral("是") : QStringLiteral("否");
}

bool isFillInOnly(const TGlobal *settings)
{
    // Any text other than exactly 是, an empty one included, counts as printing the whole form.
    return settings->strtdf == QStringLiteral("是");
}

bool savePriceMemory(TGlobal *settings, const QString &value, QString *refusal)
{
    if (value != QStringLiteral("是") && value != QStringLiteral("否")) {
        if (refusal)
            *refusal = QStringLiteral("启用否，填写是或否");
        return false;
    }
    // The check above has passed, so from here on a failed save is the one reason to restore this
    // value.
    const QString old = settings->strjyjg;
    settings->strjyjg = value;
    if (!settings->save()) {
        settings->strjyjg = old;
        return false;
    }
    return true;
}

ReceivablesSettings receivablesSettings(const TGlobal *settings)
{
    ReceivablesSettings r;
    r.graceDays = settings->overdueGraceDays;
    r.ageingEdges = settings->ageingEdges;
    // Blanks and letter case are ignored, so " JHRQ " also selects the delivery date; any other
    // text, an empty one included, means the signing date.
    r.fromDelivery
        = settings->ageingFrom.trimmed().compare(QLatin1String("jhrq"), Qt::CaseInsensitive) == 0;
    return r;
}

QList<int> parseAgeingEdges(const QString &text)
{
    QList<int> edges;
    // A full-width comma from a Chinese keyboard is accepted like a plain one: "30，60,90" splits
    // into 30, 60 and 90.
    const QStringList parts = QString(text).replace(u'，', u',').split(u',');
    for (const QString &part : parts) {
        const auto days = TextFormat::parseInt32(part.trimmed());
        // One bad part rejects the whole text, so callers can take an empty list as invalid.
        // "30,60,60" fails at the third part, because 60 is not larger than the last edge.
        if (!days || *days <= 0 || *days > 36500 || (!edges.isEmpty() && *days <= edges.last()))
            return {};
        edges << *days;
    }
    return edges;
}

bool saveReceivablesSettings(TGlobal *settings, const ReceivablesSettings &values, QString *refusal)
{
    const auto grace = TextFormat::parseInt32(values.graceDays.trimmed());
    if (!grace || *grace < 0 || *grace > 3650) {
        if (refusal)
            *refusal = QStringLiteral("逾期宽限天数“%1”不是 0 到 3650 之间的整数！")
                           .arg(values.graceDays);
        return false;
    }
    const QList<int> edges = parseAgeingEdges(values.ageingEdges);
    if (edges.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("账龄分段“%1”无效：请填写由小到大的天数，用逗号分开，"
                                      "例如 30,60,90,180！")
                           .arg(values.ageingEdges);
        return false;
    }
    // The edges are written back from the parsed numbers, so the file holds one plain form: "30，
    // 60" is stored as "30,60".
    QStringList edgeTexts;
    for (int e : edges)
        edgeTexts << QString::number(e);

    const ReceivablesSettings old = receivablesSettings(settings);
    // Kept apart from old, which holds just a yes or no for this key; the exact text could not be
    // restored from that.
    const QString oldFrom = settings->ageingFrom;
    settings->overdueGraceDays = QString::number(*grace);
    settings->ageingEdges = edgeTexts.join(u',');
    settings->ageingFrom = values.fromDelivery ? QStringLiteral("jhrq") : QStringLiteral("qdrq");
    if (settings->save())
        return true;
    settings->overdueGraceDays = old.graceDays;
    settings->ageingEdges = old.ageingEdges;
    settings->ageingFrom = oldFrom;
    return false;
}

} // namespace OtherParams
