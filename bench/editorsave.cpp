/*
 * Builds the save request outside the editor window: it loads the contract's row, then changes one
 * field.
 */
#include "editorsave.h"

#include "contractfields.h"
#include "query.h"
#include "session.h"
#include "tdbhouse.h"

ContractStore::SaveRequest editorSave(Tdbhouse *db, const QString &zddjh, int n)
{
    Query q(db, QStringLiteral("bench_load"));
    q.prepare(QStringLiteral("select * from h_htb where zddjh= :zddjh "));
    q.setParam(QStringLiteral("zddjh"), zddjh);
    q.open();
    ContractStore::SaveRequest r;
    r.fields = ContractFields::fromRow(q);
    r.mode = ContractStore::Mode::Change;
    // Both loaded values come from the row as stored, before any field is changed.
    r.loadedIid = q.whole(QStringLiteral("iid"));
    r.loadedDeposit = r.fields.djje;
    r.operatorCode = session().operatorCode;
    r.userId = QStringLiteral("001");
    r.fields.khdz = QStringLiteral("北京市朝阳区建国路%1号").arg(n);
    return r;
}
