#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QSqlRecord;
class Tdbhouse;

// The statements of the contract list and the delivery-date query. Each list
// is opened on its shared statement object (qhtcx, qtqcx) for its grid; its
// count and total are read with qsum from a statement with the list's own
// conditions.
namespace ContractQueries {

// Conditions of the contract list, as the window's fields hold them.
struct ListConditions
{
    QString khmc; // beginning of the buyer's name
    QString htbh; // a whole contract number; empty: any
    QString from; // earliest signing date; empty: no limit
    QString to; // latest signing date; empty: no limit
};

// Conditions checked and converted.
struct ListFilter
{
    QString khmc;
    QString htbh;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
};

// The filter, or the message naming a date condition that is no date.
struct Parsed
{
    std::optional<ListFilter> filter;
    QString message;
};
Parsed parse(const ListConditions &conditions);

// The rows a list covers and the sum of their total amounts.
struct Figures
{
    int count = 0;
    double total = 0;
};

// The rows of the contract list a page reads.
constexpr int listPageSize = 200;

// Opens qhtcx on the contracts that match, ordered by buyer, signing date
// and identity, paged (only the first page is read; the grid reads the
// following ones as it scrolls to them). Throws DbError.
void openList(Tdbhouse *db, const ListFilter &filter);
// The count and total of every contract that matches, read with db's qsum
// (a window reads them on a connection of its own while the list is shown).
// Throws DbError.
Figures listFigures(Tdbhouse *db, const ListFilter &filter);

// The stored row of the contract with the number as the list reads it (the same columns in
// the same order); an empty record when there is none. Throws DbError.
QSqlRecord listRow(Tdbhouse *db, const QString &zddjh);

// Deletes the contract row with the identity (its payments stay). Throws
// DbError.
void deleteContract(Tdbhouse *db, qint64 iid);

// The contract notes (h_zyb) the editor offers, ordered by text, read with
// qcx. Throws DbError.
QStringList notes(Tdbhouse *db);

// Opens qdcsp, the goods picker's statement, on the goods whose initials,
// model or name hold the text, ordered by model. Throws DbError.
void findGoods(Tdbhouse *db, const QString &text);

// The last delivery date listed by the delivery-date query: the start of the
// day `days` days after today (before it for a negative number). Nothing when
// that day lies outside the dates the databases keep (years 1753 to 9999).
std::optional<QDateTime> deliveryLimit(const QDate &today, int days);

// Opens qtqcx on the contracts whose delivery date is on or before the limit,
// earliest first, and returns the sum of their total amounts. The limit is
// computed here and bound as a parameter, so the statement needs no date
// function of any database dialect. Throws DbError.
double openDue(Tdbhouse *db, const QDateTime &limit);

} // namespace ContractQueries
