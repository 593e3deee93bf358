/*
 * Owns a named database connection together with the Query objects and QueryModel sources that
 * work on it. open() is the full way in: it settles and if necessary creates the SQLite file,
 * calls openConnection() and then checks the schema. openConnection() alone sets up driver,
 * session and dialect. Both begin with close(), and failures after that lead back to it or leave
 * the connection closed. Errors pass through errorText(), which reads m_settings and m_wasOpen, so
 * a message must be built before close() resets the latter.
 */
#include "tdbhouse.h"

#include "databasefiles.h"
#include "databasesetup.h"
#include "embeddedstart.h"
#include "query.h"
#include "querymodel.h"
#include "sqlitelibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>

namespace {

Tdbhouse *g_instance = nullptr;

const char *const plainNames[]
    = { "qcx", "qin", "qins", "qup", "qsum", "qlsh", "qsj", "userk", "qy", "pub", "qdel" };

} // namespace

// The queries come first because makeSource() takes the name of its model from the query. qkdst
// and quserk get their text here, before open() has run. The first object constructed becomes the
// one instance() returns.
Tdbhouse::Tdbhouse(const QString &connectionName, QObject *parent)
    : QObject(parent)
    , m_name(connectionName)
{
    setObjectName(QStringLiteral("dbhouse"));
    qcx = makeQuery("qcx");
    qin = makeQuery("qin");
    qins = makeQuery("qins");
    qup = makeQuery("qup");
    qsum = makeQuery("qsum");
    qlsh = makeQuery("qlsh");
    qsj = makeQuery("qsj");
    userk = makeQuery("userk");
    qy = makeQuery("qy");
    pub = makeQuery("pub");
    qdel = makeQuery("qdel");
    qdcsp = makeQuery("qdcsp");
    qdckhxx = makeQuery("qdckhxx");
    qcpcx = makeQuery("qcpcx");
    qkhcx = makeQuery("qkhcx");
    qhtcx = makeQuery("qhtcx");
    qhthz = makeQuery("qhthz");
    qhkmxcx = makeQuery("qhkmxcx");
    qzqk = makeQuery("qzqk");
    qhkmx = makeQuery("qhkmx");
    qtqcx = makeQuery("qtqcx");
    qzzy = makeQuery("qzzy");
    qzy = makeQuery("qzy");
    qkdst = makeQuery("qkdst");
    quserk = makeQuery("quserk");
    qkdst->prepare(QStringLiteral("select * from h_htbdy"));
    quserk->prepare(QStringLiteral("select * from userk"));

    qdcsp_s = makeSource(qdcsp);
    qdckhxx_s = makeSource(qdckhxx);
    qcpcx_s = makeSource(qcpcx);
    qkhcx_s = makeSource(qkhcx);
    qhtcx_s = makeSource(qhtcx);
    qhthz_s = makeSource(qhthz);
    qhkmxcx_s = makeSource(qhkmxcx);
    qzqk_s = makeSource(qzqk);
    qhkmx_s = makeSource(qhkmx);
    qtqcx_s = makeSource(qtqcx);
    qzzy_s = makeSource(qzzy);
    qzy_s = makeSource(qzy);
    qkdst_s = makeSource(qkdst);
    quserk_s = makeSource(quserk);
    if (!g_instance)
        g_instance = this;
}

Tdbhouse::~Tdbhouse()
{
    close();
    if (g_instance == this)
        g_instance = nullptr;
}

Tdbhouse *Tdbhouse::instance()
{
    return g_instance;
}

Query *Tdbhouse::makeQuery(const char *name)
{
    return new Query(this, QString::fromLatin1(name));
}

// The model over qhtcx is named "qhtcx_s", which is the name source() must be asked for.
QueryModel *Tdbhouse::makeSource(Query *q)
{
    auto *m = new QueryModel(q, this);
    m->setObjectName(q->objectName() + QStringLiteral("_s"));
    return m;
}

// Looks only among direct children, by object name; an unknown name gives null.
Query *Tdbhouse::query(const QString &name) const
{
    return findChild<Query *>(name, Qt::FindDirectChildrenOnly);
}

QueryModel *Tdbhouse::source(const QString &name) const
{
    return findChild<QueryModel *>(name, Qt::FindDirectChildrenOnly);
}

QSqlDatabase Tdbhouse::connection() const
{
    // The false keeps Qt from opening a closed connection as a side effect of asking for it.
    return QSqlDatabase::database(m_name, false);
}

bool Tdbhouse::isOpen() const
{
    return QSqlDatabase::contains(m_name) && connection().isOpen();
}

QString Tdbhouse::damagedFileText(const QString &file)
{
    return QStringLiteral("数据库文件已损坏：%1\n"
                          "请关闭所有使用它的程序，先把这个文件复制一份留存，再用最近的备份替换它，"
                          "或请技术人员修复。hetong-admin check 可以检查数据库文件。")
        .arg(QDir::toNativeSeparators(file));
}

bool Tdbhouse::isDamage(const QSqlError &error)
{
    bool numeric = false;
    // The low byte of an extended SQLite code is its primary code: 779 & 0xff is 11,
    // SQLITE_CORRUPT. Errors without a numeric code are recognised by their text below.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (numeric && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB))
        return true;
    const QString text = error.databaseText();
    return text.contains(QLatin1String("database disk image is malformed"))
        || text.contains(QLatin1String("file is not a database"));
}

QString Tdbhouse::errorText(const QSqlError &error) const
{
    // Damage is tested first, so its advice replaces the driver's text. The codes mean something
    // only for SQLite, hence the test of the backend.
    if (m_settings.backend == Backend::Sqlite && isDamage(error))
        return damagedFileText(m_settings.database);
    QString text = error.text().trimmed();
    // Driver messages may quote the connection string. An empty password is skipped, as replacing
    // it would put asterisks between all characters.
    if (!m_settings.password.isEmpty())
        text.replace(m_settings.password, QStringLiteral("****"));
    // A connection that was open and is gone (the server stopped, the
    // network failed) fails every later statement, often with no text of
    // its own.
    if (m_wasOpen && !isOpen()) {
        const QString lost = QStringLiteral("与数据库服务器的连接已断开，本次操作没有完成。"
                                            "请检查网络和数据库服务器，然后重新启动程序。");
        return text.isEmpty() ? lost : lost + u'\n' + text;
    }
    if (text.isEmpty())
        text = QStringLiteral("数据库错误");
    return text;
}

// Takes the statement over from the caller. Inside a transaction it stays alive until the
// outermost one ends; outside one it is freed at once.
void Tdbhouse::keepFailedStatement(QSqlQuery &&statement)
{
    m_failedStatements.push_back(std::move(statement));
    if (m_transactions == 0)
        freeFailedStatements();
}

// With two nested transactions the count goes from 2 to 1 and nothing is freed, then from 1 to 0
// and the list is emptied. At 0 a further call does nothing.
void Tdbhouse::transactionEnded()
{
    if (m_transactions > 0 && --m_transactions == 0)
        freeFailedStatements();
}

void Tdbhouse::freeFailedStatements()
{
    m_failedStatements.clear();
}

// May be called repeatedly or with nothing open. Statements and queries are let go before the
// connection is removed, because Qt requires that nothing still uses it by then.
void Tdbhouse::close()
{
    m_failedStatements.clear();
    m_wasOpen = false;
    m_historyTable = -1;
    if (!m_guardedFile.isEmpty()) {
        DatabaseFiles::remove(m_guardedFile);
        m_guardedFile.clear();
    }
    for (Query *q : findChildren<Query *>(Qt::FindDirectChildrenOnly))
        q->close();
    if (QSqlDatabase::contains(m_name)) {
        {
            // This handle lives in its own block so that it is gone when removeDatabase() runs; a
            // surviving copy would make Qt warn that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool Tdbhouse::open(const ConnectionSettings &settings, QString *error)
{
    close();
    m_settings = settings;
    // settle() works on a copy, which is stored back into m_settings afterwards, so later messages
    // name the file really opened.
    ConnectionSettings s = settings;
    // Held until the connection has read from the file: see EmbeddedStart.
    EmbeddedStart start;
    if (s.backend == Backend::Sqlite) {
        if (!start.settle(s, EmbeddedStart::Legacy::MoveWhenUnused, error))
            return false;
        m_settings = s;
        const QFileInfo fi(s.database);
        // A file of zero bytes is treated like a missing one and gets the schema.
        if (!fi.exists() || fi.size() == 0) {
            QString reason;
            if (!DatabaseSetup::createEmbedded(s.database, &reason)) {
                if (error)
                    *error = reason;
                return false;
            }
        }
    }
    if (!openConnection(s, error))
        return false;
    if (s.backend == Backend::Sqlite) {
        // A file that is no database, or whose schema is damaged, fails here;
        // the table list below would only come out empty.
        QSqlQuery q(connection());
        if (!q.exec(QStringLiteral("select count(*) from sqlite_master")) || !q.next()) {
            if (error)
                *error = errorText(q.lastError());
            // The message has been taken from the query by now; assigning an empty one releases
            // the connection before close() removes it.
            q = QSqlQuery();
            close();
            return false;
        }
    }
    // Runs for all backends: a database that opens but lacks required tables is closed again and
    // reported with their names.
    const QStringList missing = DatabaseSetup::missingTables(connection());
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("数据库缺少数据表：%1").arg(missing.join(QStringLiteral("、")));
        close();
        return false;
    }
    return true;
}

// Does not check the tables or create a schema; open() adds that.
bool Tdbhouse::openConnection(const ConnectionSettings &settings, QString *error)
{
    close();
    m_settings = settings;
    // A plain dialect is in place from the start, so a failed opening does not leave that of the
    // previous connection.
    m_dialect = SqlDialect::withoutPinyinOrder(settings.backend);
    const ConnectionSettings &s = m_settings;
    QSqlDatabase db;
    switch (s.backend) {
    case Backend::Sqlite:
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(s.database);
        // The busy timeout is in milliseconds, so a locked file is retried for up to 15 seconds.
        // The timeouts of the two server backends are in seconds.
        db.setConnectOptions(
            s.readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000;QSQLITE_OPEN_READONLY")
                       : QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        break;
    case Backend::Postgres:
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(s.server);
        if (!s.port.isEmpty())
            db.setPort(s.port.toInt());
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=8"));
        break;
    case Backend::SqlServer:
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(s.odbcConnectionString());
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=8;SQL_ATTR_CONNECTION_TIMEOUT=30"));
        break;
    }
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("数据库驱动不可用：%1").arg(s.backendName());
        // The local handle is dropped before close() removes the connection. The same is done when
        // opening fails, after the error has been read from it.
        db = QSqlDatabase();
        close();
        return false;
    }
    if (!db.open()) {
        if (error)
            *error = errorText(db.lastError());
        db = QSqlDatabase();
        close();
        return false;
    }
    // Set only after success, so that errorText() reports a lost connection only for one that had
    // existed.
    m_wasOpen = true;
    if (s.backend == Backend::Sqlite) {
        m_guardedFile = s.database;
        DatabaseFiles::add(m_guardedFile);
    }
    QSqlQuery q(db);
    if (s.backend == Backend::Sqlite && !s.readOnly) {
        // Readers never wait for the writer, and a second client waits for
        // the lock instead of failing at once.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    } else if (s.backend == Backend::Postgres) {
        q.exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
        // The server's clock read in this client's time zone: the time the
        // change history stores (a default of the server) is the wall-clock
        // time of the other dates the client stores.
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        // The zone name becomes part of the statement text, so only names made of these characters
        // are used. Any other name, or one the server rejects, leads to the numeric offset.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_/+-]+$"));
        if (zone.isEmpty() || !plain.match(QString::fromLatin1(zone)).hasMatch()
            || !q.exec(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(zone)))) {
            // The sign is written apart and the digits come from the absolute value: -210 minutes
            // gives '-03:30', 480 gives '+08:00'. Such an offset is fixed for the session and does
            // not follow daylight saving.
            const int minutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
            q.exec(QStringLiteral("SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE")
                       .arg(minutes < 0 ? u'-' : u'+')
                       .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
                       .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0')));
        }
    }
    // Has to wait until the connection is open, because it registers or looks up the collation
    // there.
    m_dialect = SqlDialect::prepare(s.backend, db);
    return true;
}

// Returns a function that interrupts the running statement, meant to be callable while this
// connection's thread is busy. It can always be called: without a usable handle it does nothing.
std::function<void()> Tdbhouse::canceller() const
{
    const QSqlDriver *driver = isOpen() ? connection().driver() : nullptr;
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid())
        return [] {};
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0 && SqliteLibrary::sharedWith(driver)) {
        sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
        // Captures the bare handle, so it must not be called once the connection has been closed.
        return [h] {
            if (h)
                sqlite3_interrupt(h);
        };
    }
    if (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0) {
        PGconn *conn = *static_cast<PGconn *const *>(handle.constData());
        // PQgetCancel() copies what a cancel request needs, so the function does not use the
        // PGconn later. The shared pointer lets copies of the std::function share one PGcancel and
        // frees it with the last of them.
        std::shared_ptr<PGcancel> cancel(conn ? PQgetCancel(conn) : nullptr, [](PGcancel *c) {
            if (c)
                PQfreeCancel(c);
        });
        return [cancel] {
            char message[256];
            if (cancel)
                PQcancel(cancel.get(), message, sizeof message);
        };
    }
    return [] {};
}

bool Tdbhouse::hasHistoryTable()
{
    // Only a table found is remembered: the administrator may add a missing
    // one while this client runs, and its next write then goes through.
    if (m_historyTable != 1) {
        m_historyTable = 0;
        for (const QString &t : connection().tables(QSql::Tables)) {
            if (t.compare(QLatin1String("h_xgjl"), Qt::CaseInsensitive) == 0)
                m_historyTable = 1;
        }
    }
    return m_historyTable == 1;
}
