#pragma once

#include <QString>

class Query;
class Tdbhouse;

// Customers (h_khxxb): the searches of the list and the picker, and the
// writes of the editor and the list.
namespace CustomerStore {

struct Customer
{
    QString khmc; // name, required
    QString khdz;
    QString frdb;
    QString wtdbr;
    QString khdh;
    QString khcz;
    QString khyh;
    QString yhkh;
    QString yzbm;
    QString djh; // customer number
};

// The customer on the current row of an open customer result.
Customer fromCurrentRow(const Query *q);

// The list's search: name anywhere in khmc, and the exact phone when given;
// ordered by name.
void search(Query *q, const QString &name, const QString &phone);
// The picker's search: name anywhere in khmc; ordered by name.
void searchByName(Query *q, const QString &name);

enum class Saved {
    Refused, // a value cannot be saved; nothing was written
    Added,
    Changed
};

// How the editor was opened.
enum class Mode {
    New, // a new customer under a freshly drawn number
    Change // the customer with this number, opened from the list
};

// The message for a customer that cannot be saved, or an empty text.
QString check(const Customer &c);

// Saves after check() (whose message goes to *refusal). A change replaces the
// row with the number (delete and insert in one transaction; a customer that
// is no longer stored is added again under its number). A new customer is
// inserted under its number, or under the next free one when another client
// took it meanwhile (drawn for userId, the user id of the operator saving);
// c.djh receives the number stored. Throws DbError when the database fails;
// nothing is changed then.
Saved save(Tdbhouse *db, Customer &c, Mode mode, const QString &userId, QString *refusal = nullptr);

// Deletes the customer with the number; returns the rows deleted.
int remove(Tdbhouse *db, const QString &djh);

} // namespace CustomerStore
