#pragma once

#include "dberror.h"

#include <QDate>
#include <QString>

class Query;
class Tdbhouse;

// A receipt as the operator entered it, ready to be stored.
struct NewReceipt
{
    QString number; // zddh the window shows; empty: one is drawn
    QString manualNumber; // sddh, free text
    QString contractNumber; // htbh of the contract paid
    QString note; // zy
    double amount = 0; // hkje
    QDate date; // djrq
    QString operatorCode; // czy
    QString phone; // khdh, copied from the contract
    QString buyer; // khmc, copied from the contract
};

// A stored receipt as a list showed it. A deleted receipt's number can be
// drawn again for a later receipt, so the number alone does not tell which
// receipt the operator picked; these values together do.
struct ListedReceipt
{
    QString number; // zddh
    QString manualNumber; // sddh
    QString contractNumber; // htbh
    QString note; // zy
    double amount = 0; // hkje

    // The receipt on the current row of a query over h_hkb.
    static ListedReceipt fromCurrentRow(const Query &receipts);
};

// A receipt write that was refused because the contract or receipt it needs is
// gone (another operator changed it meanwhile); nothing was written.
// message() is the text for the operator.
class ReceiptRefused : public DbError
{
public:
    using DbError::DbError;
};

// The writes of the receivables windows. Each runs in one transaction that
// first locks the contract, then writes the receipt and sets the contract's
// paid amount to the sum of its stored receipts and its owed amount to the
// total less that (ContractAmounts), so payments that several operators
// record at once all count and the amounts are exact to the decimals entered.
namespace ReceiptStore {

// Stores the receipt, settles the contract's paid amount (djje) and amount
// owed (wfkje) with it, and adds a note that is not yet a
// note phrase to x_zyb. A proposed number that another client has taken
// meanwhile is replaced by the next free one. Returns the number stored.
// Throws ReceiptRefused when no contract has the number, DbError on failure.
QString record(Tdbhouse *db, const NewReceipt &receipt);

// Deletes the receipt and settles its contract's amounts without it: the paid
// amount falls and the amount owed rises. Returns false, with nothing changed,
// when the receipt is no longer stored as listed (another operator deleted it,
// whether or not its number has been given to a later receipt since).
bool remove(Tdbhouse *db, const ListedReceipt &receipt);

// Sets a contract's completion ("是" or "否") by its row identity. Returns
// false when no contract has the identity any more (it was changed or deleted
// since the list was read).
bool setCompleted(Tdbhouse *db, qint64 iid, bool completed);

} // namespace ReceiptStore
