#include "goodsimport.h"

#include "pinyin.h"
#include "query.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "transaction.h"
#include "workbookreader.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace GoodsImport {

namespace {

// Rows per statement: 100 rows of five values stay far below the parameter
// limit of every backend (2,100 on SQL Server).
constexpr int batchSize = 100;

// A savepoint inside the import's transaction, so that a refused batch can
// be undone and gone through row by row to name the refused row.
class Savepoint
{
public:
    explicit Savepoint(Tdbhouse *db)
        : m_db(db)
    {
        // SQL Server opens the transaction of a connection without
        // autocommit only with its first statement, and a savepoint needs
        // one that is open.
        run(sqlServer() ? "IF @@TRANCOUNT = 0 BEGIN TRANSACTION; SAVE TRANSACTION goodsimport"
                        : "SAVEPOINT goodsimport");
    }

    void release()
    {
        if (!sqlServer())
            run("RELEASE SAVEPOINT goodsimport");
    }

    void rollback()
    {
        if (sqlServer()) {
            run("ROLLBACK TRANSACTION goodsimport");
        } else {
            run("ROLLBACK TO SAVEPOINT goodsimport");
            run("RELEASE SAVEPOINT goodsimport");
        }
    }

private:
    bool sqlServer() const { return m_db->backend() == Backend::SqlServer; }

    void run(const char *statement)
    {
        QSqlQuery q(m_db->connection());
        if (!q.exec(QString::fromLatin1(statement)))
            throw DbError(m_db->errorText(q.lastError()));
    }

    Tdbhouse *m_db;
};

QString numbered(const char *name, int i)
{
    return QLatin1String(name) + QString::number(i);
}

// Deletes the stored rows with the pairs of rows[from, to).
void deletePairs(Tdbhouse *db, const QList<Row> &rows, qsizetype from, qsizetype to)
{
    Query *q = db->qdel;
    q->close();
    q->clear();
    q->add(QStringLiteral("delete from h_spmcb where "));
    for (qsizetype r = from; r < to; ++r) {
        const int i = int(r - from);
        q->add(QStringLiteral("%1(spmc= :spmc%2 and gg= :gg%2)")
                   .arg(i == 0 ? QString() : QStringLiteral(" or "), QString::number(i)));
        q->setParam(numbered("spmc", i), rows[r].spmc);
        q->setParam(numbered("gg", i), rows[r].gg);
    }
    q->exec();
}

// Inserts rows[from, to) in their order, so that their identities follow it.
void insertRows(Tdbhouse *db, const QList<Row> &rows, qsizetype from, qsizetype to)
{
    Query *q = db->qin;
    q->close();
    q->clear();
    q->add(QStringLiteral("insert into h_spmcb(gg,dw,dj,spmc,pyzjh) values"));
    for (qsizetype r = from; r < to; ++r) {
        const int i = int(r - from);
        q->add(QStringLiteral("%1(:gg%2,:dw%2,:dj%2,:spmc%2,:pyzjh%2)")
                   .arg(i == 0 ? QString() : QStringLiteral(","), QString::number(i)));
        const Row &row = rows[r];
        q->setParam(numbered("gg", i), row.gg);
        q->setParam(numbered("dw", i), row.dw);
        q->setParam(numbered("dj", i), row.dj);
        q->setParam(numbered("spmc", i), row.spmc);
        q->setParam(numbered("pyzjh", i), Pinyin::initials(row.spmc));
    }
    q->exec();
}

// Of several rows with one pair only the last counts: the earlier ones would
// be replaced by it anyway. The rows keep their sheet order.
QList<Row> lastOfEachPair(const QList<Row> &rows)
{
    QHash<QString, qsizetype> last;
    last.reserve(rows.size());
    auto key = [](const Row &r) { return r.spmc + QChar(0) + r.gg; };
    for (qsizetype i = 0; i < rows.size(); ++i)
        last.insert(key(rows[i]), i);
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
    Transaction tx(db);
    for (qsizetype from = 0; from < goods.size(); from += batchSize) {
        const qsizetype to = std::min(goods.size(), from + batchSize);
        Savepoint sp(db);
        try {
            deletePairs(db, goods, from, to);
            insertRows(db, goods, from, to);
            sp.release();
        } catch (const DbError &) {
            // Undo the batch and go through it row by row: the row that is
            // refused again is named; the transaction then rolls back.
            sp.rollback();
            for (qsizetype r = from; r < to; ++r) {
                try {
                    deletePairs(db, goods, r, r + 1);
                    insertRows(db, goods, r, r + 1);
                } catch (const DbError &e) {
                    refuse(goods[r], e.message());
                }
            }
        }
        if (progress)
            progress(goods[to - 1].sheetRow);
    }
    tx.commit();
    return int(goods.size());
}

} // namespace GoodsImport
