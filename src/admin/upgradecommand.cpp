/*
 * Refuses a database that lacks required tables, otherwise has SchemaUpgrade add what is new, and
 * reports the outcome as one printed line and an exit status of 0 or 1.
 */
#include "upgradecommand.h"

#include "databasesetup.h"
#include "schemaupgrade.h"
#include "tdbhouse.h"

#include <cstdio>

namespace {

void say(std::FILE *to, const QString &text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int runUpgrade(Tdbhouse &db)
{
    // Checked before anything is created, because an upgrade is no substitute for init-db on an
    // empty database.
    const QStringList missing = DatabaseSetup::missingTables(db.connection());
    if (!missing.isEmpty()) {
        say(stderr,
            QStringLiteral("数据库缺少数据表：%1。升级只补充新增的数据表，"
                           "新数据库请用 init-db 初始化。")
                .arg(missing.join(QStringLiteral("、"))));
        return 1;
    }
    QStringList made;
    QString error;
    if (!SchemaUpgrade::upgrade(&db, &made, &error)) {
        say(stderr, QStringLiteral("升级失败，数据库没有改动：%1").arg(error));
        return 1;
    }
    if (made.isEmpty())
        say(stdout, QStringLiteral("数据库已是最新版本，无需升级。"));
    else
        say(stdout, QStringLiteral("数据库已升级，新建：%1").arg(made.join(QStringLiteral("、"))));
    return 0;
}
