/*
 * Stores and deletes receipts and sets a contract's completion, each inside a Transaction and with
 * a change log entry. record and remove take the contract's lock first, then change h_hkb, then
 * log, and settle the contract last, so that the amounts come from the receipts as they now stand.
 * An early return or an exception leaves before the commit, so a log entry and its change are kept
 * or dropped together.
 */
#include "receiptstore.h"

#include "changelog.h"
#include "contractamounts.h"
#include "docnumber.h"
#include "query.h"
#include "tdbhouse.h"
#include "transaction.h"

#include <algorithm>
#include <cmath>

// The values are copied, so they stay as listed when the query is reopened or moves to another
// row.
ListedReceipt ListedReceipt::fromCurrentRow(const Query &receipts)
{
    ListedReceipt r;
    r.number = receipts.text(QStringLiteral("zddh"));
    r.manualNumber = receipts.text(QStringLiteral("sddh"));
    r.contractNumber = receipts.text(QStringLiteral("htbh"));
    r.note = receipts.text(QStringLiteral("zy"));
    r.amount = receipts.number(QStringLiteral("hkje"));
    return r;
}

namespace ReceiptStore {

namespace {

const QString receiptBz = QStringLiteral("应收款");
const QString receiptTable = QStringLiteral("h_hkb");

ChangeLog::Values storedReceipt(Tdbhouse *db, const QString &zddh)
{
    // Read back from the table, so the log holds what was stored and not what was typed.
    return ChangeLog::read(db, receiptTable, QStringLiteral("zddh= :zddh"),
                           { { QStringLiteral("zddh"), zddh } });
}

void insertReceipt(Tdbhouse *db, const NewReceipt &r, const QString &number)
{
    Query *q = db->qins;
    q->prepare(QStringLiteral("insert into h_hkb(zddh,sddh,htbh,zy,hkje,djrq,czy,khdh,khmc,bz )"
                              " values(:zddh,:sddh,:htbh,:zy,:hkje,:djrq,:czy,:khdh,:khmc,:bz)"));
    q->setParam(QStringLiteral("zddh"), number);
    q->setParam(QStringLiteral("sddh"), r.manualNumber);
    q->setParam(QStringLiteral("htbh"), r.contractNumber);
    q->setParam(QStringLiteral("zy"), r.note);
    q->setParam(QStringLiteral("hkje"), r.amount);
    q->setParam(QStringLiteral("djrq"), r.date);
    q->setParam(QStringLiteral("czy"), r.operatorCode);
    q->setParam(QStringLiteral("khdh"), r.phone);
    q->setParam(QStringLiteral("khmc"), r.buyer);
    q->setParam(QStringLiteral("bz"), receiptBz);
    q->exec();
}

void keepNotePhrase(Tdbhouse *db, const QString &note)
{
    Query *q = db->qcx;
    // A phrase already in x_zyb ends the function, so using a note again adds neither a row nor a
    // log entry.
    q->prepare(QStringLiteral("select count(*) as expr1001 from x_zyb where zymc= :zymc "));
    q->setParam(QStringLiteral("zymc"), note);
    if (q->scalar().toLongLong() > 0)
        return;
    Query *ins = db->qins;
    ins->prepare(QStringLiteral("insert into x_zyb(zymc) values(:zymc)"));
    ins->setParam(QStringLiteral("zymc"), note);
    ins->exec();
    ChangeLog::write(
        db, QStringLiteral("x_zyb"), note, ChangeLog::Action::Add,
        { { ChangeLog::label(QStringLiteral("x_zyb"), QStringLiteral("zymc")), QString(), note } });
}

} // namespace

QString record(Tdbhouse *db, const NewReceipt &receipt)
{
    Transaction tx(db);
    ChangeLog::requireTable(db);
    // The contract first: a client storing a receipt of the same contract at
    // the same time waits here, and then counts this one in what it writes.
    if (ContractAmounts::lock(db, receipt.contractNumber) == 0) {
        throw ReceiptRefused(QStringLiteral("合同编号为“%1”的合同已不存在，应收款没有保存！")
                                 .arg(receipt.contractNumber));
    }
    // The insert is handed over as a function of the number, because the number finally stored may
    // differ from the one proposed. From here on use the returned number, not receipt.number.
    const QString number = DocNumber::insertWithNumber(
        db, DocNumber::Kind::Receipt, QString(),
        [db, &receipt](const QString &n) { insertReceipt(db, receipt, n); }, receipt.number);
    // The empty old values mark the receipt as new in the log.
    ChangeLog::writeChange(db, receiptTable, number, {}, storedReceipt(db, number),
                           receipt.operatorCode);
    // Must follow the insert: settled earlier, the contract's paid amount would lack this receipt.
    ContractAmounts::settle(db, receipt.contractNumber);
    if (!receipt.note.isEmpty())
        keepNotePhrase(db, receipt.note);
    tx.commit();
    return number;
}

bool remove(Tdbhouse *db, const ListedReceipt &receipt)
{
    Transaction tx(db);
    ChangeLog::requireTable(db);
    // Unlike in record, a result of 0 does not end the work here.
    ContractAmounts::lock(db, receipt.contractNumber);
    // Must come before the delete, as the log needs the values of a row that is then gone.
    const ChangeLog::Values was = storedReceipt(db, receipt.number);
    // One statement finds and deletes the receipt: of two operators deleting
    // it at once, only the one whose delete removed it settles the amounts,
    // and a later receipt under the same number is never taken for it. The
    // amount is compared within a hair, as it went through a double both ways;
    // an empty text may be stored as NULL.
    Query *del = db->qup;
    del->prepare(QStringLiteral(
        "delete from h_hkb where zddh= :zddh and htbh= :htbh "
        " and coalesce(sddh,'')=coalesce(:sddh,'') and coalesce(zy,'')=coalesce(:zy,'') "
        " and hkje> :low and hkje< :high "));
    del->setParam(QStringLiteral("zddh"), receipt.number);
    del->setParam(QStringLiteral("htbh"), receipt.contractNumber);
    del->setParam(QStringLiteral("sddh"), receipt.manualNumber);
    del->setParam(QStringLiteral("zy"), receipt.note);
    // The margin grows with the amount: 5000 gives 0.005, so stored values between 4999.995 and
    // 5000.005 match. Amounts below 1 keep a margin of 0.000001, so that it never shrinks to
    // nothing at zero.
    const double hair = 1e-6 * std::max(1.0, std::abs(receipt.amount));
    del->setParam(QStringLiteral("low"), receipt.amount - hair);
    del->setParam(QStringLiteral("high"), receipt.amount + hair);
    // No row matched all the listed values: leave before anything is logged, settled or committed.
    if (del->exec() == 0)
        return false;
    ChangeLog::writeChange(db, receiptTable, receipt.number, was, {});
    ContractAmounts::settle(db, receipt.contractNumber);
    tx.commit();
    return true;
}

bool setCompleted(Tdbhouse *db, qint64 iid, bool completed)
{
    Transaction tx(db);
    ChangeLog::requireTable(db);
    // Called before and after the update, so that the log compares the same row in both states.
    const auto contract = [db, iid] {
        return ChangeLog::read(db, QStringLiteral("h_htb"), QStringLiteral("iid= :iid"),
                               { { QStringLiteral("iid"), iid } });
    };
    const ChangeLog::Values was = contract();
    Query *q = db->qup;
    q->prepare(QStringLiteral("update h_htb set sfwc= :sfwc where iid= :iid "));
    q->setParam(QStringLiteral("sfwc"), completed ? QStringLiteral("是") : QStringLiteral("否"));
    q->setParam(QStringLiteral("iid"), iid);
    if (q->exec() == 0)
        return false;
    // Logged under the contract's zddjh rather than its iid, as the contract's history is looked
    // up by zddjh.
    ChangeLog::writeChange(db, QStringLiteral("h_htb"),
                           ChangeLog::valueOf(was, QStringLiteral("zddjh")), was, contract());
    tx.commit();
    return true;
}

} // namespace ReceiptStore
