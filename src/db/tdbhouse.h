#pragma once

#include "connectionsettings.h"
#include "sqldialect.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <vector>

class Query;
class QueryModel;
class QSqlError;

// The data module: the one database connection and the named statement
// objects that every window shares, each list object with the model ("data
// source") its grid shows.
class Tdbhouse : public QObject
{
    Q_OBJECT

public:
    // connectionName names the Qt connection; the client's is "adoacccon".
    explicit Tdbhouse(const QString &connectionName = QStringLiteral("adoacccon"),
                      QObject *parent = nullptr);
    ~Tdbhouse() override;

    // The process-wide data module (the first one created).
    static Tdbhouse *instance();

    // Closes any open connection and opens one with the settings. The
    // embedded SQLite file is settled first (see EmbeddedStart: an old file
    // beside the settings is moved into the data folder when unused, else
    // opened where it is; settings().database names the file opened), and
    // created with the schema and the built-in operator when it does not
    // exist. Returns false with the reason in *error (never the password)
    // when the connection cannot be opened, the file is damaged or the
    // database lacks tables.
    bool open(const ConnectionSettings &settings, QString *error);
    // Opens the connection alone: nothing is created, moved or checked.
    bool openConnection(const ConnectionSettings &settings, QString *error);
    void close();
    bool isOpen() const;

    Backend backend() const { return m_settings.backend; }
    // How the open connection's statements search ignoring case and order
    // Chinese names (see SqlDialect); set up when the connection opens.
    const SqlDialect &dialect() const { return m_dialect; }
    const ConnectionSettings &settings() const { return m_settings; }
    QSqlDatabase connection() const;
    QString connectionName() const { return m_name; }
    // The error text of the database layer, with the password blanked out;
    // for a damaged SQLite file, damagedFileText().
    QString errorText(const QSqlError &error) const;
    // The message for a damaged database file: its path and what to do.
    static QString damagedFileText(const QString &file);
    // An SQLite error that says the file is damaged or no database.
    static bool isDamage(const QSqlError &error);

    // Whether the connected database has the change history table; once
    // found it is remembered for the connection, while missing it is looked
    // up again. forgetHistoryTable() after the schema changed.
    bool hasHistoryTable();

    // A function that stops the statement this connection is running, to be
    // called from another thread while the connection stays open (the
    // statement then fails). Made in the connection's own thread; one that
    // does nothing when the backend offers no way.
    std::function<void()> canceller() const;
    void forgetHistoryTable() { m_historyTable = -1; }

    // Statement objects by name ("qcx", "qhtcx", ...); nullptr when unknown.
    Query *query(const QString &name) const;
    // The model of a list object ("qhtcx_s"); nullptr when unknown.
    QueryModel *source(const QString &name) const;

    // Counts, single lookups and small lists read by code.
    Query *qcx;
    Query *qin;
    Query *qins;
    Query *qup;
    Query *qsum;
    Query *qlsh;
    Query *qsj;
    Query *userk;
    Query *qy;
    Query *pub;
    Query *qdel;
    // List objects shown in grids.
    Query *qdcsp;
    Query *qdckhxx;
    Query *qcpcx;
    Query *qkhcx;
    Query *qhtcx;
    Query *qhthz;
    Query *qhkmxcx;
    Query *qzqk;
    Query *qhkmx;
    Query *qtqcx;
    Query *qzzy;
    Query *qzy;
    Query *qkdst;
    Query *quserk;

    QueryModel *qdcsp_s;
    QueryModel *qdckhxx_s;
    QueryModel *qcpcx_s;
    QueryModel *qkhcx_s;
    QueryModel *qhtcx_s;
    QueryModel *qhthz_s;
    QueryModel *qhkmxcx_s;
    QueryModel *qzqk_s;
    QueryModel *qhkmx_s;
    QueryModel *qtqcx_s;
    QueryModel *qzzy_s;
    QueryModel *qzy_s;
    QueryModel *qkdst_s;
    QueryModel *quserk_s;

    // PostgreSQL refuses to free a statement that failed inside a
    // transaction until the transaction has ended; such statements are kept
    // here and freed once no transaction of ours is open.
    void keepFailedStatement(QSqlQuery &&statement);
    void transactionBegun() { ++m_transactions; }
    void transactionEnded();

private:
    Query *makeQuery(const char *name);
    void freeFailedStatements();
    QueryModel *makeSource(Query *q);

    QString m_name;
    ConnectionSettings m_settings;
    SqlDialect m_dialect;
    std::vector<QSqlQuery> m_failedStatements;
    int m_transactions = 0;
    int m_historyTable = -1; // unknown, no, yes
    bool m_wasOpen = false; // opened since the last close(): a closed one was lost
    QString m_guardedFile; // the SQLite file while open (see DatabaseFiles)
};
