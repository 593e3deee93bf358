#pragma once

#include "contractfields.h"

#include <QString>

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
    QString operatorCode; // stored as czy of the contract and the receipt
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
// and writes the settings file; then, in one transaction: reads the
// contract's payments, checks the mode (a new contract whose automatic number
// is taken gets a fresh one, and its contract number follows when it was the
// drawn number; a changed contract must still be the row that was loaded),
// checks that no other contract has the contract number, converts every
// number and date, replaces the contract row, keeps the price memory when the
// settings switch it on, and records the deposit receipt while the contract
// has at most one payment. A refusal writes nothing to the database. A
// database failure rolls everything back and throws DbError.
SaveResult save(Tdbhouse *db, const SaveRequest &request, TGlobal &settings);

// The message of a refusal because the contract changed meanwhile.
QString changedElsewhereMessage();

} // namespace ContractStore
