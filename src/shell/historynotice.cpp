/*
 * Warns the operator after a login when the open database lacks the history table. tellAfterLogin
 * takes the role from the session, so the session must be filled in before the call; text then
 * joins one common first sentence with the way out for that role.
 */
#include "historynotice.h"

#include "databasesetup.h"
#include "prompter.h"
#include "session.h"
#include "tdbhouse.h"

#include <QWidget>

namespace HistoryNotice {

QString text(bool admin)
{
    const QString missing = QStringLiteral("数据库中没有修改记录表（h_xgjl）。");
    if (admin)
        return missing
            + QStringLiteral("请运行“hetong-admin upgrade”升级数据库；升级之前可以查询，"
                             "但新增、修改和删除都不能保存。");
    return missing
        + QStringLiteral("在系统管理员升级数据库之前可以查询，但新增、修改和删除都不能保存。"
                         "请联系系统管理员升级数据库。");
}

bool tellAfterLogin(Tdbhouse *db, QWidget *parent)
{
    // A null or closed database counts as nothing to tell; both are ruled out before the table is
    // asked for.
    if (!db || !db->isOpen() || db->hasHistoryTable())
        return false;
    const bool admin = session().operatorCode == QLatin1String(DatabaseSetup::adminCode);
    Prompter::instance()->message(parent, text(admin), QStringLiteral("提示"),
                                  Prompter::Icon::Warning);
    return true;
}

} // namespace HistoryNotice
