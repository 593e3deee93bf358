#pragma once

#include <QString>

class TGlobal;

enum class Backend { Sqlite, Postgres, SqlServer };

// Everything needed to open the database connection.
struct ConnectionSettings
{
    Backend backend = Backend::Sqlite;
    QString server; // host name or address (servers only)
    QString port;
    QString database; // SQLite file or catalog
    // SQLite: where older versions kept the file (see Tdbhouse::open), or empty.
    QString legacyDatabase;
    // SQLite: open the file for reading only (nothing is written, not even
    // the journal mode).
    bool readOnly = false;
    QString user;
    QString password;
    QString odbcDriver; // SQL Server only

    bool operator==(const ConnectionSettings &) const = default;

    // From the settings' "Database" section and str_pass, with the server the
    // operator typed. A port typed with the server ("srv,1433") wins over the
    // configured one.
    static ConnectionSettings fromSettings(const TGlobal &settings, const QString &serverTyped);

    // The ODBC connection string for SQL Server.
    QString odbcConnectionString() const;
    // "sqlite", "postgres" or "sqlserver".
    QString backendName() const;
    // The backend of a Driver spelling (TGlobal::driverName); *ok is false,
    // and the result sqlite, for a spelling that names none.
    static Backend backendFromName(const QString &name, bool *ok = nullptr);
};
