// Grid column widths: a column grows to its typical value and its title,
// and a width the user drags is kept per window and column in the settings
// file, in a section of its own beside the ones older programs read.
#include "gridbinder.h"
#include "inifile.h"
#include "query.h"
#include "querymodel.h"
#include "tdbhouse.h"
#include "tglobal.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A window of a given name with one grid bound to an unopened statement.
struct GridWindow
{
    GridWindow(Tdbhouse *db, const QString &name, const QList<GridColumn> &columns)
        : query(db, name)
        , model(&query)
    {
        window.setObjectName(name);
        grid = new QTableView(&window);
        GridBinder::bind(grid, &model, columns);
    }

    QWidget window;
    Query query;
    QueryModel model;
    QTableView *grid;
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestGridColumns : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<Tdbhouse> m_db;

    QString iniPath() const { return m_dir->filePath(QStringLiteral("hetong.ini")); }
    // The settings read again from the file, as the process-wide ones.
    void reread()
    {
        m_settings.reset();
        m_settings = std::make_unique<TGlobal>(iniPath());
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        reread();
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("gridcolumns"));
    }

    void cleanup()
    {
        m_db.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void naturalWidth_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<bool>("grows");
        QTest::newRow("short sample") << "单位" << 80 << "台" << false;
        QTest::newRow("no sample") << "备注" << 80 << "" << false;
        QTest::newRow("document number") << "自动单号" << 80 << "2026121400100001" << true;
        QTest::newRow("buyer name") << "买方" << 80 << "北京鑫源化工贸易有限公司" << true;
        QTest::newRow("wide enough") << "买方" << 300 << "北京鑫源化工贸易有限公司" << false;
        QTest::newRow("long title") << "付定金后交货天数" << 40 << "" << true;
    }

    void naturalWidth()
    {
        QFETCH(QString, title);
        QFETCH(int, width);
        QFETCH(QString, sample);
        QFETCH(bool, grows);
        const GridColumn column { QStringLiteral("f"), title, width, true, sample };
        GridWindow w(m_db.get(), QStringLiteral("W"), { column });
        const int shown = w.grid->columnWidth(0);
        if (!grows) {
            QCOMPARE(shown, width);
            return;
        }
        QVERIFY(shown > width);
        // The whole sample and the whole title fit into the cell.
        QVERIFY(shown > w.grid->fontMetrics().horizontalAdvance(sample));
        QVERIFY(shown > w.grid->horizontalHeader()->fontMetrics().horizontalAdvance(title));
    }

    void draggedWidthIsKeptPerWindowAndColumn()
    {
        const QList<GridColumn> columns { { QStringLiteral("htbh"), QStringLiteral("合同编号"),
                                            100 },
                                          { QStringLiteral("khmc"), QStringLiteral("买方"), 120 } };
        {
            GridWindow w(m_db.get(), QStringLiteral("TFormA"), columns);
            // Binding sets widths of its own: none of them is the user's.
            QCOMPARE(m_settings->columnWidth(QStringLiteral("TFormA.htbh")), 0);
            w.grid->horizontalHeader()->resizeSection(0, 173);
            QCOMPARE(m_settings->columnWidth(QStringLiteral("TFormA.htbh")), 173);
            // Hiding a column is no width.
            w.grid->setColumnHidden(1, true);
            QCOMPARE(m_settings->columnWidth(QStringLiteral("TFormA.khmc")), 0);
        }
        QVERIFY(m_settings->save());
        reread();

        GridWindow again(m_db.get(), QStringLiteral("TFormA"), columns);
        QCOMPARE(again.grid->columnWidth(0), 173);
        QCOMPARE(again.grid->columnWidth(1), 120);
        // Another window's grid with the same column keeps its own width.
        GridWindow other(m_db.get(), QStringLiteral("TFormB"), columns);
        QCOMPARE(other.grid->columnWidth(0), 100);
    }

    void widthsLeaveTheOtherSectionsAsTheyWere()
    {
        // A file as an older client left it, with a comment and the
        // sections it knows.
        const QByteArray before = QStringEncoder("GBK").encode(
            QStringLiteral("[Judge]\r\nstrtqtsr=7\r\nstrcjxx=江南机电\r\n; 注释\r\n\r\n"
                           "[Database]\r\nDriver=SQLite\r\n"));
        {
            QFile f(iniPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        reread();
        m_settings->setColumnWidth(QStringLiteral("TFormhtcx.htbh"), 150);
        m_settings->setColumnWidth(QStringLiteral("Tformtqcx.khmc"), 222);
        QVERIFY(m_settings->save());

        const IniFile ini = IniFile::fromBytes(readFile(iniPath()));
        QCOMPARE(ini.value(QStringLiteral("Judge"), QStringLiteral("strtqtsr")),
                 QStringLiteral("7"));
        QCOMPARE(ini.value(QStringLiteral("Judge"), QStringLiteral("strcjxx")),
                 QStringLiteral("江南机电"));
        QCOMPARE(ini.value(QStringLiteral("Database"), QStringLiteral("Driver")),
                 QStringLiteral("SQLite"));
        QCOMPARE(ini.keys(QStringLiteral("Columns")),
                 (QStringList { "TFormhtcx.htbh", "Tformtqcx.khmc" }));
        // The Judge section holds no width.
        for (const QString &key : ini.keys(QStringLiteral("Judge")))
            QVERIFY2(!key.contains(u'.'), qPrintable(key));

        reread();
        QCOMPARE(m_settings->columnWidth(QStringLiteral("TFormhtcx.htbh")), 150);
        QCOMPARE(m_settings->columnWidth(QStringLiteral("Tformtqcx.khmc")), 222);
        QCOMPARE(m_settings->strtqtsr, QStringLiteral("7"));
    }

    void nonsenseWidthsAreNotTaken_data()
    {
        QTest::addColumn<QString>("written");
        QTest::newRow("text") << "wide";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-40";
        QTest::newRow("huge") << "999999";
    }

    void nonsenseWidthsAreNotTaken()
    {
        QFETCH(QString, written);
        {
            QFile f(iniPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[Columns]\nTFormA.htbh=%1\n").arg(written).toLatin1());
        }
        reread();
        QCOMPARE(m_settings->columnWidth(QStringLiteral("TFormA.htbh")), 0);
        GridWindow w(m_db.get(), QStringLiteral("TFormA"),
                     { { QStringLiteral("htbh"), QStringLiteral("合同编号"), 100 } });
        QCOMPARE(w.grid->columnWidth(0), 100);
    }
    // A task window is built on its own and then shown inside the main
    // window's work area; a width dragged there is the task window's, and a
    // window with two grids keeps each grid's widths apart.
    void widthsBelongToTheTaskWindowInsideTheMainWindow()
    {
        const QList<GridColumn> columns { { QStringLiteral("htbh"), QStringLiteral("合同编号"),
                                            100 } };
        QMainWindow main;
        main.setObjectName(QStringLiteral("TFormmain"));
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        {
            GridWindow w(m_db.get(), QStringLiteral("TFormA"), columns);
            auto *second = new QTableView(&w.window);
            second->setObjectName(QStringLiteral("receipts"));
            Query secondQuery(m_db.get(), QStringLiteral("second"));
            QueryModel secondModel(&secondQuery);
            GridBinder::bind(second, &secondModel, columns);

            QMdiSubWindow *sub = area->addSubWindow(&w.window);
            w.grid->horizontalHeader()->resizeSection(0, 173);
            second->horizontalHeader()->resizeSection(0, 141);
            sub->setWidget(nullptr);
            w.window.setParent(nullptr);
            QCOMPARE(m_settings->columnWidth(QStringLiteral("TFormA.htbh")), 173);
            QCOMPARE(m_settings->columnWidth(QStringLiteral("TFormA.receipts.htbh")), 141);
            QCOMPARE(m_settings->columnWidth(QStringLiteral("TFormmain.htbh")), 0);
        }
        GridWindow again(m_db.get(), QStringLiteral("TFormA"), columns);
        QCOMPARE(again.grid->columnWidth(0), 173);
    }
};

QTEST_MAIN(TestGridColumns)
#include "tst_gridcolumns.moc"
