/*
 * Drives the PostgreSQL command-line tools as child processes to save, check and restore a
 * database. dump(), readable() and restore() build an argument list and hand it to run(), which
 * finds the tool, passes the connection through environment variables and turns a failure into
 * *error. otherConnections() works differently: it asks the server over the open connection. The
 * functions that take *error write to it without a null check, so callers must pass a valid
 * pointer.
 */
#include "serverbackup.h"

#include "tdbhouse.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>

#include <algorithm>

namespace ServerBackup {

namespace {

// Runs a tool with the connection in its environment; its error output
// becomes *error when it fails.
bool run(const QString &tool, const ConnectionSettings &s, const QStringList &args, QString *error)
{
    const QString path = findTool(tool);
    if (path.isEmpty()) {
        *error = missingToolText(tool);
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("8"));
    // Empty server, port and user are not set, so a value inherited from the program's own
    // environment, or the tool's default, applies.
    if (!s.server.isEmpty())
        env.insert(QStringLiteral("PGHOST"), s.server);
    if (!s.port.isEmpty())
        env.insert(QStringLiteral("PGPORT"), s.port);
    if (!s.user.isEmpty())
        env.insert(QStringLiteral("PGUSER"), s.user);
    env.insert(QStringLiteral("PGDATABASE"), s.database);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(path, args);
    if (!p.waitForStarted()) {
        *error = QStringLiteral("无法启动 %1：%2").arg(tool, p.errorString());
        return false;
    }
    // A tool that reads its standard input sees the end of it at once instead of waiting for
    // somebody to type.
    p.closeWriteChannel();
    // No time limit, because a large database may take long; only connecting is bounded, by
    // PGCONNECT_TIMEOUT above. The calling thread is blocked meanwhile.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString text = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        // The test for empty matters: replacing an empty string would insert the asterisks between
        // all characters of the message.
        if (!s.password.isEmpty())
            text.replace(s.password, QStringLiteral("******"));
        *error = QStringLiteral("%1 失败：%2").arg(tool, text);
        return false;
    }
    return true;
}

} // namespace

QString findTool(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QStringList versions
        = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorted as numbers, "9.6" comes before "10" and "16"; as plain text it would come last. The
    // walk from the end therefore tries 16 first. Without the directory the list is empty and so
    // is the result.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString candidate = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(*it, name);
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return {};
}

QString missingToolText(const QString &name)
{
    return QStringLiteral("未找到 PostgreSQL 的 %1 程序。请安装 PostgreSQL 客户端工具"
                          "（Debian/Ubuntu：postgresql-client），再重试。")
        .arg(name);
}

bool dump(const ConnectionSettings &settings, const QString &file, QString *error)
{
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    {
        // The file is created and restricted before pg_dump opens it by name, so the data is never
        // written under wider permissions. The inner block closes it before the tool starts.
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly)
            || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            *error = QStringLiteral("无法写入备份文件 %1：%2")
                         .arg(QDir::toNativeSeparators(file), f.errorString());
            f.remove();
            return false;
        }
    }
    if (!run(QStringLiteral("pg_dump"), settings,
             { QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("-f"), part },
             error)) {
        QFile::remove(part);
        return false;
    }
    // QFile::rename() does not overwrite: if the target already exists the dump is discarded and
    // false returned.
    if (!QFile::rename(part, file)) {
        *error = QStringLiteral("无法写入备份文件：%1").arg(QDir::toNativeSeparators(file));
        QFile::remove(part);
        return false;
    }
    return true;
}

bool readable(const QString &file, QString *error)
{
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("文件不存在：%1").arg(QDir::toNativeSeparators(file));
        return false;
    }
    if (!run(QStringLiteral("pg_restore"), ConnectionSettings(), { QStringLiteral("--list"), file },
             error)) {
        // With the tool installed, its own message is replaced by one about the file; otherwise
        // the text about the missing tool stays.
        if (!findTool(QStringLiteral("pg_restore")).isEmpty())
            *error = QStringLiteral("文件 %1 不是 pg_dump 的备份文件。")
                         .arg(QDir::toNativeSeparators(file));
        return false;
    }
    return true;
}

// Returns -1 when the question fails, so a caller must not read every non-positive result as
// "nobody else".
int otherConnections(Tdbhouse *db)
{
    QSqlQuery q(db->connection());
    if (!q.exec(QStringLiteral("select count(*) from pg_stat_activity where "
                               "datname=current_database() and pid<>pg_backend_pid()"))
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool restore(const ConnectionSettings &settings, const QString &file, QString *error)
{
    // Without -d pg_restore would print the script instead of connecting, even though PGDATABASE
    // is set.
    return run(QStringLiteral("pg_restore"), settings,
               { QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                 QStringLiteral("--no-owner"), QStringLiteral("--single-transaction"),
                 QStringLiteral("--exit-on-error"), QStringLiteral("-d"), settings.database, file },
               error);
}

} // namespace ServerBackup
