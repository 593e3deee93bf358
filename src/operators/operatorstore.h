#pragma once

#include <QString>

class Tdbhouse;

// An operator row as the operator window edits it; the password is kept apart
// and never read back.
struct OperatorRow
{
    QString code; // userk.dm, the login name
    QString name; // userk.loginuser
    QString userId; // userk.userid, three characters
};

// The writes of the operator window, each in one transaction. Only the
// built-in operator may add, change or delete operators, and change another
// operator's password; every operator may change their own given the old one.
// The built-in operator keeps its code and name and always has a password.
// Passwords are stored only as salted hashes; an empty password is stored
// empty and cannot log in.
namespace OperatorStore {

// What every save writes into userk.grant1.
inline constexpr const char allDistricts[] = "管理所有小区";

enum class Outcome {
    Done,
    NotAllowed, // the acting operator is not the built-in one
    BuiltIn, // the built-in operator cannot be deleted, nor its code or name changed
    UserIdTaken, // another operator has the user id (tested when adding)
    DuplicateCode, // another operator has the code
    LastOperator, // the table must keep one operator
    NotFound, // the row is gone (another client deleted it)
    BadPassword, // not a password the login can accept
    EmptyPassword, // the built-in operator cannot be left without a password
    WrongPassword, // the old password does not match
};

// Exactly "admin": the built-in operator.
bool isBuiltIn(const QString &code);
// "admin" in any letter case and with blanks around.
bool looksBuiltIn(const QString &code);
// Whether the operator logged in as actor may add, change or delete operators.
bool mayManage(const QString &actor);
// A whole number of at most seven characters, or empty (no password: the
// operator cannot log in until one is set).
bool isAcceptablePassword(const QString &password);

int count(Tdbhouse *db);
bool userIdTaken(Tdbhouse *db, const QString &userId);

Outcome
addOperator(Tdbhouse *db, const QString &actor, const OperatorRow &row, const QString &password);
// Replaces the values of the operator stored as code.
Outcome changeOperator(Tdbhouse *db,
                       const QString &actor,
                       const QString &code,
                       const OperatorRow &row,
                       const QString &password);
Outcome deleteOperator(Tdbhouse *db, const QString &actor, const QString &code);
// Sets a new password when the old one matches; a new password must not be
// empty. Only the built-in operator may change another operator's password.
Outcome changePassword(Tdbhouse *db,
                       const QString &actor,
                       const QString &code,
                       const QString &oldPassword,
                       const QString &newPassword);

} // namespace OperatorStore
