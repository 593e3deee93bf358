/*
 * Drives the statistics window the way an operator does, by filling its fields and clicking its
 * buttons, and compares the text in its grids and totals with figures worked out by hand from a
 * small set of data. The contracts and receipts are put in before the window is created, because
 * it reads what is owed as soon as it opens. A click returns before its read has ended, so tests
 * that want the result go through press(), which waits; the tests of refused, replaced and stopped
 * reads click the button directly. Cases that need more data add it first and then press again.
 */
#include "datefield.h"
#include "fixture.h"
#include "gridexport.h"
#include "receivablesqueries.h"
#include "scriptedprompter.h"
#include "tableslock.h"
#include "textformat.h"
#include "tformyskcx.h"
#include "workbookreader.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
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
        // Counted from today because the window's own default period is: day(-30) and day(0) are
        // the texts its two date fields hold on opening.
        return TextFormat::date(QDate::currentDate().addDays(offset));
    }
    // Midnight unless an hour is given, and the hour decides on which side of a limit a receipt
    // falls: at(0) still lies in a period that ends today, at(0, 10) is already past its end.
    static QDateTime at(int offset, int hour = 0)
    {
        return QDateTime(QDate::currentDate().addDays(offset), QTime(hour, 0));
    }

    // The second name begins with the whole of the first, so grouping by a part of the name
    // instead of the full name would merge their 500 and 120.5 into one row.
    const QString beijing = QStringLiteral("北京华信电器有限公司");
    const QString branch = QStringLiteral("北京华信电器有限公司天津分公司");
    const QString nanjing = QStringLiteral("南京恒通五金厂");
    const QString shenzhen = QStringLiteral("深圳宏达机械有限公司");

    // Declared before the window, so that the window is destroyed first even when cleanup() has
    // not reset the two.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TFormyskcx> m_window;

    // The owed list as its grid shows it: "buyer=total".
    QStringList owedRows()
    {
        // Takes the displayed text from the grid's model, so a comparison covers the number format
        // and the order of the rows as well as the amounts.
        QStringList rows;
        const QAbstractItemModel *m = m_window->owedGrid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString() + u'=' + m->index(r, 1).data().toString();
        return rows;
    }

    // Clicks a page's button and waits until the page shows what it read.
    void press(const QString &text, int page)
    {
        // The button is found by its text and page, so the page need not be the current one. The
        // wait also ends when the read fails, which failedRead() relies on.
        m_window->button(text, page)->click();
        QVERIFY(readEnded(m_window.get()));
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each test function and again for each row of its _data
        // table, so all of this is set up anew every time. If a check fails here, the test
        // function itself is skipped.
        QVERIFY(openDatabase());
        // The last two numbers are the amount and what has been paid of it; the debt is their
        // difference: 800 - 300 = 500 for HT-001, 0 for HT-002, -50 for HT-004. The receipts below
        // do not enter into it: those of HT-001 come to 400, yet 500 is expected as owed.
        addContract(QStringLiteral("HT-001"), beijing, 800, 300);
        addContract(QStringLiteral("HT-002"), beijing, 500, 500);
        addContract(QStringLiteral("HT-003"), branch, 120.5, 0);
        addContract(QStringLiteral("HT-004"), nanjing, 400, 450);
        addContract(QStringLiteral("HT-005"), nanjing, 200, 0);
        addContract(QStringLiteral("HT-006"), shenzhen, 300, 300);
        // The dates sit around the limits of the default period: R1 is too old, R2 lies exactly on
        // the first day, R4 on the last day at midnight, R5 ten hours later and R6 on the day
        // after.
        addReceipt(QStringLiteral("R1"), QStringLiteral("HT-001"), beijing, 100, at(-40));
        addReceipt(QStringLiteral("R2"), QStringLiteral("HT-004"), nanjing, 200, at(-30));
        addReceipt(QStringLiteral("R3"), QStringLiteral("HT-001"), beijing, 300, at(-5));
        addReceipt(QStringLiteral("R4"), QStringLiteral("HT-006"), shenzhen, 400, at(0));
        addReceipt(QStringLiteral("R5"), QStringLiteral("HT-005"), nanjing, 50, at(0, 10));
        addReceipt(QStringLiteral("R6"), QStringLiteral("HT-002"), beijing, 60.25, at(1));
        // In place before the window is, so that messages from the window's very first read are
        // recorded too.
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_window = std::make_unique<TFormyskcx>();
        // The unique_ptr owns the window. If closing deleted it as well, the pointer would be left
        // dangling and reset() would delete it a second time.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->resize(1200, 700);
        m_window->show();
        // Lets the read started by opening finish, so that no test mistakes its result, or its
        // readDone signal, for that of its own request.
        QVERIFY(readEnded(m_window.get()));
    }
    void cleanup()
    {
        // The window goes before the prompter and the database it works with. After
        // closingStopsTheRead() the pointer is already null and this reset does nothing.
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
        // A closed query shows that no receipts have been read yet, although the period is already
        // filled in.
        QVERIFY(!db->qhkmx->isOpen());
        // Shenzhen has no row at all, not one of 0, because HT-006 is paid in full.
        QCOMPARE(owedRows(),
                 QStringList({ beijing + "=500", branch + "=120.5", nanjing + "=200" }));
        // 500 + 120.5 + 200; the 50 overpaid on HT-004 is not taken off.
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
        // HT-004 is overpaid by 50 and HT-005 owes 200. The buyer's debt is 200, not 150: each
        // contract is judged by itself before the sum is made.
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
        press(QStringLiteral("统计"), 0);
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
        // The syllables bei, nan, shang, shen give the order R6, R5, R7, R4, and R8 of acme comes
        // last. Comparing character codes would put acme first, as Latin letters come before
        // Chinese characters there. Shenzhen appears among the receipts only, since it owes
        // nothing.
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
        // Added after the window has made its first read, so the new buyers show up only once the
        // buttons below are pressed.
        addContract(QStringLiteral("HT-101"), QStringLiteral("上海机电"), 10, 0);
        addContract(QStringLiteral("HT-102"), QStringLiteral("acme贸易"), 20, 0);
        addReceipt(QStringLiteral("R7"), QStringLiteral("HT-101"), QStringLiteral("上海机电"), 1,
                   at(0));
        addReceipt(QStringLiteral("R8"), QStringLiteral("HT-102"), QStringLiteral("acme贸易"), 2,
                   at(0));
        m_window->owedBuyerField()->setText(buyer);
        press(QStringLiteral("统计"), 0);
        QCOMPARE(owedRows(), owed);

        m_window->pages()->setCurrentIndex(1);
        m_window->receiptBuyerField()->setText(buyer);
        // From today with no end leaves R4 to R8, exactly one receipt for each of five buyers, so
        // the order of the buyers alone fixes the expected list. An end of today would drop R5 and
        // R6.
        m_window->fromField()->setText(day(0));
        m_window->toField()->setText(QString());
        m_window->byBuyerChoice()->setChecked(true);
        press(QStringLiteral("查询"), 1);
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
        // 200 + 300 + 400 = 900. R1 is 40 days old, R5 carries ten o'clock on the last day and R6
        // is dated tomorrow, so all three stay out.
        QTest::newRow("last 30 days by date")
            << "" << day(-30) << day(0) << false << QStringList { "R2", "R3", "R4" } << "900";
        // The same three receipts ordered by buyer: Beijing's R3, Nanjing's R2, Shenzhen's R4. The
        // order must not change the sum.
        QTest::newRow("last 30 days by buyer")
            << "" << day(-30) << day(0) << true << QStringList { "R3", "R2", "R4" } << "900";
        QTest::newRow("no dates") << ""
                                  << ""
                                  << "" << false
                                  << QStringList { "R1", "R2", "R3", "R4", "R5", "R6" }
                                  << "1110.25";
        // The end date is inclusive at midnight: R2, dated exactly 30 days back, still counts,
        // giving 100 + 200.
        QTest::newRow("to alone") << ""
                                  << "" << day(-30) << false << QStringList { "R1", "R2" } << "300";
        // With no end date, the later hour of R5 and the future date of R6 no longer matter: 400 +
        // 50 + 60.25.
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
        press(QStringLiteral("查询"), 1);
        QCOMPARE(columnOf(db->qhkmx, QStringLiteral("zddh")), listed);
        QCOMPARE(m_window->receiptTotalText(), sum);
        // Holds for the "nothing" row as well: an empty result is shown as an empty list with the
        // sum 0 and brings up no message.
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // Fifty contracts owing 99.99 each, fifty receipts of 99.99: both pages
    // and the exported list come to 4999.5, not the 4999.49999999999 that
    // floating-point addition makes of it.
    void sumsAreExact()
    {
        const QString buyer = QStringLiteral("杭州精诚机电有限公司");
        // The receipts are dated today at midnight, so they fall in the default period, which this
        // test leaves in the date fields.
        for (int i = 0; i < 50; ++i) {
            const QString htbh = QStringLiteral("HJ-%1").arg(100 + i);
            addContract(htbh, buyer, 99.99, 0);
            addReceipt(QStringLiteral("R-%1").arg(100 + i), htbh, buyer, 99.99, at(0));
        }
        m_window->owedBuyerField()->setText(QStringLiteral("精诚"));
        press(QStringLiteral("统计"), 0);
        QCOMPARE(owedRows(), QStringList { buyer + QStringLiteral("=4999.5") });
        QCOMPARE(m_window->owedTotalText(), QStringLiteral("4999.5"));

        m_window->pages()->setCurrentIndex(1);
        m_window->receiptBuyerField()->setText(QStringLiteral("精诚"));
        press(QStringLiteral("查询"), 1);
        QCOMPARE(db->qhkmx->rowCount(), 50);
        QCOMPARE(m_window->receiptTotalText(), QStringLiteral("4999.5"));

        QTemporaryDir dir;
        // The replacement ignores its argument and reports success. It is set on GridExport and
        // not on this window, so it has to be taken out again below or later tests would run with
        // it.
        GridExport::setOpener([](const QString &) { return true; });
        m_prompter->files << dir.filePath(QStringLiteral("欠款.xlsx"));
        m_window->exportOwed();
        GridExport::setOpener({});
        WorkbookReader owed;
        QVERIFY2(owed.open(dir.filePath(QStringLiteral("欠款.xlsx"))),
                 qPrintable(owed.errorString()));
        // Row 0 holds the headings, so the only buyer is in row 1. The cell has to carry the exact
        // sum, not merely show it rounded.
        QCOMPARE(owed.row(1), QStringList({ buyer, "4999.5" }));
    }

    // A date condition that is no date is refused at once: no read starts,
    // and the list and sum shown stay.
    void badDate()
    {
        // Fills the page with the default period first, so that there is a list and a sum that a
        // refused request could wrongly clear.
        press(QStringLiteral("查询"), 1);
        m_window->fromField()->setText(QStringLiteral("昨天"));
        // Clicked directly, because the next check is that the refusal happened within the click
        // and left no read running.
        m_window->button(QStringLiteral("查询"), 1)->click();
        QVERIFY(!m_window->isReading());
        QCOMPARE(m_prompter->messages,
                 QStringList { QStringLiteral(
                     "还款日期从“昨天”不是有效的日期，请按 2024-03-05 的格式输入！") });
        QCOMPARE(columnOf(db->qhkmx, QStringLiteral("zddh")), QStringList({ "R2", "R3", "R4" }));
        QCOMPARE(m_window->receiptTotalText(), QStringLiteral("900"));
    }

    // What the window shows, read on its own connection, is what the
    // statements give on the window's connection: the rows, and the exact
    // totals (the fifty contracts of 99.99 make 4999.5 where adding in
    // floating point does not).
    void readsWhatTheStatementsGive_data()
    {
        QTest::addColumn<QString>("buyer");
        QTest::newRow("everyone") << "";
        QTest::newRow("part of a name") << "华信";
        QTest::newRow("inexact in floating point") << "精诚";
    }
    void readsWhatTheStatementsGive()
    {
        QFETCH(QString, buyer);
        const QString jingcheng = QStringLiteral("杭州精诚机电有限公司");
        for (int i = 0; i < 50; ++i) {
            const QString htbh = QStringLiteral("HJ-%1").arg(100 + i);
            addContract(htbh, jingcheng, 99.99, 0);
            addReceipt(QStringLiteral("R-%1").arg(100 + i), htbh, jingcheng, 99.99, at(0));
        }
        m_window->owedBuyerField()->setText(buyer);
        press(QStringLiteral("统计"), 0);
        m_window->pages()->setCurrentIndex(1);
        m_window->receiptBuyerField()->setText(buyer);
        // Only the start is cleared; the end keeps today's date from opening. The filter built
        // below has to match this: an end of today and no start.
        m_window->fromField()->setText(QString());
        press(QStringLiteral("查询"), 1);
        // The shown values are copied before the statements run on the window's connection,
        // because openReceipts() fills the same db->qhkmx that the window's list is taken from.
        // Compared later, the query would only be checked against itself.
        const QStringList owedShown = owedRows();
        const QString owedTotalShown = m_window->owedTotalText();
        const QStringList receiptsShown = columnOf(db->qhkmx, QStringLiteral("zddh"));
        const QString receiptTotalShown = m_window->receiptTotalText();
        QVERIFY(!owedShown.isEmpty());
        QVERIFY(!receiptsShown.isEmpty());

        const ReceivablesQueries::OwedTotals owed
            = ReceivablesQueries::openOwedPerBuyer(db.get(), buyer);
        QStringList owedRead;
        // The query gives the buyers and their order, while the amounts come from the perBuyer
        // map, looked up by name.
        for (int r = 0; r < db->qzqk->rowCount(); ++r) {
            const QString name = db->qzqk->textAt(r, db->qzqk->columnIndex(QStringLiteral("khmc")));
            owedRead << name + u'=' + TextFormat::decimal(owed.perBuyer.value(name));
        }
        QCOMPARE(owedShown, owedRead);
        QCOMPARE(owedTotalShown, TextFormat::decimal(owed.total));
        ReceivablesQueries::ReceiptFilter f;
        f.buyer = buyer;
        f.to = QDate::currentDate();
        const double sum = ReceivablesQueries::openReceipts(db.get(), f);
        QCOMPARE(receiptsShown, columnOf(db->qhkmx, QStringLiteral("zddh")));
        QCOMPARE(receiptTotalShown, TextFormat::decimal(sum));
        if (buyer == QLatin1String("精诚"))
            QCOMPARE(owedTotalShown, QStringLiteral("4999.5"));
    }

    // A second request while one reads replaces it: only the newest result
    // is shown, once. While a read waits for a lock, the page says it reads
    // and its conditions take typing.
    void newestRequestWins_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("asked at once") << false;
        QTest::newRow("first read waits for a lock") << true;
    }
    void newestRequestWins()
    {
        QFETCH(bool, blocked);
        // The row "asked at once" runs on both databases; only the one that needs a blocked read
        // is skipped.
        if (blocked && db->backend() != Backend::Postgres)
            QSKIP("an SQLite reader is never blocked by a lock");
        std::unique_ptr<TablesLock> lock;
        if (blocked)
            lock = std::make_unique<TablesLock>(db->settings(), QStringLiteral("h_htb, h_hkb"));
        // Starts counting after init() has waited for the opening read, so only the two requests
        // below can add to it.
        QSignalSpy done(m_window.get(), &TFormyskcx::readDone);
        m_window->owedBuyerField()->setText(QStringLiteral("恒通"));
        m_window->button(QStringLiteral("统计"), 0)->click();
        // Checked without returning to the event loop: the click itself has to empty the grid and
        // put up the reading text.
        QVERIFY(m_window->isReading());
        QCOMPARE(m_window->owedTotalText(), QStringLiteral("正在读取…"));
        QCOMPARE(m_window->owedGrid()->model()->rowCount(), 0);
        if (blocked) {
            // Gives the read time to get as far as the lock. That it is still running afterwards
            // shows that it is held up and not just slow to start.
            QTest::qWait(300);
            QVERIFY(m_window->isReading());
            QTest::keyClicks(m_window->owedBuyerField(), QStringLiteral("xyz"));
            QCOMPARE(m_window->owedBuyerField()->text(), QStringLiteral("恒通xyz"));
        }
        // Replaces the whole text, including the typed xyz, while the first read may still be
        // under way.
        m_window->owedBuyerField()->setText(QStringLiteral("华信"));
        m_window->button(QStringLiteral("统计"), 0)->click();
        if (blocked) {
            QTest::qWait(300);
            QVERIFY(m_window->isReading());
            // Has to come before the wait below, since the read cannot end while the tables are
            // locked.
            QVERIFY(lock->release());
        }
        QVERIFY(readEnded(m_window.get()));
        // Two clicks, one signal: the replaced request must not announce a result of its own.
        QCOMPARE(done.count(), 1);
        QCOMPARE(
            owedRows(),
            QStringList({ beijing + QStringLiteral("=500"), branch + QStringLiteral("=120.5") }));
        QCOMPARE(m_window->owedTotalText(), QStringLiteral("620.5"));
        QVERIFY(m_prompter->messages.isEmpty());
        if (lock)
            QVERIFY(!lock->forced());
    }

    // Closing the window while its read waits for a lock stops the read
    // instead of waiting for the lock.
    void closingStopsTheRead_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("owed") << 0;
        QTest::newRow("receipts") << 1;
    }
    void closingStopsTheRead()
    {
        QFETCH(int, page);
        if (db->backend() != Backend::Postgres)
            QSKIP("an SQLite reader is never blocked by a lock");
        // Both tables are locked, so the same lock holds up the read of either page.
        TablesLock lock(db->settings(), QStringLiteral("h_htb, h_hkb"));
        m_window->pages()->setCurrentIndex(page);
        m_window->button(page == 0 ? QStringLiteral("统计") : QStringLiteral("查询"), page)
            ->click();
        QTest::qWait(300);
        QVERIFY(m_window->isReading());
        QCOMPARE(page == 0 ? m_window->owedTotalText() : m_window->receiptTotalText(),
                 QStringLiteral("正在读取…"));
        // Destroys the window while the lock is still held; it is not released first, so a window
        // that waited for its read would be stuck here.
        m_window.reset();
        QVERIFY(!lock.forced());
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // A read that fails is reported; its page shows nothing rather than
    // part of it.
    void failedRead()
    {
        // Reads the owed page while the table still exists, so that the last check can show that
        // the failure on the other page left it alone.
        press(QStringLiteral("统计"), 0);
        QVERIFY(m_window->owedGrid()->model()->rowCount() > 0);
        QVERIFY(QSqlQuery(db->connection()).exec(QStringLiteral("drop table h_hkb")));
        m_window->pages()->setCurrentIndex(1);
        press(QStringLiteral("查询"), 1);
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(!db->qhkmx->isOpen());
        // The query is closed and the grid and sum are back to empty, so no rows of a
        // half-finished read can be taken for a result.
        QCOMPARE(m_window->receiptGrid()->model()->rowCount(), 0);
        QCOMPARE(m_window->receiptTotalText(), QStringLiteral("0"));
        // The other page keeps what it shows.
        QCOMPARE(m_window->owedTotalText(), QStringLiteral("820.5"));
    }

    // Each page exports its own list, as its grid shows it.
    void exportPages()
    {
        QTemporaryDir dir;
        GridExport::setOpener([](const QString &) { return true; });
        // Two names for three clicks on the export buttons: the click on the empty receipts page
        // must not ask for a file, or it would use up the second name.
        m_prompter->files << dir.filePath(QStringLiteral("欠款.xlsx"))
                          << dir.filePath(QStringLiteral("还款.xlsx"));
        m_window->button(QStringLiteral("导出Excel"), 0)->click();
        m_window->pages()->setCurrentIndex(1);
        // An empty list asks nothing.
        m_window->button(QStringLiteral("导出Excel"), 1)->click();
        // Only the export of the owed page has asked for a file so far.
        QCOMPARE(m_prompter->fileCaptions.size(), 1);
        press(QStringLiteral("查询"), 1);
        m_window->button(QStringLiteral("导出Excel"), 1)->click();
        GridExport::setOpener({});

        WorkbookReader owed;
        QVERIFY2(owed.open(dir.filePath(QStringLiteral("欠款.xlsx"))),
                 qPrintable(owed.errorString()));
        QCOMPARE(owed.row(0), QStringList({ "买方名称", "总欠款金额" }));
        QCOMPARE(owed.row(2), QStringList({ branch, "120.5" }));
        // The headings and three buyers; the total under the list is not exported as a row.
        QCOMPARE(owed.rowCount(), 4);
        WorkbookReader paid;
        QVERIFY2(paid.open(dir.filePath(QStringLiteral("还款.xlsx"))),
                 qPrintable(paid.errorString()));
        QCOMPARE(paid.row(0),
                 QStringList({ "自动单号", "手动单号", "合同编号", "客户姓名", "联系电话", "摘要",
                               "还款金额", "还款日期", "操作员" }));
        // The headings and R2, R3 and R4 of the default period, in the order of the grid.
        QCOMPARE(paid.rowCount(), 4);
        QCOMPARE(paid.cell(1, 0), QStringLiteral("R2"));
    }
};

HETONG_DB_TEST_MAIN(TestStatistics)

#include "tst_statistics.moc"
