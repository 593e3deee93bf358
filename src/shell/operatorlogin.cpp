/*
 * Reads and writes the operator records and the few other rows that a login touches. Most
 * functions borrow a statement object of the Tdbhouse and prepare it anew, so a caller must not
 * keep a result open on qcx or userk across these calls. find and districts copy their values out
 * before they close the query.
 */
#include "operatorlogin.h"

#include "databasesetup.h"
#include "dberror.h"
#include "goodsstore.h"
#include "passwordhash.h"
#include "query.h"
#include "tdbhouse.h"

namespace OperatorLogin {

void ensureFeeItem(Tdbhouse *db)
{
    const QString feeItem = QStringLiteral("物业管理费");
    Query *q = db->qcx;
    q->prepare(QStringLiteral("select count(*) as expr1001 from zf_sfxmb where sfmc= :sfmc "));
    q->setParam(QStringLiteral("sfmc"), feeItem);
    // One row with the name is enough, so repeated logins do not add the item again.
    if (q->scalar().toLongLong() != 0)
        return;
    Query *ins = db->qins;
    ins->prepare(QStringLiteral("insert into zf_sfxmb(sfmc,sflx,dj) values(:sfmc,:sflx,:dj )"));
    ins->setParam(QStringLiteral("sfmc"), feeItem);
    ins->setParam(QStringLiteral("sflx"), feeItem);
    ins->setParam(QStringLiteral("dj"), 8);
    ins->exec();
}

void fillGoodsInitials(Tdbhouse *db)
{
    try {
        GoodsStore::fillMissingInitials(db);
    } catch (const DbError &) {
        // Left for the next login; the transaction has been rolled back.
    }
}

std::optional<Operator> find(Tdbhouse *db, const QString &code)
{
    Query *q = db->userk;
    q->prepare(QStringLiteral("select * from userk where dm=:tj1 "));
    q->setParam(QStringLiteral("tj1"), code);
    q->open();
    std::optional<Operator> found;
    if (!q->isEmpty())
        found = Operator { q->text(QStringLiteral("dm")), q->text(QStringLiteral("userid")),
                           q->text(QStringLiteral("pd")) };
    q->close();
    return found;
}

std::optional<bool> adminHasInitialPassword(Tdbhouse *db)
{
    const std::optional<Operator> admin = find(db, QString::fromLatin1(DatabaseSetup::adminCode));
    if (!admin)
        return std::nullopt;
    // Compared the way a typed password would be, against whatever find read. The outcomes stay
    // apart: true for the initial password, false for a changed one, nullopt for no such operator.
    return PasswordHash::verify(admin->password,
                                QString::fromLatin1(DatabaseSetup::adminDefaultPassword));
}

// Takes the password in plain text and hashes it here; passing a hash would store the hash of a
// hash. With an unknown code no row matches and nothing is stored.
void storeHash(Tdbhouse *db, const QString &code, const QString &password)
{
    Query *q = db->qup;
    q->prepare(QStringLiteral("update userk set pd=:pd where dm=:dm "));
    q->setParam(QStringLiteral("pd"), PasswordHash::hash(password));
    q->setParam(QStringLiteral("dm"), code);
    q->exec();
}

QString districts(Tdbhouse *db, const QString &code)
{
    Query *q = db->qcx;
    q->prepare(QStringLiteral("select * from userk where dm= :dm "));
    q->setParam(QStringLiteral("dm"), code);
    q->open();
    const QString list = q->isEmpty() ? QString() : q->text(QStringLiteral("grant1"));
    q->close();
    return list;
}

QStringList firstThreeDistricts(const QString &list)
{
    QStringList pieces = list.split(u'|');
    // Even an empty list splits into one empty piece and is padded to three. Pieces past the third
    // are dropped: "A|B|C|D" gives A, B, C.
    while (pieces.size() < 3)
        pieces << QString();
    return pieces.mid(0, 3);
}

} // namespace OperatorLogin
