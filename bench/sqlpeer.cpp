#include "sqlpeer.h"

#include "query.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

namespace {

QStringList parameterNames(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral("(?<!:):([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList names;
    for (auto it = re.globalMatch(sql); it.hasNext();) {
        const QString n = it.next().captured(1).toLower();
        if (!names.contains(n))
            names << n;
    }
    return names;
}

// The value as an SQL literal, as the client would bind it on `backend`.
QString literal(Backend backend, const QVariant &value)
{
    const QVariant v = Query::toBindValue(backend, value);
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QString s = QString::number(v.toDouble(), 'g', 17);
        if (!s.contains(u'.') && !s.contains(u'e'))
            s += QStringLiteral(".0");
        return s;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toString();
    default:
        break;
    }
    QString s = v.toString();
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

double timed(const QString &program, const QStringList &args, const QString &input)
{
    QProcess p;
    p.setStandardInputFile(input);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed: %2")
                                     .arg(program, QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

PeerStatement statementOf(const Query *q)
{
    PeerStatement s;
    s.sql = q->sql();
    for (const QString &n : parameterNames(s.sql))
        s.params.insert(n, q->param(n));
    return s;
}

QString sqlite3Script(const QList<PeerStatement> &statements)
{
    QString script = QStringLiteral(".bail on\n");
    for (const PeerStatement &s : statements) {
        script += QStringLiteral(".param clear\n");
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            script += QStringLiteral(".param set :%1 %2\n")
                          .arg(it.key(), literal(Backend::Sqlite, it.value()));
        script += s.sql + QStringLiteral(";\n");
    }
    return script;
}

QString psqlScript(const QList<PeerStatement> &statements)
{
    QString script = QStringLiteral("\\set ON_ERROR_STOP on\n");
    for (const PeerStatement &s : statements) {
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it) {
            QString value = literal(Backend::Postgres, it.value());
            value.replace(u'\'', QStringLiteral("''"));
            script += QStringLiteral("\\set %1 '%2'\n").arg(it.key(), value);
        }
        script += s.sql + QStringLiteral(";\n");
    }
    return script;
}

double runSqlite3(const QString &dbFile, const QString &scriptFile)
{
    return timed(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), dbFile }, scriptFile);
}

QStringList psqlArguments(const PgTarget &target)
{
    return { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), target.host,
             QStringLiteral("-p"), target.port,          QStringLiteral("-U"), target.user,
             QStringLiteral("-d"), target.database };
}

double runPsql(const PgTarget &target, const QString &scriptFile)
{
    return timed(QStringLiteral("psql"), psqlArguments(target), scriptFile);
}

void writeFile(const QString &fileName, const QByteArray &data)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(fileName).toStdString());
}
