#include "goodsimport.h"

#include "bulkwriter.h"
#include "changelog.h"
#include "goodsstore.h"
#include "pinyin.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "transaction.h"
#include "workbookreader.h"

#include <QHash>
#include <QString>
#include <QStringEncoder>

#include <algorithm>
#include <optional>

namespace GoodsImport {

namespace {

// Progress is told after every this many rows.
constexpr int progressStep = 100;

// The goods table as the import writes it: a sheet row replaces the stored
// goods with its name and model.
const BulkWriter::Target goodsTable {
    QStringLiteral("h_spmcb"),
    { QStringLiteral("gg"), QStringLiteral("dw"), QStringLiteral("dj"), QStringLiteral("spmc"),
      QStringLiteral("pyzjh") },
    { QStringLiteral("spmc"), QStringLiteral("gg") },
};

// The initials of goods names, with one encoder for all of them.
class InitialsOf
{
public:
    // A null text when the name has none, as Pinyin::initials() gives it.
    QString operator()(const QString &name)
    {
        // A high surrogate at the end would stay in the encoder for the next
        // name.
        if (!name.isEmpty() && name.back().isHighSurrogate())
            return Pinyin::initials(name);
        const QByteArray gbk = m_encoder.encode(name);
        const QByteArray initials = Pinyin::initialsOfGbk(gbk);
        return initials.isNull() ? QString() : QString::fromLatin1(initials);
    }

private:
    // Characters GBK cannot encode become a zero byte, which gives nothing.
    QStringEncoder m_encoder { "GBK", QStringEncoder::Flag::ConvertInvalidToNull };
};

void add(BulkWriter &writer, const Row &row, InitialsOf &initials)
{
    writer.add({ row.gg, row.dw, row.dj, row.spmc, initials(row.spmc) });
}

// A name and model pair; the texts are shared, not copied.
using Pair = std::pair<QString, QString>;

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

int run(Tdbhouse *db, const QList<Row> &rows, const Progress &progress, std::stop_token stop)
{
    const auto stopIfAsked = [&stop] {
        if (stop.stop_requested())
            throw Stopped();
    };
    ChangeLog::requireTable(db);
    const QList<Row> goods = lastOfEachPair(rows);
    // One history row tells the import: the goods stored.
    const auto writeHistory = [db, &goods] {
        ChangeLog::writeImport(db, QStringLiteral("h_spmcb"), QStringLiteral("商品导入"),
                               goods.size());
    };
    InitialsOf initials;
    int reached = 0;
    // A stop also breaks off the statement running then (reading the stored
    // keys of a large table takes a while), up to the commit, which is never
    // broken off: the outcome is then the commit's.
    using Interrupt = std::stop_callback<std::function<void()>>;
    std::optional<Interrupt> interrupt;
    const auto beforeCommit = [&] {
        interrupt.reset(); // waits for an interruption under way
        stopIfAsked();
    };
    if (stop.stop_possible())
        interrupt.emplace(stop, db->canceller());
    try {
        Transaction tx(db);
        GoodsStore::lockForReplacing(db);
        // Every row in sheet order, so that the identities follow it.
        BulkWriter writer(db, goodsTable);
        for (qsizetype r = 0; r < goods.size(); ++r) {
            add(writer, goods[r], initials);
            if (r % progressStep == progressStep - 1 || r == goods.size() - 1) {
                reached = goods[r].sheetRow;
                if (progress)
                    progress(reached);
                stopIfAsked();
            }
        }
        writer.finish();
        writeHistory();
        beforeCommit();
        tx.commit();
        return int(goods.size());
    } catch (const DbError &) {
        // Nothing is kept. Once more row by row: the row that is refused
        // again is named, and everything is undone again.
    }
    // A stop may have made the statement fail; it is not tried again then.
    stopIfAsked();
    if (stop.stop_possible())
        interrupt.emplace(stop, db->canceller());
    try {
        Transaction tx(db);
        GoodsStore::lockForReplacing(db);
        BulkWriter single(db, goodsTable, BulkWriter::Strategy::RowByRow);
        for (qsizetype r = 0; r < goods.size(); ++r) {
            try {
                add(single, goods[r], initials);
            } catch (const DbError &e) {
                refuse(goods[r], e.message());
            }
            if (r % progressStep == progressStep - 1) {
                if (progress && goods[r].sheetRow > reached)
                    progress(goods[r].sheetRow);
                stopIfAsked();
            }
        }
        single.finish();
        writeHistory();
        beforeCommit();
        tx.commit();
    } catch (const DbError &) {
        // A statement broken off by a stop is no refusal.
        interrupt.reset();
        stopIfAsked();
        throw;
    }
    if (progress && !goods.isEmpty())
        progress(goods.last().sheetRow);
    return int(goods.size());
}

} // namespace GoodsImport
