/*
 * Reads and writes the operator table userk. Adding, changing and deleting an operator and
 * changing a password each check the actor, write the row and its history inside one Transaction,
 * and report a refusal as an Outcome, while other database errors leave as exceptions. Lookups by
 * code use the database's comparison, and changes and deletions then work with the code as stored.
 * The helpers run on the shared queries qy and pub, so a statement prepared on one of them is
 * replaced when a helper prepares its own there.
 */
#include "operatorstore.h"

#include "changelog.h"
#include "databasesetup.h"
#include "dberror.h"
#include "passwordhash.h"
#include "query.h"
#include "tdbhouse.h"
#include "transaction.h"

#include <optional>

namespace {

const QString kCode = QStringLiteral("dm");
const QString kTable = QStringLiteral("userk");

ChangeLog::Values storedValues(Tdbhouse *db, const QString &code)
{
    return ChangeLog::read(db, kTable, QStringLiteral("dm= :dm"), { { kCode, code } });
}

// The history of an operator row. A password given again unchanged is
// hashed anew; it does not count as a change.
void writeHistory(Tdbhouse *db,
                  const QString &actor,
                  const QString &code,
                  const ChangeLog::Values &before,
                  ChangeLog::Values after,
                  const QString &password)
{
    const QString pd = QStringLiteral("pd");
    const QString was = ChangeLog::valueOf(before, pd);
    // Salted hashes of one password differ, so the old hash is put into after and both sides hold
    // the same pd. An insert has no before and is skipped here.
    if (!before.isEmpty() && !after.isEmpty() && PasswordHash::verify(was, password)) {
        for (auto &[column, value] : after) {
            if (column == pd)
                value = was;
        }
    }
    ChangeLog::writeChange(db, kTable, code, before, after, actor);
}

// The row that the database takes to be code, with the code as it stores it
// (letter case may differ where the database ignores it).
std::optional<OperatorRow> storedRow(Tdbhouse *db, const QString &code)
{
    Query *q = db->qy;
    q->prepare(QStringLiteral("select dm,loginuser,userid from userk where dm=:dm"));
    q->setParam(kCode, code);
    q->open();
    std::optional<OperatorRow> found;
    if (!q->isEmpty())
        found = OperatorRow { q->text(kCode), q->text(QStringLiteral("loginuser")),
                              q->text(QStringLiteral("userid")) };
    q->close();
    return found;
}

std::optional<QString> storedCode(Tdbhouse *db, const QString &code)
{
    const std::optional<OperatorRow> row = storedRow(db, code);
    return row ? std::optional<QString>(row->code) : std::nullopt;
}

// Whether another row than the one stored as except has the code, by the
// database's own comparison, the one its unique key uses.
bool codeTaken(Tdbhouse *db, const QString &code, const QString &except)
{
    Query *q = db->qy;
    q->prepare(QStringLiteral("select count(*) as expr1001 from userk where dm=:dm"));
    q->setParam(kCode, code);
    // Renaming a to A where the database ignores case: dm='A' finds the row a, dm<>'a' leaves it
    // out again, the count is 0 and the code is free. A null except stands for a new row, for
    // which every match counts.
    if (!except.isNull()) {
        q->add(QStringLiteral(" and dm<>:old"));
        q->setParam(QStringLiteral("old"), except);
    }
    return q->scalar().toLongLong() > 0;
}

QString storedForm(const QString &password)
{
    return password.isEmpty() ? QStringLiteral("") : PasswordHash::hash(password);
}

// Sets the five parameters that the insert and the update have in common; the update needs old in
// addition.
void bindRow(Query *q, const OperatorRow &row, const QString &storedPassword)
{
    q->setParam(kCode, row.code);
    q->setParam(QStringLiteral("loginuser"), row.name);
    q->setParam(QStringLiteral("userid"), row.userId);
    q->setParam(QStringLiteral("pd"), storedPassword);
    q->setParam(QStringLiteral("grant1"), QString::fromUtf8(OperatorStore::allDistricts));
}

} // namespace

namespace OperatorStore {

bool isBuiltIn(const QString &code)
{
    return code == QLatin1String(DatabaseSetup::adminCode);
}

bool looksBuiltIn(const QString &code)
{
    // " Admin " is trimmed to "Admin" and matches, while isBuiltIn() answers false for it.
    return code.trimmed().compare(QLatin1String(DatabaseSetup::adminCode), Qt::CaseInsensitive)
        == 0;
}

bool mayManage(const QString &actor)
{
    return isBuiltIn(actor);
}

bool isAcceptablePassword(const QString &password)
{
    return password.isEmpty() || PasswordHash::isUsable(password);
}

// Runs on pub, so a caller must prepare its own statement on pub after this call, as
// deleteOperator does.
int count(Tdbhouse *db)
{
    Query *q = db->pub;
    q->prepare(QStringLiteral("select count(*) as expr1001 from userk"));
    return int(q->scalar().toLongLong());
}

bool userIdTaken(Tdbhouse *db, const QString &userId)
{
    Query *q = db->qy;
    q->prepare(QStringLiteral("select count(*) as expr1001 from userk where userid=:userid"));
    q->setParam(QStringLiteral("userid"), userId);
    return q->scalar().toLongLong() > 0;
}

Outcome
addOperator(Tdbhouse *db, const QString &actor, const OperatorRow &row, const QString &password)
{
    if (!mayManage(actor))
        return Outcome::NotAllowed;
    if (!isAcceptablePassword(password))
        return Outcome::BadPassword;
    if (isBuiltIn(row.code) && password.isEmpty())
        return Outcome::EmptyPassword;
    // Hashed before the transaction begins, which is thus not held open for the hashing.
    const QString pd = storedForm(password);
    try {
        Transaction t(db);
        ChangeLog::requireTable(db);
        // Tested before the code, so a row that clashes in both is reported as UserIdTaken.
        if (userIdTaken(db, row.userId))
            return Outcome::UserIdTaken;
        if (codeTaken(db, row.code, QString()))
            return Outcome::DuplicateCode;
        Query *q = db->pub;
        q->prepare(QStringLiteral("insert into userk(dm,loginuser,userid,pd,grant1)"
                                  " values(:dm,:loginuser,:userid,:pd,:grant1)"));
        bindRow(q, row, pd);
        q->exec();
        // Read back from the table and written before the commit, so row and history are stored
        // together or not at all.
        writeHistory(db, actor, row.code, {}, storedValues(db, row.code), password);
        t.commit();
    } catch (const DbError &) {
        // Another client may have stored the code in the meantime; the
        // unique key then refused the row.
        if (codeTaken(db, row.code, QString()))
            return Outcome::DuplicateCode;
        throw;
    }
    return Outcome::Done;
}

Outcome changeOperator(Tdbhouse *db,
                       const QString &actor,
                       const QString &code,
                       const OperatorRow &row,
                       const QString &password)
{
    if (!mayManage(actor))
        return Outcome::NotAllowed;
    if (!isAcceptablePassword(password))
        return Outcome::BadPassword;
    const QString pd = storedForm(password);
    try {
        Transaction t(db);
        ChangeLog::requireTable(db);
        const std::optional<OperatorRow> current = storedRow(db, code);
        if (!current)
            return Outcome::NotFound;
        const QString stored = current->code;
        // Tests the code as stored: asked for ADMIN, a database that ignores case returns admin,
        // and the built-in row is still recognised.
        if (isBuiltIn(stored) && (row.code != stored || row.name != current->name))
            return Outcome::BuiltIn;
        if (isBuiltIn(stored) && password.isEmpty())
            return Outcome::EmptyPassword;
        if (row.code != stored && codeTaken(db, row.code, stored))
            return Outcome::DuplicateCode;
        // Has to be read before the update overwrites the row.
        const ChangeLog::Values before = storedValues(db, stored);
        Query *q = db->pub;
        q->prepare(QStringLiteral("update userk set dm=:dm,loginuser=:loginuser,userid=:userid,"
                                  " pd=:pd,grant1=:grant1 where dm=:old"));
        bindRow(q, row, pd);
        q->setParam(QStringLiteral("old"), stored);
        // Anything but one row changed ends here, before history and commit.
        if (q->exec() != 1)
            return Outcome::NotFound;
        // The update may have changed dm, so the new values are read under row.code.
        writeHistory(db, actor, row.code, before, storedValues(db, row.code), password);
        t.commit();
    } catch (const DbError &) {
        // t has already been destroyed here, so this looks at the table outside the failed
        // transaction. Errors other than a taken code go on to the caller.
        if (codeTaken(db, row.code, code))
            return Outcome::DuplicateCode;
        throw;
    }
    return Outcome::Done;
}

Outcome deleteOperator(Tdbhouse *db, const QString &actor, const QString &code)
{
    if (!mayManage(actor))
        return Outcome::NotAllowed;
    Transaction t(db);
    ChangeLog::requireTable(db);
    const std::optional<QString> stored = storedCode(db, code);
    if (!stored)
        return Outcome::NotFound;
    if (isBuiltIn(*stored))
        return Outcome::BuiltIn;
    // Protects a table whose only row is another operator; with two rows the count is 2 and one
    // remains after the delete.
    if (count(db) <= 1)
        return Outcome::LastOperator;
    Query *q = db->pub;
    q->prepare(QStringLiteral("delete from userk where dm=:dm"));
    const ChangeLog::Values before = storedValues(db, *stored);
    q->setParam(kCode, *stored);
    if (q->exec() != 1)
        return Outcome::NotFound;
    ChangeLog::writeChange(db, kTable, *stored, before, {}, actor);
    t.commit();
    return Outcome::Done;
}

Outcome changePassword(Tdbhouse *db,
                       const QString &actor,
                       const QString &code,
                       const QString &oldPassword,
                       const QString &newPassword)
{
    // isAcceptablePassword() lets an empty password pass, so it is refused separately.
    if (newPassword.isEmpty() || !isAcceptablePassword(newPassword))
        return Outcome::BadPassword;
    const QString pd = storedForm(newPassword);
    Transaction t(db);
    ChangeLog::requireTable(db);
    Query *q = db->pub;
    q->prepare(QStringLiteral("select dm,pd from userk where dm=:sm"));
    q->setParam(QStringLiteral("sm"), code);
    q->open();
    const bool found = !q->isEmpty();
    const QString stored = found ? q->text(kCode) : QString();
    // The actor is the code as stored, the login took it from the row.
    if (found && stored != actor && !mayManage(actor)) {
        q->close();
        return Outcome::NotAllowed;
    }
    // Done before close(), as pd is read from the open row. The old password is asked of the
    // built-in operator too, and an unknown code ends as WrongPassword, just like a bad password.
    const bool matches = found && PasswordHash::verify(q->text(QStringLiteral("pd")), oldPassword);
    q->close();
    if (!matches)
        return Outcome::WrongPassword;
    q->prepare(QStringLiteral("update userk set pd=:aaspd where dm=:qdsm"));
    q->setParam(QStringLiteral("aaspd"), pd);
    q->setParam(QStringLiteral("qdsm"), stored);
    if (q->exec() != 1)
        return Outcome::NotFound;
    // The history records only that the password was changed, with a fixed text in place of the
    // hash.
    ChangeLog::write(db, kTable, stored, ChangeLog::Action::Change,
                     { { ChangeLog::label(kTable, QStringLiteral("pd")), QString(),
                         QStringLiteral("已修改"), true } },
                     actor);
    t.commit();
    return Outcome::Done;
}

} // namespace OperatorStore
