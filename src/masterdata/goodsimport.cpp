#include "goodsimport.h"

#include "goodsstore.h"
#include "pinyin.h"
#include "postgrescopy.h"
#include "sqlitestatement.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "transaction.h"
#include "workbookreader.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <memory>

namespace GoodsImport {

namespace {

// Rows per statement where every value is bound: 100 rows of five values
// stay far below the parameter limit of every backend (2,100 on SQL Server).
constexpr int batchSize = 100;

// The initials of goods names, with one encoder for all of them.
class InitialsOf
{
public:
    // A null array when the name has none, as Pinyin::initials() gives it.
    QByteArray operator()(const QString &name)
    {
        // A high surrogate at the end would stay in the encoder for the next
        // name.
        if (!name.isEmpty() && name.back().isHighSurrogate())
            return Pinyin::initials(name).toLatin1();
        const QByteArray gbk = m_encoder.encode(name);
        return Pinyin::initialsOfGbk(gbk);
    }

private:
    // Characters GBK cannot encode become a zero byte, which gives nothing.
    QStringEncoder m_encoder { "GBK", QStringEncoder::Flag::ConvertInvalidToNull };
};

// The statements that replace the goods of `count` rows at once, prepared
// once and run for every batch of that size.
class BatchStatements
{
public:
    BatchStatements(Tdbhouse *db, int count)
        : m_db(db)
        , m_delete(db->connection())
        , m_insert(db->connection())
    {
        QString del = QStringLiteral("delete from h_spmcb where ");
        QString ins = QStringLiteral("insert into h_spmcb(gg,dw,dj,spmc,pyzjh) values");
        for (int i = 0; i < count; ++i) {
            del += i == 0 ? QStringLiteral("(spmc=? and gg=?)") : QStringLiteral(" or (spmc=? and gg=?)");
            ins += i == 0 ? QStringLiteral("(?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?)");
        }
        prepare(m_delete, del);
        prepare(m_insert, ins);
    }

    // Deletes the stored rows with the pairs of rows[from, from + count) and
    // inserts those rows in their order, so that their identities follow it.
    void store(const QList<Row> &rows, qsizetype from, qsizetype count)
    {
        int d = 0;
        int n = 0;
        for (qsizetype r = from; r < from + count; ++r) {
            const Row &row = rows[r];
            m_delete.bindValue(d++, row.spmc);
            m_delete.bindValue(d++, row.gg);
            m_insert.bindValue(n++, row.gg);
            m_insert.bindValue(n++, row.dw);
            m_insert.bindValue(n++, row.dj);
            m_insert.bindValue(n++, row.spmc);
            m_insert.bindValue(n++, QString::fromLatin1(m_initials(row.spmc)));
        }
        exec(m_delete);
        exec(m_insert);
    }

private:
    void prepare(QSqlQuery &q, const QString &text)
    {
        if (!q.prepare(text))
            throw DbError(m_db->errorText(q.lastError()));
    }

    void exec(QSqlQuery &q)
    {
        if (!q.exec())
            throw DbError(m_db->errorText(q.lastError()));
    }

    Tdbhouse *m_db;
    QSqlQuery m_delete;
    QSqlQuery m_insert;
    InitialsOf m_initials;
};

// All goods in batches; throws DbError at the first statement refused.
void storeInBatches(Tdbhouse *db, const QList<Row> &goods, const Progress &progress)
{
    std::unique_ptr<BatchStatements> full;
    for (qsizetype from = 0; from < goods.size(); from += batchSize) {
        const qsizetype count = std::min<qsizetype>(batchSize, goods.size() - from);
        if (count == batchSize) {
            if (!full)
                full = std::make_unique<BatchStatements>(db, batchSize);
            full->store(goods, from, count);
        } else {
            BatchStatements(db, int(count)).store(goods, from, count);
        }
        if (progress)
            progress(goods[from + count - 1].sheetRow);
    }
}

// Rows per statement where a batch travels as one JSON text: one bound value
// instead of two per row, one delete for a thousand rows.
constexpr int jsonBatchSize = 1000;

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

// The name and model pairs of rows[from, from + count) as
// [[name, model], ...]; a null text is null.
QString pairsJson(const QList<Row> &rows, qsizetype from, qsizetype count)
{
    QString out;
    out.reserve(count * 32);
    out += u'[';
    for (qsizetype r = from; r < from + count; ++r) {
        const Row &row = rows[r];
        out += r == from ? QLatin1String("[") : QLatin1String(",[");
        appendJson(out, row.spmc, row.spmc.isNull());
        out += u',';
        appendJson(out, row.gg, row.gg.isNull());
        out += u']';
    }
    out += u']';
    return out;
}

// A name and model pair; the texts are shared, not copied.
using Pair = std::pair<QString, QString>;

// The name and model pairs stored. The import holds the goods table against
// other writers from its start (SQLite's write lock, PostgreSQL's table lock),
// so they stay as read until it ends.
QSet<Pair> storedPairs(Tdbhouse *db)
{
    const QString text = QStringLiteral("select spmc,gg from h_spmcb "
                                        "where spmc is not null and gg is not null");
    QSet<Pair> pairs;
    if (db->backend() == Backend::Sqlite) {
        SqliteStatement q(db, text);
        while (q.next())
            pairs.insert({ q.text(0), q.text(1) });
        return pairs;
    }
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    if (!q.exec(text))
        throw DbError(db->errorText(q.lastError()));
    while (q.next())
        pairs.insert({ q.value(0).toString(), q.value(1).toString() });
    return pairs;
}

// All goods on PostgreSQL; throws DbError at the first statement refused.
// The stored goods with a pair of the sheet are deleted in batches that
// travel as JSON texts (its driver writes every bound value into the
// statement's text, which costs more than the statement itself), and every
// row goes in with one COPY, in sheet order so that the identities follow it.
void storeOnPostgres(Tdbhouse *db, const QList<Row> &goods, const Progress &progress)
{
    const QSet<Pair> stored = storedPairs(db);
    QList<Row> replaced;
    if (!stored.isEmpty()) {
        for (const Row &row : goods) {
            if (stored.contains({ row.spmc, row.gg }))
                replaced.append(row);
        }
    }
    if (!replaced.isEmpty()) {
        // The stored rows are found through the index on the model.
        QSqlQuery del(db->connection());
        if (!del.prepare(QStringLiteral(
                "delete from h_spmcb where iid in (select h.iid "
                "from json_array_elements(?::json) as x(e) "
                "join h_spmcb h on h.gg = x.e->>1 and h.spmc = x.e->>0)")))
            throw DbError(db->errorText(del.lastError()));
        for (qsizetype from = 0; from < replaced.size(); from += jsonBatchSize) {
            const qsizetype count = std::min<qsizetype>(jsonBatchSize, replaced.size() - from);
            del.bindValue(0, pairsJson(replaced, from, count));
            if (!del.exec())
                throw DbError(db->errorText(del.lastError()));
        }
    }
    InitialsOf initials;
    PostgresCopy copy(db, QStringLiteral("COPY h_spmcb(gg,dw,dj,spmc,pyzjh) FROM STDIN"));
    for (qsizetype r = 0; r < goods.size(); ++r) {
        const Row &row = goods[r];
        const QByteArray pyzjh = initials(row.spmc);
        copy.add(row.gg);
        copy.add(row.dw);
        copy.add(row.dj);
        copy.add(row.spmc);
        copy.add(pyzjh.isNull() ? QString() : QString::fromLatin1(pyzjh));
        copy.endRow();
        if (progress && (r % batchSize == batchSize - 1 || r == goods.size() - 1))
            progress(row.sheetRow);
    }
    copy.finish();
}

// The insert of `count` goods at once, prepared on SQLite's own handle, where
// values are bound at little cost.
class SqliteInsert
{
public:
    SqliteInsert(Tdbhouse *db, int count)
        : m_statement(db, statementText(count))
    {}

    // Inserts rows[from, from + count) in their order.
    void store(const QList<Row> &rows, qsizetype from, qsizetype count, InitialsOf &initials)
    {
        // The texts of the batch go into one buffer as UTF-8, the form SQLite
        // stores, and are bound where they lie once the buffer is complete.
        QVarLengthArray<Text, 4 * batchSize> texts;
        m_buffer.resize(0);
        for (qsizetype i = 0; i < count; ++i) {
            const Row &row = rows[from + i];
            texts.append(add(row.gg));
            texts.append(add(row.dw));
            texts.append(add(row.spmc));
            const QByteArray pyzjh = initials(row.spmc);
            texts.append(pyzjh.isNull() ? Text() : Text { m_buffer.size(), pyzjh.size() });
            m_buffer += pyzjh;
        }
        int n = 1;
        for (qsizetype i = 0; i < count; ++i) {
            const Text *t = texts.constData() + 4 * i;
            m_statement.bindUtf8(n++, view(t[0]));
            m_statement.bindUtf8(n++, view(t[1]));
            m_statement.bind(n++, rows[from + i].dj);
            m_statement.bindUtf8(n++, view(t[2]));
            m_statement.bindUtf8(n++, view(t[3]));
        }
        m_statement.exec();
    }

private:
    static QString statementText(int count)
    {
        QString text = QStringLiteral("insert into h_spmcb(gg,dw,dj,spmc,pyzjh) values");
        for (int i = 0; i < count; ++i)
            text += i == 0 ? QStringLiteral("(?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?)");
        return text;
    }

    // A text in the buffer; `at` is -1 for NULL.
    struct Text
    {
        qsizetype at = -1;
        qsizetype size = 0;
    };

    Text add(const QString &text)
    {
        if (text.isNull())
            return {};
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + m_utf8.requiredSpace(text.size()));
        char *end = m_utf8.appendToBuffer(m_buffer.data() + at, text);
        m_buffer.resize(end - m_buffer.constData());
        return { at, m_buffer.size() - at };
    }

    QByteArrayView view(const Text &t) const
    {
        return t.at < 0 ? QByteArrayView() : QByteArrayView(m_buffer.constData() + t.at, t.size);
    }

    SqliteStatement m_statement;
    QByteArray m_buffer;
    QStringEncoder m_utf8 { QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
};

// All goods on SQLite; throws DbError at the first statement refused. The
// import holds the database's write lock from its start, so the pairs stored
// can be read once: only the goods whose pair is stored are deleted one by
// one, and all are inserted in batches.
void storeOnSqlite(Tdbhouse *db, const QList<Row> &goods, const Progress &progress)
{
    const QSet<Pair> stored = storedPairs(db);
    std::unique_ptr<SqliteStatement> remove;
    if (!stored.isEmpty()) {
        remove = std::make_unique<SqliteStatement>(
            db, QStringLiteral("delete from h_spmcb where gg= ?1 and spmc= ?2"));
    }
    InitialsOf initials;
    std::unique_ptr<SqliteInsert> full;
    for (qsizetype from = 0; from < goods.size(); from += batchSize) {
        const qsizetype count = std::min<qsizetype>(batchSize, goods.size() - from);
        for (qsizetype r = from; remove && r < from + count; ++r) {
            const Row &row = goods[r];
            if (!stored.contains({ row.spmc, row.gg }))
                continue;
            remove->bind(1, row.gg);
            remove->bind(2, row.spmc);
            remove->exec();
        }
        if (count == batchSize) {
            if (!full)
                full = std::make_unique<SqliteInsert>(db, batchSize);
            full->store(goods, from, count, initials);
        } else {
            SqliteInsert(db, int(count)).store(goods, from, count, initials);
        }
        if (progress)
            progress(goods[from + count - 1].sheetRow);
    }
}

// All goods, the way the backend takes them fastest; throws DbError at the
// first statement refused.
void storeAll(Tdbhouse *db, const QList<Row> &goods, const Progress &progress)
{
    switch (db->backend()) {
    case Backend::Postgres:
        storeOnPostgres(db, goods, progress);
        break;
    case Backend::Sqlite:
        storeOnSqlite(db, goods, progress);
        break;
    case Backend::SqlServer:
        storeInBatches(db, goods, progress);
        break;
    }
}

// Of several rows with one pair only the last counts: the earlier ones would
// be replaced by it anyway. The rows keep their sheet order.
QList<Row> lastOfEachPair(const QList<Row> &rows)
{
    QHash<Pair, qsizetype> last;
    last.reserve(rows.size());
    auto key = [](const Row &r) { return Pair(r.spmc, r.gg); };
    for (qsizetype i = 0; i < rows.size(); ++i)
        last.insert(key(rows[i]), i);
    if (last.size() == rows.size())
        return rows;
    QList<Row> out;
    out.reserve(last.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (last.value(key(rows[i])) == i)
            out.append(rows[i]);
    }
    return out;
}

[[noreturn]] void refuse(const Row &row, const QString &reason)
{
    throw RowRefused(row.sheetRow,
                     QStringLiteral("表格第 %1 行（%2 / %3）未能导入：%4\n"
                                    "本次导入已全部撤销，商品信息没有改变。")
                         .arg(QString::number(row.sheetRow), row.spmc, row.gg, reason));
}

} // namespace

QList<Row> rowsOf(const WorkbookReader &book)
{
    QList<Row> rows;
    rows.reserve(std::max(book.rowCount() - 1, 0));
    for (int r = 1; r < book.rowCount(); ++r) {
        Row row;
        row.sheetRow = r + 1;
        row.spmc = book.cell(r, 0).trimmed();
        row.gg = book.cell(r, 1).trimmed();
        if (row.spmc.isEmpty() || row.gg.isEmpty())
            continue;
        row.dw = book.cell(r, 2).trimmed();
        row.dj = TextFormat::parseDecimal(book.cell(r, 3).trimmed()).value_or(0);
        rows.append(row);
    }
    return rows;
}

int run(Tdbhouse *db, const QList<Row> &rows, const Progress &progress)
{
    const QList<Row> goods = lastOfEachPair(rows);
    int reached = 0;
    const Progress forward = [&](int sheetRow) {
        reached = std::max(reached, sheetRow);
        if (progress)
            progress(sheetRow);
    };
    try {
        Transaction tx(db);
        GoodsStore::lockForReplacing(db);
        storeAll(db, goods, forward);
        tx.commit();
        return int(goods.size());
    } catch (const DbError &) {
        // Nothing is kept. Once more row by row: the row that is refused
        // again is named, and everything is undone again.
    }
    Transaction tx(db);
    GoodsStore::lockForReplacing(db);
    BatchStatements single(db, 1);
    for (qsizetype r = 0; r < goods.size(); ++r) {
        try {
            single.store(goods, r, 1);
        } catch (const DbError &e) {
            refuse(goods[r], e.message());
        }
        if (progress && goods[r].sheetRow > reached && r % batchSize == batchSize - 1)
            progress(goods[r].sheetRow);
    }
    tx.commit();
    if (progress && !goods.isEmpty())
        progress(goods.last().sheetRow);
    return int(goods.size());
}

} // namespace GoodsImport
