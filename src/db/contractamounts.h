#pragma once

#include "decimal.h"

#include <QString>

class Query;
class Tdbhouse;

// The paid and owed amounts of a contract (h_htb.djje and wfkje) follow from
// its receipts (h_hkb rows with its number htbh): paid is their sum, owed the
// total zje less that, both computed as decimals, so paying exactly what is
// owed leaves exactly 0. Every write of receipts settles the amounts in its
// own transaction, after taking the contract's lock.
namespace ContractAmounts {

// Takes the write lock on the contract with the number, so that writers of
// one contract's receipts go one after another and each reads the receipts
// the one before left. Returns the contracts locked: 0 when none has the
// number. Inside a transaction only.
int lock(Tdbhouse *db, const QString &htbh);

// Writes the paid and owed amounts of the contract with the number from its
// stored receipts; returns the paid amount.
Decimal settle(Tdbhouse *db, const QString &htbh);

// The sum of a number column over the rows of an open result, as decimals.
Decimal sum(const Query &rows, const QString &column);

} // namespace ContractAmounts
