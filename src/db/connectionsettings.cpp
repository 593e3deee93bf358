/*
 * Gathers what is needed to open a database from the program's settings and the server text the
 * operator typed, and writes it as an ODBC connection string. The backend is settled first,
 * because it decides whether the database is a file or a catalog name. Spellings of the driver are
 * left to TGlobal::driverName().
 */
#include "connectionsettings.h"

#include "tglobal.h"

ConnectionSettings ConnectionSettings::fromSettings(const TGlobal &settings,
                                                    const QString &serverTyped)
{
    ConnectionSettings cs;
    cs.backend = backendFromName(settings.dbDriver);
    cs.database = cs.backend == Backend::Sqlite ? settings.sqliteFile() : settings.dbDatabase;
    if (cs.backend == Backend::Sqlite)
        cs.legacyDatabase = settings.legacySqliteFile();
    cs.port = settings.dbPort;
    cs.user = settings.dbUser;
    cs.password = settings.str_pass;
    cs.odbcDriver = settings.dbOdbcDriver;
    cs.server = serverTyped;
    // The last comma splits the text: "srv,1433" gives srv and 1433, while "srv," gives srv and
    // keeps the configured port.
    const int comma = serverTyped.lastIndexOf(u',');
    if (comma >= 0) {
        cs.server = serverTyped.left(comma);
        const QString typedPort = serverTyped.mid(comma + 1).trimmed();
        if (!typedPort.isEmpty())
            cs.port = typedPort;
    }
    cs.server = cs.server.trimmed();
    return cs;
}

namespace {

// An ODBC attribute value in braces, so that ';' or '=' in it stay data.
QString braced(const QString &value)
{
    QString v = value;
    // A closing brace would end the value, so it is doubled: "a}b" becomes "{a}}b}".
    v.replace(u'}', QStringLiteral("}}"));
    return u'{' + v + u'}';
}

} // namespace

QString ConnectionSettings::odbcConnectionString() const
{
    QString s = QStringLiteral("DRIVER=") + braced(odbcDriver) + u';';
    // FreeTDS gets the port as an attribute of its own; other drivers get it behind the server, as
    // in "srv,1433".
    if (odbcDriver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive)) {
        s += QStringLiteral("SERVER=") + braced(server) + u';';
        if (!port.isEmpty())
            s += QStringLiteral("PORT=") + braced(port) + u';';
        s += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    } else {
        s += QStringLiteral("SERVER=") + braced(port.isEmpty() ? server : server + u',' + port)
            + u';';
    }
    s += QStringLiteral("DATABASE=") + braced(database) + u';';
    s += QStringLiteral("UID=") + braced(user) + u';';
    s += QStringLiteral("PWD=") + braced(password) + u';';
    return s;
}

QString ConnectionSettings::backendName() const
{
    switch (backend) {
    case Backend::Postgres:
        return QStringLiteral("postgres");
    case Backend::SqlServer:
        return QStringLiteral("sqlserver");
    case Backend::Sqlite:
        break;
    }
    return QStringLiteral("sqlite");
}

Backend ConnectionSettings::backendFromName(const QString &name, bool *ok)
{
    // An empty result means an unknown spelling; without ok, the caller cannot tell it from
    // sqlite.
    const QString driver = TGlobal::driverName(name);
    if (ok)
        *ok = !driver.isEmpty();
    if (driver == QLatin1String("postgres"))
        return Backend::Postgres;
    if (driver == QLatin1String("sqlserver"))
        return Backend::SqlServer;
    return Backend::Sqlite;
}
