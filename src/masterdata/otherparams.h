#pragma once

#include <QList>
#include <QString>

class Query;
class TGlobal;
class Tdbhouse;

// The small lists and switches of the other-parameters window and the note
// phrase picker: the seller's contact row (h_cjxx), the contract notes
// (h_zyb), the note phrases (x_zyb), the print mode and the price memory.
namespace OtherParams {

struct SellerContact
{
    QString wtdbr; // authorised agent
    QString qyfzr; // regional manager
    QString lxdh; // the regional manager's telephone
};

// The seller's own particulars, kept in the settings (strcjxx, strcjdh,
// strcjcz), with which the contract editor fills a new contract.
struct SellerDetails
{
    QString name; // 卖方名称
    QString telephone; // 卖方电话
    QString fax; // 卖方传真
};

SellerDetails sellerDetails(const TGlobal *settings);
// Sets the three keys and writes the settings file now (which also stores a
// pending print mode). A failed write (reported by the settings object)
// keeps the old values. Returns whether they were stored.
bool saveSellerDetails(TGlobal *settings, const SellerDetails &details);

// The first stored contact row; empty texts when there is none.
SellerContact sellerContact(Tdbhouse *db);
// Replaces every contact row by this one, in one transaction.
void saveSellerContact(Tdbhouse *db, const SellerContact &contact);

// Opens the contract notes, ordered by text, on db->qzzy.
void openNotes(Tdbhouse *db);
// Adds a contract note as typed; refuses an empty one with the message in
// *refusal. Reopens the notes after adding.
bool addNote(Tdbhouse *db, const QString &text, QString *refusal = nullptr);
// Deletes the contract note with the identity and reopens the notes.
void deleteNote(Tdbhouse *db, qint64 iid);

// Opens the note phrases that begin with text, ordered by text, on q.
void searchPhrases(Query *q, const QString &text);
// Deletes the note phrase with the identity and reruns q's last search.
void deletePhrase(Tdbhouse *db, Query *q, qint64 iid);

// The print mode: "是" prints only the filled-in values on pre-printed
// forms, "否" the whole form. Changes the settings object only; the file is
// written with the next save of the settings.
void setFillInOnly(TGlobal *settings, bool fillInOnly);
bool isFillInOnly(const TGlobal *settings);

// Switches the price memory with "是" or "否" (whole text, exact) and writes
// the settings file. A text other than these is refused with the message in
// *refusal; a failed write (reported by the settings object) keeps the old
// value. Returns whether the switch was stored.
bool savePriceMemory(TGlobal *settings, const QString &value, QString *refusal = nullptr);

// The receivables settings: the grace days before an owing contract counts as
// overdue, the upper ends of the age buckets and the date ages count from.
struct ReceivablesSettings
{
    QString graceDays; // whole number of days, 0 to 3650
    QString ageingEdges; // "30,60,90,180": whole days above 0, ascending
    bool fromDelivery = false; // ages count from the delivery date, not the signing date
};

ReceivablesSettings receivablesSettings(const TGlobal *settings);
// "30,60,90,180" as numbers; empty for a text that is not whole numbers
// above 0 (at most 36500), each larger than the one before.
QList<int> parseAgeingEdges(const QString &text);
// Checks every value, then sets the keys and writes the settings file. A
// value that makes no sense is refused with the message in *refusal and
// nothing changes; a failed write (reported by the settings object) keeps
// the old values. Returns whether they were stored.
bool saveReceivablesSettings(TGlobal *settings,
                             const ReceivablesSettings &values,
                             QString *refusal = nullptr);

} // namespace OtherParams
