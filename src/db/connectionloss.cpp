/*
 * Sends a trivial query over the other connection; if that fails too, its error replaces the given
 * message, which otherwise stands.
 */
#include "connectionloss.h"

#include "dberror.h"
#include "query.h"

namespace ConnectionLoss {

QString ownConnectionFailure(Tdbhouse *beside, const QString &message)
{
    if (!beside)
        return message;
    try {
        Query q(beside, QStringLiteral("probe"));
        q.prepare(QStringLiteral("select 1"));
        q.scalar();
    } catch (const DbError &e) {
        return e.message();
    }
    return message;
}

} // namespace ConnectionLoss
