/*
 * Captures the statements that queries send, with their parameter values, and turns them into
 * scripts that other database clients run for timing. While a recorder lives, an observer on Query
 * appends a PeerStatement per reported run to the recorder's list. That list then becomes a
 * sqlite3 script, a psql script or the length-prefixed script of sql_peer. The two shells are
 * timed from outside, process start included, while sql_peer reports its own time for each run. A
 * failed write or run is thrown as std::runtime_error.
 */
#include "sqlpeer.h"

#include "benchmark.h"
#include "query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Lists the named parameters in order of first appearance, lower-cased and without repeats. The
// lookbehind keeps a PostgreSQL cast from counting as one: "a::text = :Id or b = :id" gives just
// "id".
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
        // Keeps a whole number a floating-point literal: 3 is written as 3.0, while 2.5 and 1e+20
        // already show their type.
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

// The clock starts before the process does, so launching and connecting are part of the result.
// Output goes to the null device. A program that cannot start, runs over ten minutes, crashes or
// exits with a nonzero code throws, with its error output in the message.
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

// One value for the C peer: its kind and its text.
QByteArray peerValue(Backend backend, const QVariant &value, char *kind)
{
    const QVariant v = Query::toBindValue(backend, value);
    if (v.isNull()) {
        *kind = 'n';
        return {};
    }
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        *kind = 'd';
        // Seventeen significant digits let the peer's strtod recover exactly the same double.
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        *kind = 'i';
        return v.toString().toUtf8();
    default:
        *kind = 't';
        return v.toString().toUtf8();
    }
}

// The list of the live recorder, or null when there is none. It is global because the observer is
// a plain function and carries no context of its own.
QList<PeerStatement> *g_recording = nullptr;

void record(const Query &q)
{
    if (g_recording)
        *g_recording << statementRun(q);
}

} // namespace

PeerStatement statementRun(const Query &q)
{
    if (!q.isPaged())
        return statementOf(&q);
    // A page begins after the last row read (none for the first page).
    PeerStatement s;
    QHash<QString, QVariant> params;
    // The first argument is the index of the last row read: 200 rows give 199, and a query that is
    // not open or has no rows gives -1.
    s.sql = q.pageStatement(q.isOpen() && q.rowCount() > 0 ? q.rowCount() - 1 : -1, q.pageSize(),
                            &params);
    // Copies only the parameters that the page's text names.
    for (const QString &n : parameterNames(s.sql))
        s.params.insert(n, params.value(n));
    return s;
}

StatementRecorder::StatementRecorder()
{
    g_recording = &m_statements;
    m_before = Query::setRunObserver(record);
}

StatementRecorder::~StatementRecorder()
{
    // The observer is put back before the pointer to the list is cleared, the reverse of the
    // constructor.
    Query::setRunObserver(m_before);
    g_recording = nullptr;
}

// Texts are preceded by their size in UTF-8 bytes, not characters, so they may contain line breaks
// and the reader still finds their end.
QByteArray peerScript(Backend backend, const QList<PeerStatement> &statements)
{
    static const QRegularExpression re(QStringLiteral("(?<!:):([A-Za-z_][A-Za-z0-9_]*)"));
    QByteArray out = QByteArray::number(statements.size()) + '\n';
    for (const PeerStatement &s : statements) {
        QString sql = s.sql;
        QStringList order; // PostgreSQL: $n is the n-th of these
        // PostgreSQL takes numbered parameters, so names are replaced by their place in order: "a
        // = :x or b = :y or c = :x" becomes "a = $1 or b = $2 or c = $1", and x is sent once.
        if (backend == Backend::Postgres) {
            QString numbered;
            qsizetype from = 0;
            for (auto it = re.globalMatch(s.sql); it.hasNext();) {
                const auto m = it.next();
                const QString n = m.captured(1).toLower();
                if (!order.contains(n))
                    order << n;
                numbered += s.sql.mid(from, m.capturedStart() - from) + u'$'
                    + QString::number(order.indexOf(n) + 1);
                from = m.capturedEnd();
            }
            sql = numbered + s.sql.mid(from);
        } else {
            // Any order will do here, because sql_peer binds by name on SQLite.
            order = s.params.keys();
        }
        const QByteArray text = sql.toUtf8();
        out += QByteArray::number(text.size()) + '\n' + text + '\n';
        out += QByteArray::number(order.size()) + '\n';
        for (const QString &n : order) {
            char kind = 't';
            const QByteArray value = peerValue(backend, s.params.value(n), &kind);
            // The colon belongs to the name that SQLite looks up. A text parameter id with the
            // value AB gives the line "t 3 2", then ":idAB".
            const QByteArray name = (u':' + n).toUtf8();
            out += kind + QByteArray(" ") + QByteArray::number(name.size()) + ' '
                + QByteArray::number(value.size()) + '\n' + name + value + '\n';
        }
    }
    return out;
}

QList<double> runSqlPeer(const QStringList &connection, const QString &scriptFile, int runs)
{
    const QString program
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sql_peer"));
    const QStringList lines
        = runProgram(program, connection + QStringList { scriptFile, QString::number(runs) })
              .split(u'\n', Qt::SkipEmptyParts);
    QList<double> ms;
    for (const QString &l : lines)
        ms << l.toDouble();
    // The warm-up prints nothing, so a complete run gives exactly one line per requested run.
    if (ms.size() != runs)
        throw std::runtime_error("the SQL peer gave no time for every run");
    return ms;
}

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
    // Stops at the first error, so that the shell exits with a failure code and timed() throws
    // instead of returning a time for a partial run.
    QString script = QStringLiteral(".bail on\n");
    for (const PeerStatement &s : statements) {
        // Parameters outlive a statement in the shell; clearing them keeps the last statement's
        // values out of this one.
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
            // Quotes are doubled a second time because the literal itself stands inside a quoted
            // \set argument. O'Brien is 'O''Brien' as a literal and '''O''''Brien''' in the
            // script; psql undoes the outer layer when it reads the line.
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
    // -X skips the user's psqlrc, whose settings could change the run.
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
