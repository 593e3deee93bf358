#include "datefield.h"
#include "fixture.h"
#include "gridexport.h"
#include "scriptedprompter.h"
#include "textformat.h"
#include "tformyskcx.h"
#include "workbookreader.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

// Receivables statistics: what each buyer owes, and the receipts of a period
// with their sum.
class TestStatistics : public QObject, private ReceivablesFixture
{
    Q_OBJECT

    static QString day(int offset)
    {
        return TextFormat::date(QDate::currentDate().addDays(offset));
    }
    static QDateTime at(int offset, int hour = 0)
    {
        return QDateTime(QDate::currentDate().addDays(offset), QTime(hour, 0));
    }

    const QString beijing = QStringLiteral("北京华信电器有限公司");
    const QString branch = QStringLiteral("北京华信电器有限公司天津分公司");
    const QString nanjing = QStringLiteral("南京恒通五金厂");
    const QString shenzhen = QStringLiteral("深圳宏达机械有限公司");

    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TFormyskcx> m_window;

    // The owed list as its grid shows it: "buyer=total".
    QStringList owedRows()
    {
        QStringList rows;
        const QAbstractItemModel *m = m_window->owedGrid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString() + u'=' + m->index(r, 1).data().toString();
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openDatabase());
        addContract(QStringLiteral("HT-001"), beijing, 800, 300);
        addContract(QStringLiteral("HT-002"), beijing, 500, 500);
        addContract(QStringLiteral("HT-003"), branch, 120.5, 0);
        addContract(QStringLiteral("HT-004"), nanjing, 400, 450);
        addContract(QStringLiteral("HT-005"), nanjing, 200, 0);
        addContract(QStringLiteral("HT-006"), shenzhen, 300, 300);
        addReceipt(QStringLiteral("R1"), QStringLiteral("HT-001"), beijing, 100, at(-40));
        addReceipt(QStringLiteral("R2"), QStringLiteral("HT-004"), nanjing, 200, at(-30));
        addReceipt(QStringLiteral("R3"), QStringLiteral("HT-001"), beijing, 300, at(-5));
        addReceipt(QStringLiteral("R4"), QStringLiteral("HT-006"), shenzhen, 400, at(0));
        addReceipt(QStringLiteral("R5"), QStringLiteral("HT-005"), nanjing, 50, at(0, 10));
        addReceipt(QStringLiteral("R6"), QStringLiteral("HT-002"), beijing, 60.25, at(1));
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_window = std::make_unique<TFormyskcx>();
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->resize(1200, 700);
        m_window->show();
    }
    void cleanup()
    {
        m_window.reset();
        m_prompter.reset();
        closeDatabase();
    }

    // Opening counts what is owed at once; the receipts wait for "查询".
    void opening()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("合同应收款查询统计"));
        QCOMPARE(m_window->pages()->currentIndex(), 0);
        QCOMPARE(m_window->pages()->tabText(0), QStringLiteral("买方欠款汇总"));
        QCOMPARE(m_window->pages()->tabText(1), QStringLiteral("买方名称还款明细"));
        QCOMPARE(m_window->fromField()->text(), day(-30));
        QCOMPARE(m_window->toField()->text(), day(0));
        QVERIFY(m_window->fromField()->mode() == DateField::ButtonMode::ShownWithFocus);
        QVERIFY(!m_window->byBuyerChoice()->isChecked());
        QVERIFY(!db->qhkmx->isOpen());
        QCOMPARE(owedRows(),
                 QStringList({ beijing + "=500", branch + "=120.5", nanjing + "=200" }));
        QCOMPARE(m_window->owedTotalText(), QStringLiteral("820.5"));
    }

    // Paid and overpaid contracts count for nothing; names that contain the
    // text are separate rows.
    void owedPerBuyer_data()
    {
        QTest::addColumn<QString>("buyer");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");
        QTest::newRow("part of a name")
            << "华信"
            << QStringList { "北京华信电器有限公司=500", "北京华信电器有限公司天津分公司=120.5" }
            << "620.5";
        QTest::newRow("overpaid left out")
            << "恒通" << QStringList { "南京恒通五金厂=200" } << "200";
        QTest::newRow("all paid") << "深圳" << QStringList {} << "0";
    }
    void owedPerBuyer()
    {
        QFETCH(QString, buyer);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        m_window->owedBuyerField()->setText(buyer);
        m_window->button(QStringLiteral("统计"), 0)->click();
        QCOMPARE(owedRows(), rows);
        QCOMPARE(m_window->owedTotalText(), total);
    }

    // Buyers in pinyin order with names in letters after the Chinese ones,
    // on both pages; the buyer's text is found whatever its letter case.
    void buyersInPinyinOrderWhateverTheCase_data()
    {
        QTest::addColumn<QString>("buyer");
        QTest::addColumn<QStringList>("owed");
        QTest::addColumn<QStringList>("receipts");
        QTest::newRow("everyone") << ""
                                  << QStringList { beijing + "=500", branch + "=120.5",
                                                   nanjing + "=200", "上海机电=10", "acme贸易=20" }
                                  << QStringList { "R6", "R5", "R7", "R4", "R8" };
        QTest::newRow("letters in capitals")
            << "ACME" << QStringList { "acme贸易=20" } << QStringList { "R8" };
        QTest::newRow("mixed case")
            << "Acme贸" << QStringList { "acme贸易=20" } << QStringList { "R8" };
    }
    void buyersInPinyinOrderWhateverTheCase()
    {
        QFETCH(QString, buyer);
        QFETCH(QStringList, owed);
        QFETCH(QStringList, receipts);
        addContract(QStringLiteral("HT-101"), QStringLiteral("上海机电"), 10, 0);
        addContract(QStringLiteral("HT-102"), QStringLiteral("acme贸易"), 20, 0);
        addReceipt(QStringLiteral("R7"), QStringLiteral("HT-101"), QStringLiteral("上海机电"), 1,
                   at(0));
        addReceipt(QStringLiteral("R8"), QStringLiteral("HT-102"), QStringLiteral("acme贸易"), 2,
                   at(0));
        m_window->owedBuyerField()->setText(buyer);
        m_window->button(QStringLiteral("统计"), 0)->click();
        QCOMPARE(owedRows(), owed);

        m_window->pages()->setCurrentIndex(1);
        m_window->receiptBuyerField()->setText(buyer);
        m_window->fromField()->setText(day(0));
        m_window->toField()->setText(QString());
        m_window->byBuyerChoice()->setChecked(true);
        m_window->button(QStringLiteral("查询"), 1)->click();
        QCOMPARE(columnOf(db->qhkmx, QStringLiteral("zddh")), receipts);
    }

    // The receipts of a period: both bounds at midnight, so a receipt with a
    // time of day on the last day falls outside.
    void receipts_data()
    {
        QTest::addColumn<QString>("buyer");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("byBuyer");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("sum");
        QTest::newRow("last 30 days by date")
            << "" << day(-30) << day(0) << false << QStringList { "R2", "R3", "R4" } << "900";
        QTest::newRow("last 30 days by buyer")
            << "" << day(-30) << day(0) << true << QStringList { "R3", "R2", "R4" } << "900";
        QTest::newRow("no dates") << ""
                                  << ""
                                  << "" << false
                                  << QStringList { "R1", "R2", "R3", "R4", "R5", "R6" }
                                  << "1110.25";
        QTest::newRow("to alone") << ""
                                  << "" << day(-30) << false << QStringList { "R1", "R2" } << "300";
        QTest::newRow("from alone")
            << "" << day(0) << "" << false << QStringList { "R4", "R5", "R6" } << "510.25";
        QTest::newRow("buyer") << "恒通"
                               << ""
                               << "" << false << QStringList { "R2", "R5" } << "250";
        QTest::newRow("nothing") << "没有"
                                 << ""
                                 << "" << false << QStringList {} << "0";
    }
    void receipts()
    {
        QFETCH(QString, buyer);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, byBuyer);
        QFETCH(QStringList, listed);
        QFETCH(QString, sum);
        m_window->pages()->setCurrentIndex(1);
        m_window->receiptBuyerField()->setText(buyer);
        m_window->fromField()->setText(from);
        m_window->toField()->setText(to);
        m_window->byBuyerChoice()->setChecked(byBuyer);
        m_window->button(QStringLiteral("查询"), 1)->click();
        QCOMPARE(columnOf(db->qhkmx, QStringLiteral("zddh")), listed);
        QCOMPARE(m_window->receiptTotalText(), sum);
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // Fifty contracts owing 99.99 each, fifty receipts of 99.99: both pages
    // and the exported list come to 4999.5, not the 4999.49999999999 that
    // floating-point addition makes of it.
    void sumsAreExact()
    {
        const QString buyer = QStringLiteral("杭州精诚机电有限公司");
        for (int i = 0; i < 50; ++i) {
            const QString htbh = QStringLiteral("HJ-%1").arg(100 + i);
            addContract(htbh, buyer, 99.99, 0);
            addReceipt(QStringLiteral("R-%1").arg(100 + i), htbh, buyer, 99.99, at(0));
        }
        m_window->owedBuyerField()->setText(QStringLiteral("精诚"));
        m_window->button(QStringLiteral("统计"), 0)->click();
        QCOMPARE(owedRows(), QStringList { buyer + QStringLiteral("=4999.5") });
        QCOMPARE(m_window->owedTotalText(), QStringLiteral("4999.5"));

        m_window->pages()->setCurrentIndex(1);
        m_window->receiptBuyerField()->setText(QStringLiteral("精诚"));
        m_window->button(QStringLiteral("查询"), 1)->click();
        QCOMPARE(db->qhkmx->rowCount(), 50);
        QCOMPARE(m_window->receiptTotalText(), QStringLiteral("4999.5"));

        QTemporaryDir dir;
        GridExport::setOpener([](const QString &) { return true; });
        m_prompter->files << dir.filePath(QStringLiteral("欠款.xlsx"));
        m_window->exportOwed();
        GridExport::setOpener({});
        WorkbookReader owed;
        QVERIFY2(owed.open(dir.filePath(QStringLiteral("欠款.xlsx"))),
                 qPrintable(owed.errorString()));
        QCOMPARE(owed.row(1), QStringList({ buyer, "4999.5" }));
    }

    void badDate()
    {
        m_window->button(QStringLiteral("查询"), 1)->click();
        m_window->fromField()->setText(QStringLiteral("昨天"));
        m_window->button(QStringLiteral("查询"), 1)->click();
        QCOMPARE(m_prompter->messages,
                 QStringList { QStringLiteral(
                     "还款日期从“昨天”不是有效的日期，请按 2024-03-05 的格式输入！") });
        QCOMPARE(columnOf(db->qhkmx, QStringLiteral("zddh")), QStringList({ "R2", "R3", "R4" }));
        QCOMPARE(m_window->receiptTotalText(), QStringLiteral("900"));
    }

    // Each page exports its own list, as its grid shows it.
    void exportPages()
    {
        QTemporaryDir dir;
        GridExport::setOpener([](const QString &) { return true; });
        m_prompter->files << dir.filePath(QStringLiteral("欠款.xlsx"))
                          << dir.filePath(QStringLiteral("还款.xlsx"));
        m_window->button(QStringLiteral("导出Excel"), 0)->click();
        m_window->pages()->setCurrentIndex(1);
        // An empty list asks nothing.
        m_window->button(QStringLiteral("导出Excel"), 1)->click();
        QCOMPARE(m_prompter->fileCaptions.size(), 1);
        m_window->button(QStringLiteral("查询"), 1)->click();
        m_window->button(QStringLiteral("导出Excel"), 1)->click();
        GridExport::setOpener({});

        WorkbookReader owed;
        QVERIFY2(owed.open(dir.filePath(QStringLiteral("欠款.xlsx"))),
                 qPrintable(owed.errorString()));
        QCOMPARE(owed.row(0), QStringList({ "买方名称", "总欠款金额" }));
        QCOMPARE(owed.row(2), QStringList({ branch, "120.5" }));
        QCOMPARE(owed.rowCount(), 4);
        WorkbookReader paid;
        QVERIFY2(paid.open(dir.filePath(QStringLiteral("还款.xlsx"))),
                 qPrintable(paid.errorString()));
        QCOMPARE(paid.row(0),
                 QStringList({ "自动单号", "手动单号", "合同编号", "客户姓名", "联系电话", "摘要",
                               "还款金额", "还款日期", "操作员" }));
        QCOMPARE(paid.rowCount(), 4);
        QCOMPARE(paid.cell(1, 0), QStringLiteral("R2"));
    }
};

HETONG_DB_TEST_MAIN(TestStatistics)

#include "tst_statistics.moc"
