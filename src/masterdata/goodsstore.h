#pragma once

#include <QString>

class Query;
class Tdbhouse;

// Goods (h_spmcb): the searches of the list and the picker, and the writes
// of the editor and the list.
namespace GoodsStore {

// A goods row as the editor holds it: the price is the text typed.
struct Goods
{
    QString spmc; // name
    QString gg; // model, required
    QString dw; // unit
    QString price; // unit price; empty means 0
};

// The goods on the current row of an open goods result, the price in the
// general decimal form.
Goods fromCurrentRow(const Query *q);

// The list's search: text anywhere in the initials, the model or the
// name; ordered by model.
void search(Query *q, const QString &text);
// The picker's search: text anywhere in the initials or the model.
void pickerSearch(Query *q, const QString &text);
// Every goods row in the order of entry.
void listInEntryOrder(Query *q);

enum class Saved {
    Refused, // a value cannot be saved; nothing was written
    Added,
    Changed // a row with the same name and model was replaced
};

// The message for goods that cannot be saved, or an empty text.
QString check(const Goods &g);

// Saves after check() (whose message goes to *refusal): the rows with the
// same model and name are replaced by one new row, with the pinyin
// initials of the name, in one transaction. Throws DbError when the database fails; nothing is
// changed then.
Saved save(Tdbhouse *db, const Goods &g, QString *refusal = nullptr);

// Inside a transaction: other clients that replace goods wait until it ends,
// so that two clients replacing the same goods at once leave one row.
// Readers are not held up. Throws DbError.
void lockForReplacing(Tdbhouse *db);

// Gives the stored goods whose initials are missing (rows of older
// versions, whose goods editor stored none) the initials of their names, in
// one transaction; returns the rows filled. Reads only, and takes no write
// lock, when every name that has initials has them. Throws DbError.
int fillMissingInitials(Tdbhouse *db);

// Deletes the goods row with the identity; returns the rows deleted.
int remove(Tdbhouse *db, qint64 iid);

} // namespace GoodsStore
