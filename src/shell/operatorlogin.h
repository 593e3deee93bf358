#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Tdbhouse;

// The database work of a login attempt. Statement failures throw DbError.
namespace OperatorLogin {

struct Operator
{
    QString code; // userk.dm as stored
    QString userId; // userk.userid
    QString password; // userk.pd: a hash, or plain text left by an older database
};

// Adds the fee item "物业管理费" when the fee-item table lacks it.
void ensureFeeItem(Tdbhouse *db);

// Gives stored goods that lack their pinyin initials the initials of their
// names (GoodsStore::fillMissingInitials), once after a login. A failure
// leaves them for the next login and is not reported: such goods are still
// found by name and model.
void fillGoodsInitials(Tdbhouse *db);

// The operator with the code, looked up with the statement object userk.
std::optional<Operator> find(Tdbhouse *db, const QString &code);

// Whether the built-in operator admin still has its initial password, as
// the stored hash (or an older database's plain text) says; nullopt when
// the database holds no such operator.
std::optional<bool> adminHasInitialPassword(Tdbhouse *db);

// Stores the hash of password for the operator, replacing a plain text.
void storeHash(Tdbhouse *db, const QString &code, const QString &password);

// The district list (userk.grant1) of the code; empty when there is no such
// operator.
QString districts(Tdbhouse *db, const QString &code);

// The first three pieces of a district list split at "|", padded with empty
// texts: "A|B" -> A, B, "".
QStringList firstThreeDistricts(const QString &list);

} // namespace OperatorLogin
