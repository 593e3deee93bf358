#include "receivablesqueries.h"

#include "query.h"
#include "readsnapshot.h"
#include "tdbhouse.h"
#include "textformat.h"

namespace ReceivablesQueries {

namespace {

void start(Query *q, const QString &line)
{
    q->close();
    q->clear();
    q->add(line);
}

double readSum(Query *q)
{
    q->open();
    const double sum = q->number(QStringLiteral("expr1001"));
    q->close();
    return sum;
}

} // namespace

std::optional<QDate> dateCondition(const QString &text, const QString &label, QString *message)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QDate> d = TextFormat::parseStorableDate(text);
    if (!d && message->isEmpty()) {
        *message = QStringLiteral("%1“%2”不是有效的日期，请按 %3 的格式输入！")
                       .arg(label, text, QStringLiteral("2024-03-05"));
        return std::nullopt;
    }
    return d;
}

void openContracts(Tdbhouse *db, const ContractFilter &f)
{
    Query *q = db->qhthz;
    start(q, QStringLiteral("select * from h_htb where khmc like :khmc   "));
    q->setParam(QStringLiteral("khmc"), QString(u'%' + f.buyer + u'%'));
    if (!f.contractNumber.isEmpty()) {
        q->add(QStringLiteral(" and htbh like :htbh "));
        q->setParam(QStringLiteral("htbh"), QString(f.contractNumber + u'%'));
    }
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
    case ContractFilter::Payment::PaidUp:
        q->add(QStringLiteral(" and wfkje<= :wfkje "));
        q->setParam(QStringLiteral("wfkje"), 0.0);
        break;
    case ContractFilter::Payment::Owing:
        q->add(QStringLiteral(" and wfkje> :wfkje "));
        q->setParam(QStringLiteral("wfkje"), 0.0);
        break;
    }
    if (f.completion != ContractFilter::Completion::All) {
        q->add(QStringLiteral(" and sfwc= :sfwc "));
        q->setParam(QStringLiteral("sfwc"),
                    f.completion == ContractFilter::Completion::Completed ? QStringLiteral("是")
                                                                          : QStringLiteral("否"));
    }
    q->add(QStringLiteral(" order by khmc,htbh "));
    q->open();
}

void openContractReceipts(Tdbhouse *db, const QString &contractNumber)
{
    Query *q = db->qhkmxcx;
    start(q, QStringLiteral("select * from h_hkb where htbh= :htbh  order by djrq "));
    q->setParam(QStringLiteral("htbh"), contractNumber);
    q->open();
}

double openOwedPerBuyer(Tdbhouse *db, const QString &buyer)
{
    const QString khmc = u'%' + buyer + u'%';
    // The list and its total read one state of the database.
    ReadSnapshot snapshot(db);
    Query *list = db->qzqk;
    start(
        list,
        QStringLiteral("select khmc ,sum(wfkje) as expr1001  from h_htb where (khmc like :khmc   ) "
                       "and wfkje> :wfkje  group by khmc order by khmc"));
    list->setParam(QStringLiteral("khmc"), khmc);
    list->setParam(QStringLiteral("wfkje"), 0.0);
    list->open();

    Query *sum = db->qsum;
    start(sum,
          QStringLiteral("select sum(wfkje) as expr1001  from h_htb where (khmc like :khmc  ) "
                         "and wfkje> :wfkje   "));
    sum->setParam(QStringLiteral("khmc"), khmc);
    sum->setParam(QStringLiteral("wfkje"), 0.0);
    return readSum(sum);
}

double openReceipts(Tdbhouse *db, const ReceiptFilter &f)
{
    Query *list = db->qhkmx;
    Query *sum = db->qsum;
    const QString khmc = u'%' + f.buyer + u'%';
    start(list, QStringLiteral("select * from h_hkb where khmc like :khmc "));
    start(sum, QStringLiteral("select sum(hkje) as expr1001 from h_hkb where khmc like :khmc "));
    const auto both = [&](const QString &line, const QString &name, const QVariant &value) {
        for (Query *q : { list, sum }) {
            if (!line.isEmpty())
                q->add(line);
            q->setParam(name, value);
        }
    };
    both(QString(), QStringLiteral("khmc"), khmc);
    if (f.from)
        both(QStringLiteral(" and djrq>= :rq0 "), QStringLiteral("rq0"), *f.from);
    if (f.to)
        both(QStringLiteral(" and djrq<= :rq1 "), QStringLiteral("rq1"), *f.to);
    list->add(f.byBuyer ? QStringLiteral(" order by khmc ") : QStringLiteral(" order by djrq "));
    ReadSnapshot snapshot(db);
    list->open();
    return readSum(sum);
}

} // namespace ReceivablesQueries
