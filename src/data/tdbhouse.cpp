/*
 * Owns one named database connection together with the queries and models that belong to it. The
 * constructor creates these as children before there is any connection; open() then connects,
 * first creating an embedded database where none exists, and refuses a database that lacks tables.
 * Both open() and openConnection() begin with close(), which has to release whatever holds the
 * connection before removing it. Failed statements are kept while the transaction count is above
 * zero and freed when it returns to zero.
 */
#include "tdbhouse.h"

#include "databasesetup.h"
#include "query.h"
#include "querymodel.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

Tdbhouse *g_instance = nullptr;

const char *const plainNames[] = {"qcx", "qin", "qins", "qup", "qsum", "qlsh",
                                  "qsj", "userk", "qy", "pub", "qdel"};

} // namespace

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
    // These two get their statement text here; running them is left to later.
    qkdst->add(QStringLiteral("select * from h_htbdy"));
    quserk->add(QStringLiteral("select * from userk"));

    // The queries must exist by now, as a source is built on its query and takes its name from it.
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
    // Done here while the child queries still exist; QObject deletes them only after this body has
    // run.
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

QueryModel *Tdbhouse::makeSource(Query *q)
{
    auto *m = new QueryModel(q, this);
    // The query "qhtcx" gets the source "qhtcx_s", the name source() finds it by.
    m->setObjectName(q->objectName() + QStringLiteral("_s"));
    return m;
}

Query *Tdbhouse::query(const QString &name) const
{
    // Looks only among direct children and returns null for a name that none of them has.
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

QString Tdbhouse::errorText(const QSqlError &error) const
{
    QString text = error.text().trimmed();
    // Drivers may repeat connection details in their messages, so the password is masked. The
    // check for an empty one is needed because replacing an empty text would put the stars between
    // all characters.
    if (!m_settings.password.isEmpty())
        text.replace(m_settings.password, QStringLiteral("****"));
    // A connection that was open and is gone (the server stopped, the
    // network failed) fails every later statement, often with no text of
    // its own.
    if (m_wasOpen && !isOpen()) {
        // m_wasOpen is set only after a successful open and cleared by close(), so a first
        // connection that fails gets the driver's text, not this one.
        const QString lost = QStringLiteral("与数据库服务器的连接已断开，本次操作没有完成。"
                                            "请检查网络和数据库服务器，然后重新启动程序。");
        return text.isEmpty() ? lost : lost + u'\n' + text;
    }
    if (text.isEmpty())
        text = QStringLiteral("数据库错误");
    return text;
}

void Tdbhouse::keepFailedStatement(QSqlQuery &&statement)
{
    // Takes the statement over from the caller. Outside a transaction it is destroyed at once by
    // the call below.
    m_failedStatements.push_back(std::move(statement));
    if (m_transactions == 0)
        freeFailedStatements();
}

void Tdbhouse::transactionEnded()
{
    // With a count of 2 the first call leaves 1 and keeps the statements, and the second reaches 0
    // and frees them. A call at 0 changes nothing.
    if (m_transactions > 0 && --m_transactions == 0)
        freeFailedStatements();
}

void Tdbhouse::freeFailedStatements()
{
    m_failedStatements.clear();
}

void Tdbhouse::close()
{
    // Statements and queries are released first, because Qt wants no query left on a connection
    // when it is removed.
    m_failedStatements.clear();
    m_wasOpen = false;
    for (Query *q : findChildren<Query *>(Qt::FindDirectChildrenOnly))
        q->close();
    if (QSqlDatabase::contains(m_name)) {
        {
            // The inner block ends this handle's life before removeDatabase(), which otherwise
            // warns that the connection is still in use.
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
    if (settings.backend == Backend::Sqlite) {
        const QFileInfo fi(settings.database);
        // An empty file counts as missing: SQLite would open it without complaint, but it holds no
        // tables.
        if (!fi.exists() || fi.size() == 0) {
            QString reason;
            if (!DatabaseSetup::createEmbedded(settings.database, &reason)) {
                if (error)
                    *error = reason;
                return false;
            }
        }
    }
    if (!openConnection(settings, error))
        return false;
    // The temporary handle passed here is gone at the end of the statement, so the close() below
    // can remove the connection.
    const QStringList missing = DatabaseSetup::missingTables(connection());
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("数据库缺少数据表：%1").arg(missing.join(QStringLiteral("、")));
        close();
        return false;
    }
    return true;
}

bool Tdbhouse::openConnection(const ConnectionSettings &settings, QString *error)
{
    close();
    // Set before connecting, as errorText() takes the password to mask from m_settings.
    m_settings = settings;
    const ConnectionSettings &s = m_settings;
    QSqlDatabase db;
    switch (s.backend) {
    case Backend::Sqlite:
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(s.database);
        // In milliseconds, so a locked database is waited for up to 15 seconds.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        break;
    case Backend::Postgres:
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(s.server);
        // Without a port the driver's own default applies.
        if (!s.port.isEmpty())
            db.setPort(s.port.toInt());
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=8"));
        break;
    case Backend::SqlServer:
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        // For ODBC the database name carries the whole connection string, which is why host, port
        // and user are not set separately.
        db.setDatabaseName(s.odbcConnectionString());
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=8;SQL_ATTR_CONNECTION_TIMEOUT=30"));
        break;
    }
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("数据库驱动不可用：%1").arg(s.backendName());
        // The local handle is dropped before close() removes the connection. In the failure below,
        // the error text is read first because it comes from that handle.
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
    m_wasOpen = true;
    QSqlQuery q(db);
    if (s.backend == Backend::Sqlite) {
        // Readers never wait for the writer, and a second client waits for
        // the lock instead of failing at once.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        // In WAL mode FULL syncs the log at each commit, so a committed change survives a power
        // cut.
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    } else if (s.backend == Backend::Postgres) {
        q.exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
    }
    return true;
}
