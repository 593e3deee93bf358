// hetong-admin: prepares and checks the database of the contract client.
//
//   hetong-admin init-db   creates the schema and the built-in operator
//   hetong-admin check     connects and reports what is missing; for the
//                          embedded database SQLite's quick_check first
//   hetong-admin demo N    adds sample data for about N contracts
//   hetong-admin upgrade   adds what an older database lacks (the change
//                          history), keeping its data
//   hetong-admin reset-password CODE
//                          gives the operator CODE (admin, whose password is
//                          lost) a new password, read twice from standard input
//   hetong-admin backup [FILE]
//                          a checked copy of the database (see BackupCommands)
//   hetong-admin restore FILE
//                          puts a copy back while no client is connected
//   hetong-admin migrate --to postgres|sqlite|sqlserver [--target-...]
//                          copies every table into an empty database of
//                          another backend (or another file or server)
//
// The connection comes from the client's settings file (found as the client
// finds it, see SettingsLocation, unless --settings names another; the tool
// names on standard error the file it read); options override single values. The
// database password is the settings' str_pass, or read from standard input
// with --password-stdin (the first line, before the new passwords of
// reset-password); no password is ever taken from the command line.

#include "backupcommands.h"
#include "changelog.h"
#include "connectionsettings.h"
#include "databasesetup.h"
#include "dberror.h"
#include "demodata.h"
#include "embeddedstart.h"
#include "passwordhash.h"
#include "query.h"
#include "tdbhouse.h"
#include "tglobal.h"
#include "transaction.h"
#include "upgradecommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <optional>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

void out(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
}

void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Columns of every table as the backend's schema script names them.
QStringList expectedColumns(Backend backend, const QString &table)
{
    for (const QString &s : DatabaseSetup::schemaStatements(backend)) {
        const QString head = QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (");
        if (!s.startsWith(head, Qt::CaseInsensitive))
            continue;
        QStringList cols;
        const QString body = s.mid(head.size());
        for (const QString &line : body.split(u'\n', Qt::SkipEmptyParts)) {
            const QString t = line.trimmed();
            if (!t.isEmpty() && t != QLatin1String(")"))
                cols << t.section(u' ', 0, 0).toLower();
        }
        return cols;
    }
    return {};
}

// One line of standard input without its line end; every reader of standard
// input goes through here, so that none buffers another's lines away.
std::optional<QString> readLine()
{
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += char(c);
    if (c == EOF && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

// Keeps what is typed at a terminal from showing while it lives.
class HiddenInput
{
public:
    HiddenInput()
    {
#ifdef Q_OS_UNIX
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            m_hidden = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        }
#endif
    }
    ~HiddenInput()
    {
#ifdef Q_OS_UNIX
        if (m_hidden) {
            ::tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
            std::fputc('\n', stderr);
        }
#endif
    }
    HiddenInput(const HiddenInput &) = delete;
    HiddenInput &operator=(const HiddenInput &) = delete;

private:
#ifdef Q_OS_UNIX
    termios m_saved {};
#endif
    bool m_hidden = false;
};

std::optional<QString> askPassword(const QString &prompt)
{
    std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
    std::fflush(stderr);
    HiddenInput hidden;
    return readLine();
}

// Gives the operator a new password, typed twice; the old one is not asked.
int resetPassword(Tdbhouse &db, const QString &code)
{
    try {
        Query *q = db.pub;
        // The code as the database stores it (letter case may differ).
        q->prepare(QStringLiteral("select dm from userk where dm=:dm"));
        q->setParam(QStringLiteral("dm"), code);
        const QVariant found = q->scalar();
        if (found.isNull()) {
            err(QStringLiteral("没有用户代码为“%1”的操作员。").arg(code));
            return 1;
        }
        const QString stored = found.toString();
        const std::optional<QString> first
            = askPassword(QStringLiteral("操作员 %1 的新密码：").arg(stored));
        const std::optional<QString> second = askPassword(QStringLiteral("再输入一次新密码："));
        if (!first || !second) {
            err(QStringLiteral("没有读到两次输入的新密码，密码未修改。"));
            return 1;
        }
        if (*first != *second) {
            err(QStringLiteral("两次输入的新密码不一致，密码未修改。"));
            return 1;
        }
        if (!PasswordHash::isUsable(*first)) {
            err(QStringLiteral("密码必须为数字值,且最长不超过7位！密码未修改。"));
            return 1;
        }
        Transaction tx(&db);
        ChangeLog::requireTable(&db);
        q->prepare(QStringLiteral("update userk set pd=:pd where dm=:dm"));
        q->setParam(QStringLiteral("pd"), PasswordHash::hash(*first));
        q->setParam(QStringLiteral("dm"), stored);
        if (q->exec() != 1) {
            err(QStringLiteral("操作员“%1”已不存在，密码未修改。").arg(stored));
            return 1;
        }
        ChangeLog::write(&db, QStringLiteral("userk"), stored, ChangeLog::Action::Change,
                         { { ChangeLog::label(QStringLiteral("userk"), QStringLiteral("pd")),
                             QString(), QStringLiteral("已修改"), true } });
        tx.commit();
    } catch (const DbError &e) {
        err(QStringLiteral("重设密码失败：%1").arg(e.message()));
        return 1;
    }
    out(QStringLiteral("操作员 %1 的密码已重设。").arg(code));
    return 0;
}

// SQLite's own check of the file (PRAGMA quick_check): every page and
// record read once. True when it finds the file sound.
bool quickCheck(Tdbhouse &db)
{
    const QString file = QDir::toNativeSeparators(db.settings().database);
    QSqlQuery q(db.connection());
    QStringList findings;
    if (q.exec(QStringLiteral("PRAGMA quick_check"))) {
        while (q.next())
            findings << q.value(0).toString();
    }
    if (q.lastError().isValid() && !Tdbhouse::isDamage(q.lastError())) {
        out(QStringLiteral("SQLite 快速检查（quick_check）无法完成：%1")
                .arg(db.errorText(q.lastError())));
        return false;
    }
    if (findings == QStringList { QStringLiteral("ok") }) {
        out(QStringLiteral("SQLite 快速检查（quick_check）通过：%1").arg(file));
        return true;
    }
    out(QStringLiteral("SQLite 快速检查（quick_check）发现问题。"));
    out(Tdbhouse::damagedFileText(db.settings().database));
    constexpr int shown = 10;
    for (const QString &f : findings.mid(0, shown))
        out(QStringLiteral("  ") + f);
    if (findings.size() > shown)
        out(QStringLiteral("  …… 共 %1 处").arg(findings.size()));
    return false;
}

int check(Tdbhouse &db)
{
    // The tables of a damaged file cannot be told.
    if (db.backend() == Backend::Sqlite && !quickCheck(db))
        return 1;
    const QStringList missing = DatabaseSetup::missingTables(db.connection());
    int problems = int(missing.size());
    for (const QString &t : missing)
        out(QStringLiteral("缺少数据表：%1").arg(t));
    for (const QString &t : DatabaseSetup::requiredTables()) {
        if (missing.contains(t))
            continue;
        const QSqlRecord rec = db.connection().record(t);
        for (const QString &c : expectedColumns(db.backend(), t)) {
            if (rec.indexOf(c) < 0) {
                out(QStringLiteral("缺少字段：%1.%2").arg(t, c));
                ++problems;
            }
        }
    }
    if (problems == 0)
        out(QStringLiteral("数据库完整：%1 张数据表齐全")
                .arg(DatabaseSetup::requiredTables().size()));
    return problems == 0 ? 0 : 1;
}

// Connects to a database that must exist already: an embedded file that is
// missing is named, never created.
bool connectExisting(Tdbhouse &db, const ConnectionSettings &cs)
{
    if (cs.backend == Backend::Sqlite && !QFile::exists(cs.database)) {
        err(QStringLiteral("数据库文件不存在：%1").arg(QDir::toNativeSeparators(cs.database)));
        return false;
    }
    QString error;
    if (!db.openConnection(cs, &error)) {
        err(QStringLiteral("无法连接数据库：%1").arg(error));
        return false;
    }
    return true;
}

// The database migrate writes to: from --target-settings (a client's
// settings file), or from --to and the --target-... options, which also
// override single values of that file.
std::optional<ConnectionSettings> migrationTarget(const QCommandLineParser &parser,
                                                  const QCommandLineOption &to,
                                                  const QList<QCommandLineOption> &target)
{
    const QCommandLineOption &settingsOpt = target[0];
    if (!parser.isSet(to) && !parser.isSet(settingsOpt)) {
        err(QStringLiteral("请用 --to 指定迁移目标的数据库类型（%1），或用 --target-settings "
                           "指定目标的设置文件。")
                .arg(TGlobal::knownDrivers()));
        return std::nullopt;
    }
    ConnectionSettings cs;
    std::optional<TGlobal> settings;
    if (parser.isSet(settingsOpt)) {
        const QString file = parser.value(settingsOpt);
        if (!QFile::exists(file)) {
            err(QStringLiteral("目标的设置文件不存在：%1").arg(QDir::toNativeSeparators(file)));
            return std::nullopt;
        }
        settings.emplace(SettingsLocation::beside(file));
        if (!parser.isSet(to) && !settings->databaseProblem().isEmpty()) {
            err(settings->databaseProblem());
            return std::nullopt;
        }
        cs = ConnectionSettings::fromSettings(*settings, settings->str_server);
    }
    if (parser.isSet(to)) {
        bool ok = false;
        const Backend backend = ConnectionSettings::backendFromName(parser.value(to), &ok);
        if (!ok) {
            err(QStringLiteral("未知的数据库类型：%1。可以是：%2。")
                    .arg(parser.value(to), TGlobal::knownDrivers()));
            return std::nullopt;
        }
        if (backend != cs.backend || !settings) {
            cs = ConnectionSettings();
            cs.backend = backend;
        }
    }
    if (parser.isSet(target[1]))
        cs.server = parser.value(target[1]);
    if (parser.isSet(target[2]))
        cs.port = parser.value(target[2]);
    if (parser.isSet(target[3])) {
        cs.database = parser.value(target[3]);
        if (cs.backend == Backend::Sqlite) {
            cs.database = settings ? QDir(settings->dataFolder()).absoluteFilePath(cs.database)
                                   : QFileInfo(cs.database).absoluteFilePath();
        }
    }
    if (parser.isSet(target[4]))
        cs.user = parser.value(target[4]);
    if (cs.backend == Backend::Sqlite && cs.database.isEmpty()) {
        err(QStringLiteral("请用 --target-database 指定目标的 SQLite 数据库文件。"));
        return std::nullopt;
    }
    cs.legacyDatabase.clear();
    BackupCommands::completeServerDefaults(cs);
    if (parser.isSet(target[5]))
        cs.password = readLine().value_or(QString());
    return cs;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hetong-admin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("合同管理系统数据库管理工具"));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("init-db | check | upgrade | demo N | reset-password CODE | backup [FILE] | "
                       "restore FILE | migrate --to DRIVER"));
    const QCommandLineOption settingsOpt(QStringLiteral("settings"), QStringLiteral("设置文件"),
                                         QStringLiteral("file"));
    const QCommandLineOption driverOpt(QStringLiteral("driver"),
                                       QStringLiteral("sqlite | postgres | sqlserver"),
                                       QStringLiteral("driver"));
    const QCommandLineOption serverOpt(QStringLiteral("server"), QStringLiteral("服务器名称或IP"),
                                       QStringLiteral("server"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("端口"),
                                     QStringLiteral("port"));
    const QCommandLineOption databaseOpt(QStringLiteral("database"),
                                         QStringLiteral("数据库（SQLite 文件或库名）"),
                                         QStringLiteral("name"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("数据库用户"),
                                     QStringLiteral("user"));
    const QCommandLineOption passwordStdinOpt(QStringLiteral("password-stdin"),
                                              QStringLiteral("从标准输入读取数据库密码"));
    parser.addOptions(
        { settingsOpt, driverOpt, serverOpt, portOpt, databaseOpt, userOpt, passwordStdinOpt });
    const QCommandLineOption toOpt(QStringLiteral("to"),
                                   QStringLiteral("迁移目标：postgres | sqlite | sqlserver"),
                                   QStringLiteral("driver"));
    const QCommandLineOption targetSettingsOpt(QStringLiteral("target-settings"),
                                               QStringLiteral("迁移目标的设置文件"),
                                               QStringLiteral("file"));
    const QCommandLineOption targetServerOpt(QStringLiteral("target-server"),
                                             QStringLiteral("迁移目标的服务器"),
                                             QStringLiteral("server"));
    const QCommandLineOption targetPortOpt(
        QStringLiteral("target-port"), QStringLiteral("迁移目标的端口"), QStringLiteral("port"));
    const QCommandLineOption targetDatabaseOpt(QStringLiteral("target-database"),
                                               QStringLiteral("迁移目标的数据库（文件或库名）"),
                                               QStringLiteral("name"));
    const QCommandLineOption targetUserOpt(QStringLiteral("target-user"),
                                           QStringLiteral("迁移目标的数据库用户"),
                                           QStringLiteral("user"));
    const QCommandLineOption targetPasswordStdinOpt(
        QStringLiteral("target-password-stdin"),
        QStringLiteral("从标准输入读取迁移目标的数据库密码（在 --password-stdin 的一行之后）"));
    parser.addOptions({ toOpt, targetSettingsOpt, targetServerOpt, targetPortOpt, targetDatabaseOpt,
                        targetUserOpt, targetPasswordStdinOpt });
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (command != QLatin1String("init-db") && command != QLatin1String("check")
        && command != QLatin1String("demo") && command != QLatin1String("upgrade")
        && !(command == QLatin1String("reset-password") && args.size() == 2)
        && !(command == QLatin1String("backup") && args.size() <= 2)
        && !(command == QLatin1String("restore") && args.size() == 2)
        && !(command == QLatin1String("migrate") && args.size() == 1)) {
        err(parser.helpText());
        return 2;
    }
    int demoCount = 1000;
    if (command == QLatin1String("demo") && args.size() > 1) {
        bool ok = false;
        demoCount = args[1].toInt(&ok);
        if (!ok || demoCount < 0) {
            err(QStringLiteral("合同数必须是非负整数：%1").arg(args[1]));
            return 2;
        }
    }

    // The client's settings file, found as the client finds it (its program
    // is "hetong" in this program's folder).
    const SettingsLocation where = parser.isSet(settingsOpt)
        ? SettingsLocation::beside(parser.value(settingsOpt))
        : SettingsLocation::forProgram(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hetong")));
    err(QStringLiteral("设置文件：%1").arg(QDir::toNativeSeparators(where.settingsFile)));
    TGlobal settings(where);
    if (!parser.isSet(driverOpt) && !settings.databaseProblem().isEmpty()) {
        err(settings.databaseProblem());
        return 2;
    }
    if (parser.isSet(driverOpt)) {
        bool ok = false;
        ConnectionSettings::backendFromName(parser.value(driverOpt), &ok);
        if (!ok) {
            err(QStringLiteral("未知的数据库类型：%1。可以是：%2。")
                    .arg(parser.value(driverOpt), TGlobal::knownDrivers()));
            return 2;
        }
        settings.dbDriver = TGlobal::driverName(parser.value(driverOpt));
        settings.dbDatabase.clear();
        settings.dbPort.clear();
        settings.dbUser.clear();
    }
    ConnectionSettings cs = ConnectionSettings::fromSettings(
        settings, parser.isSet(serverOpt) ? parser.value(serverOpt) : settings.str_server);
    if (cs.backend != Backend::Sqlite && cs.database == QLatin1String("hetong.db"))
        cs.database = QStringLiteral("hetong");
    if (cs.backend == Backend::Postgres && cs.port.isEmpty())
        cs.port = QStringLiteral("5432");
    if (cs.backend == Backend::SqlServer && cs.port.isEmpty())
        cs.port = QStringLiteral("5231");
    if (parser.isSet(portOpt))
        cs.port = parser.value(portOpt);
    if (parser.isSet(databaseOpt) && cs.backend == Backend::Sqlite) {
        // A relative file as in the settings: in the data folder.
        settings.dbDatabase = parser.value(databaseOpt);
        cs.database = settings.sqliteFile();
        cs.legacyDatabase = settings.legacySqliteFile();
    } else if (parser.isSet(databaseOpt)) {
        cs.database = parser.value(databaseOpt);
    }
    if (parser.isSet(userOpt))
        cs.user = parser.value(userOpt);
    if (parser.isSet(passwordStdinOpt))
        cs.password = readLine().value_or(QString());

    ChangeLog::setProcessOperator(QStringLiteral("hetong-admin"));
    Tdbhouse db(QStringLiteral("admin"));
    QString error;
    // The embedded file where the client would open it: in the data folder,
    // or where an older version left it. Nothing is moved or created here.
    if (cs.backend == Backend::Sqlite && command != QLatin1String("demo"))
        EmbeddedStart().settle(cs, EmbeddedStart::Legacy::UseInPlace, nullptr);
    if (command == QLatin1String("init-db")) {
        if (cs.backend == Backend::Sqlite) {
            if (QFile::exists(cs.database) && QFile(cs.database).size() > 0) {
                err(QStringLiteral("数据库文件已存在，不做初始化：%1")
                        .arg(QDir::toNativeSeparators(cs.database)));
                return 1;
            }
            if (!DatabaseSetup::createEmbedded(cs.database, &error)) {
                err(error);
                return 1;
            }
        } else {
            if (!db.openConnection(cs, &error)) {
                err(QStringLiteral("无法连接数据库：%1").arg(error));
                return 1;
            }
            if (!DatabaseSetup::initDatabase(&db, &error)) {
                err(error);
                return 1;
            }
        }
        out(QStringLiteral("数据库已初始化；内置操作员 %1，初始口令 %2，请登录后及时修改。")
                .arg(QString::fromLatin1(DatabaseSetup::adminCode),
                     QString::fromLatin1(DatabaseSetup::adminDefaultPassword)));
        return 0;
    }
    if (command == QLatin1String("check")) {
        // Only read: the check changes nothing, not even the journal mode, and
        // never checkpoints or removes the log of a client at work.
        cs.readOnly = cs.backend == Backend::Sqlite;
        if (!connectExisting(db, cs))
            return 1;
        return check(db);
    }
    if (command == QLatin1String("backup"))
        return BackupCommands::backup(cs, settings.dataFolder(), args.value(1));
    if (command == QLatin1String("restore"))
        return BackupCommands::restore(cs, settings.dataFolder(), args[1]);
    if (command == QLatin1String("migrate")) {
        std::optional<ConnectionSettings> target
            = migrationTarget(parser, toOpt,
                              { targetSettingsOpt, targetServerOpt, targetPortOpt,
                                targetDatabaseOpt, targetUserOpt, targetPasswordStdinOpt });
        if (!target)
            return 2;
        if (!connectExisting(db, cs))
            return 1;
        return BackupCommands::migrate(&db, *target);
    }
    if (command == QLatin1String("upgrade")) {
        if (!connectExisting(db, cs))
            return 1;
        return runUpgrade(db);
    }
    if (command == QLatin1String("reset-password")) {
        if (!connectExisting(db, cs))
            return 1;
        return resetPassword(db, args[1]);
    }
    // demo
    if (!db.open(cs, &error)) {
        err(QStringLiteral("无法打开数据库：%1").arg(error));
        return 1;
    }
    try {
        const DemoData::Counts c = DemoData::fill(&db, demoCount);
        out(QStringLiteral("已添加：合同 %1 份，客户 %2 个，产品 %3 种，收款 %4 笔")
                .arg(c.contracts)
                .arg(c.customers)
                .arg(c.goods)
                .arg(c.receipts));
    } catch (const DbError &e) {
        err(QStringLiteral("添加示例数据失败：%1").arg(e.message()));
        return 1;
    }
    return 0;
}
