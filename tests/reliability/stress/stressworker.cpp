/*
 * Plays one client that competes with others for the same database: each step draws one of five
 * commands at random and runs it through the store functions. An outcome is done, lost to another
 * client, or failed for another reason, which keeps expected contention apart from real errors.
 * Outcomes are counted by kind and reported as tab-separated lines; the counts themselves are
 * written by writeSummary() after the last step. Clients collide on the contracts they pay, on the
 * contract numbers they try and on the shared goods.
 */
#include "stressworker.h"

#include "contractstore.h"
#include "customerstore.h"
#include "dberror.h"
#include "docnumber.h"
#include "goodsimport.h"
#include "query.h"
#include "receiptstore.h"
#include "session.h"
#include "tdbhouse.h"
#include "tglobal.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace {

// Goods every client imports, so that imports replace each other's rows.
constexpr int sharedGoods = 6;
// Contract numbers each client tries in turn, the same for every client.
const QString contractPrefix = QStringLiteral("CT-");

} // namespace

// The database, settings and stream belong to the caller and must outlive the worker. The contract
// list must not be empty, since receipts draw an index from it. The seed mixes client number and
// clock: clients 1 and 2 started in the same millisecond still get seeds 7919 apart.
StressWorker::StressWorker(
    Tdbhouse *db, TGlobal *settings, int id, const QStringList &contracts, QTextStream &out)
    : m_db(db)
    , m_settings(settings)
    , m_id(id)
    , m_contracts(contracts)
    , m_out(out)
    , m_random(quint32(id) * 7919u + quint32(QDateTime::currentMSecsSinceEpoch()))
{
}

QString StressWorker::kindName(int kind)
{
    // Indexed by the kind constants, so the names must stay in the order of those constants.
    static const char *const names[KindCount]
        = { "receipt", "delete", "contract", "customer", "import" };
    return QString::fromLatin1(names[kind]);
}

void StressWorker::step()
{
    // Receipts most often, as at a cashier's desk.
    const int roll = m_random.bounded(100);
    // The limits are cumulative over 0 to 99: 35 in 100 are receipts, 20 deletions, 20 contracts,
    // 15 customers and 10 imports.
    if (roll < 35)
        recordReceipt();
    else if (roll < 55)
        deleteReceipt();
    else if (roll < 75)
        saveContract();
    else if (roll < 90)
        addCustomer();
    else
        importGoods();
}

void StressWorker::recordReceipt()
{
    NewReceipt r;
    r.contractNumber = m_contracts.at(m_random.bounded(int(m_contracts.size())));
    r.amount = 1 + m_random.bounded(100);
    r.date = QDate::currentDate();
    r.note = QStringLiteral("货款");
    r.operatorCode = session().operatorCode;
    r.buyer = QStringLiteral("买方");
    // The manual number tells the receipts apart: a deleted receipt's
    // number may be drawn again for the next one.
    r.manualNumber = QStringLiteral("w%1-%2").arg(m_id).arg(++m_receipts);
    try {
        // The entry window shows a drawn number before the operator saves.
        r.number = DocNumber::nextReceiptNumber(m_db);
        // The number returned here is the one reported, not the one drawn above, as another client
        // may save in between.
        const QString stored = ReceiptStore::record(m_db, r);
        line({ QStringLiteral("receipt"), r.manualNumber, stored, r.contractNumber,
               QString::number(r.amount) });
        ok(Receipt);
    } catch (const ReceiptRefused &e) {
        lost(Receipt, e.message());
    } catch (const DbError &e) {
        // This wording says that another user holds what was asked for, so it counts as lost. The
        // test is on the message text: if that changes, such collisions are counted as failed.
        if (e.message().contains(QStringLiteral("已被其他用户占用")))
            lost(Receipt, e.message());
        else
            failed(Receipt, e.message());
    }
}

void StressWorker::deleteReceipt()
{
    // One of the oldest payments on the shared contracts: clients often pick
    // the same one.
    try {
        Query *q = m_db->qcx;
        // Builds one placeholder for each contract, so two contracts give "in (:c0,:c1)" and their
        // numbers are bound as values.
        q->prepare(QStringLiteral("select * from h_hkb where zy= :zy and htbh in ("));
        for (int i = 0; i < m_contracts.size(); ++i) {
            q->add(QStringLiteral("%1:c%2").arg(i ? QStringLiteral(",") : QString()).arg(i));
            q->setParam(QStringLiteral("c%1").arg(i), m_contracts.at(i));
        }
        q->add(QStringLiteral(") order by zddh"));
        q->setParam(QStringLiteral("zy"), QStringLiteral("货款"));
        q->open();
        // Nothing to delete is no outcome: no line and no count, so the summary may add up to
        // fewer than the steps run.
        if (q->isEmpty()) {
            q->close();
            return;
        }
        // Picks among the first three rows at most; with two rows the index is 0 or 1. The receipt
        // is copied out before the query is closed.
        q->setRow(m_random.bounded(std::min(q->rowCount(), 3)));
        const ListedReceipt receipt = ListedReceipt::fromCurrentRow(*q);
        q->close();
        if (ReceiptStore::remove(m_db, receipt)) {
            line({ QStringLiteral("deleted"), receipt.manualNumber });
            ok(Delete);
        } else {
            lost(Delete,
                 QStringLiteral("自动单号为：%1的应收款已不存在，可能已被其他操作员删除。")
                     .arg(receipt.number));
        }
    } catch (const DbError &e) {
        failed(Delete, e.message());
    }
}

void StressWorker::saveContract()
{
    ContractStore::SaveRequest request;
    ContractFields &f = request.fields;
    f.cjmc = QStringLiteral("卖方");
    f.khmc = QStringLiteral("买方%1").arg(m_id);
    // Each client counts up from CT-1 by itself, so the first to save a number wins and the others
    // lose it. The counter moves on after a loss too.
    f.htbh = contractPrefix + QString::number(++m_contractAttempt);
    f.qdrq = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // One filled line, 2 x 500 = 1000, agrees with the totals set below; the remaining lines carry
    // zeros.
    f.lines[0] = { QStringLiteral("商品"), QStringLiteral("型号"), QStringLiteral("台"),
                   QStringLiteral("2"),    QStringLiteral("500"),  QStringLiteral("1000") };
    for (int n = 1; n < ContractFields::lineCount; ++n)
        f.lines[n] = { {}, {}, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") };
    f.zsl = QStringLiteral("2");
    f.zje = QStringLiteral("1000");
    f.djje = QString::number(m_random.bounded(3) * 50);
    request.mode = ContractStore::Mode::New;
    request.operatorCode = session().operatorCode;
    request.userId = session().userId;
    try {
        f.zddjh = DocNumber::nextContractNumber(m_db, request.userId);
        const ContractStore::SaveResult r = ContractStore::save(m_db, request, *m_settings);
        if (r.saved) {
            line({ QStringLiteral("contract"), r.htbh, r.zddjh });
            ok(Contract);
        } else if (r.message == QStringLiteral("存在相同的合同编号，不能保存！")) {
            lost(Contract, r.message);
        } else {
            failed(Contract, r.message);
        }
    } catch (const DbError &e) {
        if (e.message().contains(QStringLiteral("已被其他用户占用")))
            lost(Contract, e.message());
        else
            failed(Contract, e.message());
    }
}

void StressWorker::addCustomer()
{
    CustomerStore::Customer c;
    c.khmc = QStringLiteral("客户%1-%2").arg(m_id).arg(++m_customers);
    c.khdh = QStringLiteral("010-%1").arg(m_customers);
    try {
        c.djh = DocNumber::nextCustomerNumber(m_db, session().userId);
        QString refusal;
        if (CustomerStore::save(m_db, c, CustomerStore::Mode::New, session().userId, &refusal)
            == CustomerStore::Saved::Refused) {
            // The name holds the client number and a counter, so no other client should have taken
            // it. A refusal is therefore a failure and not a lost race.
            failed(Customer, refusal);
            return;
        }
        line({ QStringLiteral("customer"), c.djh, c.khmc });
        ok(Customer);
    } catch (const DbError &e) {
        if (e.message().contains(QStringLiteral("已被其他用户占用")))
            lost(Customer, e.message());
        else
            failed(Customer, e.message());
    }
}

void StressWorker::importGoods()
{
    QList<GoodsImport::Row> rows;
    for (int i = 0; i < sharedGoods; ++i) {
        GoodsImport::Row r;
        r.sheetRow = i + 2;
        r.spmc = QStringLiteral("商品%1").arg(i);
        r.gg = QStringLiteral("型号%1").arg(i);
        r.dw = QStringLiteral("个");
        // Each client has its own range, 300 to 399 for client 3, so the value in a shared row
        // tells whose import wrote it last.
        r.dj = m_id * 100 + m_random.bounded(100);
        rows << r;
    }
    // And one of the client's own.
    GoodsImport::Row own;
    own.sheetRow = sharedGoods + 2;
    own.spmc = QStringLiteral("自有商品%1").arg(m_id);
    // One of 20 values, so the client's own row is sometimes new and sometimes a repeat.
    own.gg = QStringLiteral("型号%1").arg(m_random.bounded(20));
    rows << own;
    try {
        GoodsImport::run(m_db, rows);
        ok(Import);
    } catch (const DbError &e) {
        // Imports have no lost outcome: clients replacing each other's rows is expected to work,
        // so every database error counts as failed.
        failed(Import, e.message());
    }
}

void StressWorker::lost(int kind, const QString &message)
{
    ++m_lost[kind];
    line({ QStringLiteral("lost"), kindName(kind), message });
}

void StressWorker::failed(int kind, const QString &message)
{
    ++m_failed[kind];
    line({ QStringLiteral("failed"), kindName(kind), message });
}

void StressWorker::line(const QStringList &fields)
{
    QStringList clean;
    // Takes each field by value because replace() changes the string in place. A tab or line break
    // inside a database message would otherwise split the record.
    for (QString f : fields)
        clean << f.replace(u'\t', u' ').replace(u'\n', u' ');
    m_out << clean.join(u'\t') << '\n';
    // Flushed line by line, so that what was done is already written if the process is killed.
    m_out.flush();
}

void StressWorker::writeSummary()
{
    // Writes a line for each kind even when its counts are zero, for example summary, receipt,
    // ok=12, lost=3, failed=0.
    for (int k = 0; k < KindCount; ++k) {
        line({ QStringLiteral("summary"), kindName(k), QStringLiteral("ok=%1").arg(m_ok[k]),
               QStringLiteral("lost=%1").arg(m_lost[k]),
               QStringLiteral("failed=%1").arg(m_failed[k]) });
    }
}
