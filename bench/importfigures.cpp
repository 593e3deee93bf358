/*
 * Measures the goods import in two ways: through its window and by calling the reader and the
 * import directly. Both use a generated workbook, made once and kept in the work folder. Each
 * measurement ends by counting the stored goods, so an import that loses rows fails however fast
 * it was. Emptying the table and counting stay outside the timed part. The window's figures share
 * one WindowImport, which starts the import and recognises its end by the message the prompter
 * receives.
 */
#include "importfigures.h"

#include "benchprompter.h"
#include "goodsimport.h"
#include "query.h"
#include "stall.h"
#include "tdbhouse.h"
#include "tformdyzl.h"
#include "workbookreader.h"
#include "workbookwriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <memory>
#include <stdexcept>

namespace {

// Together with the title row this still fits an .xls sheet.
constexpr int goodsRows = 50000;

// Goods with Chinese names, distinct name and model pairs, a unit and a
// price, as a customer's goods list would hold them (50,000 unless said).
void writeGoodsBook(const QString &fileName, int goodsRows = goodsRows)
{
    // An existing book is reused unchecked; after a change to the rows below, delete it to have it
    // written again.
    if (QFile::exists(fileName))
        return;
    static const char *const words[]
        = { "不锈钢", "铝合金", "镀锌", "铸铁", "高压", "低压", "耐磨", "防爆", "精密", "重型" };
    static const char *const kinds[] = { "阀门", "法兰", "轴承", "齿轮", "电机",  "水泵",
                                         "管件", "螺栓", "链条", "滤网", "密封圈" };
    static const char *const units[] = { "个", "台", "套", "件", "米", "吨" };
    auto writer = WorkbookWriter::create(fileName.endsWith(QLatin1String(".xlsx"))
                                             ? WorkbookWriter::Format::Xlsx
                                             : WorkbookWriter::Format::Xls);
    if (!writer->open(fileName, 4)
        || !writer->addRow({ QStringLiteral("产品名称"), QStringLiteral("规格型号"),
                             QStringLiteral("单位"), QStringLiteral("单价") }))
        throw std::runtime_error("cannot write the goods workbook");
    // Word, kind and i / 110 together differ for each row, as there are 10 x 11 = 110 pairs of
    // words and kinds. Row 1234 gives 高压轴承11, XH-70-1234, 米 and 456.58.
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

// The book has no two equal pairs of name and model, so the table must hold as many goods as the
// book has rows, also after a second import over the first.
void checkGoods(Tdbhouse *db, int goodsRows = goodsRows)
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

// The import window "导入资料信息", its prompter answering the question
// with yes and the file dialog with the workbook.
struct WindowImport
{
    std::unique_ptr<TFormdyzl> window;
    BenchPrompter prompter;
    int rows = goodsRows;

    WindowImport(const QString &book, int rows)
        : window(std::make_unique<TFormdyzl>())
        , rows(rows)
    {
        prompter.file = book;
        // Shown and drawn here, so that opening the window is not part of a measurement.
        window->show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    void start()
    {
        // done takes any message as the end of the import, so those of the run before must be gone
        // first.
        prompter.lastInfo.clear();
        prompter.lastError.clear();
        Prompter::setInstance(&prompter);
        window->importGoods();
    }

    // The window told of the import's end (it refreshed the goods list
    // before). Should the import go on in the background, the same message
    // still ends it.
    bool done()
    {
        // An error ends the run by throwing, so it is looked at before the message of success.
        if (!prompter.lastError.isEmpty())
            throw std::runtime_error(prompter.lastError.toStdString());
        if (prompter.lastInfo.isEmpty())
            return false;
        Prompter::setInstance(nullptr);
        return true;
    }

    double run()
    {
        QElapsedTimer t;
        t.start();
        start();
        // done is asked before the first wait: an import that finished within start may leave no
        // event to wake the loop. Otherwise WaitForMoreEvents sleeps until there is something to
        // handle.
        while (!done())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        checkGoods(Tdbhouse::instance(), rows);
        return ms;
    }
};

} // namespace

QList<Figure>
importWindowFigures(const BenchTarget &target, const QString &peerDir, const ImportNames &names)
{
    QList<Figure> figures;
    Tdbhouse *db = Tdbhouse::instance();
    const QString book = QDir(target.workDir).filePath(QStringLiteral("goods50k.xls"));
    writeGoodsBook(book);
    auto state = std::make_shared<WindowImport>(book, goodsRows);
    // The peer fills the same database file in a process of its own and prints its milliseconds;
    // the count afterwards goes through this program's connection.
    const auto peer = [db, book, target, peerDir](bool empty) {
        if (empty)
            emptyGoods(db);
        const double ms = runProgram(QDir(peerDir).filePath(QStringLiteral("import_peer")),
                                     { target.sqliteFile, book })
                              .trimmed()
                              .toDouble();
        checkGoods(db);
        return ms;
    };
    // An empty name leaves its figure out, here and for the three below.
    if (!names.empty.isEmpty()) {
        Figure f;
        f.name = names.empty;
        f.target = 1.5;
        f.ours = [state, db] {
            emptyGoods(db);
            return state->run();
        };
        f.peer = [peer] { return peer(true); };
        figures << f;
    }
    if (!names.replace.isEmpty()) {
        // Every run finds the 50,000 goods of the one before.
        Figure f;
        f.name = names.replace;
        f.target = 1.5;
        // Nothing is emptied here. The warm-up leaves the goods in place for the first measured
        // run, even if the table was empty before.
        f.ours = [state] { return state->run(); };
        f.peer = [peer] { return peer(false); };
        figures << f;
    }
    if (!names.stall.isEmpty()) {
        Figure f;
        f.name = names.stall;
        f.limit = 250;
        // longestStall gets the start and the test for the end separately, so it can watch the
        // event loop in between. With no peer, the limit of 250 ms alone decides.
        f.ours = [state, db] {
            emptyGoods(db);
            const double ms
                = longestStall([state] { state->start(); }, [state] { return state->done(); });
            checkGoods(db);
            return ms;
        };
        figures << f;
    }
    if (!names.bigStall.isEmpty()) {
        // Beyond the 65,535 rows of an .xls sheet: an .xlsx workbook.
        constexpr int bigRows = 500000;
        const QString bigBook = QDir(target.workDir).filePath(QStringLiteral("goods500k.xlsx"));
        writeGoodsBook(bigBook, bigRows);
        // A window of its own, as the book and the expected number of rows differ.
        auto big = std::make_shared<WindowImport>(bigBook, bigRows);
        Figure f;
        f.name = names.bigStall;
        f.limit = 250;
        f.ours = [big, db] {
            // This figure leaves 500,000 goods behind, so it stands after the one that counts on
            // finding 50,000.
            emptyGoods(db);
            const double ms = longestStall([big] { big->start(); }, [big] { return big->done(); });
            checkGoods(db, bigRows);
            return ms;
        };
        figures << f;
    }
    return figures;
}

QList<Figure> importFigures(Tdbhouse *db, const BenchTarget &target, const QString &peerDir)
{
    const QString book = QDir(target.workDir).filePath(QStringLiteral("goods50k.xls"));
    writeGoodsBook(book);

    Figure f;
    f.name = QStringLiteral("import50k") + target.suffix;
    // Ours may take at most half the peer's time: 2,000 ms against 4,000 ms just passes.
    f.target = 0.5;
    f.ours = [db, book] {
        emptyGoods(db);
        QElapsedTimer t;
        t.start();
        // Reading the workbook belongs to the timed part, as it does when a user imports one.
        WorkbookReader reader;
        if (!reader.open(book))
            throw std::runtime_error(reader.errorString().toStdString());
        const QList<GoodsImport::Row> rows = GoodsImport::rowsOf(reader);
        // The rows are used after the reader has been cleared, so they must not depend on it.
        reader.clear();
        // The callback does nothing, as there is no window to show progress in.
        GoodsImport::run(db, rows, [](int) {});
        const double ms = double(t.nsecsElapsed()) / 1e6;
        checkGoods(db);
        return ms;
    };
    f.peer = [db, book, target, peerDir] {
        emptyGoods(db);
        // The script takes the workbook first, then either --psql with the arguments for psql or
        // the SQLite file.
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
