#pragma once

#include "contractfields.h"

#include <QString>

#include <optional>

class TGlobal;
class Tdbhouse;

// Saving a contract from the values of the editor: the checks, the contract
// row, the price memory and the deposit receipt, all writes in one
// transaction.
namespace ContractStore {

// How the editor was opened; a save keeps it.
enum class Mode { New, Change };

struct SaveRequest
{
    ContractFields fields;
    Mode mode = Mode::New;
    // Change: the row identity of the contract as it was loaded. When that row
    // is gone (another operator changed or deleted the contract meanwhile),
    // the save is refused.
    qint64 loadedIid = 0;
    // Change: the text of 付款金额(定金) as it was loaded, the amount paid
    // then. A field that still holds that amount leaves the receipts alone.
    QString loadedDeposit;
    QString operatorCode; // stored as czy of the contract and the receipt
    QString userId; // the operator's, part of a contract number drawn anew
};

struct SaveResult
{
    bool saved = false;
    bool created = false; // a new contract was stored
    QString message; // why the save was refused
    QString field; // the column of the field the refusal is about, if any
    QString zddjh; // the automatic number stored (a taken one is redrawn)
    QString htbh; // the contract number stored
};

// Checks the required fields; keeps the eight default texts in the settings
// and writes the settings file; then, in one transaction: checks the mode (a
// new contract whose automatic number is taken gets a fresh one, and its
// contract number follows when it was the drawn number; a changed contract
// must still be the row that was loaded), checks that no other contract has
// the contract number, converts every number and date, replaces the contract
// row, takes the receipts of a renumbered contract along to its new number,
// keeps the deposit receipt (below), keeps the price memory when the settings
// switch it on, and sets the contract's paid amount to the sum of its stored
// receipts and the amount owed to the total less that: what the editor shows
// as paid is never stored as such.
//
// The deposit receipt is the only receipt a save writes, changes or removes:
// - a new contract with a deposit other than 0 gets one;
// - a change whose 付款金额(定金) still holds the amount loaded leaves every
//   receipt alone, whatever other operators recorded or deleted meanwhile;
// - a change of 付款金额(定金) on a contract that has no receipt but its
//   deposit receipt changes that receipt's amount in place (its number
//   stays), removes it when the new deposit is 0, or writes one when there
//   was none and the new deposit is not 0;
// - a change of 付款金额(定金) on a contract with other receipts is refused:
//   the field shows the amount paid so far, which receipts make.
// A refusal writes nothing to the database. A database failure rolls
// everything back and throws DbError.
SaveResult save(Tdbhouse *db, const SaveRequest &request, TGlobal &settings);

// The deposit receipt of the contract with the number: its earliest receipt
// (by date, then number) that a save wrote, with the note "定金", the remark
// "应收款" and no manual number. Every other receipt of the contract is an
// ordinary payment.
struct Receipts
{
    QString depositNumber; // zddh of the deposit receipt; empty when none
    double deposit = 0; // its amount
    int others = 0; // the ordinary payments
};
Receipts receiptsOf(Tdbhouse *db, const QString &htbh);

// The deposit of a stored contract, as its printed form shows it: the amount
// of its deposit receipt, 0 without one. Nothing when no contract has the
// automatic number.
std::optional<double> storedDeposit(Tdbhouse *db, const QString &zddjh);

// The price last agreed with the buyer for the product and model, as the
// price memory keeps it (x_jyb); nothing when none is kept. Read with qcx.
std::optional<double>
agreedPrice(Tdbhouse *db, const QString &khmc, const QString &cpmc, const QString &xhgg);

// The message of a refusal because the contract changed meanwhile.
QString changedElsewhereMessage();

} // namespace ContractStore
