/*
 * Drives the contract list window as a user would, through its condition fields, buttons and grid,
 * and compares the result with contracts put into a database by a fixture. The rows are read
 * synchronously into the query behind the grid, one page at a time, while the count and total
 * arrive later, so a test waits for those figures before comparing them. Editors opened from the
 * list are modal: their handler has to be registered with ModalDriver before the button is
 * clicked, because the click returns only once the dialog has closed. Questions and file names are
 * answered by the fixture's prompter, which also records them.
 */
#include "contractfixture.h"
#include "contractform.h"
#include "contractprinter.h"
#include "datefield.h"
#include "gridexport.h"
#include "modaldriver.h"
#include "statuspanels.h"
#include "textformat.h"
#include "tformhtcx.h"
#include "tformxzhtr.h"
#include "workbookreader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// The contract list: its conditions, the count and total that always cover
// the rows shown, the editor opened from it, deleting and exporting.
class TestContractList : public QObject
{
    Q_OBJECT

    std::unique_ptr<ContractFixture> m_fx;

    // The count and total follow the list, read on a connection of their
    // own; true once they are shown.
    static bool figuresShown(const TFormhtcx &w)
    {
        // Waiting keeps the event loop running, which is how the background result gets into the
        // window. The wait ends as soon as the figures are in and gives false after 20 seconds, so
        // callers must check the result.
        return QTest::qWaitFor([&w] { return !w.figuresPending(); }, 20000);
    }

    // Five contracts: three of one buyer (one signed later in the day of the
    // range's end), one whose name holds that buyer's name inside, one more.
    // Buyers follow in pinyin order (上 shang, 苏 su), names in letters
    // after them; by code points Wuxi would come first.
    void addFive()
    {
        // The amounts double from row to row, so a total tells which rows went into it: 700 can
        // only be A, B and C (100 + 200 + 400), and 3100 is all five.
        m_fx->insertContract(QStringLiteral("A"), QStringLiteral("上海宏达"), QDate(2024, 3, 1),
                             100);
        m_fx->insertContract(QStringLiteral("B"), QStringLiteral("上海宏达"), QDate(2024, 3, 5),
                             200);
        // The half past ten matters: a range ending on 2024-03-05 without a time ends at midnight
        // and takes in B but not C.
        m_fx->insertContract(QStringLiteral("C"), QStringLiteral("上海宏达"),
                             QDateTime(QDate(2024, 3, 5), QTime(10, 30)), 400);
        m_fx->insertContract(QStringLiteral("D"), QStringLiteral("苏州上海贸易"), QDate(2024, 3, 3),
                             800);
        m_fx->insertContract(QStringLiteral("E"), QStringLiteral("Wuxi华信"), QDate(2024, 2, 20),
                             1600);
    }

    // n contracts of three buyers over a few dates, amounts 1 to n.
    void addMany(int n)
    {
        // The remainder picks the buyer, so contract 1 goes to the second name and contract 3 to
        // the first. The names are spread over the sort order, which mixes the insertion order
        // with the list's order.
        const QStringList buyers { QStringLiteral("上海宏达"), QStringLiteral("北京鑫源"),
                                   QStringLiteral("Wuxi华信") };
        // Buyer and date repeat together every 21 contracts: 1 and 22 are both of 北京鑫源 on 2
        // January. Such ties are ordered by iid alone, which puts the order across page borders to
        // the test. Keys are padded to four digits, as in M0007.
        for (int i = 1; i <= n; ++i)
            m_fx->insertContract(QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')),
                                 buyers.at(i % 3), QDate(2024, 1, 1 + i % 7), i);
    }

    // The keys of every contract in the list's order, read at once.
    QStringList wholeList() const
    {
        // Uses a query object other than the list's qhtcx, so the rows and the current row under
        // test are left as they are.
        Query *q = m_fx->db.qcx;
        // The buyer goes through the dialect's name ordering, as the plain column would not give
        // pinyin order on its own. The iid at the end settles ties, so the expected order is the
        // same at each run.
        q->prepare(QStringLiteral("select zddjh from h_htb order by %1, qdrq, iid")
                       .arg(m_fx->db.dialect().byName(QStringLiteral("khmc"))));
        q->open();
        QStringList keys;
        for (q->first(); !q->eof(); q->next())
            keys << q->text(QStringLiteral("zddjh"));
        q->close();
        return keys;
    }

    // Gives the rows read so far and no more: for a list longer than a page the result is shorter
    // than wholeList() until the grid has fetched the rest.
    static QStringList listedKeys()
    {
        Query *q = Tdbhouse::instance()->qhtcx;
        QStringList keys;
        for (int r = 0; r < q->rowCount(); ++r)
            keys << q->textAt(r, q->columnIndex(QStringLiteral("zddjh")));
        return keys;
    }

    // Joins the keys without a separator. With the one-letter keys of addFive() the length of the
    // text is therefore the number of rows, and conditions() relies on that.
    static QString listed()
    {
        Query *q = Tdbhouse::instance()->qhtcx;
        QString keys;
        for (int r = 0; r < q->rowCount(); ++r)
            keys += q->textAt(r, q->columnIndex(QStringLiteral("zddjh")));
        return keys;
    }

    // Fills in the fields without running a query. The conditions take effect at the next click on
    // 查询, call of runQuery() or first show of the window.
    static void setConditions(TFormhtcx &w,
                              const QString &khmc,
                              const QString &htbh,
                              const QString &from,
                              const QString &to)
    {
        w.customerField()->setText(khmc);
        w.numberField()->setText(htbh);
        w.fromField()->setText(from);
        w.toField()->setText(to);
    }

    // The window shown with every condition cleared: it lists every
    // contract.
    static bool showWholeList(TFormhtcx &w)
    {
        // Must come before show(), which runs the query with the conditions as they stand. A fresh
        // window holds the last thirty days, and those would leave out the sample contracts of
        // 2024.
        setConditions(w, QString(), QString(), QString(), QString());
        w.show();
        // Clicks computed from cell positions need a window that is really on the screen, and the
        // tests that follow compare figures, so both are awaited here.
        return QTest::qWaitForWindowExposed(&w) && figuresShown(w);
    }

    // The row counts from 0 and has to be read already and scrolled into view, otherwise its
    // rectangle lies outside the visible area and the click hits nothing useful.
    static void clickRow(TFormhtcx &w, int row)
    {
        QTableView *g = w.grid();
        const QRect r = g->visualRect(g->model()->index(row, 1));
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the table view around it.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }

private Q_SLOTS:
    // Runs before each test function and again for each data row, so the expected counts start
    // from a database without contracts of earlier rows.
    void init() { m_fx = std::make_unique<ContractFixture>(); }
    void cleanup()
    {
        // The opener is static and would outlive the test, while exportWritesTheList() installs
        // one that refers to a local list. Clearing it here keeps a later export from calling into
        // a variable that is gone.
        GridExport::setOpener({});
        m_fx.reset();
    }

    // The range includes its first day: on 31 May it starts on 1 May, so a contract signed 30 days
    // ago is listed and one signed 31 days ago is not.
    void opensWithTheLastThirtyDays()
    {
        const QDate today = QDate::currentDate();
        m_fx->insertContract(QStringLiteral("OLD"), QStringLiteral("甲"), today.addDays(-31), 1);
        m_fx->insertContract(QStringLiteral("NEW"), QStringLiteral("甲"), today.addDays(-30), 2);
        TFormhtcx w;
        QCOMPARE(w.objectName(), QStringLiteral("TFormhtcx"));
        QCOMPARE(w.windowTitle(), QStringLiteral("合同管理"));
        QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
        // The window lives on the stack here. With the attribute left on, the close caused by 返回
        // would delete an object that was not allocated with new.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QCOMPARE(w.fromField()->text(), TextFormat::date(today.addDays(-30)));
        QCOMPARE(w.toField()->text(), TextFormat::date(today));
        QCOMPARE(listed(), QStringLiteral("NEW"));
        QVERIFY(!w.fromField()->button()->isVisible());
        w.button(QStringLiteral("返回"))->click();
        // Leaving the window also closes the list's query, so a test that needs rows after the
        // close could not read them from qhtcx.
        QVERIFY(!m_fx->db.qhtcx->isOpen());
    }

    // Pins column positions by index, so adding or moving a column means adjusting the numbers
    // here along with the column list.
    void gridColumns()
    {
        TFormhtcx w;
        const QList<GridColumn> &cols = TFormhtcx::columns();
        QCOMPARE(cols.size(), 54);
        QAbstractItemModel *m = w.grid()->model();
        QCOMPARE(m->columnCount(), 54);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("卖方"));
        QCOMPARE(m->headerData(20, Qt::Horizontal).toString(), QStringLiteral("sl3"));
        QCOMPARE(cols[32].field, QStringLiteral("dj5"));
        QCOMPARE(m->headerData(45, Qt::Horizontal).toString(), QStringLiteral("委拖代理人"));
        QCOMPARE(m->headerData(53, Qt::Horizontal).toString(), QStringLiteral("厂家传真"));
        // 80 pixels each; a column whose values or title need more is wider.
        const QFontMetrics fm = w.grid()->fontMetrics();
        for (int c = 0; c < 54; ++c) {
            QVERIFY(w.grid()->columnWidth(c) >= 80);
            // Titles between 60 and 80 pixels are left out of the exact check, since header
            // margins may already push them over the standard width. Columns with a sample text
            // are sized by that sample.
            if (cols[c].sample.isEmpty() && fm.horizontalAdvance(cols[c].title) < 60)
                QCOMPARE(w.grid()->columnWidth(c), 80);
        }
        const QString number = QStringLiteral("HT2026-000001");
        const QString buyer = QStringLiteral("北京鑫源化工有限公司");
        // These columns have to show a full contract number or a long company name uncut; equal
        // width would not do, as a cell needs some room beside its text.
        QVERIFY(w.grid()->columnWidth(2) > fm.horizontalAdvance(number));
        QVERIFY(w.grid()->columnWidth(1) > fm.horizontalAdvance(buyer));
        QVERIFY(w.grid()->columnWidth(42) > fm.horizontalAdvance(buyer));
    }

    // Each row gives four conditions, the keys expected in list order, and their total. An empty
    // condition does not restrict the list.
    void conditions_data()
    {
        QTest::addColumn<QString>("khmc");
        QTest::addColumn<QString>("htbh");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("total");
        QTest::newRow("none: all, by buyer and date") << ""
                                                      << ""
                                                      << ""
                                                      << ""
                                                      << "ABCDE"
                                                      << "3100";
        QTest::newRow("beginning of the name") << "上海"
                                               << ""
                                               << ""
                                               << ""
                                               << "ABC"
                                               << "700";
        QTest::newRow("letters in another case") << "wUXI"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "E"
                                                 << "1600";
        // Names are matched from their beginning: 宏达 stands inside three of them and still finds
        // none. The total of an empty list is shown as 0, not left blank.
        QTest::newRow("inside the name finds nothing") << "宏达"
                                                       << ""
                                                       << ""
                                                       << ""
                                                       << ""
                                                       << "0";
        // An underscore typed by the user stands for one character, so 上_宏 matches names beginning
        // with 上海宏.
        QTest::newRow("typed wildcard") << "上_宏"
                                        << ""
                                        << ""
                                        << ""
                                        << "ABC"
                                        << "700";
        QTest::newRow("whole number") << ""
                                      << "HT-B"
                                      << ""
                                      << ""
                                      << "B"
                                      << "200";
        // Unlike the buyer, the contract number has to match in full: the common beginning HT-
        // finds nothing.
        QTest::newRow("part of a number") << ""
                                          << "HT-"
                                          << ""
                                          << ""
                                          << ""
                                          << "0";
        // The first day counts: D, signed on that day, is in, which gives 200 + 400 + 800 = 1400.
        QTest::newRow("from") << ""
                              << ""
                              << "2024-03-03"
                              << ""
                              << "BCD"
                              << "1400";
        // Without a time the end is 00:00 of that day. B, stored at midnight, is in and C at 10:30
        // is out: 3100 - 400 = 2700.
        QTest::newRow("to: that day's midnight") << ""
                                                 << ""
                                                 << ""
                                                 << "2024-03-05"
                                                 << "ABDE"
                                                 << "2700";
        QTest::newRow("to with a time") << ""
                                        << ""
                                        << ""
                                        << "2024-03-05 23:59:59"
                                        << "ABCDE"
                                        << "3100";
        // The conditions narrow the list together, and a date typed without leading zeros is
        // accepted.
        QTest::newRow("all four") << "上海"
                                  << "HT-A"
                                  << "2024-03-01"
                                  << "2024-3-3"
                                  << "A"
                                  << "100";
    }
    void conditions()
    {
        QFETCH(QString, khmc);
        QFETCH(QString, htbh);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, keys);
        QFETCH(QString, total);
        addFive();
        TFormhtcx w;
        setConditions(w, khmc, htbh, from, to);
        w.button(QStringLiteral("查询"))->click();
        // The rows are there as soon as the click returns; only the figures compared further down
        // need a wait.
        QCOMPARE(listed(), keys);
        QCOMPARE(w.grid()->model()->rowCount(), int(keys.size()));
        QVERIFY(figuresShown(w));
        QCOMPARE(w.statusPanels()->countText(), QString::number(keys.size()));
        QCOMPARE(w.statusPanels()->totalText(), total);
    }

    // A condition that cannot be read as a date stops the query before it touches the list. The
    // earlier rows, count and total stay, and the message quotes the text as typed.
    void conditionThatIsNoDateChangesNothing()
    {
        addFive();
        TFormhtcx w;
        setConditions(w, QString(), QString(), QString(), QString());
        // A first query with good conditions is needed, as otherwise there would be no list to
        // find unchanged afterwards.
        QVERIFY(w.runQuery());
        w.toField()->setText(QStringLiteral("2024-13-01"));
        w.button(QStringLiteral("查询"))->click();
        QVERIFY(m_fx->prompter.lastMessage().contains(QStringLiteral("“2024-13-01”")));
        QCOMPARE(listed(), QStringLiteral("ABCDE"));
        QVERIFY(figuresShown(w));
        QCOMPARE(w.statusPanels()->countText(), QStringLiteral("5"));
        QCOMPARE(w.statusPanels()->totalText(), QStringLiteral("3100"));
    }

    void clickMovesTheCurrentRow()
    {
        addFive();
        TFormhtcx w;
        QVERIFY(showWholeList(w));
        clickRow(w, 3);
        // Row 3 of ABCDE is D. The query behind the grid has to follow the click, because the
        // commands work on its current row.
        QCOMPARE(m_fx->db.qhtcx->text(QStringLiteral("zddjh")), QStringLiteral("D"));
    }

    // The editor saves; the list shows the saved contract with a count and
    // total that include it, and stands on it.
    void editorSavesRefreshTheList()
    {
        addFive();
        // A new contract takes its seller from this setting. Left empty, the save would be refused
        // for want of a seller.
        m_fx->settings.strcjxx = QStringLiteral("江南机电");
        TFormhtcx w;
        QVERIFY(showWholeList(w));
        clickRow(w, 3);

        // The editor is driven while it is modal; what it showed is checked
        // once it has closed.
        TFormxzhtr::Mode mode = TFormxzhtr::Mode::Change;
        ModalDriver::onNextModal([&mode](QWidget *m) {
            auto *e = qobject_cast<TFormxzhtr *>(m);
            if (!e) {
                // Some other dialog, a message for example, is closed at once; left open it would
                // keep the click on the button from returning and hang the test.
                static_cast<QDialog *>(m)->reject();
                return;
            }
            mode = e->mode();
            e->form()->edit(QStringLiteral("khmc"))->setText(QStringLiteral("徐州新客户"));
            // 4 at a price of 25 makes an amount of 100, which takes the total from 3100 to 3200
            // below.
            e->form()->edit(QStringLiteral("sl1"))->setText(QStringLiteral("4"));
            e->form()->edit(QStringLiteral("dj1"))->setText(QStringLiteral("25"));
            e->saveButton()->click();
            e->closeButton()->click();
        });
        w.button(QStringLiteral("新增"))->click();
        // The variable started as Change, so finding New shows that the handler met the editor and
        // not some other dialog.
        QCOMPARE(mode, TFormxzhtr::Mode::New);
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("新增成功！"));
        QVERIFY(figuresShown(w));
        QCOMPARE(w.statusPanels()->countText(), QStringLiteral("6"));
        QCOMPARE(w.statusPanels()->totalText(), QStringLiteral("3200"));
        QCOMPARE(w.grid()->model()->rowCount(), 6);
        QCOMPARE(m_fx->db.qhtcx->text(QStringLiteral("khmc")), QStringLiteral("徐州新客户"));
        // 徐州 (xu) sorts after 苏州 (su) and before the names in letters, so the new contract takes
        // row 4 and D is still in row 3.
        clickRow(w, 3);
        QCOMPARE(m_fx->db.qhtcx->text(QStringLiteral("zddjh")), QStringLiteral("D"));

        // Change the clicked contract: the editor holds it, the list comes
        // back on it.
        QString loaded;
        bool closed = false;
        ModalDriver::onNextModal([&](QWidget *m) {
            auto *e = qobject_cast<TFormxzhtr *>(m);
            if (!e) {
                static_cast<QDialog *>(m)->reject();
                return;
            }
            mode = e->mode();
            loaded = e->form()->edit(QStringLiteral("zddjh"))->text();
            // The total amount is set directly. D goes from 800 to 900, so the list's total goes
            // from 3200 to 3300.
            e->form()->edit(QStringLiteral("zje"))->setText(QStringLiteral("900"));
            e->saveButton()->click();
            // A successful change closes the editor by itself. Should it stay open, it is rejected
            // here, so that the test fails at its check on closed instead of waiting for ever.
            closed = !e->isVisible();
            if (!closed)
                e->reject();
        });
        w.button(QStringLiteral("修改"))->click();
        QCOMPARE(mode, TFormxzhtr::Mode::Change);
        QCOMPARE(loaded, QStringLiteral("D"));
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("修改成功！"));
        QVERIFY(closed);
        QCOMPARE(m_fx->db.qhtcx->text(QStringLiteral("zddjh")), QStringLiteral("D"));
        QCOMPARE(m_fx->db.qhtcx->number(QStringLiteral("zje")), 900.0);
        QVERIFY(figuresShown(w));
        QCOMPARE(w.statusPanels()->totalText(), QStringLiteral("3300"));
    }

    // The editors the list opens, for a new and for a stored contract, print
    // with the list's printer.
    void editorsPrintWithTheListsPrinter()
    {
        addFive();
        // Does nothing on purpose: only its address counts, which is compared with the printer the
        // editor reports. It is declared before the window and so outlives it.
        struct Idle : ContractPrinter
        {
            void printPreview(TFormxzhtr *) override { }
            void designReport(TFormxzhtr *) override { }
        } printer;
        TFormhtcx w;
        w.setPrinter(&printer);
        QVERIFY(showWholeList(w));
        // 修改 needs a current row, 新增 does not; the click serves the second round of the loop.
        clickRow(w, 1);
        for (const QString &button : { QStringLiteral("新增"), QStringLiteral("修改") }) {
            ContractPrinter *used = nullptr;
            ModalDriver::onNextModal([&used](QWidget *m) {
                if (auto *e = qobject_cast<TFormxzhtr *>(m))
                    used = e->printer();
                // Editor or not, the dialog is closed without saving. If it was not the editor,
                // used stays null and the check names the button that failed.
                static_cast<QDialog *>(m)->reject();
            });
            w.button(button)->click();
            QVERIFY2(used == &printer, qPrintable(button));
        }
    }

    // The count and total are read in the background: a row deleted before
    // they are shown is not counted, and neither is one deleted after.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("figuresFirst");
        QTest::newRow("no") << false << true;
        QTest::newRow("yes, before the count is shown") << true << false;
        QTest::newRow("yes, after the count is shown") << true << true;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, answer);
        QFETCH(bool, figuresFirst);
        addFive();
        m_fx->insertReceipt(QStringLiteral("HK24030500100001"), QStringLiteral("HT-B"), 50);
        TFormhtcx w;
        setConditions(w, QString(), QString(), QString(), QString());
        QVERIFY(w.runQuery());
        // No event has been processed since runQuery(), so the figures cannot have arrived yet and
        // the count panel is still blank. A wait placed before this line would break the check.
        QCOMPARE(w.figuresPending(), true);
        QCOMPARE(w.statusPanels()->countText(), QString());
        if (figuresFirst)
            QVERIFY(figuresShown(w));
        // Row 1 is B, the contract that has the receipt. The window is not shown in this test, so
        // the row is set in the query and not by a click.
        m_fx->db.qhtcx->setRow(1);
        // The answer has to be in place before the click, since the question is asked and answered
        // while the click is running.
        m_fx->prompter.answers = { answer };
        w.button(QStringLiteral("删除"))->click();
        QCOMPARE(m_fx->prompter.questions,
                 QStringList { QStringLiteral("您确定要删除选中的这条记录吗？") });
        QCOMPARE(listed(), answer ? QStringLiteral("ACDE") : QStringLiteral("ABCDE"));
        QVERIFY(figuresShown(w));
        QCOMPARE(w.statusPanels()->countText(), answer ? QStringLiteral("4") : QStringLiteral("5"));
        // Without B's 200 the total is 2900. With figuresFirst false the deletion falls while the
        // figures are still being read, and the result has to be the same.
        QCOMPARE(w.statusPanels()->totalText(),
                 answer ? QStringLiteral("2900") : QStringLiteral("3100"));
        QCOMPARE(m_fx->count(QStringLiteral("h_hkb")), 1); // its payments stay
    }

    // With no rows "修改", "删除" and "导出Excel" do nothing and say nothing.
    void commandsNeedARow()
    {
        addFive();
        TFormhtcx w;
        // No buyer's name begins with this text, so the list is open but empty.
        setConditions(w, QStringLiteral("没有"), QString(), QString(), QString());
        QVERIFY(w.runQuery());
        bool opened = false;
        ModalDriver::onNextModal(
            [&opened](QWidget *m) {
                opened = true;
                static_cast<QDialog *>(m)->reject();
            },
            200);
        for (const char *b : { "修改", "删除", "导出Excel" })
            w.button(QString::fromUtf8(b))->click();
        // Gives a dialog that opens late the time to reach the handler; checked at once, opened
        // could be false just because nothing had run yet.
        QTest::qWait(300);
        QVERIFY(!opened);
        QVERIFY(m_fx->prompter.questions.isEmpty());
        QVERIFY(m_fx->prompter.fileCaptions.isEmpty());
        QVERIFY(m_fx->prompter.messages.isEmpty());
        QCOMPARE(m_fx->count(QStringLiteral("h_htb")), 5);
    }

    // More contracts than a page of the list: the count and total cover
    // them all from the start, the grid reads the rest as it is scrolled to
    // the end, in the order of the whole statement.
    void aLongListIsReadAsItIsScrolled()
    {
        // More than two pages, so at least two further reads are needed after the first. If a page
        // held 100 rows there would be 250 contracts.
        const int n = 2 * ContractQueries::listPageSize + 50;
        addMany(n);
        TFormhtcx w;
        QVERIFY(showWholeList(w));
        QAbstractItemModel *m = w.grid()->model();
        QVERIFY(figuresShown(w));
        QCOMPARE(w.statusPanels()->countText(), QString::number(n));
        // The amounts run from 1 to n, so their sum is n(n + 1) / 2: 31375 for 250 contracts. It
        // is expected while the grid still holds a single page.
        QCOMPARE(w.statusPanels()->totalText(), QString::number(n * (n + 1) / 2));
        QCOMPARE(m->rowCount(), ContractQueries::listPageSize);
        QVERIFY(m->canFetchMore(QModelIndex()));
        // The pages are read in the background while the window goes on.
        QElapsedTimer waited;
        waited.start();
        // Each round goes to the bottom of what is there, which makes the grid ask for more, then
        // lets events run so the page can arrive. The time limit turns a stalled read into a
        // failed comparison instead of an endless loop.
        while (m->rowCount() < n && waited.elapsed() < 30000) {
            w.grid()->scrollToBottom();
            QTest::qWait(5);
        }
        QCOMPARE(m->rowCount(), n);
        QVERIFY(!m->canFetchMore(QModelIndex()));
        // Comparing the whole sequence finds rows repeated or skipped where two pages meet, which
        // the row count alone could miss.
        QCOMPARE(listedKeys(), wholeList());
    }

    // A contract saved that the list holds beyond its first page: the list
    // is read again from its first page and reads on to the saved row.
    void savedRowBeyondTheFirstPage()
    {
        const int n = 2 * ContractQueries::listPageSize + 50;
        addMany(n);
        m_fx->settings.strcjxx = QStringLiteral("江南机电");
        TFormhtcx w;
        QVERIFY(showWholeList(w));
        // Letters sort after the Chinese names: the new row comes last.
        const QString buyer = QStringLiteral("Zz最后的客户");
        ModalDriver::onNextModal([&buyer](QWidget *m) {
            auto *e = qobject_cast<TFormxzhtr *>(m);
            if (!e) {
                static_cast<QDialog *>(m)->reject();
                return;
            }
            e->form()->edit(QStringLiteral("khmc"))->setText(buyer);
            e->form()->edit(QStringLiteral("sl1"))->setText(QStringLiteral("1"));
            e->form()->edit(QStringLiteral("dj1"))->setText(QStringLiteral("5"));
            e->saveButton()->click();
            e->closeButton()->click();
        });
        w.button(QStringLiteral("新增"))->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("新增成功！"));
        QVERIFY(figuresShown(w));
        QCOMPARE(w.statusPanels()->countText(), QString::number(n + 1));
        Query *q = m_fx->db.qhtcx;
        QCOMPARE(q->text(QStringLiteral("khmc")), buyer);
        // Rows count from 0, so row n is the last of n + 1. To stand there the list must have read
        // all its pages.
        QCOMPARE(q->row(), n);
        QCOMPARE(w.grid()->currentIndex().row(), n);
        QCOMPARE(listedKeys(), wholeList().mid(0, q->rowCount()));
    }

    // A contract changed from the list goes back into its row, and the
    // total follows its amount, without the list being read again (a
    // contract another operator added meanwhile shows at the next query).
    // A change of the buyer or the signing date moves the contract in the
    // list's order: the list is read again and stands on it.
    void changedContractStaysInItsRow_data()
    {
        // readAgain is true for exactly the fields the list is sorted by, buyer and signing date.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("amount") << "zje"
                                << "950" << false;
        QTest::newRow("contract number") << "htbh"
                                         << "HT-B 补充" << false;
        QTest::newRow("buyer") << "khmc"
                               << "北京新客户" << true;
        // The new date still leaves B between A and C, so its neighbours do not change. That the
        // list was read again shows by the contract added meanwhile.
        QTest::newRow("signing date") << "qdrq"
                                      << "2024-03-02" << true;
    }
    void changedContractStaysInItsRow()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, readAgain);
        addFive();
        m_fx->settings.strcjxx = QStringLiteral("江南机电");
        TFormhtcx w;
        QVERIFY(showWholeList(w));
        clickRow(w, 1);
        QCOMPARE(m_fx->db.qhtcx->text(QStringLiteral("zddjh")), QStringLiteral("B"));
        ModalDriver::onNextModal([&](QWidget *m) {
            auto *e = qobject_cast<TFormxzhtr *>(m);
            if (!e) {
                static_cast<QDialog *>(m)->reject();
                return;
            }
            // Stored while the editor is open, after the list was read, as another operator would.
            // Its buyer (an) sorts first, so a list read again begins with F and one left alone
            // does not hold it.
            m_fx->insertContract(QStringLiteral("F"), QStringLiteral("安达公司"), QDate(2024, 3, 4),
                                 3000);
            e->form()->edit(field)->setText(value);
            e->saveButton()->click();
            if (e->isVisible())
                e->reject();
        });
        w.button(QStringLiteral("修改"))->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("修改成功！"));
        Query *q = m_fx->db.qhtcx;
        QCOMPARE(q->text(QStringLiteral("zddjh")), QStringLiteral("B"));
        // Only the beginning is compared, so a stored value that is shown with more behind it,
        // such as a time after the date, still matches.
        QCOMPARE(q->text(field).left(value.size()), value);
        QCOMPARE(w.grid()->currentIndex().row(), q->row());
        const double amount = field == QLatin1String("zje") ? 950 : 200;
        if (readAgain) {
            QCOMPARE(listedKeys(), wholeList());
            QVERIFY(figuresShown(w));
            QCOMPARE(w.statusPanels()->countText(), QStringLiteral("6"));
            // Six contracts make 3100 + 3000 = 6100; B's old amount is exchanged for its present
            // one, which is the same 200 in these cases.
            QCOMPARE(w.statusPanels()->totalText(), TextFormat::decimal(6100 - 200 + amount));
        } else {
            QCOMPARE(listed(), QStringLiteral("ABCDE"));
            QCOMPARE(q->row(), 1);
            QVERIFY(figuresShown(w));
            QCOMPARE(w.statusPanels()->countText(), QStringLiteral("5"));
            // F is in the table but not in the figures. For the changed amount that gives 3100 -
            // 200 + 950 = 3850.
            QCOMPARE(w.statusPanels()->totalText(), TextFormat::decimal(3100 - 200 + amount));
            QCOMPARE(q->number(QStringLiteral("zje")), amount);
        }
    }

    // The export writes every row of the list, also those not read yet.
    void exportWritesEveryRow()
    {
        const int n = 2 * ContractQueries::listPageSize + 50;
        addMany(n);
        TFormhtcx w;
        setConditions(w, QString(), QString(), QString(), QString());
        QVERIFY(w.runQuery());
        QCOMPARE(w.grid()->model()->rowCount(), ContractQueries::listPageSize);
        // Stands in for opening the finished file, so no spreadsheet program starts during the
        // test.
        GridExport::setOpener([](const QString &) { return true; });
        const QString file = m_fx->dir.filePath(QStringLiteral("合同.xlsx"));
        m_fx->prompter.files = { file };
        w.button(QStringLiteral("导出Excel"))->click();
        WorkbookReader book;
        QVERIFY2(book.open(file), qPrintable(book.errorString()));
        // One row more than there are contracts, for the titles in row 0.
        QCOMPARE(book.rowCount(), n + 1);
        // The column is looked up by its title, which keeps the test independent of column order;
        // indexOf() gives -1 when the title is missing.
        const int number = int(book.row(0).indexOf(QStringLiteral("合同编号")));
        QVERIFY(number >= 0);
        QStringList exported;
        for (int r = 1; r <= n; ++r)
            exported << book.cell(r, number).mid(3); // "HT-" + zddjh
        QCOMPARE(exported, wholeList());
    }

    // The chosen name has no extension: the export adds .xls and hands the completed name to the
    // opener, exactly once.
    void exportWritesTheList()
    {
        addFive();
        TFormhtcx w;
        setConditions(w, QStringLiteral("上海"), QString(), QString(), QString());
        QVERIFY(w.runQuery());
        QStringList opened;
        GridExport::setOpener([&opened](const QString &f) {
            opened << f;
            return true;
        });
        const QString file = m_fx->dir.filePath(QStringLiteral("合同"));
        m_fx->prompter.files = { file };
        w.button(QStringLiteral("导出Excel"))->click();
        QCOMPARE(opened, QStringList { file + QStringLiteral(".xls") });
        QVERIFY(QFileInfo(file + QStringLiteral(".xls")).size() > 0);
    }
};

HETONG_DB_TEST_MAIN(TestContractList)
#include "tst_contractlist.moc"
