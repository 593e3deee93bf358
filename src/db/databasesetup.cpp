/*
 * Builds the contract database's schema and checks which of its tables exist. The SQL comes from
 * one script per backend, held in the program's Qt resources and cut into single statements. Both
 * ways of creating a database end in createAll(): initDatabase() runs it on a connection the
 * caller has opened, createEmbedded() on a temporary SQLite file that is renamed once complete. A
 * DbError thrown there is turned into a false result with its text in *error, which may be null.
 */
#include "databasesetup.h"

#include "dberror.h"
#include "embeddedstart.h"
#include "passwordhash.h"
#include "privatefolder.h"
#include "query.h"
#include "tdbhouse.h"
#include "transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace DatabaseSetup {

QStringList requiredTables()
{
    return { QStringLiteral("h_htb"),   QStringLiteral("h_hkb"),   QStringLiteral("h_khxxb"),
             QStringLiteral("h_spmcb"), QStringLiteral("x_jyb"),   QStringLiteral("h_zyb"),
             QStringLiteral("x_zyb"),   QStringLiteral("h_cjxx"),  QStringLiteral("h_htbdy"),
             QStringLiteral("userk"),   QStringLiteral("zf_sfxmb") };
}

QStringList missingTables(const QSqlDatabase &db)
{
    QStringList present;
    // Lower-casing lets a table reported as H_HTB count as h_htb; names in requiredTables() must
    // therefore stay lower case.
    for (const QString &t : db.tables(QSql::Tables))
        present << t.toLower();
    QStringList missing;
    for (const QString &t : requiredTables()) {
        if (!present.contains(t))
            missing << t;
    }
    return missing;
}

QStringList schemaStatements(Backend backend)
{
    const QString name = backend == Backend::Postgres ? QStringLiteral("postgres")
        : backend == Backend::SqlServer               ? QStringLiteral("sqlserver")
                                                      : QStringLiteral("sqlite");
    QFile f(QStringLiteral(":/schema/%1.sql").arg(name));
    // An unreadable script gives an empty list, just as an empty script would.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // Comments go before the split, so a semicolon inside one cannot cut a statement in two.
    // Neither step knows SQL quoting: the scripts must keep "--" and ";" out of string literals.
    static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
    text.remove(comment);
    QStringList out;
    for (const QString &s : text.split(u';')) {
        const QString t = s.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QStringList schemaStatements(const Tdbhouse *db)
{
    QStringList out = schemaStatements(db->backend());
    if (!db->dialect().hasPinyinOrder()) {
        // The whole statement is dropped, so nothing else the schema needs may share a statement
        // with this collation.
        out.removeIf([](const QString &s) {
            return s.contains(QLatin1String("COLLATE \"zh-x-icu\""), Qt::CaseInsensitive);
        });
    }
    return out;
}

namespace {

void createAll(Tdbhouse *db)
{
    Transaction tx(db);
    QSqlQuery q(db->connection());
    // Statements run in script order, so a table must come before its indexes. The first failure
    // throws and commit() is not reached.
    for (const QString &s : schemaStatements(db)) {
        if (!q.exec(s))
            throw DbError(db->errorText(q.lastError()));
    }
    Query *ins = db->qins;
    ins->prepare(QStringLiteral("insert into userk(dm,loginuser,userid,pd,grant1)"
                                " values(:dm,:loginuser,:userid,:pd,:grant1)"));
    ins->setParam(QStringLiteral("dm"), QString::fromLatin1(adminCode));
    ins->setParam(QStringLiteral("loginuser"), QStringLiteral("系统管理员"));
    ins->setParam(QStringLiteral("userid"), QStringLiteral("001"));
    ins->setParam(QStringLiteral("pd"),
                  PasswordHash::hash(QString::fromLatin1(adminDefaultPassword)));
    ins->setParam(QStringLiteral("grant1"), QStringLiteral("管理所有小区"));
    ins->exec();
    tx.commit();
}

} // namespace

bool initDatabase(Tdbhouse *db, QString *error)
{
    const QStringList missing = missingTables(db->connection());
    // Equal sizes mean that none of the required tables exists. With 10 of the 11 missing, one is
    // present and the database is refused; unrelated tables do not count.
    if (missing.size() != requiredTables().size()) {
        if (error)
            *error = QStringLiteral("数据库已有数据表，不做初始化");
        return false;
    }
    try {
        createAll(db);
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

bool createEmbedded(const QString &path, QString *error)
{
    const QString native = QDir::toNativeSeparators(path);
    const QString temp = path + QStringLiteral(".new");
    // A leftover from an interrupted run would keep its old content and permissions.
    QFile::remove(temp);
    // Only the owner may read the data: the folders made for it and the file
    // (SQLite gives its journal files the permissions of the database file).
    QFile made(temp);
    if (!makePrivateFolder(QFileInfo(path).absolutePath())
        || !made.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("无法创建数据库文件：%1").arg(native);
        return false;
    }
    // SQLite takes the empty file as a new database and keeps the permissions it was created with.
    made.close();
    {
        Tdbhouse maker(QStringLiteral("hetong-create"));
        ConnectionSettings cs;
        cs.backend = Backend::Sqlite;
        cs.database = temp;
        QString reason;
        if (!maker.openConnection(cs, &reason)) {
            if (error)
                *error = QStringLiteral("无法创建数据库文件：%1（%2）").arg(native, reason);
            return false;
        }
        try {
            createAll(&maker);
        } catch (const DbError &e) {
            // Closing comes first because Windows does not delete a file that is still open.
            maker.close();
            QFile::remove(temp);
            if (error)
                *error = QStringLiteral("无法创建数据库文件：%1（%2）").arg(native, e.message());
            return false;
        }
        maker.close();
    }
    // QFile::rename() never overwrites. An empty file at the target is cleared away, while one
    // with content stays untouched and makes the rename fail.
    if (QFileInfo(path).exists() && QFileInfo(path).size() == 0)
        QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        if (error)
            *error = QStringLiteral("无法创建数据库文件：%1").arg(native);
        return false;
    }
    return true;
}

} // namespace DatabaseSetup
