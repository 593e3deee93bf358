/*
 * Runs SQL on SQLite, PostgreSQL and SQL Server and keeps the rows in memory, column by column.
 * prepare(), add() and setParam() build the statement; open() runs it, and load() and readRows()
 * put the values into typed Columns, which the readers by name (at the current row) and by index
 * (at a given row) share. After setPaging(), pageStatement() asks for the rows that follow the
 * last one held, so paging depends on that row's values. takeResult(), adoptResult() and
 * appendPage() move rows between a Query and a Result. Signals go out around changes of the rows.
 */
#include "query.h"

#include "dberror.h"
#include "sqldialect.h"
#include "sqlitelibrary.h"
#include "tdbhouse.h"
#include "textformat.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Marks "no date-time" among the stamps, far away from the stamp of any ordinary calendar date.
constexpr qint64 nullStamp = std::numeric_limits<qint64>::min();

// Date-times are kept as the milliseconds of their wall-clock reading, so no
// time zone or daylight saving rule can move them.
constexpr qint64 msPerDay = 86400000;

qint64 toStamp(const QDateTime &dt)
{
    if (!dt.isValid())
        return nullStamp;
    // toJulianDay() is 64 bits wide, so the product is too. 2000-01-01 01:00 is day 2451545,
    // giving 211813488000000 + 3600000 = 211813491600000.
    return dt.date().toJulianDay() * msPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime fromStamp(qint64 stamp)
{
    if (stamp == nullStamp)
        return QDateTime();
    // Quotient and remainder undo toStamp() for stamps from Julian day 0 on: the day comes from
    // the division, the time of day from what is left.
    return QDateTime(QDate::fromJulianDay(stamp / msPerDay),
                     QTime::fromMSecsSinceStartOfDay(int(stamp % msPerDay)));
}

// Reads the digits of a text already checked by looksLikeStoredDate.
int digits(const QString &s, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i)
        n = n * 10 + (s[i].unicode() - u'0');
    return n;
}

// The stamp of "yyyy-MM-dd HH:mm:ss" without going through QDateTime, which
// costs a time-zone lookup per call; large lists hold many dates.
qint64 stampOfStoredDate(const QString &s)
{
    const QDate d(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
    const int h = digits(s, 11, 2), m = digits(s, 14, 2), sec = digits(s, 17, 2);
    // looksLikeStoredDate() checks only the form, so "2024-02-30 00:00:00" gets this far. The null
    // stamp tells append() to treat the value as an ordinary text.
    if (!d.isValid() || h > 23 || m > 59 || sec > 59)
        return nullStamp;
    // 07:08:09 gives (7 * 60 + 8) * 60 + 9 = 25689 seconds, or 25689000 ms on top of the day; at
    // most 86399000, which fits an int.
    return d.toJulianDay() * msPerDay + ((h * 60 + m) * 60 + sec) * 1000;
}

// SQLite keeps date-times as text in this one form (see Query::toBindValue).
bool looksLikeStoredDate(const QString &s)
{
    // A bare date or a time with fractions is refused here; append() then turns the whole
    // date-time column into text rather than drop part of the value.
    if (s.size() != 19)
        return false;
    for (int i = 0; i < 19; ++i) {
        const char16_t c = s[i].unicode();
        switch (i) {
        case 4:
        case 7:
            if (c != u'-')
                return false;
            break;
        case 10:
            if (c != u' ')
                return false;
            break;
        case 13:
        case 16:
            if (c != u':')
                return false;
            break;
        default:
            if (c < u'0' || c > u'9')
                return false;
        }
    }
    return true;
}

// The kind of a SQLite column from its declared type, as SQLite itself
// derives a column's affinity from it; nothing for an expression, which has
// none (its values then decide, a text staying a text).
std::optional<Query::Kind> declaredKind(const char *declared)
{
    if (!declared || !*declared)
        return std::nullopt;
    // The order of the tests decides. DATETIME and TIMESTAMP are caught first, and INT comes
    // before CHAR and FLOA as in SQLite's own rules: "FLOATING POINT" contains INT and starts as
    // Integer, until a fractional value turns the column into numbers.
    const QByteArray t = QByteArray(declared).toUpper();
    if (t.contains("DATE") || t.contains("TIME"))
        return Query::Kind::DateTime;
    if (t.contains("INT"))
        return Query::Kind::Integer;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return Query::Kind::Text;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUMERIC")
        || t.contains("DECIMAL"))
        return Query::Kind::Number;
    // For a type name that fits none of the tests, the first value that is not NULL decides the
    // kind.
    return std::nullopt;
}

// Turns ":name" placeholders into "?" and returns the names in order. Quoted
// texts, comments and "::" casts are left alone.
QString positional(const QString &sql, QStringList *names)
{
    // "a = :Id or b = :id" becomes "a = ? or b = ?" with the names id, id. Repeats are kept
    // because every "?" needs its own bound value. Each branch that copies a stretch sets i to its
    // last character, and the loop then steps past it.
    QString out;
    out.reserve(sql.size());
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote needs no special case: 'it''s' is copied as two quoted texts side by
            // side, which gives the same characters. Without a closing quote the rest of the
            // statement is copied as it is.
            const int end = sql.indexOf(c, i + 1);
            const int stop = end < 0 ? sql.size() : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            const int end = sql.indexOf(u'\n', i);
            const int stop = end < 0 ? sql.size() : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        // Both colons are taken at once; otherwise the second one in "x::text" would start a
        // placeholder named text.
        if (c == u':' && i + 1 < sql.size() && sql[i + 1] == u':') {
            out += QStringLiteral("::");
            ++i;
            continue;
        }
        // A colon before a digit is no placeholder, so an array slice such as a[1:2] stays as
        // written.
        if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            // Lower case, as setParam() stores the names, which makes placeholders independent of
            // case.
            names->append(sql.mid(i + 1, j - i - 1).toLower());
            out += u'?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

// One column of a result, stored by kind so that large lists stay small.
struct Query::Column
{
    QString name;
    bool kindKnown = false;
    Kind kind = Kind::Text;
    // NULLs read before the kind is known. They have an entry in nulls but none in a value vector
    // until fix() or toText() adds it.
    int pendingNulls = 0;
    // Only the storage of the current kind is filled: numbers, wholes, or chars with offsets. It
    // has an entry for every row, a placeholder where the row is NULL, so that row r is index r
    // throughout.
    std::vector<double> numbers;
    std::vector<qint64> wholes; // integers, or date-time stamps
    QString chars;
    // Row r's text runs from offsets[r] up to offsets[r + 1], so there is one entry more than
    // rows. The rows "ab", NULL, "c" give chars "abc" and offsets 0, 2, 2, 3.
    std::vector<quint32> offsets { 0 };
    // Has one entry per row whatever the kind, even while the kind is unknown; its size is
    // therefore the row count.
    std::vector<bool> nulls;

    int size() const { return int(nulls.size()); }

    // Settles the kind and catches up on the NULLs counted so far. The kind must be set first, as
    // pushEmpty() chooses the vector by it.
    void fix(Kind k)
    {
        kindKnown = true;
        kind = k;
        for (; pendingNulls > 0; --pendingNulls)
            pushEmpty();
    }

    void pushEmpty()
    {
        switch (kind) {
        case Kind::Number:
            numbers.push_back(0);
            break;
        case Kind::Integer:
            wholes.push_back(0);
            break;
        case Kind::DateTime:
            wholes.push_back(nullStamp);
            break;
        case Kind::Text:
            offsets.push_back(quint32(chars.size()));
            break;
        }
    }

    void toText()
    {
        // With the kind still unknown there are only pending NULLs and nothing to convert; the
        // loop at the end gives them their offsets.
        const int n = kindKnown ? int(nulls.size()) - pendingNulls : 0;
        QString newChars;
        std::vector<quint32> newOffsets { 0 };
        for (int r = 0; r < n; ++r) {
            // textAt() reads by the old kind, so the new texts are built aside and the kind
            // changes only after this loop.
            if (!nulls[r])
                newChars += textAt(r);
            newOffsets.push_back(quint32(newChars.size()));
        }
        chars = newChars;
        offsets = std::move(newOffsets);
        numbers.clear();
        wholes.clear();
        kind = Kind::Text;
        kindKnown = true;
        for (; pendingNulls > 0; --pendingNulls)
            pushEmpty();
    }

    // Used on Integer columns only, whose numbers vector is empty. The 0 standing for a NULL
    // carries over as the placeholder.
    void toNumber()
    {
        for (qint64 w : wholes)
            numbers.push_back(double(w));
        wholes.clear();
        kind = Kind::Number;
    }

    // Appends a value. A column whose kind is fixed before the first row (a
    // SQLite column's declared type) keeps it while its values fit; a value
    // that does not fit turns the column into text, so nothing read is lost.
    void append(const QVariant &v)
    {
        // A NULL fits every kind and never converts a column.
        if (v.isNull() || !v.isValid()) {
            nulls.push_back(true);
            if (kindKnown)
                pushEmpty();
            else
                ++pendingNulls;
            return;
        }
        Kind vk;
        QString s;
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            vk = Kind::Integer;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            vk = Kind::Number;
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            vk = Kind::DateTime;
            break;
        default:
            s = v.toString();
            vk = Kind::Text;
            // A date-time column of SQLite holds texts of one form.
            if (kindKnown && kind == Kind::DateTime && looksLikeStoredDate(s)) {
                const qint64 stamp = stampOfStoredDate(s);
                // A text of the right form that is no real date goes on below and turns the column
                // into text.
                if (stamp != nullStamp) {
                    nulls.push_back(false);
                    wholes.push_back(stamp);
                    return;
                }
            }
            break;
        }
        // Integers widen to numbers when a fraction arrives, and a number column takes integers as
        // they are; any other mismatch ends in text. The integers 1 and 2 followed by 2.5 become
        // the numbers 1, 2, 2.5, and a following "x" turns all four rows into text.
        if (!kindKnown)
            fix(vk);
        else if (kind != vk) {
            if (kind == Kind::Integer && vk == Kind::Number)
                toNumber();
            else if (!(kind == Kind::Number && vk == Kind::Integer)) {
                if (kind != Kind::Text)
                    toText();
                // The new value is written with the same functions as textAt() uses, so it reads
                // like the rows toText() has just converted.
                if (vk == Kind::DateTime)
                    s = TextFormat::dateTime(v.toDateTime());
                else if (vk == Kind::Number)
                    s = TextFormat::decimal(v.toDouble());
                else if (s.isNull())
                    s = v.toString();
                vk = Kind::Text;
            }
        }
        // Comes after the conversions: toText() walks as many rows as nulls has entries, and one
        // for the new row would make it read a value not stored yet.
        nulls.push_back(false);
        switch (kind) {
        case Kind::Number:
            numbers.push_back(v.toDouble());
            break;
        case Kind::Integer:
            wholes.push_back(v.toLongLong());
            break;
        case Kind::DateTime:
            wholes.push_back(toStamp(v.toDateTime()));
            break;
        case Kind::Text:
            chars += s.isNull() ? v.toString() : s;
            offsets.push_back(quint32(chars.size()));
            break;
        }
    }

    // Appends the rows of another column of the same statement: at once
    // where both hold one kind, else value by value as append() takes them.
    void appendRows(const Column &o)
    {
        const int n = o.size();
        if (n == 0)
            return;
        // The vectors can be joined directly only if both columns use the same storage and neither
        // has NULLs without a placeholder. Otherwise append() applies its conversion rules to each
        // value.
        if (!kindKnown || !o.kindKnown || o.kind != kind || pendingNulls > 0
            || o.pendingNulls > 0) {
            for (int r = 0; r < n; ++r)
                append(o.valueAt(r));
            return;
        }
        nulls.insert(nulls.end(), o.nulls.begin(), o.nulls.end());
        switch (kind) {
        case Kind::Number:
            numbers.insert(numbers.end(), o.numbers.begin(), o.numbers.end());
            break;
        case Kind::Integer:
        case Kind::DateTime:
            wholes.insert(wholes.end(), o.wholes.begin(), o.wholes.end());
            break;
        case Kind::Text: {
            const quint32 base = quint32(chars.size());
            chars += o.chars;
            // The other column's leading 0 is the boundary this column already ends with, so
            // copying starts at 1. Own offsets 0, 2 and the other's 0, 1, 3 give 0, 2, 3, 5.
            for (size_t k = 1; k < o.offsets.size(); ++k)
                offsets.push_back(base + o.offsets[k]);
            break;
        }
        }
    }

    // Drops the rows from n on.
    void truncate(int n)
    {
        // Columns may differ in length here, as a read can fail in the middle of a row; a column
        // that is short enough already is left alone. The kind must be known, which load() sees
        // to.
        if (n >= size())
            return;
        nulls.resize(size_t(n));
        switch (kind) {
        case Kind::Number:
            numbers.resize(size_t(n));
            break;
        case Kind::Integer:
        case Kind::DateTime:
            wholes.resize(size_t(n));
            break;
        case Kind::Text:
            // offsets[n] is where the first dropped row begins, hence the new end of the
            // characters. With offsets 0, 2, 2, 3 and n = 2, chars is cut to 2 and offsets to 0,
            // 2, 2.
            chars.truncate(qsizetype(offsets[size_t(n)]));
            offsets.resize(size_t(n) + 1);
            break;
        }
    }

    bool isNull(int r) const { return nulls[r]; }

    // The value as this column would hold it, in a column of one row.
    std::unique_ptr<Column> single(const QVariant &v) const
    {
        // A trial run of append() that leaves this column untouched. The kind of the result shows
        // whether the value fits: if it differs from this column's, storing the value needs a
        // conversion.
        auto one = std::make_unique<Column>();
        one->kindKnown = kindKnown;
        one->kind = kind;
        one->append(v);
        return one;
    }

    // Puts v in place of row r's value; the column turns into text or
    // numbers when v needs it, as append() does.
    void set(int r, const QVariant &v)
    {
        const std::unique_ptr<Column> one = single(v);
        if (!one->kindKnown)
            return; // a NULL in a column of NULLs only
        if (!kindKnown)
            fix(one->kind);
        else if (one->kind != kind) {
            // A trial column that starts with this kind either keeps it, goes from integers to
            // numbers, or becomes text, so two conversions cover all the cases.
            if (one->kind == Kind::Number)
                toNumber();
            else
                toText();
        }
        nulls[r] = one->nulls[0];
        switch (kind) {
        case Kind::Number:
            numbers[r] = one->numbers[0];
            break;
        case Kind::Integer:
        case Kind::DateTime:
            wholes[r] = one->wholes[0];
            break;
        case Kind::Text: {
            const qsizetype from = qsizetype(offsets[r]);
            const qsizetype length = qsizetype(offsets[r + 1]) - from;
            chars.replace(from, length, one->chars);
            // Signed, since a shorter text moves the later rows back. With "ab", "cde", "f" at
            // offsets 0, 2, 5, 6, putting "x" into row 1 gives grown = -2 and offsets 0, 2, 3, 4.
            const qint64 grown = qint64(one->chars.size()) - length;
            for (size_t k = size_t(r) + 1; k < offsets.size(); ++k)
                offsets[k] = quint32(qint64(offsets[k]) + grown);
            break;
        }
        }
    }

    // Takes row r out.
    void erase(int r)
    {
        nulls.erase(nulls.begin() + r);
        // While the kind is unknown every row is a pending NULL, so the count is all there is to
        // adjust.
        if (!kindKnown) {
            --pendingNulls;
            return;
        }
        switch (kind) {
        case Kind::Number:
            numbers.erase(numbers.begin() + r);
            break;
        case Kind::Integer:
        case Kind::DateTime:
            wholes.erase(wholes.begin() + r);
            break;
        case Kind::Text: {
            const qsizetype from = qsizetype(offsets[r]);
            const quint32 length = offsets[r + 1] - offsets[r];
            chars.remove(from, length);
            // Drops the end mark of row r, then moves the later ones back by its length. Erasing
            // row 1 from offsets 0, 2, 5, 6 leaves 0, 2, 6 and then 0, 2, 3.
            offsets.erase(offsets.begin() + r + 1);
            for (size_t k = size_t(r) + 1; k < offsets.size(); ++k)
                offsets[k] -= length;
            break;
        }
        }
    }

    QString textAt(int r) const
    {
        // The value vectors hold a placeholder for a NULL, so nulls must be asked first; a 0 or
        // the null stamp would otherwise be shown as a value.
        if (nulls[r])
            return QString();
        switch (kind) {
        case Kind::Number:
            return TextFormat::decimal(numbers[r]);
        case Kind::Integer:
            return QString::number(wholes[r]);
        case Kind::DateTime:
            return TextFormat::dateTime(fromStamp(wholes[r]));
        case Kind::Text:
            break;
        }
        return chars.mid(int(offsets[r]), int(offsets[r + 1] - offsets[r]));
    }

    QVariant valueAt(int r) const
    {
        if (nulls[r])
            return QVariant();
        switch (kind) {
        case Kind::Number:
            return numbers[r];
        case Kind::Integer:
            return wholes[r];
        case Kind::DateTime:
            return fromStamp(wholes[r]);
        case Kind::Text:
            break;
        }
        return textAt(r);
    }

    // NULLs, date-times and texts that are not decimal numbers all count as 0. A caller who must
    // tell these from a real 0 has to ask isNull() as well.
    double numberAt(int r) const
    {
        if (nulls[r])
            return 0;
        switch (kind) {
        case Kind::Number:
            return numbers[r];
        case Kind::Integer:
            return double(wholes[r]);
        case Kind::DateTime:
            return 0;
        case Kind::Text:
            break;
        }
        return TextFormat::parseDecimal(textAt(r)).value_or(0);
    }
};

// Carries a statement, its parameters, its order and its rows out of one Query by takeResult(), to
// be taken over whole by adoptResult() or added as further rows by appendPage().
struct Query::Result
{
    QStringList lines;
    QHash<QString, QVariant> params;
    QList<OrderTerm> order;
    int pageSize = 0;
    bool more = false;
    bool open = false;
    int rows = 0;
    int row = 0;
    std::vector<std::unique_ptr<Column>> columns;
    QHash<QString, int> columnByName;
};

Query::Query(Tdbhouse *db, const QString &name)
    : QObject(db)
    , m_db(db)
{
    // The name appears in requireColumn()'s error, where it tells which query lacks the column.
    // The database object is the QObject parent and so deletes this query along with itself.
    setObjectName(name);
}

// Defined here because destroying the owned columns needs the complete Column type, which only
// this source file has.
Query::~Query() = default;

// Emits nothing itself: a caller whose rows may be on view must send aboutToReset() before and
// reset() after.
void Query::discard()
{
    m_columns.clear();
    m_columnByName.clear();
    m_rows = 0;
    m_row = 0;
    m_open = false;
    m_more = false;
}

void Query::close()
{
    // With nothing open no signals go out. The statement, its parameters and the paging survive a
    // close, so the query can be opened again.
    if (!m_open && m_columns.empty())
        return;
    Q_EMIT aboutToReset();
    discard();
    Q_EMIT reset();
}

// Empties the statement only; parameters, paging and the rows already read remain.
void Query::clear()
{
    m_lines.clear();
}

Query &Query::add(const QString &line)
{
    m_lines.append(line);
    return *this;
}

Query &Query::prepare(const QString &sql)
{
    // Everything belonging to the old statement goes, paging and page identity included, so
    // setParam(), setPaging() and setPageIdentity() have to follow prepare().
    close();
    m_lines = QStringList { sql };
    m_params.clear();
    m_order.clear();
    m_pageSize = 0;
    m_pageTable.clear();
    m_pageIdentity.clear();
    return *this;
}

void Query::setPaging(const QList<OrderTerm> &order, int pageSize)
{
    close();
    m_order = order;
    // At least 1, as a page of no rows would never get further down the list.
    m_pageSize = std::max(1, pageSize);
}

void Query::setPageIdentity(const QString &table, const QString &identity)
{
    m_pageTable = table;
    m_pageIdentity = identity;
}

Query &Query::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toLower(), value);
    return *this;
}

QVariant Query::toBindValue(Backend backend, const QVariant &v)
{
    // A NULL keeps its type only for double and int; all others, an invalid variant among them,
    // are bound as a NULL text.
    if (!v.isValid() || v.isNull()) {
        if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Int)
            return QVariant(v.metaType());
        return QVariant(QMetaType::fromType<QString>());
    }
    if (v.metaType().id() == QMetaType::QString) {
        // The drivers bind a null QString, what an untouched field gives, as
        // NULL, which neither stores as "" nor compares equal to "".
        const QString text = TextFormat::storableText(v.toString());
        return text.isNull() ? QString(QLatin1String("")) : text;
    }
    if (v.metaType().id() == QMetaType::QDate && backend != Backend::SqlServer
        && v.toDate().isValid()) {
        // The date's own fields: a local date-time built from it would look
        // up the time zone (its file) for every value bound.
        return QString(v.toDate().toString(u"yyyy-MM-dd") + QLatin1String(" 00:00:00"));
    }
    QDateTime dt;
    if (v.metaType().id() == QMetaType::QDate)
        dt = QDateTime(v.toDate(), QTime(0, 0));
    else if (v.metaType().id() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else
        return v;
    // SQLite stores the text itself; PostgreSQL reads it as a plain
    // timestamp. A QDateTime would reach PostgreSQL converted to UTC and come
    // back shifted by the client's time zone. The ODBC driver passes the
    // wall-clock fields of a QDateTime unchanged.
    if (backend == Backend::SqlServer)
        return dt;
    // Fractions of a second are dropped here. The result has exactly the form
    // looksLikeStoredDate() accepts, and with its fixed-width fields the order of the texts is
    // also the order of time.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
Query::StatementObserver g_statementObserver = nullptr;
Query::RunObserver g_runObserver = nullptr;
} // namespace

// One observer serves all queries of the process. The previous one is returned so that a caller
// can put it back afterwards.
Query::RunObserver Query::setRunObserver(RunObserver observer)
{
    return std::exchange(g_runObserver, observer);
}

Query::StatementObserver Query::setStatementObserver(StatementObserver observer)
{
    return std::exchange(g_statementObserver, observer);
}

void Query::noteStatement(Backend backend, const QString &sql)
{
    if (g_statementObserver)
        g_statementObserver(backend, sql);
}

void Query::prepareInto(QSqlQuery &q) const
{
    prepareInto(q, sql(), m_params);
}

void Query::prepareInto(QSqlQuery &q,
                        const QString &statement,
                        const QHash<QString, QVariant> &params) const
{
    // The observers are told before the statement is prepared, so they also see one the database
    // then refuses.
    noteStatement(m_db->backend(), statement);
    if (g_runObserver)
        g_runObserver(*this);
    QStringList names;
    const QString text = positional(statement, &names);
    if (!q.prepare(text))
        fail(q);
    // Values are bound by position, in the order the names occur, and a repeated name is bound
    // again each time. Parameters the statement does not mention are ignored; a name that was
    // never set is an error, whereas one set to NULL is not.
    for (const QString &n : names) {
        if (!params.contains(n))
            throw DbError(QStringLiteral("参数 %1 没有赋值").arg(n));
        q.addBindValue(toBindValue(m_db->backend(), params.value(n)));
    }
}

// Builds the SQL for one page; afterRow is the last row already held, or -1 for the first page.
// The condition is appended with "and" and the ordering follows it, so the statement must end
// inside its where clause and bring no "order by" of its own.
QString Query::pageStatement(int afterRow, int count, QHash<QString, QVariant> *params) const
{
    *params = m_params;
    const SqlDialect &d = m_db->dialect();
    QString text = sql();
    if (afterRow >= 0) {
        // The rows after the last one read in the order of the terms:
        // after it in the first term (greater, or less for a descending
        // term), or equal in it and after it in the rest. NULL sorts first
        // or last by backend, the other way round in a descending term; a
        // NULL is equal only to a NULL.
        QString after;
        // Works from the last term inwards to the first, wrapping the condition so far at every
        // step. For terms a and id with NULLs first, it starts as "id > :pagekey1" and becomes "(a
        // > :pagekey0 or (a = :pagekey0 and id > :pagekey1))".
        for (qsizetype i = m_order.size() - 1; i >= 0; --i) {
            const OrderTerm &t = m_order.at(i);
            // A descending term turns the backend's NULL order round: where NULLs sort first
            // ascending, true != true gives false, and they come last.
            const bool nullFirst = d.sortsNullFirst() != t.descending;
            const int c = requireColumn(t.key.isEmpty() ? t.column : t.key);
            const QString name = QStringLiteral("pagekey%1").arg(i);
            const bool isNull = isNullAt(afterRow, c);
            QString greater, equal;
            // After a NULL come all other values if NULLs sort first. If they sort last nothing
            // greater exists, and the empty text makes the steps below leave that half out.
            if (isNull) {
                greater = nullFirst ? t.column + QStringLiteral(" is not null") : QString();
                equal = t.column + QStringLiteral(" is null");
            } else {
                params->insert(name, valueAt(afterRow, c));
                const QString gt
                    = QStringLiteral("%1 %2 :%3")
                          .arg(t.expression,
                               t.descending ? QStringLiteral("<") : QStringLiteral(">"), name);
                // With NULLs last, the NULL rows also follow every value, and a plain comparison
                // would lose them. The extra test is left out for a term marked present.
                greater = nullFirst || t.present
                    ? gt
                    : QStringLiteral("(%1 or %2 is null)").arg(gt, t.column);
                equal = QStringLiteral("%1 = :%2").arg(t.expression, name);
            }
            // The last term has no further term to fall back on. When nothing can follow its
            // value, "1=0" keeps the condition valid SQL and matches no row.
            if (after.isEmpty()) {
                after = greater.isEmpty() ? QStringLiteral("1=0") : greater;
                continue;
            }
            const QString rest = QStringLiteral("%1 and %2").arg(equal, after);
            after = greater.isEmpty() ? QStringLiteral("(%1)").arg(rest)
                                      : QStringLiteral("(%1 or (%2))").arg(greater, rest);
            if (i == 0 && t.present && !isNull) {
                // The page begins within the first term's own range.
                after = QStringLiteral("%1 %2 :%3 and %4")
                            .arg(t.expression,
                                 t.descending ? QStringLiteral("<=") : QStringLiteral(">="), name,
                                 after);
            }
        }
        text += QStringLiteral("\n and ") + after;
    }
    QStringList terms;
    for (const OrderTerm &t : m_order)
        terms << (t.descending ? t.expression + QStringLiteral(" desc") : t.expression);
    const QString order = QStringLiteral("\n order by ") + terms.join(QStringLiteral(", "));
    // A page is chosen narrow, by identity, and read whole; the rest of a
    // list read at once is read whole in one ordering.
    constexpr int narrowRowsAtMost = 20000;
    const QString whole = QStringLiteral("select * from ") + m_pageTable;
    // The two-step form needs a known table and identity, a small count, and a statement that
    // starts with exactly "select * from" that table. The space test keeps a table t from matching
    // a statement on t2.
    if (m_pageTable.isEmpty() || count > narrowRowsAtMost || m_db->backend() == Backend::SqlServer
        || text.size() <= whole.size() || !text.startsWith(whole, Qt::CaseInsensitive)
        || !text.at(whole.size()).isSpace())
        return text + order + d.firstRows(count);
    // Only the select list is exchanged: "select * from t where x = 1" with identity id becomes
    // "select id from t where x = 1", with conditions and paging parameters unchanged.
    const QString narrow = QStringLiteral("select %1 from %2").arg(m_pageIdentity, m_pageTable)
        + text.mid(whole.size());
    // PostgreSQL is given the identities as one array, which it looks up by
    // the primary key: as a subquery it may scan the whole table to join them.
    const QString chosen = m_db->backend() == Backend::Postgres
        ? QStringLiteral("%1 where %2 = any(array(%3%4%5))%6")
        : QStringLiteral("%1 where %2 in (%3%4%5)%6");
    // The ordering appears twice: inside, it decides which rows make up the page; outside, it
    // sorts them again, as looking rows up by identity promises no order. A single arg() call
    // fills all the places at once, so a pattern such as '%1' inside the statement is not
    // replaced.
    return chosen.arg(whole, m_pageIdentity, narrow, order, d.firstRows(count), order);
}

void Query::open()
{
    if (isPaged()) {
        openPage();
        return;
    }
    close();
    QSqlQuery q(m_db->connection());
    // Rows are read once from first to last into the columns, so the driver need not keep its own
    // copy for going back.
    q.setForwardOnly(true);
    prepareInto(q);
    if (!q.exec())
        fail(q);
    Q_EMIT aboutToReset();
    // A failure halfway leaves the query closed and empty. reset() is still sent, because
    // listeners have been told aboutToReset() and wait for its counterpart.
    try {
        load(q);
    } catch (...) {
        discard();
        Q_EMIT reset();
        throw;
    }
    Q_EMIT reset();
    Q_EMIT currentRowChanged(m_row);
}

void Query::openPage()
{
    close();
    QHash<QString, QVariant> params;
    const QString statement = pageStatement(-1, m_pageSize, &params);
    QSqlQuery q(m_db->connection());
    q.setForwardOnly(true);
    prepareInto(q, statement, params);
    if (!q.exec())
        fail(q);
    Q_EMIT aboutToReset();
    try {
        load(q);
    } catch (...) {
        discard();
        Q_EMIT reset();
        throw;
    }
    // A full page is taken as a sign of more. If the list ends exactly there, the next fetchMore()
    // finds no rows and clears the flag.
    m_more = m_rows >= m_pageSize;
    Q_EMIT reset();
    Q_EMIT currentRowChanged(m_row);
}

int Query::fetchMore(int count)
{
    if (count <= 0)
        count = m_pageSize;
    if (!canFetchMore())
        return 0;
    // There is no last row to continue from, which happens when removeRow() has emptied the list.
    if (m_rows == 0) {
        m_more = false;
        return 0;
    }
    // A page that cannot be read ends the list there: the rows read stay,
    // and no caller retries it on every scroll.
    m_more = false;
    QHash<QString, QVariant> params;
    const QString statement = pageStatement(m_rows - 1, count, &params);
    QSqlQuery q(m_db->connection());
    q.setForwardOnly(true);
    prepareInto(q, statement, params);
    if (!q.exec())
        fail(q);
    int added = 0;
    try {
        // The new rows enter the columns while m_rows still has the old count; it is raised
        // between the two signals further down.
        added = readRows(q);
    } catch (...) {
        // Cuts every column back to the old count, including those that got a value of the row at
        // which reading stopped.
        truncateTo(m_rows);
        throw;
    }
    m_more = added >= count;
    if (added == 0)
        return 0;
    Q_EMIT rowsAboutToBeAppended(m_rows, m_rows + added - 1);
    m_rows += added;
    Q_EMIT rowsAppended();
    return added;
}

int Query::appendPage(Result &page, int count)
{
    // A page fits only if it has the same columns in the same order. If it does not, 0 is returned
    // and both sides stay as they were.
    if (!m_open || page.columns.size() != m_columns.size())
        return 0;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (page.columns[c]->name != m_columns[c]->name)
            return 0;
    }
    const int added = page.rows;
    // Set even when the page is empty, as that is how the end of the list becomes known.
    m_more = added >= count;
    if (added > 0) {
        Q_EMIT rowsAboutToBeAppended(m_rows, m_rows + added - 1);
        for (size_t c = 0; c < m_columns.size(); ++c)
            m_columns[c]->appendRows(*page.columns[c]);
        m_rows += added;
        Q_EMIT rowsAppended();
    }
    page.columns.clear();
    page.columnByName.clear();
    page.rows = 0;
    page.open = false;
    return added;
}

// The count is far above pageStatement()'s limit for choosing by identity, so the rest is read by
// the plain statement. Fewer rows than that come back, which also clears m_more.
void Query::fetchAll()
{
    // What is left, with one statement.
    if (canFetchMore())
        fetchMore(std::numeric_limits<int>::max());
}

void Query::truncateTo(int rows)
{
    for (auto &col : m_columns)
        col->truncate(rows);
}

// Appends to the columns but leaves m_rows alone: the caller raises it by the returned count, or
// cuts the columns back if this throws.
int Query::readRows(QSqlQuery &q)
{
    const int n = int(m_columns.size());
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < n; ++c)
            m_columns[c]->append(q.value(c));
        ++rows;
    }
    // next() returns false both at the end and on an error, so only the error state tells a
    // complete result from one that broke off.
    if (q.lastError().isValid())
        throw DbError(m_db->errorText(q.lastError()));
    return rows;
}

void Query::load(QSqlQuery &q)
{
    discard();
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int c = 0; c < n; ++c) {
        auto col = std::make_unique<Column>();
        col->name = rec.fieldName(c).toLower();
        // If two columns have the same name, the later one replaces the earlier here; the earlier
        // is then reached by index only.
        m_columnByName.insert(col->name, c);
        m_columns.push_back(std::move(col));
    }
    if (m_db->backend() == Backend::Sqlite) {
        // SQLite gives every value the type it is stored with, and date-times
        // are texts: a column's kind comes from its declared type.
        const QVariant handle = q.result()->handle();
        // The handle is only ours to read while the driver uses our SQLite.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0
            && SqliteLibrary::sharedWith(q.driver())) {
            // The variant holds a statement pointer, so its data is the address of that pointer.
            // The driver still owns the statement.
            sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
            for (int c = 0; stmt && c < n && c < sqlite3_column_count(stmt); ++c) {
                // Must happen before the first row is read: append() recognises stored date texts
                // only in a column already known to hold date-times.
                if (const std::optional<Kind> k = declaredKind(sqlite3_column_decltype(stmt, c)))
                    m_columns[c]->fix(*k);
            }
        }
    }
    const int rows = readRows(q);
    // A column that held nothing but NULLs becomes text. From here on every kind is known and no
    // NULL is pending, which truncate() relies on when a later page fails.
    for (auto &col : m_columns) {
        if (!col->kindKnown)
            col->fix(Kind::Text);
    }
    m_rows = rows;
    m_row = 0;
    m_open = true;
}

int Query::exec()
{
    // Rows from an earlier open() are dropped even if the statement then fails. Paging plays no
    // part here: the statement runs as written.
    close();
    QSqlQuery q(m_db->connection());
    prepareInto(q);
    if (!q.exec())
        fail(q);
    return q.numRowsAffected();
}

QVariant Query::scalar()
{
    open();
    // A result without rows and a NULL in the first field both give an invalid QVariant. The value
    // is copied out before close() drops the columns.
    const QVariant value = isEmpty() || columnCount() == 0 ? QVariant() : valueAt(0, 0);
    close();
    return value;
}

void Query::fail(QSqlQuery &q) const
{
    // The error text is taken first, because the next line moves the query away.
    const QString text = m_db->errorText(q.lastError());
    m_db->keepFailedStatement(std::move(q));
    throw DbError(text);
}

std::shared_ptr<Query::Result> Query::takeResult()
{
    auto r = std::make_shared<Result>();
    // The statement and paging move out along with the rows, so this query needs a new prepare()
    // before it can be used again.
    r->lines = std::exchange(m_lines, {});
    r->params = std::exchange(m_params, {});
    r->order = std::exchange(m_order, {});
    r->pageSize = std::exchange(m_pageSize, 0);
    r->more = m_more;
    r->open = m_open;
    r->rows = m_rows;
    r->row = m_row;
    r->columns = std::move(m_columns);
    r->columnByName = std::move(m_columnByName);
    m_columns.clear();
    m_columnByName.clear();
    if (r->open) {
        Q_EMIT aboutToReset();
        discard();
        Q_EMIT reset();
    } else {
        discard();
    }
    return r;
}

void Query::adoptResult(Result &result)
{
    // Everything held here is replaced, the statement and parameters too, so that later pages can
    // be fetched as if this query had been opened itself. The Result is left empty.
    Q_EMIT aboutToReset();
    m_lines = std::exchange(result.lines, {});
    m_params = std::exchange(result.params, {});
    m_order = std::exchange(result.order, {});
    m_pageSize = std::exchange(result.pageSize, 0);
    m_more = std::exchange(result.more, false);
    m_open = std::exchange(result.open, false);
    m_rows = std::exchange(result.rows, 0);
    m_row = std::exchange(result.row, 0);
    m_columns = std::move(result.columns);
    m_columnByName = std::exchange(result.columnByName, {});
    result.columns.clear();
    Q_EMIT reset();
    Q_EMIT currentRowChanged(m_row);
}

void Query::setRow(int row)
{
    // m_rows itself is allowed: it is the position after the last row, which next() reaches at the
    // end of a loop.
    const int r = std::clamp(row, 0, m_rows);
    if (r == m_row)
        return;
    m_row = r;
    Q_EMIT currentRowChanged(m_row);
}

// Exchanges a row in place, for example after it was edited. Returns false, with nothing changed,
// if the record has other columns or its new values could belong at another place in the order;
// the caller then has to read the list again.
bool Query::replaceRow(int row, const QSqlRecord &record)
{
    if (row < 0 || row >= m_rows || record.count() != columnCount())
        return false;
    for (int c = 0; c < columnCount(); ++c) {
        if (record.fieldName(c).toLower() != m_columns[size_t(c)]->name)
            return false;
    }
    // The order terms before the last keep their values. The last one (the
    // unique column) may take another value unless the row leads with the
    // same values as the last row read while more may follow: the pages
    // after it would then hold it once more or miss rows.
    const auto same = [this](int c, int r1, int r2) {
        const Column &col = *m_columns[size_t(c)];
        // NULL is compared separately so that it never equals an empty text.
        return col.isNull(r1) == col.isNull(r2) && col.textAt(r1) == col.textAt(r2);
    };
    bool leadsLikeLastRow = true;
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        const int c = columnIndex(m_order.at(i).column);
        if (c < 0)
            return false;
        const Column &col = *m_columns[size_t(c)];
        // The new value is first brought into the column's own form, so that a 5 and a 5.0 in a
        // number column count as equal.
        const std::unique_ptr<Column> now = col.single(record.value(c));
        const bool kept = now->isNull(0) == col.isNull(row) && now->textAt(0) == col.textAt(row);
        if (i + 1 < m_order.size()) {
            if (!kept)
                return false;
            // Ordered by name and id with (B, 9) as the last row read, row (B, 4) may not change
            // its id while more rows may follow, but (A, 1) may. With a single term there is
            // nothing to tell rows apart, so its value is fixed until the list is complete.
            leadsLikeLastRow = leadsLikeLastRow && same(c, row, m_rows - 1);
        } else if (!kept && leadsLikeLastRow && m_more) {
            return false;
        }
    }
    // All checks are done by now, so a refused record never leaves a row half replaced.
    for (int c = 0; c < columnCount(); ++c)
        m_columns[size_t(c)]->set(row, record.value(c));
    Q_EMIT rowsChanged(row, row);
    return true;
}

void Query::removeRow(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    Q_EMIT rowsAboutToBeRemoved(row, row);
    for (const std::unique_ptr<Column> &c : m_columns)
        c->erase(row);
    --m_rows;
    Q_EMIT rowsRemoved();
    // Keeps the same record current when a row above it goes. If the current row itself goes, the
    // one after it moves up into its place.
    if (m_row > row)
        --m_row;
    // Removing row 4 of 5 while it is current leaves 4 rows and makes row 3 current; an emptied
    // list goes to 0.
    m_row = std::clamp(m_row, 0, std::max(0, m_rows - 1));
    Q_EMIT currentRowChanged(m_row);
}

void Query::next()
{
    setRow(m_row + 1);
}

QString Query::columnName(int column) const
{
    return m_columns[column]->name;
}

int Query::columnIndex(const QString &name) const
{
    // The names were stored in lower case by load(), so the lookup ignores case; -1 means there is
    // no such column.
    return m_columnByName.value(name.toLower(), -1);
}

Query::Kind Query::columnKind(int column) const
{
    return m_columns[column]->kind;
}

int Query::requireColumn(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("%1: 没有字段 %2").arg(objectName(), name));
    return c;
}

QString Query::text(const QString &column) const
{
    // The column is checked before the position, so a misspelt name throws even when the result
    // has no rows. The other readers by name do the same.
    const int c = requireColumn(column);
    return eof() ? QString() : m_columns[c]->textAt(m_row);
}

double Query::number(const QString &column) const
{
    const int c = requireColumn(column);
    return eof() ? 0 : m_columns[c]->numberAt(m_row);
}

qint64 Query::whole(const QString &column) const
{
    // Rounds halves away from zero, 2.5 to 3 and -2.5 to -3. NULLs and texts that are no number
    // give 0, as in number().
    return qint64(std::llround(number(column)));
}

QDateTime Query::dateTime(const QString &column) const
{
    const int c = requireColumn(column);
    if (eof() || m_columns[c]->isNull(m_row))
        return QDateTime();
    const QVariant v = m_columns[c]->valueAt(m_row);
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    // Date-times kept in a text column are parsed at each call; what cannot be parsed gives an
    // invalid QDateTime, the same as a NULL.
    return TextFormat::parseDateTime(v.toString()).value_or(QDateTime());
}

QVariant Query::value(const QString &column) const
{
    const int c = requireColumn(column);
    return eof() ? QVariant() : m_columns[c]->valueAt(m_row);
}

QVariant Query::valueAt(int row, int column) const
{
    // Neither index is checked here or in the other readers by index; the caller must stay below
    // the row and column counts.
    return m_columns[column]->valueAt(row);
}

QString Query::textAt(int row, int column) const
{
    return m_columns[column]->textAt(row);
}

bool Query::isNullAt(int row, int column) const
{
    return m_columns[column]->isNull(row);
}

double Query::numberAt(int row, int column) const
{
    return m_columns[column]->numberAt(row);
}

QDate Query::dateAt(int row, int column) const
{
    const Column &c = *m_columns[column];
    if (c.isNull(row))
        return QDate();
    // Dividing the stamp yields the day directly, without building a QDateTime for every cell of a
    // large list.
    if (c.kind == Kind::DateTime)
        return QDate::fromJulianDay(c.wholes[size_t(row)] / msPerDay);
    if (c.kind != Kind::Text)
        return QDate();
    return TextFormat::parseDateTime(c.textAt(row)).value_or(QDateTime()).date();
}

QStringView Query::textViewAt(int row, int column) const
{
    const Column &c = *m_columns[column];
    if (c.kind != Kind::Text || c.isNull(row))
        return {};
    // The view points into the column's own characters and copies nothing. It must not be kept
    // across anything that changes the rows, such as fetchMore(), replaceRow() or close().
    return QStringView(c.chars).mid(c.offsets[row], c.offsets[row + 1] - c.offsets[row]);
}

// Searches from the first row, not from the current one, and fetches further pages as it goes. The
// current row moves only on a match; rows fetched on the way stay either way.
bool Query::locate(const QString &column, const QString &prefix)
{
    const int c = columnIndex(column);
    if (c < 0 || !m_open)
        return false;
    // Pages of growing size find a row far down in few statements.
    int stride = m_pageSize;
    for (int r = 0;; ++r) {
        if (r >= m_rows) {
            if (!canFetchMore() || fetchMore(stride) == 0)
                return false;
            // A page size of 100 gives fetches of 100, 200, 400 and so on, up to 65536 rows at a
            // time.
            stride = std::min(stride * 2, 1 << 16);
        }
        if (m_columns[c]->textAt(r).startsWith(prefix, Qt::CaseInsensitive)) {
            setRow(r);
            return true;
        }
    }
}
