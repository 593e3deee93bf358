#include "importfigures.h"

#include "goodsimport.h"
#include "query.h"
#include "tdbhouse.h"
#include "workbookreader.h"
#include "workbookwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <stdexcept>

namespace {

constexpr int goodsRows = 50000;

// 50,000 goods with Chinese names, distinct name and model pairs, a unit and
// a price, as a customer's goods list would hold them.
void writeGoodsBook(const QString &fileName)
{
    if (QFile::exists(fileName))
        return;
    static const char *const words[]
        = { "不锈钢", "铝合金", "镀锌", "铸铁", "高压", "低压", "耐磨", "防爆", "精密", "重型" };
    static const char *const kinds[] = { "阀门", "法兰", "轴承", "齿轮", "电机",  "水泵",
                                         "管件", "螺栓", "链条", "滤网", "密封圈" };
    static const char *const units[] = { "个", "台", "套", "件", "米", "吨" };
    auto writer = WorkbookWriter::create(WorkbookWriter::Format::Xls);
    if (!writer->open(fileName, 4)
        || !writer->addRow({ QStringLiteral("产品名称"), QStringLiteral("规格型号"),
                             QStringLiteral("单位"), QStringLiteral("单价") }))
        throw std::runtime_error("cannot write the goods workbook");
    for (int i = 0; i < goodsRows; ++i) {
        const QString name = QString::fromUtf8(words[i % 10])
            + QString::fromUtf8(kinds[(i / 10) % 11]) + QString::number(i / 110);
        const QString model = QStringLiteral("XH-%1-%2").arg(i % 97).arg(i);
        const double price = double((i * 37) % 100000) / 100.0;
        if (!writer->addRow({ name, model, QString::fromUtf8(units[i % 6]), price }))
            throw std::runtime_error("cannot write the goods workbook");
    }
    if (!writer->finish())
        throw std::runtime_error(writer->errorString().toStdString());
}

void emptyGoods(Tdbhouse *db)
{
    Query *q = db->qdel;
    q->prepare(QStringLiteral("delete from h_spmcb"));
    q->exec();
}

void checkGoods(Tdbhouse *db)
{
    Query *q = db->qcx;
    q->prepare(QStringLiteral("select count(*) as n from h_spmcb"));
    const qint64 n = q->scalar().toLongLong();
    if (n != goodsRows)
        throw std::runtime_error(QStringLiteral("the import stored %1 goods, not %2")
                                     .arg(n)
                                     .arg(goodsRows)
                                     .toStdString());
}

} // namespace

QList<Figure> importFigures(Tdbhouse *db, const BenchTarget &target, const QString &peerDir)
{
    const QString book = QDir(target.workDir).filePath(QStringLiteral("goods50k.xls"));
    writeGoodsBook(book);

    Figure f;
    f.name = QStringLiteral("import50k") + target.suffix;
    f.target = 0.5;
    f.ours = [db, book] {
        emptyGoods(db);
        QElapsedTimer t;
        t.start();
        WorkbookReader reader;
        if (!reader.open(book))
            throw std::runtime_error(reader.errorString().toStdString());
        const QList<GoodsImport::Row> rows = GoodsImport::rowsOf(reader);
        reader.clear();
        GoodsImport::run(db, rows, [](int) {});
        const double ms = double(t.nsecsElapsed()) / 1e6;
        checkGoods(db);
        return ms;
    };
    f.peer = [db, book, target, peerDir] {
        emptyGoods(db);
        QStringList args = { QDir(peerDir).filePath(QStringLiteral("import_peer.py")), book };
        if (target.pg)
            args << QStringLiteral("--psql") << psqlArguments(*target.pg);
        else
            args << target.sqliteFile;
        const double ms = runProgram(QStringLiteral("/usr/bin/python3"), args).trimmed().toDouble();
        checkGoods(db);
        return ms;
    };
    return { f };
}
