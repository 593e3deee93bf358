#include "benchtarget.h"

#include <QDir>

QString BenchTarget::writeScript(const QString &name, const QList<PeerStatement> &statements) const
{
    const QString file = QDir(workDir).filePath(name + suffix + QStringLiteral(".sql"));
    writeFile(file, (pg ? psqlScript(statements) : sqlite3Script(statements)).toUtf8());
    return file;
}

double BenchTarget::runScript(const QString &scriptFile) const
{
    return pg ? runPsql(*pg, scriptFile) : runSqlite3(sqliteFile, scriptFile);
}
