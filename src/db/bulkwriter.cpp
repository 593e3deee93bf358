#include "bulkwriter.h"

#include "dberror.h"
#include "postgrescopy.h"
#include "query.h"
#include "sqlitelibrary.h"
#include "sqlitestatement.h"
#include "tdbhouse.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Value = BulkWriter::Value;
using Target = BulkWriter::Target;
// The texts of a row's key columns.
using Key = QVarLengthArray<QString, 2>;

// Rows per statement where every value is bound: at most 100, and at most
// 2,000 values, below the parameter limit of every backend (2,100 on SQL
// Server).
int rowsPerStatement(qsizetype values)
{
    return int(std::clamp<qsizetype>(2000 / std::max<qsizetype>(values, 1), 1, 100));
}

// What COPY gathers before it goes to the server.
constexpr qsizetype copyChunk = 256 * 1024;

// Keys per delete on PostgreSQL, where a batch travels as one JSON text: one
// bound value instead of one per key column and row.
constexpr int jsonBatchSize = 1000;

QString insertText(const Target &t, int rows)
{
    QString row = QStringLiteral("(?");
    for (qsizetype c = 1; c < t.columns.size(); ++c)
        row += QStringLiteral(",?");
    row += u')';
    QString text = QStringLiteral("insert into %1(%2) values").arg(t.table, t.columns.join(u','));
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            text += u',';
        text += row;
    }
    return text;
}

// "k1=? and k2=?", or with numbered parameters "k1= ?1 and k2= ?2".
QString keyCondition(const QStringList &keys, bool numbered)
{
    QString text;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (k > 0)
            text += QStringLiteral(" and ");
        text += numbered ? QStringLiteral("%1= ?%2").arg(keys[k], QString::number(k + 1))
                         : keys[k] + QStringLiteral("=?");
    }
    return text;
}

void appendJson(QString &out, QStringView text, bool null)
{
    if (null) {
        out += QLatin1String("null");
        return;
    }
    out += u'"';
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || c == u'"' || c == u'\\';
    });
    if (plain) {
        out += text;
    } else {
        static const char hex[] = "0123456789abcdef";
        for (const QChar c : text) {
            if (c == u'"' || c == u'\\') {
                out += u'\\';
                out += c;
            } else if (c.unicode() < 0x20) {
                out += QLatin1String("\\u00");
                out += QLatin1Char(hex[c.unicode() >> 4]);
                out += QLatin1Char(hex[c.unicode() & 0xF]);
            } else {
                out += c;
            }
        }
    }
    out += u'"';
}

// Keys [from, from + count) as [[k1, k2], ...]; a null text is null.
QString keysJson(const std::vector<Key> &keys, size_t from, size_t count)
{
    QString out;
    out.reserve(qsizetype(count) * 32);
    out += u'[';
    for (size_t k = from; k < from + count; ++k) {
        out += k == from ? QLatin1String("[") : QLatin1String(",[");
        for (qsizetype i = 0; i < keys[k].size(); ++i) {
            if (i > 0)
                out += u',';
            appendJson(out, keys[k][i], keys[k][i].isNull());
        }
        out += u']';
    }
    out += u']';
    return out;
}

void prepare(Tdbhouse *db, QSqlQuery &q, const QString &text)
{
    Query::noteStatement(db->backend(), text);
    if (!q.prepare(text))
        throw DbError(db->errorText(q.lastError()));
}

void exec(Tdbhouse *db, QSqlQuery &q)
{
    if (!q.exec())
        throw DbError(db->errorText(q.lastError()));
}

} // namespace

// What every way shares: the checks of a row, and the keys stored when the
// write began, each deleted before the first written row with it.
class BulkWriter::Way
{
public:
    Way(Tdbhouse *db, const Target &target)
        : m_db(db)
        , m_target(target)
    {
        if (target.table.isEmpty() || target.columns.isEmpty())
            throw DbError(QStringLiteral("批量写入没有指定表或列。"));
        for (const QString &key : target.keys) {
            const qsizetype c = target.columns.indexOf(key);
            if (c < 0) {
                throw DbError(
                    QStringLiteral("批量写入表 %1：键 %2 不是写入的列。").arg(target.table, key));
            }
            m_keyColumns.append(int(c));
        }
    }
    virtual ~Way() = default;

    void add(std::span<const Value> row)
    {
        if (qsizetype(row.size()) != m_target.columns.size()) {
            throw DbError(QStringLiteral("批量写入表 %1：一行有 %2 个值，应有 %3 个。")
                              .arg(m_target.table, QString::number(row.size()),
                                   QString::number(m_target.columns.size())));
        }
        if (m_keyColumns.isEmpty()) {
            put(row, nullptr);
            return;
        }
        Key key;
        for (const int c : std::as_const(m_keyColumns)) {
            const QString *text = std::get_if<QString>(&row[size_t(c)]);
            if (!text) {
                throw DbError(QStringLiteral("批量写入表 %1：键 %2 的值必须是文本。")
                                  .arg(m_target.table, m_target.columns[c]));
            }
            key.append(*text);
        }
        const auto stored = m_stored.find(key);
        if (stored == m_stored.end()) {
            put(row, nullptr);
            return;
        }
        m_stored.erase(stored);
        put(row, &key);
    }

    virtual void finish() = 0;

protected:
    // Writes the row, or keeps it for a later statement; `replaced` is a key
    // whose stored rows go before the row does.
    virtual void put(std::span<const Value> row, const Key *replaced) = 0;

    bool hasKeys() const { return !m_keyColumns.isEmpty(); }

    QString storedKeysText() const
    {
        return QStringLiteral("select %1 from %2 where %3 is not null")
            .arg(m_target.keys.join(u','), m_target.table,
                 m_target.keys.join(QStringLiteral(" is not null and ")));
    }

    void readStoredKeys()
    {
        QSqlQuery q(m_db->connection());
        q.setForwardOnly(true);
        if (!q.exec(storedKeysText()))
            throw DbError(m_db->errorText(q.lastError()));
        while (q.next()) {
            Key key;
            for (qsizetype k = 0; k < m_target.keys.size(); ++k)
                key.append(q.value(int(k)).toString());
            m_stored.insert(key);
        }
    }

    Tdbhouse *m_db;
    Target m_target;
    QList<int> m_keyColumns;
    // The keys stored when the write began and not yet deleted. The caller's
    // transaction holds the table against other writers (SQLite's write
    // lock, a table lock elsewhere), so they stay as read.
    QSet<Key> m_stored;
};

namespace {

// Statements prepared on SQLite's own handle. A batch's texts go into one
// buffer as UTF-8, the form SQLite stores, and are bound where they lie once
// the batch is complete.
class SqliteHandleWay final : public BulkWriter::Way
{
public:
    SqliteHandleWay(Tdbhouse *db, const Target &target)
        : Way(db, target)
        , m_batch(rowsPerStatement(target.columns.size()))
        , m_full(db, insertText(target, m_batch))
    {
        m_cells.reserve(size_t(m_batch) * size_t(target.columns.size()));
        if (!hasKeys())
            return;
        SqliteStatement q(db, storedKeysText());
        while (q.next()) {
            Key key;
            for (qsizetype k = 0; k < target.keys.size(); ++k)
                key.append(q.text(int(k)));
            m_stored.insert(key);
        }
    }

    void finish() override
    {
        if (m_rows == 0)
            return;
        SqliteStatement rest(m_db, insertText(m_target, m_rows));
        write(rest);
    }

protected:
    void put(std::span<const Value> row, const Key *replaced) override
    {
        if (replaced) {
            if (!m_delete) {
                m_delete = std::make_unique<SqliteStatement>(
                    m_db,
                    QStringLiteral("delete from %1 where %2")
                        .arg(m_target.table, keyCondition(m_target.keys, true)));
            }
            for (qsizetype k = 0; k < replaced->size(); ++k)
                m_delete->bind(int(k) + 1, replaced->at(k));
            m_delete->exec();
        }
        for (const Value &v : row) {
            if (const QString *text = std::get_if<QString>(&v))
                m_cells.push_back(add(*text));
            else
                m_cells.push_back(Cell { -1, 0, std::get<double>(v), true });
        }
        if (++m_rows == m_batch)
            write(m_full);
    }

private:
    // A value of the batch: a number, or a text in the buffer (`at` is -1
    // for NULL).
    struct Cell
    {
        qsizetype at = -1;
        qsizetype size = 0;
        double number = 0;
        bool isNumber = false;
    };

    Cell add(const QString &text)
    {
        if (text.isNull())
            return {};
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + m_utf8.requiredSpace(text.size()));
        char *end = m_utf8.appendToBuffer(m_buffer.data() + at, text);
        m_buffer.resize(end - m_buffer.constData());
        return { at, m_buffer.size() - at };
    }

    void write(SqliteStatement &statement)
    {
        int n = 1;
        for (const Cell &c : m_cells) {
            if (c.isNumber)
                statement.bind(n++, c.number);
            else
                statement.bindUtf8(n++,
                                   c.at < 0 ? QByteArrayView()
                                            : QByteArrayView(m_buffer.constData() + c.at, c.size));
        }
        statement.exec();
        m_cells.clear();
        m_buffer.resize(0);
        m_rows = 0;
    }

    const int m_batch;
    SqliteStatement m_full;
    std::unique_ptr<SqliteStatement> m_delete;
    std::vector<Cell> m_cells;
    QByteArray m_buffer;
    QStringEncoder m_utf8 { QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
    int m_rows = 0;
};

// The driver's own prepared statements, `batch` rows to one. The stored keys
// of a batch are deleted just before its insert.
class StatementsWay final : public BulkWriter::Way
{
public:
    StatementsWay(Tdbhouse *db, const Target &target, int batch)
        : Way(db, target)
        , m_batch(batch)
        , m_deleteBatch(rowsPerStatement(target.keys.size()))
        , m_full(db->connection())
    {
        prepare(db, m_full, insertText(target, m_batch));
        m_values.reserve(qsizetype(m_batch) * target.columns.size());
        if (hasKeys())
            readStoredKeys();
    }

    void finish() override { flush(); }

protected:
    void put(std::span<const Value> row, const Key *replaced) override
    {
        if (replaced)
            m_deletes.push_back(*replaced);
        for (const Value &v : row)
            m_values.append(std::visit([](const auto &x) { return QVariant(x); }, v));
        if (++m_rows == m_batch)
            flush();
    }

private:
    void flush()
    {
        deleteStored();
        if (m_rows == 0)
            return;
        if (m_rows == m_batch) {
            run(m_full);
        } else {
            QSqlQuery rest(m_db->connection());
            prepare(m_db, rest, insertText(m_target, m_rows));
            run(rest);
        }
    }

    void run(QSqlQuery &insert)
    {
        for (qsizetype i = 0; i < m_values.size(); ++i)
            insert.bindValue(int(i), m_values[i]);
        m_values.clear();
        m_rows = 0;
        exec(m_db, insert);
    }

    QString deleteText(int count) const
    {
        const QString one = u'(' + keyCondition(m_target.keys, false) + u')';
        QString text = QStringLiteral("delete from %1 where ").arg(m_target.table);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += QStringLiteral(" or ");
            text += one;
        }
        return text;
    }

    void deleteStored()
    {
        for (size_t from = 0; from < m_deletes.size(); from += size_t(m_deleteBatch)) {
            const int count = int(std::min(m_deletes.size() - from, size_t(m_deleteBatch)));
            std::optional<QSqlQuery> rest;
            QSqlQuery *q = nullptr;
            if (count == m_deleteBatch) {
                if (!m_fullDelete) {
                    m_fullDelete.emplace(m_db->connection());
                    prepare(m_db, *m_fullDelete, deleteText(m_deleteBatch));
                }
                q = &*m_fullDelete;
            } else {
                rest.emplace(m_db->connection());
                prepare(m_db, *rest, deleteText(count));
                q = &*rest;
            }
            int n = 0;
            for (size_t k = from; k < from + size_t(count); ++k) {
                for (const QString &text : m_deletes[k])
                    q->bindValue(n++, text);
            }
            exec(m_db, *q);
        }
        m_deletes.clear();
    }

    const int m_batch;
    const int m_deleteBatch;
    QSqlQuery m_full;
    std::optional<QSqlQuery> m_fullDelete;
    QVariantList m_values;
    std::vector<Key> m_deletes;
    int m_rows = 0;
};

// PostgreSQL's COPY. Its driver writes every bound value into the
// statement's text, which costs more than the statement itself; COPY takes
// the rows as one stream. No other statement runs while a COPY is open, so
// a chunk whose rows replace stored keys ends the COPY, deletes those keys
// (a thousand to a statement, as one JSON text) and starts a new one.
class PostgresWay final : public BulkWriter::Way
{
public:
    PostgresWay(Tdbhouse *db, const Target &target)
        : Way(db, target)
    {
        if (hasKeys())
            readStoredKeys();
        m_copy.emplace(db, copyText());
        m_rows.reserve(copyChunk + 4096);
    }

    void finish() override
    {
        flush();
        m_copy->finish();
        m_copy.reset();
    }

protected:
    void put(std::span<const Value> row, const Key *replaced) override
    {
        if (replaced)
            m_deletes.push_back(*replaced);
        for (const Value &v : row) {
            if (const QString *text = std::get_if<QString>(&v))
                m_rows.add(*text);
            else
                m_rows.add(std::get<double>(v));
        }
        m_rows.endRow();
        if (m_rows.size() >= copyChunk)
            flush();
    }

private:
    QString copyText() const
    {
        return QStringLiteral("COPY %1(%2) FROM STDIN")
            .arg(m_target.table, m_target.columns.join(u','));
    }

    void flush()
    {
        if (!m_deletes.empty()) {
            if (m_copy) {
                m_copy->finish();
                m_copy.reset();
            }
            deleteStored();
        }
        if (!m_copy)
            m_copy.emplace(m_db, copyText());
        m_copy->send(m_rows);
        m_rows.clear();
    }

    void deleteStored()
    {
        // The rows are found through an index on any of the key columns.
        QString match;
        for (qsizetype k = 0; k < m_target.keys.size(); ++k) {
            match += k == 0 ? QStringLiteral(" where ") : QStringLiteral(" and ");
            match += QStringLiteral("h.%1 = x.e->>%2").arg(m_target.keys[k], QString::number(k));
        }
        QSqlQuery del(m_db->connection());
        prepare(m_db, del,
                QStringLiteral("delete from %1 as h using json_array_elements(?::json) as x(e)")
                        .arg(m_target.table)
                    + match);
        for (size_t from = 0; from < m_deletes.size(); from += jsonBatchSize) {
            const size_t count = std::min(m_deletes.size() - from, size_t(jsonBatchSize));
            del.bindValue(0, keysJson(m_deletes, from, count));
            exec(m_db, del);
        }
        m_deletes.clear();
    }

    std::optional<PostgresCopy> m_copy;
    CopyText m_rows;
    std::vector<Key> m_deletes;
};

} // namespace

BulkWriter::Strategy BulkWriter::fastest(Tdbhouse *db)
{
    switch (db->backend()) {
    case Backend::Postgres:
        return Strategy::PostgresCopy;
    case Backend::Sqlite:
        return SqliteLibrary::sharedWith(db->connection().driver()) ? Strategy::SqliteHandle
                                                                    : Strategy::Statements;
    case Backend::SqlServer:
        break;
    }
    return Strategy::Statements;
}

BulkWriter::BulkWriter(Tdbhouse *db, const Target &target)
    : BulkWriter(db, target, fastest(db))
{
}

BulkWriter::BulkWriter(Tdbhouse *db, const Target &target, Strategy strategy)
    : m_strategy(strategy)
{
    switch (strategy) {
    case Strategy::SqliteHandle:
        m_way = std::make_unique<SqliteHandleWay>(db, target);
        break;
    case Strategy::PostgresCopy:
        m_way = std::make_unique<PostgresWay>(db, target);
        break;
    case Strategy::Statements:
        m_way
            = std::make_unique<StatementsWay>(db, target, rowsPerStatement(target.columns.size()));
        break;
    case Strategy::RowByRow:
        m_way = std::make_unique<StatementsWay>(db, target, 1);
        break;
    }
}

BulkWriter::~BulkWriter() = default;

void BulkWriter::add(std::span<const Value> row)
{
    if (m_closed)
        throw DbError(QStringLiteral("批量写入已经结束，不能再写入。"));
    try {
        m_way->add(row);
    } catch (...) {
        m_closed = true;
        throw;
    }
}

void BulkWriter::finish()
{
    if (m_closed)
        throw DbError(QStringLiteral("批量写入已经结束，不能再写入。"));
    m_closed = true;
    m_way->finish();
}
