#pragma once

#include "settingslocation.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The process-wide settings object. Screens read and assign its fields
// directly; save() writes them to the program's settings file (where
// SettingsLocation says).
class TGlobal
{
public:
    // Reads the settings file at iniPath, the data folder "data" beside it;
    // when empty, the program's own file and data folder.
    explicit TGlobal(const QString &iniPath = QString());
    // Reads the settings file of a place SettingsLocation found.
    explicit TGlobal(const SettingsLocation &where);
    ~TGlobal();

    static TGlobal *instance();
    static QString settingsPathFor(const QString &programFile);

    QString filePath() const { return m_filePath; }
    QString folder() const;

    // Writes every key; on failure the prompter shows a message naming the
    // file, the file is left as it was and the values in memory stay.
    bool save();
    // As save(), but quiet: the reason of a failure goes to *error.
    bool saveTo(QString *error) const;

    // Keys of the section "Judge", in the order they are written.
    QString server_name;
    QString strfd;
    QString strzdjf;
    QString strlab1;
    QString strlab2;
    QString strlab3;
    QString strlab4;
    QString strlab5;
    QString strjfz;
    QString stryjezjf;
    QString str_pass;
    QString str_server;
    QString strmj;
    QString strwysl;
    QString str_xq1;
    QString str_xq2;
    QString str_xq3;
    QString str_dybt;
    QString str_qydy;
    QString str_wynf;
    QString str_jzdc;
    QString str_ejmc;
    QString strcjxx;
    QString strbxsm;
    QString strdjsm;
    QString strqtyd;
    QString strbzsm9;
    QString strbzsm10;
    QString strcjdh;
    QString strcjcz;
    QString strtdf;
    QString strtqtsr;
    QString strjyjg;

    // Section "Database": where the data lives.
    QString dbDriver; // sqlite | postgres | sqlserver; an unknown one as written
    QString dbDatabase; // SQLite file (relative to the data folder) or catalog
    QString dbPort;
    QString dbUser;
    QString dbOdbcDriver; // ODBC driver name for SQL Server

    // Section "Receivables": how receivables are aged and when a contract is
    // overdue. Kept as written; the receivables read them (AgeingSettings).
    QString ageingEdges; // upper ends of the age buckets in days, "30,60,90,180"
    QString ageingFrom; // the date ages count from: "qdrq" (signing) or "jhrq" (delivery)
    QString overdueGraceDays; // days after the delivery date before a contract is overdue

    // Section "Columns": the widths the user gave grid columns, by window and
    // column ("TFormhtcx.htbh"). 0 when the user set none.
    int columnWidth(const QString &key) const { return m_columnWidths.value(key); }
    void setColumnWidth(const QString &key, int width);

    // The folder of the embedded database: "data" beside the settings file,
    // or the installed program's data folder. Only the owner may enter it; no
    // file dialog starts there.
    QString dataFolder() const { return m_dataFolder; }
    // The SQLite file: a relative name resolved against the data folder.
    QString sqliteFile() const;
    // Where versions before the data folder kept a relative SQLite file:
    // beside the settings file. Empty for an absolute name, and for an
    // installed program (which never kept one there).
    QString legacySqliteFile() const;

    // The backend a Driver spelling names, letter case and blanks around
    // ignored: "sqlite" (also for an empty text, the default), "postgres"
    // (postgres, postgresql) or "sqlserver" (sqlserver, mssql); empty when it
    // names none. The admin tool's --driver takes the same spellings.
    static QString driverName(const QString &spelling);
    // The spellings driverName() takes, for messages.
    static QString knownDrivers();
    // Why the client cannot start with these settings (a Driver it does not
    // know), naming the file, the key and the values it takes; empty when it
    // can. Such a Driver is kept as written and saved back unchanged.
    QString databaseProblem() const;

    struct Key
    {
        const char *name;
        QString TGlobal::*field;
        const char *defaultValue; // nullptr: never read, always written empty
    };
    static const QList<Key> &judgeKeys();

private:
    void load();
    void applyDatabaseDefaults();

    QString m_filePath;
    QString m_dataFolder;
    bool m_portable = true;
    QString m_driverAsWritten; // Driver as the file spells it
    QMap<QString, int> m_columnWidths;
    bool m_receivablesInFile = false;
};
