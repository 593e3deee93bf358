/*
 * Drives the change history window against a real test database and checks what it lists, shows,
 * exports and refuses. Before each test, and each data row of one, init opens a new database, logs
 * admin in through the global session and inserts the fixture rows; cleanup takes all of it down
 * again. A test then opens the window, sets conditions through its fields and compares the keys in
 * the grid with the expected ones, newest first. Messages and file names pass through the scripted
 * prompter, and modal dialogs are answered by a handler installed before the click that opens
 * them.
 */
#include "changelog.h"
#include "datefield.h"
#include "gridexport.h"
#include "historydialog.h"
#include "modaldriver.h"
#include "query.h"
#include "recordcountbar.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "textformat.h"
#include "tformczrz.h"
#include "tformmain.h"
#include "workbookreader.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The history rows of the fixture: days before today, time, operator,
// table, key, content.
struct Row
{
    // Counted back from the current date when the rows are inserted, so the 30-day limit falls at
    // the same place on whatever day the test runs.
    int daysAgo;
    QTime time;
    const char *operatorCode;
    const char *table;
    const char *key;
    const char *text;
};

// Oldest first, so the window lists them in reverse. The first two rows lie one second apart on
// either side of the 30-day limit. The pairs 100%纯/100X纯 and A_1/AB1 differ only in the character
// that a LIKE wildcard would match. Tests rely on the positions and on the count: rows[1] is
// compared by index, and seven of the eight rows fall within the last 30 days.
const Row rows[] = {
    { 31, QTime(23, 59, 59), "admin", "h_htb", "HT-OLD", "合同编号:  → HT-OLD" },
    { 30, QTime(0, 0), "admin", "h_htb", "HT-001",
      "买方地址: 人民路1号 → 人民路2号\n已付款: 0 → 500" },
    { 5, QTime(12, 0), "bob", "h_spmcb", "DN50 / 阀门'甲'", "单位: 个 → 只" },
    { 3, QTime(9, 30), "admin", "h_hkb", "100%纯", "收款金额:  → 100" },
    { 2, QTime(9, 30), "admin", "h_hkb", "100X纯", "收款金额:  → 200" },
    { 1, QTime(8, 0), "admin", "h_zyb", "A_1", "注意事项:  → A_1" },
    { 1, QTime(8, 1), "admin", "h_zyb", "AB1", "注意事项:  → AB1" },
    { 0, QTime(23, 59, 59), "bob", "h_khxxb", "2024030500100001", "客户名称:  → 宏达" },
};

} // namespace

// 操作日志: the change history for admin alone, its conditions, a row's
// detail and the export.
class TestOperationLog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // Opened on the settings of m_tdb and handed to the window as a bare pointer, so it has to
    // outlive m_window and go before m_tdb.
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TFormczrz> m_window;

    // Reads the date once, so that all rows count from the same day even if midnight passes during
    // the loop. The machine and the action are the same in each row; no test filters by them.
    void addRows()
    {
        const QDate today = QDate::currentDate();
        Query q(m_db.get(), QStringLiteral("fixture"));
        for (const Row &r : rows) {
            q.prepare(QStringLiteral("insert into h_xgjl(sj,czy,jqm,bm,jlh,dz,nr)"
                                     " values(:sj,:czy,'pc1',:bm,:jlh,'修改',:nr)"));
            q.setParam(QStringLiteral("sj"), QDateTime(today.addDays(-r.daysAgo), r.time));
            q.setParam(QStringLiteral("czy"), QString::fromUtf8(r.operatorCode));
            q.setParam(QStringLiteral("bm"), QString::fromUtf8(r.table));
            q.setParam(QStringLiteral("jlh"), QString::fromUtf8(r.key));
            q.setParam(QStringLiteral("nr"), QString::fromUtf8(r.text));
            q.exec();
        }
    }

    void openWindow()
    {
        m_window = std::make_unique<TFormczrz>(nullptr, m_db.get());
        // The unique_ptr owns the window. If closing also deleted it, the reset in cleanup would
        // delete it a second time.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->resize(1200, 700);
        m_window->show();
    }

    // The keys the grid lists, top to bottom.
    QStringList listedKeys() const
    {
        // Column 4 holds the record key, as the export's header row shows. Only rows the model has
        // already fetched are counted, so for a list longer than a page this gives just the part
        // read so far.
        QStringList keys;
        QAbstractItemModel *m = m_window->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            keys << m->index(r, 4).data().toString();
        return keys;
    }

    // 导出 into a workbook in dir, read back into *book.
    bool exportTo(const QTemporaryDir &dir, WorkbookReader *book)
    {
        // The file name is queued before the click, because the export runs inside click() and
        // asks for it there. The replaced opener keeps the finished workbook from being opened on
        // the desktop; it is static state, so it is put back to empty before anything can return.
        const QString file = dir.filePath(QStringLiteral("日志.xlsx"));
        GridExport::setOpener([](const QString &) { return true; });
        m_prompter->files << file;
        m_window->button(QStringLiteral("导出"))->click();
        GridExport::setOpener({});
        if (book->open(file))
            return true;
        qWarning("%s", qPrintable(book->errorString()));
        return false;
    }

    // Text for a date field: day(0) is today, day(30) is thirty days back, and a negative number
    // gives the blank text that leaves that end of the range open.
    static QString day(int daysAgo)
    {
        return daysAgo < 0 ? QString() : TextFormat::date(QDate::currentDate().addDays(-daysAgo));
    }

private Q_SLOTS:
    // The order matters: the database must be open before addRows can insert, and the operator
    // must be set before a test opens the window, which lists nothing for others than admin.
    void init()
    {
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("adoacccon"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        session().operatorCode = QStringLiteral("admin");
        m_prompter = std::make_unique<ScriptedPrompter>();
        addRows();
    }

    // Runs after failed tests too. A modal handler still waiting is cancelled first, since it
    // refers to local variables of the test that has ended. Then the objects go in reverse order
    // of dependence, the window before the database it reads. The session is global and would
    // otherwise carry its operator into the next test.
    void cleanup()
    {
        ModalDriver::cancelPending();
        m_window.reset();
        m_prompter.reset();
        m_db.reset();
        m_tdb.reset();
        session() = Session();
    }

    // The window opens on the last 30 days; each condition narrows the
    // list, dates inclusive on both ends, the key text taken literally.
    void conditions_data()
    {
        QTest::addColumn<int>("from"); // days ago; -1: blank
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("operatorCode"); // empty: 全部
        QTest::addColumn<QString>("table"); // Chinese name; empty: 全部
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("keys");
        // Seven keys, newest first; AB1 precedes A_1 because it was written a minute later on the
        // same day. HT-OLD is missing, being one second too old.
        const QStringList lastThirtyDays { "2024030500100001", "AB1",   "A_1", "100X纯", "100%纯",
                                           "DN50 / 阀门'甲'",  "HT-001" };
        QTest::newRow("as opened: the last 30 days") << 30 << 0 << ""
                                                     << ""
                                                     << "" << lastThirtyDays;
        QTest::newRow("blank dates: everything") << -1 << -1 << ""
                                                 << ""
                                                 << "" << lastThirtyDays + QStringList { "HT-OLD" };
        // HT-001 is stamped 00:00:00 and must be in; HT-OLD, one second earlier, must not.
        QTest::newRow("one day: its first second") << 30 << 30 << ""
                                                   << ""
                                                   << "" << QStringList { "HT-001" };
        // HT-OLD is stamped 23:59:59, so an upper limit at the start of the day would lose it.
        QTest::newRow("one day: its last second") << 31 << 31 << ""
                                                  << ""
                                                  << "" << QStringList { "HT-OLD" };
        QTest::newRow("today: up to its last second") << 0 << 0 << ""
                                                      << ""
                                                      << "" << QStringList { "2024030500100001" };
        QTest::newRow("operator") << -1 << -1 << "bob"
                                  << ""
                                  << "" << QStringList { "2024030500100001", "DN50 / 阀门'甲'" };
        QTest::newRow("table") << -1 << -1 << ""
                               << "收款"
                               << "" << QStringList { "100X纯", "100%纯" };
        // Both h_hkb rows belong to admin, so the two conditions are met separately but never
        // together: they must be joined by "and".
        QTest::newRow("operator and table, nothing") << -1 << -1 << "bob"
                                                     << "收款"
                                                     << "" << QStringList();
        // The quotes would end a string literal if the key were pasted into the statement as it
        // is.
        QTest::newRow("key with a quote") << -1 << -1 << ""
                                          << ""
                                          << "'甲'" << QStringList { "DN50 / 阀门'甲'" };
        // Taken as a LIKE pattern, 100% would also find 100X纯.
        QTest::newRow("key with %, no wildcard") << -1 << -1 << ""
                                                 << ""
                                                 << "100%" << QStringList { "100%纯" };
        // Taken as a LIKE pattern, A_ would also find AB1.
        QTest::newRow("key with _, no wildcard") << -1 << -1 << ""
                                                 << ""
                                                 << "A_" << QStringList { "A_1" };
        QTest::newRow("key in any letter case") << -1 << -1 << ""
                                                << ""
                                                << "ht-o" << QStringList { "HT-OLD" };
    }
    void conditions()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, operatorCode);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QStringList, keys);
        openWindow();
        // The first data row is known by its values and checked without touching a field, which
        // proves the window's own defaults and that it queries on opening.
        if (from == 30 && to == 0 && operatorCode.isEmpty() && table.isEmpty() && key.isEmpty()) {
            // As the window opened: no click needed.
            QCOMPARE(m_window->fromField()->text(), day(30));
            QCOMPARE(m_window->toField()->text(), day(0));
            QCOMPARE(listedKeys(), keys);
            QCOMPARE(m_window->countBar()->countText(), QString::number(keys.size()));
            return;
        }
        m_window->fromField()->setText(day(from));
        m_window->toField()->setText(day(to));
        QComboBox *op = m_window->operatorBox();
        // Entry 0 stands for no restriction. findText gives -1 for a text the box lacks, and the
        // check below stops there instead of querying with nothing selected.
        op->setCurrentIndex(operatorCode.isEmpty() ? 0 : op->findText(operatorCode));
        QVERIFY(op->currentIndex() >= 0);
        QComboBox *tb = m_window->tableBox();
        tb->setCurrentIndex(table.isEmpty() ? 0 : tb->findText(table));
        QVERIFY(tb->currentIndex() >= 0);
        m_window->keyField()->setText(key);
        // Enter in the key field runs the query as 查询 does.
        QTest::keyClick(m_window->keyField(), Qt::Key_Return);
        QCOMPARE(listedKeys(), keys);
        QCOMPARE(m_window->countBar()->countText(), QString::number(keys.size()));
        // Holds for the row with no matches as well: an empty result is not reported as an error.
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // A date that is none is named; the list stays as it was.
    void badDateKeepsTheList()
    {
        openWindow();
        const QStringList before = listedKeys();
        // Well formed, but February 2024 has 29 days, so the check must look at the calendar and
        // not just at the pattern.
        m_window->fromField()->setText(QStringLiteral("2024-02-30"));
        m_window->button(QStringLiteral("查询"))->click();
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY2(m_prompter->lastMessage().contains(QStringLiteral("2024-02-30")),
                 qPrintable(m_prompter->lastMessage()));
        QCOMPARE(listedKeys(), before);
    }

    // The grid shows the time with its seconds, the table by name and the
    // content on one line; 详细 shows each field's old and new value.
    void rowAndDetail()
    {
        openWindow();
        QAbstractItemModel *m = m_window->grid()->model();
        // The window is as opened, so the last row is the oldest within 30 days: HT-001, whose
        // content has two lines.
        const int last = m->rowCount() - 1;
        QCOMPARE(m->index(last, 4).data().toString(), QStringLiteral("HT-001"));
        QCOMPARE(m->index(0, 0).data().toString(), day(0) + QStringLiteral(" 23:59:59"));
        QCOMPARE(m->index(last, 3).data().toString(), QStringLiteral("合同"));
        QCOMPARE(m->index(last, 6).data().toString(),
                 QStringLiteral("买方地址: 人民路1号 → 人民路2号；已付款: 0 → 500"));

        m_window->grid()->selectRow(last);
        QStringList shown;
        QString title;
        // Installed before the click, because the click does not return until the dialog is
        // closed. The handler collects what the dialog shows, and reject() then lets the click
        // return, so the comparisons follow outside. Columns 4 to 6 hold field, old and new value:
        // "已付款: 0 → 500" is expected as 已付款|0|500.
        ModalDriver::onNextModal([&](QWidget *w) {
            auto *d = qobject_cast<HistoryDialog *>(w);
            QVERIFY(d);
            title = d->windowTitle();
            QTableWidget *g = d->grid();
            for (int r = 0; r < g->rowCount(); ++r)
                shown << g->item(r, 4)->text() + u'|' + g->item(r, 5)->text() + u'|'
                        + g->item(r, 6)->text();
            QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
            d->reject();
        });
        m_window->button(QStringLiteral("详细"))->click();
        QCOMPARE(shown, (QStringList { "买方地址|人民路1号|人民路2号", "已付款|0|500" }));
        QVERIFY(title.contains(QStringLiteral("HT-001")));
    }

    // 导出 writes every listed row, the content with its line breaks.
    void exportWritesEveryRow()
    {
        openWindow();
        // A blank start date brings in HT-OLD too, so all eight fixture rows are listed.
        m_window->fromField()->setText(QString());
        m_window->button(QStringLiteral("查询"))->click();
        QTemporaryDir dir;
        WorkbookReader book;
        QVERIFY(exportTo(dir, &book));
        QCOMPARE(book.row(0),
                 (QStringList { "时间", "操作员", "机器", "表", "记录", "操作", "内容" }));
        // Eight rows and the header make nine.
        QCOMPARE(book.rowCount(), int(std::size(rows)) + 1);
        QStringList keys;
        for (int r = 1; r < book.rowCount(); ++r)
            keys << book.cell(r, 4);
        QCOMPARE(keys, listedKeys());
        const int last = book.rowCount() - 1;
        QCOMPARE(book.cell(last, 0), day(31) + QStringLiteral(" 23:59:59"));
        QCOMPARE(book.cell(last - 1, 3), QStringLiteral("合同"));
        // Compared with the fixture text itself, line break included, where the grid shows "；" in
        // its place.
        QCOMPARE(book.cell(last - 1, 6), QString::fromUtf8(rows[1].text));
    }

    // A list longer than a page: the count is of every row at once, the
    // grid reads on as it scrolls, and the export writes every row once,
    // newest first, in the order of the whole statement. The rows take the
    // database's own time: a server keeps fractions of a second, finer than
    // the list holds them, SQLite whole seconds that many rows share.
    void longListReadsOn()
    {
        // Two full pages and a part of a third, so reading on has to cross more than one page
        // boundary and end on an incomplete page.
        const int added = 2 * ChangeLog::searchPageSize + 50;
        {
            Query q(m_db.get(), QStringLiteral("fixture"));
            for (int i = 0; i < added; ++i) {
                q.prepare(QStringLiteral("insert into h_xgjl(czy,jqm,bm,jlh,dz,nr)"
                                         " values('admin','pc1','h_htb',:jlh,'修改','x')"));
                // Padded to four digits, so i = 7 gives L0007.
                q.setParam(QStringLiteral("jlh"),
                           QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')));
                q.exec();
            }
        }
        QStringList expected;
        {
            Query q(m_db.get(), QStringLiteral("whole"));
            // The reference order, read in one go. Many rows share the same time, and id decides
            // between them; without a fixed order among equals, a row at a page boundary could
            // come twice or be left out.
            q.prepare(
                QStringLiteral("select jlh from h_xgjl where sj>= :sj order by sj desc,id desc"));
            q.setParam(QStringLiteral("sj"),
                       QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0)));
            q.open();
            for (q.first(); !q.eof(); q.next())
                expected << q.text(QStringLiteral("jlh"));
        }
        // The seven are the fixture rows of the last 30 days; HT-OLD stays outside.
        QCOMPARE(expected.size(), added + 7);
        openWindow();
        QCOMPARE(m_window->countBar()->countText(), QString::number(expected.size()));
        QAbstractItemModel *m = m_window->grid()->model();
        QCOMPARE(m->rowCount(), ChangeLog::searchPageSize);

        QTemporaryDir dir;
        WorkbookReader book;
        // Exported while the grid holds its first page alone, so the export cannot be drawing on
        // the loaded rows only.
        QVERIFY(exportTo(dir, &book));
        QStringList exported;
        for (int r = 1; r < book.rowCount(); ++r)
            exported << book.cell(r, 4);
        QCOMPARE(exported, expected);

        // Querying again puts the grid back to one page, so the reading on below starts from there
        // whatever the export did.
        m_window->button(QStringLiteral("查询"))->click();
        QCOMPARE(m->rowCount(), ChangeLog::searchPageSize);
        m_window->grid()->scrollToBottom();
        // Scrolling may fetch by itself; the explicit fetch makes sure that each round moves on
        // until the model has no more.
        while (m->canFetchMore(QModelIndex())) {
            m->fetchMore(QModelIndex());
            m_window->grid()->scrollToBottom();
        }
        QCOMPARE(listedKeys(), expected);
        QCOMPARE(m_window->countBar()->countText(), QString::number(expected.size()));
    }

    // Only admin sees the entry and opens the window; another operator who
    // gets hold of it lists nothing.
    void adminOnly_data()
    {
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("another operator") << "bob" << false;
        // The comparison with admin is by exact letters.
        QTest::newRow("admin in other letters") << "Admin" << false;
        QTest::newRow("nobody logged in") << "" << false;
    }
    void adminOnly()
    {
        QFETCH(QString, operatorCode);
        QFETCH(bool, allowed);
        session().operatorCode = operatorCode;
        {
            // Built after the operator is set. The entry must exist for anyone, with the same
            // text, and differ only in being visible.
            TFormmain main(nullptr, nullptr, m_db.get());
            QAction *entry = main.taskAction(QStringLiteral("TFormczrz"));
            QVERIFY(entry);
            QCOMPARE(entry->text(), QStringLiteral("操作日志"));
            QCOMPARE(entry->isVisible(), allowed);
        }
        // For a refused operator create() gives null and one message; for admin it gives a window
        // and stays silent.
        std::unique_ptr<QWidget> created(TFormczrz::create());
        QCOMPARE(bool(created), allowed);
        QCOMPARE(m_prompter->messages,
                 allowed ? QStringList() : QStringList { TFormczrz::refusal() });

        // Clears the refusal from create(), so the count starts anew. The window is now
        // constructed directly, past that check, and must still refuse: opening and runQuery()
        // together give exactly one message.
        m_prompter->reset();
        openWindow();
        QCOMPARE(listedKeys().isEmpty(), !allowed);
        QCOMPARE(m_window->runQuery(), allowed);
        QCOMPARE(listedKeys().isEmpty(), !allowed);
        QCOMPARE(m_prompter->messages,
                 allowed ? QStringList() : QStringList { TFormczrz::refusal() });
        // Nothing in the window changes a row.
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            QVERIFY2(!b->text().contains(QStringLiteral("删除"))
                         && !b->text().contains(QStringLiteral("修改")),
                     qPrintable(b->text()));
    }

    // A database without the history: the window says so and lists nothing.
    void withoutTheTable()
    {
        // Dropped through the plain connection after init has filled it, so the database is
        // complete except for this table. The window is opened only after forgetHistoryTable(), so
        // that it meets the database as it now is.
        QSqlQuery q(m_db->connection());
        QVERIFY2(q.exec(QStringLiteral("DROP TABLE h_xgjl")), qPrintable(q.lastError().text()));
        m_db->forgetHistoryTable();
        openWindow();
        QVERIFY(listedKeys().isEmpty());
        QCOMPARE(m_window->runQuery(), false);
        QCOMPARE(m_prompter->lastMessage(), ChangeLog::missingTableMessage());
    }
};

// Stands where a main() would; the test class is passed by name. The .moc include after it is
// needed because a class with Q_OBJECT is defined in a .cpp file.
HETONG_DB_TEST_MAIN(TestOperationLog)

#include "tst_operationlog.moc"
