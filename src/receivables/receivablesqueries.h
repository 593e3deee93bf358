#pragma once

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

class Tdbhouse;

// The lists of the receivables windows, each opened on its shared statement
// object for its grid. Every value is a bound parameter; LIKE patterns carry
// their wildcards in the value, and date bounds are dates (midnight), so the
// statements run unchanged on every backend. Failures throw DbError.
namespace ReceivablesQueries {

// A date condition as typed, read by TextFormat::dateField (DateUse::
// Condition): nothing for an empty field, the day of the date when the text
// is one (the receivables compare and store days: a time after it is
// ignored), otherwise nothing and *message names the field and the text.
std::optional<QDate> dateCondition(const QString &text, const QString &label, QString *message);

// Conditions of the collections window's contract list.
struct ContractFilter
{
    enum class Payment { All, PaidUp, Owing };
    enum class Completion { All, Completed, NotCompleted };

    QString buyer; // part of the buyer's name
    QString contractNumber; // beginning of the contract number; empty: any
    std::optional<QDate> from;
    std::optional<QDate> to;
    Payment payment = Payment::All;
    Completion completion = Completion::All;
};

// qhthz: the contracts that match, ordered by buyer and contract number.
void openContracts(Tdbhouse *db, const ContractFilter &filter);
// qhkmxcx: the receipts of one contract, oldest first.
void openContractReceipts(Tdbhouse *db, const QString &contractNumber);

// What the buyers owe, each added up as decimals from their contracts' owed
// amounts, so that a total is the exact sum of what the contracts show.
struct OwedTotals
{
    QHash<QString, double> perBuyer; // by the buyer's name as stored
    double total = 0;
};

// qzqk: what each buyer whose name contains the text still owes, counting
// only contracts with something owed. The database adds up its rows in
// floating point; the exact sums, per buyer and in all, are returned, read
// from the contracts themselves (qsum) in the same state of the database.
OwedTotals openOwedPerBuyer(Tdbhouse *db, const QString &buyer);

// Conditions of the receipts by buyer.
struct ReceiptFilter
{
    QString buyer; // part of the buyer's name
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool byBuyer = false; // ordered by buyer instead of date
};

// qhkmx: the receipts that match; returns the sum of the amounts listed,
// added up as decimals.
double openReceipts(Tdbhouse *db, const ReceiptFilter &filter);

} // namespace ReceivablesQueries
