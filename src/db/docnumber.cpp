#include "docnumber.h"

#include "query.h"
#include "tdbhouse.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace {

// What an attempt sends to SQL Server alone.
constexpr char sqlServerTranCount[] = "select @@trancount as expr1001";
constexpr char sqlServerSave[] = "SAVE TRANSACTION docnumber";
constexpr char sqlServerRollback[] = "ROLLBACK TRANSACTION docnumber";

struct Target
{
    QString table;
    QString column;
};

Target targetOf(DocNumber::Kind kind)
{
    switch (kind) {
    case DocNumber::Kind::Receipt:
        return { QStringLiteral("h_hkb"), QStringLiteral("zddh") };
    case DocNumber::Kind::Customer:
        return { QStringLiteral("h_khxxb"), QStringLiteral("djh") };
    case DocNumber::Kind::Contract:
        break;
    }
    return { QStringLiteral("h_htb"), QStringLiteral("zddjh") };
}

// The LIKE pattern of the numbers with the prefix: the prefix and exactly one
// character per sequence digit, so that the numbers of a longer user id that
// begins with this one do not match. Characters that are wildcards or escapes
// on some backend (a user id may hold any three characters) become "_": the
// pattern may then match too much, never too little, and sequenceOf() sorts
// out the rest.
QString likePattern(const QString &prefix)
{
    QString pattern;
    pattern.reserve(prefix.size() + DocNumber::sequenceDigits);
    for (const QChar c : prefix) {
        const bool special = c == u'%' || c == u'_' || c == u'[' || c == u'\\';
        pattern += special ? QChar(u'_') : c;
    }
    pattern += QString(DocNumber::sequenceDigits, u'_');
    return pattern;
}

// The sequence of a number with the prefix (exact letter case), or -1 when
// the number is not the prefix followed by five digits.
int sequenceOf(const QString &number, const QString &prefix)
{
    if (number.size() != prefix.size() + DocNumber::sequenceDigits || !number.startsWith(prefix))
        return -1;
    int sequence = 0;
    for (const QChar c : QStringView(number).mid(prefix.size())) {
        if (c < u'0' || c > u'9')
            return -1;
        sequence = sequence * 10 + (c.unicode() - u'0');
    }
    return sequence;
}

// The greatest sequence among all numbers that match the pattern. Used only
// when the greatest matching number is not one of the prefix: a user id with
// wildcard characters, or a backend whose LIKE ignores letter case.
int greatestListed(Tdbhouse *db, const Target &t, const QString &pattern, const QString &prefix)
{
    Query *q = db->qlsh;
    q->prepare(
        QStringLiteral("select %1 as expr1000 from %2 where %1 like :%1").arg(t.column, t.table));
    q->setParam(t.column, pattern);
    q->open();
    int greatest = 0;
    for (q->first(); !q->eof(); q->next())
        greatest = std::max(greatest, sequenceOf(q->text(QStringLiteral("expr1000")), prefix));
    q->close();
    return greatest;
}

// One attempt of insertWithNumber(), undoable on its own. Inside the caller's
// transaction it is a savepoint (on PostgreSQL a refused statement would
// otherwise abort the whole transaction); outside one it is a transaction of
// its own. SQLite: a savepoint outside a transaction begins one, and releasing
// it commits. SQL Server names savepoints with SAVE/ROLLBACK TRANSACTION and
// has no release; it does not abort a transaction on a refused insert, so
// outside a transaction the attempt runs as it is.
class Attempt
{
public:
    explicit Attempt(Tdbhouse *db)
        : m_db(db)
    {
        // A refused insert is freed once the attempt is undone.
        m_db->transactionBegun();
        try {
            begin();
        } catch (...) {
            m_db->transactionEnded();
            throw;
        }
    }

    void begin()
    {
        switch (m_db->backend()) {
        case Backend::Sqlite:
            run("SAVEPOINT docnumber");
            m_mode = Mode::Savepoint;
            break;
        case Backend::Postgres: {
            QSqlQuery q(m_db->connection());
            if (q.exec(QStringLiteral("SAVEPOINT docnumber"))) {
                m_mode = Mode::Savepoint;
                break;
            }
            // 25P01: no transaction is open.
            if (q.lastError().nativeErrorCode() != QLatin1String("25P01"))
                throw DbError(m_db->errorText(q.lastError()));
            QSqlDatabase c = m_db->connection();
            if (!c.transaction())
                throw DbError(m_db->errorText(c.lastError()));
            m_mode = Mode::Own;
            break;
        }
        case Backend::SqlServer: {
            QSqlQuery q(m_db->connection());
            if (!q.exec(QString::fromLatin1(sqlServerTranCount)) || !q.next())
                throw DbError(m_db->errorText(q.lastError()));
            if (q.value(0).toInt() > 0) {
                run(sqlServerSave);
                m_mode = Mode::Savepoint;
            } else {
                m_mode = Mode::Plain;
            }
            break;
        }
        }
    }

    ~Attempt()
    {
        if (m_open) {
            try {
                undo();
            } catch (const DbError &) {
                // Leaving by another exception: that one is reported.
            }
        }
        m_db->transactionEnded();
    }

    Attempt(const Attempt &) = delete;
    Attempt &operator=(const Attempt &) = delete;

    void keep()
    {
        m_open = false;
        if (m_mode == Mode::Own) {
            QSqlDatabase c = m_db->connection();
            if (!c.commit())
                throw DbError(m_db->errorText(c.lastError()));
        } else if (m_mode == Mode::Savepoint && m_db->backend() != Backend::SqlServer) {
            run("RELEASE SAVEPOINT docnumber");
        }
    }

    void undo()
    {
        m_open = false;
        switch (m_mode) {
        case Mode::Own: {
            QSqlDatabase c = m_db->connection();
            if (!c.rollback())
                throw DbError(m_db->errorText(c.lastError()));
            break;
        }
        case Mode::Savepoint:
            if (m_db->backend() == Backend::SqlServer) {
                run(sqlServerRollback);
            } else {
                run("ROLLBACK TO SAVEPOINT docnumber");
                run("RELEASE SAVEPOINT docnumber");
            }
            break;
        case Mode::Plain:
            break;
        }
    }

private:
    enum class Mode { Savepoint, Own, Plain };

    void run(const char *statement)
    {
        QSqlQuery q(m_db->connection());
        if (!q.exec(QString::fromLatin1(statement)))
            throw DbError(m_db->errorText(q.lastError()));
    }

    Tdbhouse *m_db;
    Mode m_mode = Mode::Plain;
    bool m_open = true;
};

} // namespace

QString DocNumber::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Receipt:
        return QStringLiteral("收款单号");
    case Kind::Customer:
        return QStringLiteral("客户编号");
    case Kind::Contract:
        break;
    }
    return QStringLiteral("合同自动编号");
}

QString DocNumber::prefix(Kind kind, const QDate &date, const QString &userId)
{
    // yymmdd: characters 3-4, 6-7 and 9-10 of the date written yyyy-MM-dd.
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString yymmdd = text.mid(2, 2) + text.mid(5, 2) + text.mid(8, 2);
    if (kind == Kind::Receipt)
        return QStringLiteral("HK") + yymmdd + QStringLiteral("001");
    return QStringLiteral("20") + yymmdd + userId;
}

QString DocNumber::next(Tdbhouse *db, Kind kind, const QDate &date, const QString &userId)
{
    const Target t = targetOf(kind);
    const QString p = prefix(kind, date, userId);
    const QString pattern = likePattern(p);

    Query *q = db->qlsh;
    q->prepare(QStringLiteral("select max(%1) as expr1000 from %2 where %1 like :%1")
                   .arg(t.column, t.table));
    q->setParam(t.column, pattern);
    const QString greatest = q->scalar().toString();

    int sequence = 0;
    if (!greatest.isEmpty()) {
        sequence = sequenceOf(greatest, p);
        if (sequence < 0)
            sequence = greatestListed(db, t, pattern, p);
    }
    if (sequence >= lastSequence) {
        // Counting on would repeat the last number: the text maximum stays
        // at ...99999.
        throw DocNumberExhausted(
            QStringLiteral("今日的%1已用到最大序号 %2（%3），不能再生成新的%1。")
                .arg(kindName(kind), QString::number(lastSequence),
                     p + QString::number(lastSequence)));
    }
    return p + QString::number(sequence + 1).rightJustified(sequenceDigits, u'0');
}

QString DocNumber::next(Tdbhouse *db, Kind kind, const QString &userId)
{
    return next(db, kind, QDate::currentDate(), userId);
}

bool DocNumber::isStored(Tdbhouse *db, Kind kind, const QString &number)
{
    const Target t = targetOf(kind);
    Query *q = db->qlsh;
    q->prepare(QStringLiteral("select count(*) as expr1001 from %2 where %1 = :%1")
                   .arg(t.column, t.table));
    q->setParam(t.column, number);
    return q->scalar().toLongLong() > 0;
}

QString DocNumber::insertWithNumber(
    Tdbhouse *db, Kind kind, const QString &userId, const Insert &insert, const QString &proposed)
{
    QString number = proposed.isEmpty() ? next(db, kind, userId) : proposed;
    bool triedFreeNumber = false;
    for (int attempt = 1;; ++attempt) {
        Attempt a(db);
        try {
            insert(number);
        } catch (const DbError &) {
            a.undo();
            if (!isStored(db, kind, number)) {
                // The record that held the number may have been deleted
                // between the refused insert and this look: one more
                // attempt tells that apart from a failure of its own.
                if (triedFreeNumber)
                    throw;
                triedFreeNumber = true;
            }
            if (attempt >= maxAttempts) {
                throw DbError(
                    QStringLiteral("%1 %2 已被其他用户占用，重试 %3 次仍未能保存，请稍后再试。")
                        .arg(kindName(kind), number, QString::number(maxAttempts)));
            }
            // A client that keeps storing would otherwise win every round
            // against one that lost once: wait a short random while first.
            QThread::msleep(QRandomGenerator::global()->bounded(
                1u, std::min(5u * unsigned(attempt), 50u) + 2u));
            number = next(db, kind, userId);
            continue;
        }
        a.keep();
        return number;
    }
}

QStringList DocNumber::sqlServerStatements()
{
    return { QString::fromLatin1(sqlServerTranCount), QString::fromLatin1(sqlServerSave),
             QString::fromLatin1(sqlServerRollback) };
}
