// The goods import on workbooks made by independent writers (xlwt for .xls,
// openpyxl for .xlsx): the sheet layout, trimming, prices, duplicates, the
// replacement of stored goods, one transaction that names a refused row and
// changes nothing, the import window with its sample workbook, and an import
// cancelled while it reads or while it writes.

#include "goodsimport.h"
#include "goodsstore.h"
#include "masterfixture.h"
#include "scriptedprompter.h"
#include "tformcpcx.h"
#include "tformdyzl.h"
#include "workbookreader.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace {

// Debian's python modules belong to this interpreter, whatever is on PATH.
const QString python = QStringLiteral("/usr/bin/python3");

// Writes the rows given as JSON on standard input (null: no cell; "": a
// blank cell) to the first sheet of a new workbook.
const char writeScript[] = R"(
import sys, json
path = sys.argv[1]
rows = json.load(sys.stdin)
if path.endswith('.xls'):
    import xlwt
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('商品')
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is not None:
                sheet.write(r, c, v)
    book.save(path)
else:
    import openpyxl
    book = openpyxl.Workbook()
    sheet = book.active
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is not None:
                sheet.cell(row=r + 1, column=c + 1, value=v)
    book.save(path)
)";

// Prints the first sheet's rows as JSON, read by xlrd.
const char readScript[] = R"(
import sys, json, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([sheet.row_values(r) for r in range(sheet.nrows)], ensure_ascii=False))
)";

QByteArray runPython(const char *script, const QString &file, const QByteArray &input = {})
{
    QProcess p;
    p.start(python, { QStringLiteral("-c"), QString::fromUtf8(script), file });
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qWarning("python: %s", p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

const QJsonArray titles { "产品名称", "规格型号", "单位", "单价" };

} // namespace

class TestGoodsImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<MasterFixture> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    QTemporaryDir m_dir;

    Tdbhouse *db() const { return m_fx->db(); }

    QString workbook(const QString &name, const QJsonArray &rows)
    {
        const QString file = m_dir.filePath(name);
        QFile::remove(file);
        runPython(writeScript, file, QJsonDocument(rows).toJson(QJsonDocument::Compact));
        if (!QFile::exists(file))
            qFatal("no workbook written");
        return file;
    }

    // The layout's cases: padded texts, a price as text and one that is no
    // number, blank cells, rows without name or model, a sheet row
    // repeated with another price, numbers as name and model.
    QJsonArray sampleRows() const
    {
        return QJsonArray {
            titles,
            QJsonArray { "  离心水泵 ", " IS80-65 ", " 台 ", 1680 },
            QJsonArray { "深沟球轴承", "6205-2RS", "套", "38.5" },
            QJsonArray { "无缝钢管", "Φ108*5", "吨", "面议" },
            QJsonArray { "闸阀", "Z41H", QJsonValue(), "" },
            QJsonArray { QJsonValue(), "只有规格", "个", 5 },
            QJsonArray { "只有名称", "  ", "个", 5 },
            QJsonArray { "离心水泵", "IS80-65", "台", 1700 },
            QJsonArray { 12345, 678, "件", 1.5 },
            QJsonArray { "", "", "", "" },
        };
    }

    // Goods the editor stored before (with their initials): one with the
    // pair of a sheet row, two that no sheet row names.
    void storeEditorGoods()
    {
        for (const GoodsStore::Goods &g :
             { GoodsStore::Goods { "离心水泵", "IS80-65", "个", "1000" },
               GoodsStore::Goods { "手动水泵", "A-1", "台", "5" },
               GoodsStore::Goods { "深沟球轴承", "6308", "套", "40" } })
            QCOMPARE(GoodsStore::save(db(), g), GoodsStore::Saved::Added);
    }

    QStringList stored()
    {
        return m_fx->rows(QStringLiteral("select * from h_spmcb order by iid"),
                          { QStringLiteral("spmc"), QStringLiteral("gg"), QStringLiteral("dw"),
                            QStringLiteral("dj"), QStringLiteral("pyzjh") });
    }

    // The history rows of imports: key, action and text.
    QStringList importHistory()
    {
        return m_fx->rows(QStringLiteral("select jlh, dz, nr from h_xgjl where bm='h_spmcb' "
                                         "and dz='导入' order by id"),
                          { QStringLiteral("jlh"), QStringLiteral("dz"), QStringLiteral("nr") });
    }

    const QStringList expected { "手动水泵|A-1|台|5|sdsb",
                                 "深沟球轴承|6308|套|40|sgqzc",
                                 "深沟球轴承|6205-2RS|套|38.5|sgqzc",
                                 "无缝钢管|Φ108*5|吨|0|wfgg",
                                 "闸阀|Z41H||0|zf",
                                 "离心水泵|IS80-65|台|1700|lxsb",
                                 "12345|678|件|1.5|12345" };

private Q_SLOTS:
    void initTestCase()
    {
        QProcess p;
        p.start(python, { QStringLiteral("-c"), QStringLiteral("import xlrd, xlwt, openpyxl") });
        QVERIFY2(p.waitForFinished() && p.exitCode() == 0,
                 "/usr/bin/python3 with xlrd, xlwt and openpyxl is needed (./dev installs them)");
    }
    void init()
    {
        m_fx = std::make_unique<MasterFixture>();
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        m_prompter.reset();
        m_fx.reset();
        TFormdyzl::setOpener({});
        TFormdyzl::setWorkerHook({});
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xls") << "goods.xls";
        QTest::newRow("xlsx") << "goods.xlsx";
    }
    void layout()
    {
        QFETCH(QString, name);
        storeEditorGoods();
        const QString file = workbook(name, sampleRows());
        WorkbookReader book;
        QVERIFY2(book.open(file), qPrintable(book.errorString()));
        QCOMPARE(GoodsImport::run(db(), GoodsImport::rowsOf(book)), 5);
        QCOMPARE(stored(), expected);
        // Again: still one row per name and model.
        QCOMPARE(GoodsImport::run(db(), GoodsImport::rowsOf(book)), 5);
        QCOMPARE(stored(), expected);
    }

    void throughTheWindow()
    {
        storeEditorGoods();
        TFormcpcx list;
        list.show();
        // Whatever the last search, the list then shows every row in entry order.
        list.findChild<QLineEdit *>(QStringLiteral("searchText"))->setText(QStringLiteral("6308"));
        button(&list, QStringLiteral("查询"))->click();
        QCOMPARE(db()->qcpcx->rowCount(), 1);

        m_prompter->files << workbook(QStringLiteral("goods.xlsx"), sampleRows());
        int progressAfter = -1;
        onDialog<TFormdyzl>([&](TFormdyzl *w) {
            button(w, QStringLiteral("导入商品信息"))->click();
            progressAfter = w->progressBar()->value();
            // The window stays open.
            QVERIFY(w->isVisible());
        });
        button(&list, QStringLiteral("导入数据"))->click();
        QCOMPARE(m_prompter->questions, QStringList { "您确定要导入产品信息吗)" });
        QCOMPARE(m_prompter->messages, QStringList { "导入成功！" });
        QCOMPARE(progressAfter, 0);
        QCOMPARE(stored(), expected);
        // Written with the goods: one history row with the goods stored.
        QCOMPARE(importHistory(), QStringList { "商品导入|导入|行数: 5" });
        QCOMPARE(db()->qcpcx->rowCount(), expected.size());
        QStringList listed;
        for (int r = 0; r < db()->qcpcx->rowCount(); ++r)
            listed << db()->qcpcx->textAt(r, db()->qcpcx->columnIndex(QStringLiteral("gg")));
        QCOMPARE(listed,
                 (QStringList { "A-1", "6308", "6205-2RS", "Φ108*5", "Z41H", "IS80-65", "678" }));
    }

    void nothingToImport_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("file"); // empty: the file dialog is cancelled
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("question answered no") << false << "titles.xls" << QStringList {};
        QTest::newRow("file dialog cancelled") << true << QString() << QStringList {};
        QTest::newRow("title row only") << true << "titles.xls" << QStringList { "导入成功！" };
        QTest::newRow("not a workbook") << true << "text.xls" << QStringList { "Excel" };
    }
    void nothingToImport()
    {
        QFETCH(bool, yes);
        QFETCH(QString, file);
        QFETCH(QStringList, messages);
        storeEditorGoods();
        const QStringList before = stored();
        workbook(QStringLiteral("titles.xls"), QJsonArray { titles });
        QFile text(m_dir.filePath(QStringLiteral("text.xls")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("产品名称,规格型号\n");
        text.close();

        m_prompter->answers << yes;
        if (!file.isEmpty())
            m_prompter->files << m_dir.filePath(file);
        TFormdyzl w;
        w.importGoods();
        QCOMPARE(m_prompter->fileCaptions.size(), yes ? 1 : 0);
        QCOMPARE(m_prompter->messages.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QVERIFY2(m_prompter->messages[i].contains(messages[i]),
                     qPrintable(m_prompter->messages[i]));
        QCOMPARE(stored(), before);
    }

    // Many rows, more than one statement's worth, with a row the database
    // refuses far down the sheet: the refusal names that row and nothing is
    // imported; without it every row goes in, the progress moving on.
    void refusedRowChangesNothing()
    {
        storeEditorGoods();
        QVERIFY(m_fx->refuseInserts(QStringLiteral("h_spmcb"), QStringLiteral("gg"),
                                    QStringLiteral("坏")));
        const QStringList before = stored();
        QJsonArray rows { titles };
        for (int i = 0; i < 1200; ++i)
            rows.append(
                QJsonArray { QStringLiteral("离心水泵"), QStringLiteral("P-%1").arg(i), "台", i });
        rows.append(QJsonArray { "离心水泵", "IS80-65", "台", 1 });
        QJsonArray refused = rows;
        refused.replace(777 - 1, QJsonArray { "无缝钢管", "坏", "吨", 1 });
        const QString refusedFile = workbook(QStringLiteral("refused.xls"), refused);
        const int history = m_fx->count(QStringLiteral("h_xgjl"));

        TFormcpcx list;
        list.show();
        m_prompter->files << refusedFile;
        onDialog<TFormdyzl>([](TFormdyzl *w) { w->importGoods(); });
        button(&list, QStringLiteral("导入数据"))->click();
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY2(
            m_prompter->messages.first().contains(QStringLiteral("第 777 行（无缝钢管 / 坏）")),
            qPrintable(m_prompter->messages.first()));
        QCOMPARE(stored(), before);
        QCOMPARE(m_fx->count(QStringLiteral("h_xgjl")), history);

        WorkbookReader book;
        QVERIFY(book.open(workbook(QStringLiteral("many.xlsx"), rows)));
        QList<int> progress;
        QCOMPARE(
            GoodsImport::run(db(), GoodsImport::rowsOf(book), [&](int row) { progress << row; }),
            1201);
        QCOMPARE(m_fx->count(QStringLiteral("h_spmcb")), 1203);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QVERIFY(progress.size() > 1);
        QCOMPARE(progress.last(), 1202);
        QVERIFY(stored().contains(QStringLiteral("离心水泵|P-1199|台|1199|lxsb")));
        QVERIFY(stored().last().startsWith(QStringLiteral("离心水泵|IS80-65|台|1|")));
    }

    // The import is paused in a phase (the worker waits in its hook until it
    // is told to stop), the window shows that phase and stays responsive, and
    // is then cancelled: by its button, by Esc or its close (which stop the
    // import and leave the window open), or by the window going away. The
    // goods and their history stay as they were; the window says so.
    void cancelled_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<TFormdyzl::Phase>("phase");
        QTest::addColumn<QString>("how");
        const auto reading = TFormdyzl::Phase::Reading;
        const auto writing = TFormdyzl::Phase::Writing;
        QTest::newRow("reading .xls, 取消") << "many.xls" << reading << "button";
        QTest::newRow("reading .xlsx, 取消") << "many.xlsx" << reading << "button";
        QTest::newRow("reading, Esc") << "many.xlsx" << reading << "escape";
        QTest::newRow("writing, 取消") << "many.xlsx" << writing << "button";
        QTest::newRow("writing, Esc") << "many.xlsx" << writing << "escape";
        QTest::newRow("writing, window closed") << "many.xlsx" << writing << "close";
        QTest::newRow("reading, window gone") << "many.xls" << reading << "gone";
        QTest::newRow("writing, window gone") << "many.xlsx" << writing << "gone";
    }
    void cancelled()
    {
        QFETCH(QString, file);
        QFETCH(TFormdyzl::Phase, phase);
        QFETCH(QString, how);
        storeEditorGoods();
        const QStringList before = stored();
        const int history = m_fx->count(QStringLiteral("h_xgjl"));
        // More rows than the writer takes between two progress reports.
        QJsonArray rows { titles };
        for (int i = 0; i < 450; ++i)
            rows.append(
                QJsonArray { QStringLiteral("离心水泵"), QStringLiteral("P-%1").arg(i), "台", i });
        rows.append(QJsonArray { "深沟球轴承", "6308", "套", 41 });
        const QString path = workbook(file, rows);

        QSemaphore paused;
        std::atomic<bool> once { false };
        TFormdyzl::setWorkerHook([&](TFormdyzl::Phase p, const std::stop_token &stop) {
            if (p != phase || once.exchange(true))
                return;
            paused.release();
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        auto *w = new TFormdyzl;
        w->show();
        QSignalSpy finished(w, &TFormdyzl::importFinished);
        w->startImport(path);
        QVERIFY(w->isImporting());
        QVERIFY(!button(w, QStringLiteral("导入商品信息"))->isEnabled());
        QVERIFY(!button(w, QStringLiteral("返回"))->isEnabled());
        QVERIFY(w->cancelButton()->isEnabled());
        QVERIFY(paused.tryAcquire(1, 60000));
        // The window handles its events meanwhile and shows the phase.
        QTRY_COMPARE(w->phase(), phase);
        if (phase == TFormdyzl::Phase::Writing) {
            QTRY_COMPARE(w->progressBar()->value(), 101);
            QCOMPARE(w->progressBar()->maximum(), 452);
            QCOMPARE(w->statusLine()->text(), QStringLiteral("正在导入：表格第 101 行，共 452 行"));
        } else {
            QVERIFY(w->statusLine()->text().startsWith(QStringLiteral("正在读取表格")));
        }

        if (how == QLatin1String("gone")) {
            delete w;
            QCOMPARE(m_prompter->messages, QStringList());
        } else {
            if (how == QLatin1String("button"))
                w->cancelButton()->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(w, Qt::Key_Escape);
            else
                QVERIFY(!w->close());
            QVERIFY(w->isVisible());
            QVERIFY(!w->cancelButton()->isEnabled());
            QVERIFY(finished.wait(60000));
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toBool(), false);
            QCOMPARE(m_prompter->messages, QStringList { "导入已取消，产品信息没有改变。" });
            QVERIFY(!w->isImporting());
            QVERIFY(w->isVisible());
            QCOMPARE(w->progressBar()->value(), 0);
            QVERIFY(button(w, QStringLiteral("导入商品信息"))->isEnabled());
            QVERIFY(button(w, QStringLiteral("返回"))->isEnabled());
            QVERIFY(!w->cancelButton()->isEnabled());
            // Closed as usual once the import has ended.
            QVERIFY(w->close());
            delete w;
        }
        QCOMPARE(stored(), before);
        QCOMPARE(m_fx->count(QStringLiteral("h_xgjl")), history);
        QVERIFY(importHistory().isEmpty());

        // The next import goes through.
        TFormdyzl::setWorkerHook({});
        m_prompter->messages.clear();
        TFormdyzl again;
        again.importFile(path);
        QCOMPARE(m_prompter->messages, QStringList { "导入成功！" });
        QCOMPARE(m_fx->count(QStringLiteral("h_spmcb")), 3 + 450);
        QCOMPARE(importHistory(), QStringList { "商品导入|导入|行数: 451" });
    }

    void sampleWorkbook()
    {
        const QString sample = TFormdyzl::sampleWorkbookPath();
        QVERIFY2(QFile::exists(sample), qPrintable(sample));
        // Read by an independent reader: the title row and four goods.
        const QJsonArray sheet = QJsonDocument::fromJson(runPython(readScript, sample)).array();
        QCOMPARE(sheet.size(), 5);
        QCOMPARE(sheet.at(0).toArray(), titles);
        for (int r = 1; r < 5; ++r) {
            const QJsonArray row = sheet.at(r).toArray();
            QVERIFY(!row.at(0).toString().isEmpty() && !row.at(1).toString().isEmpty());
            QVERIFY(row.at(3).toDouble() > 0);
        }

        QString opened;
        TFormdyzl::setOpener([&](const QString &file) {
            opened = file;
            return true;
        });
        TFormdyzl w;
        Q_EMIT w.sampleLink()->linkActivated(QStringLiteral("sample"));
        QCOMPARE(opened, sample);

        m_prompter->files << sample;
        w.importGoods();
        QCOMPARE(m_prompter->messages, QStringList { "导入成功！" });
        QCOMPARE(m_fx->count(QStringLiteral("h_spmcb")), 4);
    }
};

HETONG_DB_TEST_MAIN(TestGoodsImport)
#include "tst_goodsimport.moc"
