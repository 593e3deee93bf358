/*
 * Checks receivables ageing from the settings and the calculation up to the window, the Excel
 * export and the printed pages. Before a test function runs, init() fills a new database with the
 * same seven contracts and six receipts, so expected figures can be written out as constants.
 * Results of Ageing::read() are flattened to text by describe() and compared line by line, with
 * the total last. The window test drives the form as a user would, with ScriptedPrompter standing
 * in for the dialogs, while the page test feeds the report a result built by hand.
 */
#include "ageing.h"
#include "ageingmodel.h"
#include "ageingreport.h"
#include "datefield.h"
#include "fixture.h"
#include "gridexport.h"
#include "otherparams.h"
#include "readsnapshot.h"
#include "receivablesqueries.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "reporttemplate.h"
#include "scriptedprompter.h"
#include "textformat.h"
#include "tformzlfx.h"
#include "tglobal.h"
#include "workbookreader.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

// Lets the filter travel in a QVariant, which is how QSignalSpy keeps the second argument of
// buyerChosen for window() to read.
Q_DECLARE_METATYPE(AgeingFilter)

// Receivables ageing: owed amounts by buyer and age, as of today or a
// cut-off day, from a fixture whose figures are worked out by hand below.
//
// Day D is today. Contracts (total, signed, delivery, receipts):
//   A1 甲 1000  D-30  D-61  200 on D-20           owes 800, exactly 30 days old
//   A2 甲  500  D-31  -     100 on D-7 at 10:00   owes 400, 31 days old
//   A3 甲  300  D-200 -     300 on D-100          paid off
//   B1 乙  400  D-90  -     450 on D-10           overpaid: a credit of 50
//   B2 乙  700  D-181 D-10  -                     owes 700, over 180 days
//   B3 乙  250  D-91  D-100 50 on D-60, 100 on D-5  owes 100; 200 as of D-7
//   C1 丙  600  D-3   D+20  -                     owes 600, signed after D-7
class TestAgeing : public QObject, private ReceivablesFixture
{
    Q_OBJECT

    const QString jia = QStringLiteral("北京甲方贸易有限公司");
    const QString yi = QStringLiteral("上海乙方机电有限公司");
    const QString bing = QStringLiteral("南京丙方五金厂");

    // Made anew in init(), so messages and file names from one test don't reach the next.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TGlobal> m_settings;
    // Holds the settings files of the whole run and is deleted along with the test object.
    QTemporaryDir m_dir;

    // Negative offsets lie in the past, so a contract signed at day(-30) is 30 days old today.
    static QDate day(int offset) { return QDate::currentDate().addDays(offset); }

    // paid is stored as given and must equal the sum of the contract's receipts, or the figures as
    // of today and those for a cut-off day would rest on different payments.
    void contract(const QString &htbh,
                  const QString &buyer,
                  double zje,
                  double paid,
                  int signedOn,
                  std::optional<int> deliveryOn = std::nullopt)
    {
        addContract(htbh, buyer, zje, paid, day(signedOn));
        // Without a delivery day jhrq is left as the insert made it, which gives the tests
        // contracts that have no delivery date.
        if (deliveryOn)
            exec(QStringLiteral("update h_htb set jhrq= :jhrq where htbh= :htbh"),
                 { { QStringLiteral("jhrq"), QDateTime(day(*deliveryOn), QTime(0, 0)) },
                   { QStringLiteral("htbh"), htbh } });
    }
    // The hour matters for receipts on the cut-off day itself: R2 is booked at 10:00 on D-7 and
    // must still count as paid on that day.
    void receipt(const QString &zddh,
                 const QString &htbh,
                 const QString &buyer,
                 double amount,
                 int on,
                 int hour = 0)
    {
        addReceipt(zddh, htbh, buyer, amount, QDateTime(day(on), QTime(hour, 0)));
    }

    // "buyer owed [buckets] credit contracts", amounts in the general form.
    static QString describe(const AgeingRow &r)
    {
        // C1's buyer, for example, becomes "南京丙方五金厂 600 [600,0,0,0,0] 0 1". The first arg() call
        // fills four places at once and leaves %5 for the number of contracts.
        QStringList buckets;
        for (double b : r.buckets)
            buckets << TextFormat::decimal(b);
        return QStringLiteral("%1 %2 [%3] %4 %5")
            .arg(r.buyer, TextFormat::decimal(r.owed), buckets.join(u','),
                 TextFormat::decimal(r.credit))
            .arg(r.contracts);
    }
    // The total is appended even when there are no buyers, so the list is never empty and
    // byBuyerAndAge() can take its last entry unchecked.
    static QStringList describe(const AgeingResult &result)
    {
        QStringList rows;
        for (const AgeingRow &r : result.rows)
            rows << describe(r);
        rows << describe(result.total);
        return rows;
    }

    AgeingResult read(const AgeingFilter &filter, const AgeingSettings &settings = {})
    {
        // The snapshot object lives until the function returns, so the whole calculation runs
        // while it is in place.
        ReadSnapshot snapshot(db.get());
        // Today is passed in as a separate argument; it becomes the day aged to when the filter
        // has no cut-off.
        return Ageing::read(db.get(), filter, settings, QDate::currentDate());
    }

    // The grid's rows as shown: the cells joined by "|".
    static QStringList gridRows(const QTableView *grid)
    {
        // Goes through the model the grid itself uses, so the rows come in the order that sorting
        // has given them.
        QStringList rows;
        const QAbstractItemModel *m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }

private Q_SLOTS:
    // Qt Test calls this once, before the first init().
    void initTestCase()
    {
        qRegisterMetaType<AgeingFilter>();
        m_settings = std::make_unique<TGlobal>(m_dir.filePath(QStringLiteral("hetong.ini")));
        // HETONG_TEST_SRC must name the source folder whose report directory holds the template.
        // If it is unset, the path shrinks to "/report" and shippedTemplate() has nothing there to
        // rely on.
        AgeingReport::setTemplateFolder(qEnvironmentVariable("HETONG_TEST_SRC")
                                        + QStringLiteral("/report"));
    }

    // Qt Test runs this before every test function and, for data-driven ones, before every data
    // row. If the database can't be opened, the test function itself is skipped.
    void init()
    {
        QVERIFY(openDatabase());
        m_prompter = std::make_unique<ScriptedPrompter>();
        contract(QStringLiteral("A1"), jia, 1000, 200, -30, -61);
        contract(QStringLiteral("A2"), jia, 500, 100, -31);
        contract(QStringLiteral("A3"), jia, 300, 300, -200);
        contract(QStringLiteral("B1"), yi, 400, 450, -90);
        contract(QStringLiteral("B2"), yi, 700, 0, -181, -10);
        // The 150 paid is R5 plus R6. Only R5 lies before D-7, so B3 owes 100 today but 200 as of
        // that day.
        contract(QStringLiteral("B3"), yi, 250, 150, -91, -100);
        contract(QStringLiteral("C1"), bing, 600, 0, -3, 20);
        receipt(QStringLiteral("R1"), QStringLiteral("A1"), jia, 200, -20);
        receipt(QStringLiteral("R2"), QStringLiteral("A2"), jia, 100, -7, 10);
        receipt(QStringLiteral("R3"), QStringLiteral("A3"), jia, 300, -100);
        receipt(QStringLiteral("R4"), QStringLiteral("B1"), yi, 450, -10);
        receipt(QStringLiteral("R5"), QStringLiteral("B3"), yi, 50, -60);
        receipt(QStringLiteral("R6"), QStringLiteral("B3"), yi, 100, -5);
    }
    // Also runs after a failed test, so the next init() starts with nothing left open.
    void cleanup()
    {
        m_prompter.reset();
        closeDatabase();
    }

    // With the default edges 30, 60, 90 and 180 an edge belongs to the younger bucket: 30 days
    // give bucket 0 and 31 give bucket 1. Anything over the last edge lands in bucket 4, and a
    // negative age counts as the youngest.
    void buckets_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("bucket");
        QTest::newRow("after the day aged to") << -5 << 0;
        QTest::newRow("same day") << 0 << 0;
        QTest::newRow("exactly 30") << 30 << 0;
        QTest::newRow("31") << 31 << 1;
        QTest::newRow("90") << 90 << 2;
        QTest::newRow("91") << 91 << 3;
        QTest::newRow("180") << 180 << 3;
        QTest::newRow("181") << 181 << 4;
    }
    void buckets()
    {
        QFETCH(int, days);
        QFETCH(int, bucket);
        QCOMPARE(AgeingSettings().bucketOf(days), bucket);
    }

    // The settings' texts; anything that makes no sense gives the default.
    void settings_data()
    {
        QTest::addColumn<QString>("edges");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("grace");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<int>("graceDays");
        const QStringList usual { "0-30天", "31-60天", "61-90天", "91-180天", "180天以上" };
        QTest::newRow("defaults") << "30,60,90,180"
                                  << "qdrq"
                                  << "0" << usual << false << 0;
        // Spaces, the full-width comma and capital letters are accepted. Three edges make four
        // buckets, each starting one day after the previous edge: 0-15, 16-45, 46-365 and over
        // 365.
        QTest::newRow("own buckets, delivery date")
            << " 15, 45 ，365"
            << "JHRQ"
            << "7" << QStringList { "0-15天", "16-45天", "46-365天", "365天以上" } << true << 7;
        // A repeated edge is enough to reject the list, and then all the usual buckets come back,
        // not just the valid part. The unknown date name and the negative grace fall back on their
        // own defaults.
        QTest::newRow("not ascending") << "30,30,90"
                                       << "?"
                                       << "-1" << usual << false << 0;
        QTest::newRow("no number") << "三十"
                                   << ""
                                   << "x" << usual << false << 0;
        // An edge has to be above zero, and 3651 is one more than the longest grace period
        // allowed.
        QTest::newRow("zero") << "0,30"
                              << "qdrq"
                              << "3651" << usual << false << 0;
    }
    void settings()
    {
        QFETCH(QString, edges);
        QFETCH(QString, from);
        QFETCH(QString, grace);
        QFETCH(QStringList, titles);
        QFETCH(bool, delivery);
        QFETCH(int, graceDays);
        // The values are put straight into the object and never saved, so this covers only how
        // fromSettings() interprets them.
        TGlobal g(m_dir.filePath(QStringLiteral("settings.ini")));
        g.ageingEdges = edges;
        g.ageingFrom = from;
        g.overdueGraceDays = grace;
        const AgeingSettings s = AgeingSettings::fromSettings(&g);
        QCOMPARE(s.bucketTitles(), titles);
        QCOMPARE(s.from == AgeingSettings::From::Delivery, delivery);
        QCOMPARE(s.graceDays, graceDays);
    }

    // "保存" of the receivables settings in 其它参数设置: every value is
    // checked first; a refused one changes nothing, in memory or in the file.
    void savingSettings_data()
    {
        QTest::addColumn<QString>("grace");
        QTest::addColumn<QString>("edges");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("storedEdges");
        // The texts are tidied before they are stored: " 3 " becomes "3", and the mixed commas and
        // the space in the edges give "15,45,90".
        QTest::newRow("stored") << " 3 "
                                << "15, 45，90" << QString() << "15,45,90";
        // The edges are valid here and in the next row, yet the defaults remain, which shows that
        // a good value isn't kept when another is refused.
        QTest::newRow("grace not a number") << "三"
                                            << "30"
                                            << "逾期宽限天数“三”不是 0 到 3650 之间的整数！"
                                            << "30,60,90,180";
        QTest::newRow("grace negative") << "-1"
                                        << "30"
                                        << "逾期宽限天数“-1”不是 0 到 3650 之间的整数！"
                                        << "30,60,90,180";
        // The message quotes the rejected text as it was typed.
        QTest::newRow("edges descending")
            << "0"
            << "60,30"
            << "账龄分段“60,30”无效：请填写由小到大的天数，用逗号分开，例如 30,60,90,180！"
            << "30,60,90,180";
        QTest::newRow("edges empty")
            << "0"
            << ""
            << "账龄分段“”无效：请填写由小到大的天数，用逗号分开，例如 30,60,90,180！"
            << "30,60,90,180";
    }
    void savingSettings()
    {
        QFETCH(QString, grace);
        QFETCH(QString, edges);
        QFETCH(QString, refusal);
        QFETCH(QString, storedEdges);
        const QString file = m_dir.filePath(QStringLiteral("saving.ini"));
        // The folder is shared by all rows, so the file left by the "stored" row would otherwise
        // replace the defaults that the refusals are compared with.
        QFile::remove(file);
        TGlobal g(file);
        QString message;
        // The third value, true, chooses the delivery date, which shows up below as "jhrq".
        const bool stored
            = OtherParams::saveReceivablesSettings(&g, { grace, edges, true }, &message);
        QCOMPARE(stored, refusal.isEmpty());
        QCOMPARE(message, refusal);
        // A second object reads the file again, so g shows what is in memory and reread what
        // reached the disk.
        TGlobal reread(file);
        QCOMPARE(g.ageingEdges, storedEdges);
        QCOMPARE(reread.ageingEdges, storedEdges);
        QCOMPARE(reread.ageingFrom, QString(stored ? "jhrq" : "qdrq"));
        // The "3" belongs to the only row that succeeds; another accepted row with a different
        // grace would need a column for it.
        QCOMPARE(reread.overdueGraceDays, QString(stored ? "3" : "0"));
    }

    void byBuyerAndAge_data()
    {
        QTest::addColumn<QString>("buyer");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("cutoff"); // 1: none
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<QStringList>("rows");
        // 甲 owes 800 from A1 at 30 days and 400 from A2 at 31; the settled A3 isn't counted. For 乙
        // the credit of B1 stays in a column of its own: the sum is 100 + 700 = 800, not 750, and
        // B1 isn't among the two contracts.
        QTest::newRow("as of today") << "" << 1 << 1 << 1 << false
                                     << QStringList {
                                            "南京丙方五金厂 600 [600,0,0,0,0] 0 1",
                                            "北京甲方贸易有限公司 1200 [800,400,0,0,0] 0 2",
                                            "上海乙方机电有限公司 800 [0,0,0,100,700] 50 2",
                                            "合计 2600 [1400,400,0,100,700] 50 5",
                                        };
        // Receipts after the day count as unpaid, those of the day (at any
        // hour) as paid; contracts signed after it are left out.
        QTest::newRow("cut-off a week ago") << "" << 1 << 1 << -7 << false
                                            << QStringList {
                                                   "北京甲方贸易有限公司 1200 [1200,0,0,0,0] 0 2",
                                                   "上海乙方机电有限公司 900 [0,0,200,700,0] 50 2",
                                                   "合计 2100 [1200,0,200,700,0] 50 4",
                                               };
        // A1 moves to the third bucket, being 61 days past delivery, and B2 to the first with 10
        // days. A2 has no delivery date and is aged from its signing, 31 days ago. C1 is delivered
        // only in 20 days, so its age is negative and it stays in the first bucket.
        QTest::newRow("from the delivery date")
            << "" << 1 << 1 << 1 << true
            << QStringList {
                   "南京丙方五金厂 600 [600,0,0,0,0] 0 1",
                   "北京甲方贸易有限公司 1200 [0,400,800,0,0] 0 2",
                   "上海乙方机电有限公司 800 [700,0,0,100,0] 50 2",
                   "合计 2600 [1300,400,800,100,0] 50 5",
               };
        // Part of the name is enough to find the buyer, and the total covers only the buyers
        // found.
        QTest::newRow("one buyer") << "乙方" << 1 << 1 << 1 << false
                                   << QStringList { "上海乙方机电有限公司 800 [0,0,0,100,700] 50 2",
                                                    "合计 800 [0,0,0,100,700] 50 2" };
        // The range from D-100 to D-20 drops A3 and B2 as too early and C1 as too late. For 乙 that
        // leaves B3 with 100 and the credit of B1.
        QTest::newRow("signing dates") << "" << -100 << -20 << 1 << false
                                       << QStringList {
                                              "北京甲方贸易有限公司 1200 [800,400,0,0,0] 0 2",
                                              "上海乙方机电有限公司 100 [0,0,0,100,0] 50 1",
                                              "合计 1300 [800,400,0,100,0] 50 3",
                                          };
        // A filter that matches nobody still gives a total, with zeros throughout.
        QTest::newRow("nobody") << "无此买方" << 1 << 1 << 1 << false
                                << QStringList { "合计 0 [0,0,0,0,0] 0 0" };
    }
    void byBuyerAndAge()
    {
        QFETCH(QString, buyer);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, cutoff);
        QFETCH(bool, delivery);
        QFETCH(QStringList, rows);
        AgeingFilter f;
        f.buyer = buyer;
        // Offsets of zero or less are real days; the 1 in the data leaves the filter's date unset.
        if (from <= 0)
            f.from = day(from);
        if (to <= 0)
            f.to = day(to);
        // With D-7, A1 and A2 are 23 and 24 days old and owe 800 + 400 = 1200, as R2 falls on that
        // very day. B3 is 84 days old and owes 200, because R6 came later. B2, at 174 days, is
        // still in the fourth bucket.
        if (cutoff <= 0)
            f.cutoff = day(cutoff);
        AgeingSettings s;
        if (delivery)
            s.from = AgeingSettings::From::Delivery;
        const AgeingResult result = read(f, s);
        // Rows come in the order of the buyers' names (pinyin where the
        // database has the collation): compare them as a set, the total last.
        QStringList got = describe(result);
        // The total is checked and taken off before sorting, which could otherwise move it among
        // the buyers.
        QCOMPARE(got.last(), rows.last());
        got.removeLast();
        rows.removeLast();
        got.sort();
        rows.sort();
        QCOMPARE(got, rows);
        QCOMPARE(result.asOf, cutoff <= 0 ? day(cutoff) : QDate::currentDate());
    }

    // As of today the total is what "合同应收款查询统计" counts.
    void agreesWithTheOwedStatistics()
    {
        const ReceivablesQueries::OwedTotals owed
            = ReceivablesQueries::openOwedPerBuyer(db.get(), QString());
        db->qzqk->close();
        const AgeingResult result = read(AgeingFilter());
        QCOMPARE(result.total.owed, owed.total);
        // Only buyers in the ageing result are looked up; one that it left out would show in the
        // comparison of the totals above.
        for (const AgeingRow &r : result.rows)
            QCOMPARE(r.owed, owed.perBuyer.value(r.buyer));
    }

    // The window: the list, its total row that stays last when sorted, the
    // status figures, a date that is no date, a buyer's double click, the
    // export and the print.
    void window()
    {
        TFormzlfx w;
        // The window lives on the stack, so closing it must not make Qt delete it.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1200, 700);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("应收账龄分析"));
        QCOMPARE(w.model()->titles(),
                 QStringList({ "买方名称", "合同数", "欠款合计", "0-30天", "31-60天", "61-90天",
                               "91-180天", "180天以上", "多收款" }));
        // Three buyers and the total, there without a click on "统计".
        QCOMPARE(w.model()->rowCount(), 4);
        QCOMPARE(w.statusText(QStringLiteral("欠款合计")), QStringLiteral("2600"));
        QCOMPARE(w.statusText(QStringLiteral("多收款合计")), QStringLiteral("50"));
        QCOMPARE(w.statusText(QStringLiteral("买方数")), QStringLiteral("3"));

        // Column 2 is the sum owed. The total of 2600 is the largest figure and would come first
        // if it were sorted along with the buyers.
        w.grid()->sortByColumn(2, Qt::DescendingOrder);
        QCOMPARE(
            gridRows(w.grid()),
            QStringList({ jia + "|2|1200|800|400|0|0|0|0", yi + "|2|800|0|0|0|100|700|50",
                          bing + "|1|600|600|0|0|0|0|0", "合计|5|2600|1400|400|0|100|700|50" }));
        // Column 8 is the credit, and 乙 is the only buyer who has one. Row 3 is the total, which
        // has no buyer and gives an empty name.
        w.grid()->sortByColumn(8, Qt::DescendingOrder);
        QCOMPARE(w.buyerAt(0), yi);
        QCOMPARE(w.buyerAt(3), QString());

        // The sorting holds when the list is read again with a cut-off.
        w.cutoffField()->setText(TextFormat::date(day(-7)));
        // The order is changed before the list is read again, so 900 ahead of 1200 shows that the
        // new rows arrive sorted.
        w.grid()->sortByColumn(2, Qt::AscendingOrder);
        w.button(QStringLiteral("统计"))->click();
        QCOMPARE(gridRows(w.grid()),
                 QStringList({ yi + "|2|900|0|0|200|700|0|50", jia + "|2|1200|1200|0|0|0|0|0",
                               "合计|4|2100|1200|0|200|700|0|50" }));

        w.fromField()->setText(QStringLiteral("上月"));
        // The bad date stops the query before the list is touched, so the three rows of the
        // previous read stay. The field is emptied afterwards so that the steps below aren't
        // refused as well.
        QVERIFY(!w.runQuery());
        QCOMPARE(m_prompter->lastMessage(),
                 QStringLiteral("签订日期从“上月”不是有效的日期，请按 2024-03-05 的格式输入！"));
        QCOMPARE(w.model()->rowCount(), 3);
        w.fromField()->setText(QString());

        QSignalSpy chosen(&w, &TFormzlfx::buyerChosen);
        // Row 2 is the total and must not announce a buyer; row 0 does, whichever column is
        // clicked.
        Q_EMIT w.grid()->doubleClicked(w.model()->index(2, 0));
        QCOMPARE(chosen.size(), 0);
        Q_EMIT w.grid()->doubleClicked(w.model()->index(0, 1));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toString(), yi);
        // The signal carries the filter along with the name, so its receiver knows which cut-off
        // day the figures belong to.
        QCOMPARE(chosen.first().at(1).value<AgeingFilter>().cutoff, std::optional<QDate>(day(-7)));

        QTemporaryDir dir;
        // The replacement opener only reports success, so no spreadsheet program is started. The
        // default is put back right after the export, as the setting is static and would outlast
        // this test.
        GridExport::setOpener([](const QString &) { return true; });
        // Queued before the click, because the export asks for its file name while the click is
        // being handled.
        m_prompter->files << dir.filePath(QStringLiteral("账龄.xlsx"));
        w.button(QStringLiteral("导出Excel"))->click();
        GridExport::setOpener({});
        WorkbookReader book;
        QVERIFY2(book.open(dir.filePath(QStringLiteral("账龄.xlsx"))),
                 qPrintable(book.errorString()));
        // One row of titles, two buyers and the total, in the order the grid shows.
        QCOMPARE(book.rowCount(), 4);
        QCOMPARE(book.row(0), w.model()->titles());
        QCOMPARE(book.row(1), QStringList({ yi, "2", "900", "0", "0", "200", "700", "0", "50" }));
        QCOMPARE(book.row(3),
                 QStringList({ "合计", "4", "2100", "1200", "0", "200", "700", "0", "50" }));

        QString error;
        // The caller owns the preview; a null pointer means failure, with the reason in error.
        std::unique_ptr<ReportPreview> preview(w.createPreview(&error));
        QVERIFY2(preview, qPrintable(error));
        QCOMPARE(preview->pageCount(), 1);
        const ReportRecord page = preview->data().record(0);
        QCOMPARE(page.value(QStringLiteral("khmc01")), yi);
        // The digit after zl is the bucket and the number after the underscore the line on the
        // page: the third bucket of the first buyer, 200.
        QCOMPARE(page.value(QStringLiteral("zl3_01")), QStringLiteral("200"));
        QCOMPARE(page.value(QStringLiteral("dsk01")), QStringLiteral("50"));
        QCOMPARE(page.value(QStringLiteral("hjqk")), QStringLiteral("2100"));
        QCOMPARE(page.value(QStringLiteral("bt5")), QStringLiteral("180天以上"));
        QVERIFY(page.value(QStringLiteral("tj")).contains(TextFormat::date(day(-7))));
    }

    // Pages of twenty buyers, the total on the last; more buckets than the
    // template's five are added into the fifth.
    void printedPages()
    {
        AgeingResult result;
        AgeingSettings s;
        // Five edges make six buckets, one more than the template has columns for.
        s.edges = { 30, 60, 90, 180, 365 };
        for (int i = 0; i < 45; ++i) {
            AgeingRow r;
            r.buyer = QStringLiteral("买方%1").arg(i + 1);
            r.owed = 21;
            // The six amounts add up to the 21 owed, and 45 such buyers give the total of 945.
            r.buckets = { 1, 2, 3, 4, 5, 6 };
            r.contracts = 1;
            result.rows << r;
        }
        result.total.buyer = QStringLiteral("合计");
        result.total.owed = 945;
        const ReportData data = AgeingReport::data(result, s, QStringLiteral("条件"), day(0));
        // 45 buyers fill pages of 20, 20 and 5. Line numbers start again on each page, so buyer 21
        // is khmc01 of the second page and buyer 45 is khmc05 of the third.
        QCOMPARE(data.pageCount(), 3);
        QCOMPARE(data.record(0).value(QStringLiteral("ym")), QStringLiteral("第 1 页 共 3 页"));
        QCOMPARE(data.record(1).value(QStringLiteral("khmc01")), QStringLiteral("买方21"));
        QCOMPARE(data.record(2).value(QStringLiteral("khmc05")), QStringLiteral("买方45"));
        // Lines without a buyer have no entry at all, rather than an empty one.
        QVERIFY(!data.record(2).contains(QStringLiteral("khmc06")));
        // The last two buckets are merged, 5 + 6 = 11, and the heading turns from a range into
        // "over 180 days" to match.
        QCOMPARE(data.record(0).value(QStringLiteral("zl5_01")), QStringLiteral("11"));
        QCOMPARE(data.record(0).value(QStringLiteral("bt5")), QStringLiteral("180天以上"));
        QVERIFY(!data.record(0).contains(QStringLiteral("hjqk")));
        QCOMPARE(data.record(2).value(QStringLiteral("hjqk")), QStringLiteral("945"));
    }

    // The shipped template reads, shows only columns the report fills, and
    // opens in the designer.
    void shippedTemplate()
    {
        QString error;
        // Reads from the folder set in initTestCase().
        const std::optional<ReportTemplate> tmpl
            = ReportTemplate::load(AgeingReport::templateFile(), &error);
        QVERIFY2(tmpl, qPrintable(error));
        QCOMPARE(tmpl->orientation, QPageLayout::Landscape);
        QStringList known;
        for (const ReportField &f : AgeingReport::fields())
            known << f.name;
        // The check goes one way: a field the report offers may be missing from the template, but
        // a name in the template that the report doesn't know fails and is shown in the message.
        for (const QString &field : tmpl->fields())
            QVERIFY2(known.contains(field), qPrintable(field));
        ReportDesigner designer(*tmpl);
        designer.setFields(AgeingReport::fields());
        QCOMPARE(designer.windowTitle().isEmpty(), false);
    }
};

// The class is declared in a source file, so the moc output has to be included after it; without
// that, its meta-object code would be missing when linking.
HETONG_DB_TEST_MAIN(TestAgeing)

#include "tst_ageing.moc"
