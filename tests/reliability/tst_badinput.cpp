// Bad input across the kinds of fields, on every backend: amounts and
// quantities that are no numbers or beyond the range of numbers, dates that
// are no dates or lie outside the years every database keeps, 10,000-character
// texts, characters outside GBK, texts that look like dates, a NUL character,
// an emoji at a field's length, search texts with quotes, semicolons and
// wildcard characters, and workbooks that are none, empty or very long. Every
// refused case shows its message and leaves the stored data exactly as it
// was; every accepted one stores what was typed, whole (less a NUL
// character), and reads it back unchanged.

#include "contractfields.h"
#include "contractform.h"
#include "contractprint.h"
#include "contractqueries.h"
#include "contractstore.h"
#include "customerstore.h"
#include "datefield.h"
#include "goodsstore.h"
#include "gridexport.h"
#include "query.h"
#include "querymodel.h"
#include "receiptstore.h"
#include "receivablesqueries.h"
#include "reliabilitytally.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "textformat.h"
#include "tformdyzl.h"
#include "tformxzhk.h"
#include "tformxzhtr.h"
#include "tglobal.h"
#include "workbookreader.h"
#include "workbookwriter.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The tables dump() reads by default. A change in a table not listed here would go unnoticed by
// verifyUnchanged(), so a table that a tested command can write belongs in this list.
const QStringList allTables
    = { QStringLiteral("h_htb"), QStringLiteral("h_hkb"), QStringLiteral("h_khxxb"),
        QStringLiteral("h_spmcb"), QStringLiteral("x_zyb") };

// 10,000 characters, Chinese and ASCII mixed.
QString longText()
{
    // The repeated piece has 11 characters, so the text is 11,000 long. It carries a quote, a
    // semicolon and both LIKE wildcards, which would show up as damage if a text were pasted into
    // a statement instead of bound.
    return QStringLiteral("合同管理abc;'%_").repeated(1000);
}

// Each of the two emoji takes two UTF-16 units, so size() is 8 for 6 visible characters. Code that
// cuts or counts by unit can split a pair.
const QString emoji = QStringLiteral("宏达😀机械🏭");

} // namespace

// Qt Test runs init() before and cleanup() after every data row, so a row starts with its own
// database, settings file and prompter. That is why many checks read a table without a where
// clause: the row under test is the one the test itself stored. The tally outlives the rows and is
// written once at the end.
class TestBadInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TGlobal> m_settings;
    // Stands in for the message, question and file dialogs: it keeps the messages shown, and a
    // test queues answers and file names in it before the command asks for them. Windows get no
    // pointer to it; creating it is enough.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Counts the bad inputs tried, and the cases where stored data came out different from what
    // was expected.
    ReliabilityTally m_tally;

    // Values are bound by position, in the order of the question marks. A failure puts the
    // statement in the log and returns false, so callers wrap the call in QVERIFY.
    bool sql(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery q(m_db->connection());
        q.prepare(statement);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning("%s", qPrintable(statement));
            return false;
        }
        return true;
    }

    // Every row of the tables, every column as text, sorted: what must not
    // change when a command is refused.
    QStringList dump(const QStringList &tables = allTables)
    {
        QStringList out;
        for (const QString &table : tables) {
            QSqlQuery q(m_db->connection());
            // A table that cannot be read adds a line of its own instead of ending the dump, so a
            // table that becomes unreadable shows as a difference.
            if (!q.exec(QStringLiteral("select * from ") + table)) {
                out << table + QStringLiteral(": cannot be read");
                continue;
            }
            while (q.next()) {
                QStringList cells { table };
                for (int c = 0; c < q.record().count(); ++c)
                    cells << q.value(c).toString();
                out << cells.join(u'|');
            }
        }
        // A select without an order by promises no order, so two dumps of the same data are
        // comparable only after sorting. The leading table name in each line keeps equal rows of
        // different tables apart.
        out.sort();
        return out;
    }

    // Gives the first column of the first row. A failed statement or an empty result gives an
    // invalid QVariant, which reads as "" or 0 at the callers.
    QVariant value(const QString &statement, const QVariantList &params = {})
    {
        QSqlQuery q(m_db->connection());
        q.prepare(statement);
        for (const QVariant &v : params)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }

    // A refused command changed nothing; a change counts as lost data.
    void verifyUnchanged(const QStringList &before)
    {
        const QStringList after = dump();
        // Counted before the comparison, because a failing QCOMPARE returns at once. It returns
        // from this helper alone, so callers that are done with a refused case return right after
        // calling it.
        if (after != before)
            ++m_tally.lost;
        QCOMPARE(after, before);
    }

    void addContract(const QString &htbh, const QString &khmc, double zje, double djje)
    {
        // Lists the numbered quantity, price and amount columns of all goods lines, sl1, sl2 and
        // so on, then dj and je. The insert gives each a 0 by repeating ",0" as often as there are
        // names, so names and values stay in step if lineCount changes.
        QStringList zeros;
        for (const char *k : { "sl", "dj", "je" })
            for (int n = 1; n <= ContractFields::lineCount; ++n)
                zeros << QString::fromLatin1(k) + QString::number(n);
        // Writes the row directly, past ContractStore, so the starting state does not depend on
        // the code under test. The owed amount is derived to keep the books balanced: 1234.5 in
        // total with 300 paid gives 934.5.
        QVERIFY(sql(QStringLiteral("insert into h_htb(cjmc,zddjh,htbh,khmc,khdh,qdrq,zsl,zje,djje,"
                                   "wfkje,%1) values('卖方',?,?,?,'021-1',?,1,?,?,?%2)")
                        .arg(zeros.join(u','), QStringLiteral(",0").repeated(int(zeros.size()))),
                    { QStringLiteral("Z") + htbh, htbh, khmc, QStringLiteral("2024-03-05 00:00:00"),
                      zje, djje, zje - djje }));
    }

    // A contract that is accepted as it stands: 3 pieces at 10 make the line amount and the total
    // 30, and the total quantity is 3. Tests replace one or two fields, so a refusal can be traced
    // to what they put in.
    static ContractFields sampleContract()
    {
        ContractFields f;
        f.cjmc = QStringLiteral("江南机电设备有限公司");
        f.htbh = QStringLiteral("HT-LONG");
        f.khmc = QStringLiteral("上海宏达机械有限公司");
        f.zddjh = QStringLiteral("2024030500700001");
        f.qddz = QStringLiteral("杭州");
        f.qdrq = QStringLiteral("2024-03-05");
        f.lines[0] = { QStringLiteral("离心水泵"), QStringLiteral("IS65"), QStringLiteral("台"),
                       QStringLiteral("3"),        QStringLiteral("10"),   QStringLiteral("30") };
        for (int n = 1; n < ContractFields::lineCount; ++n)
            f.lines[n] = { QString(),           QString(),           QString(),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") };
        f.zje = QStringLiteral("30");
        f.zsl = QStringLiteral("3");
        f.djje = QStringLiteral("0");
        f.jhfs = ContractFields::deliveryWays().at(0);
        f.yffs = ContractFields::freightWays().at(0);
        return f;
    }

    // Whether the list shows the one record with the column's stored text,
    // and its export writes that text (false after a failure was reported).
    bool shownAndExported(QueryModel *list, const QString &column, const QString &stored)
    {
        // A failing QCOMPARE leaves verifyListed() but not its caller, so the outcome has to be
        // asked of Qt Test. An earlier failure in the same data row also gives false, and callers
        // stop on it.
        verifyListed(list, column, stored);
        return !QTest::currentTestFailed();
    }
    void verifyListed(QueryModel *list, const QString &column, const QString &stored)
    {
        Query *q = list->query();
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->text(column), stored);
        // Reduces the list to the one column under test, so the exported sheet has its heading in
        // row 0 and the record's text in cell (1, 0). The setting stays on the model until the
        // next call replaces it.
        list->setColumns({ { column, QStringLiteral("内容") } });
        QTableView view;
        view.setModel(list);
        const QString file = m_dir->filePath(column + QStringLiteral(".xls"));
        // The same column is exported in more than one round under the same name. Removing the old
        // file first keeps an earlier export from passing for the new one.
        QFile::remove(file);
        m_prompter->files << file;
        // The replacement opener reports success without starting a program for the exported file;
        // the empty one set afterwards takes it away again.
        GridExport::setOpener([](const QString &) { return true; });
        QVERIFY(GridExport::exportGrid(&view));
        GridExport::setOpener({});
        WorkbookReader reader;
        QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(1, 0), stored);
    }

    static void put(TFormxzhtr &e, const QString &column, const QString &text)
    {
        // A column name without a field in the form fails here with that name, instead of crashing
        // on a null pointer.
        QLineEdit *edit = e.form()->edit(column);
        QVERIFY2(edit, qPrintable(column));
        edit->setText(text); // as pasted
    }

private Q_SLOTS:
    void cleanupTestCase() { m_tally.record(QStringLiteral("tst_badinput")); }

    void init()
    {
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("badinput"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<TGlobal>(m_dir->filePath(QStringLiteral("hetong.ini")));
        m_prompter = std::make_unique<ScriptedPrompter>();
        // The session is shared by the whole process, so it is filled again for each row rather
        // than relying on what an earlier test left.
        session().operatorCode = QStringLiteral("admin");
        session().userId = QStringLiteral("007");
    }
    void cleanup()
    {
        // Released in the reverse order of init(): the settings go before the directory holding
        // their file, and the connection before the database it is open on.
        m_prompter.reset();
        m_settings.reset();
        m_dir.reset();
        m_db.reset();
        m_tdb.reset();
    }

    // The receipt window's amount and date.
    void receiptEntry_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message"); // empty: stored
        const QString d = QStringLiteral("2024-03-05");
        const auto notANumber = [](const char *t) {
            return QStringLiteral("还款金额“%1”不是有效的数字！").arg(QString::fromUtf8(t));
        };
        QTest::newRow("letters") << "abc" << d << notANumber("abc");
        QTest::newRow("1e400") << "1e400" << d << notANumber("1e400");
        QTest::newRow("NaN") << "NaN" << d << notANumber("NaN");
        QTest::newRow("inf") << "inf" << d << notANumber("inf");
        QTest::newRow("-inf") << "-inf" << d << notANumber("-inf");
        QTest::newRow("thousands separator") << "1,000" << d << notANumber("1,000");
        QTest::newRow("blank") << " " << d << notANumber(" ");
        QTest::newRow("empty") << "" << d << "还款金额不能为空！";
        // The empty message does not mean that this date is stored. receiptEntry() treats a
        // non-empty date other than 2024-03-05 as bad and then looks for the field's label and the
        // typed text in the message instead of comparing it whole.
        QTest::newRow("30 February") << "100"
                                     << "2024-02-30"
                                     << "";
        QTest::newRow("slashes") << "100"
                                 << "2024/03/05"
                                 << "";
        QTest::newRow("no date") << "100"
                                 << ""
                                 << "登记日期不能为空！";
        QTest::newRow("text as date") << "100"
                                      << "明天"
                                      << "";
        // A refund lowers the paid amount and raises the owed one: 300 becomes 250 and 934.5
        // becomes 984.5.
        QTest::newRow("negative is a refund") << "-50" << d << QString();
        // Far more than the 934.5 owed, and still accepted: the owed amount then becomes negative.
        QTest::newRow("large") << "999999999999.99" << d << QString();
    }
    void receiptEntry()
    {
        QFETCH(QString, amount);
        QFETCH(QString, date);
        QFETCH(QString, message);
        ++m_tally.badInputs;
        addContract(QStringLiteral("HT-001"), QStringLiteral("上海宏达机械"), 1234.5, 300);
        // The 300 paid is the contract's deposit receipt.
        QVERIFY(sql(QStringLiteral("insert into h_hkb(zddh,sddh,htbh,zy,hkje,djrq,czy,khdh,khmc,bz)"
                                   " values('HK24030500100001','','HT-001','定金',300,?,'admin',"
                                   "'021-1','上海宏达机械','应收款')"),
                    { QStringLiteral("2024-03-05 00:00:00") }));
        // Taken after the contract and its deposit are in place and before the window exists, so
        // whatever the refused save writes shows as a difference.
        const QStringList before = dump();

        // Repeats by hand the row added above, as the window would get it from a list; total, paid
        // and owed must agree with that row for the sums checked at the end.
        ReceiptContract c;
        c.number = QStringLiteral("HT-001");
        c.buyer = QStringLiteral("上海宏达机械");
        c.phone = QStringLiteral("021-1");
        c.total = 1234.5;
        c.owed = 934.5;
        c.paid = 300;
        TFormxzhk entry;
        entry.setContract(c);
        entry.show();
        entry.amountField()->setText(amount);
        entry.dateField()->setText(date);
        entry.noteField()->setText(QStringLiteral("首付"));
        const bool saved = entry.save();

        // An empty date is left out here because it has a message of its own, which is compared
        // whole.
        const bool dateBad = date != QLatin1String("2024-03-05") && !date.isEmpty();
        if (!message.isEmpty() || dateBad) {
            QVERIFY(!saved);
            QCOMPARE(m_prompter->messages.size(), 1);
            if (dateBad)
                QVERIFY2(m_prompter->lastMessage().contains(QStringLiteral("登记日期"))
                             && m_prompter->lastMessage().contains(date),
                         qPrintable(m_prompter->lastMessage()));
            else
                QCOMPARE(m_prompter->lastMessage(), message);
            verifyUnchanged(before);
            return;
        }
        QVERIFY(saved);
        QCOMPARE(m_prompter->messages, QStringList { QStringLiteral("数据保存成功！") });
        const double typed = amount.toDouble();
        // Found by the note typed above; the deposit receipt carries another note and is not
        // picked up. QCOMPARE compares doubles with a relative tolerance, which the large amount
        // needs after the additions below.
        QCOMPARE(value(QStringLiteral("select hkje from h_hkb where zy='首付'")).toDouble(), typed);
        QCOMPARE(value(QStringLiteral("select djje from h_htb")).toDouble(), 300 + typed);
        QCOMPARE(value(QStringLiteral("select wfkje from h_htb")).toDouble(), 934.5 - typed);
    }

    // The contract editor's lines, totals, deposit and dates.
    void contractEditor_data()
    {
        QTest::addColumn<QStringList>("fields"); // column=text pairs, typed in order
        QTest::addColumn<QString>("message"); // empty: stored
        QTest::newRow("price 1e400") << QStringList { "sl1=2", "dj1=1e400" }
                                     << "第1行单价的内容“1e400”不是有效的数字，不能保存！";
        QTest::newRow("quantity NaN") << QStringList { "dj1=5", "sl1=NaN" }
                                      << "第1行数量的内容“NaN”不是有效的数字，不能保存！";
        QTest::newRow("quantity letters") << QStringList { "dj1=5", "sl1=三个" }
                                          << "第1行数量的内容“三个”不是有效的数字，不能保存！";
        QTest::newRow("deposit inf") << QStringList { "sl1=2", "dj1=5", "djje=inf" }
                                     << "付款金额(定金)的内容“inf”不是有效的数字，不能保存！";
        // Both factors are valid doubles, but their product of 1e600 is beyond the largest one,
        // about 1.8e308. The line amount is left blank, which is why the message quotes an empty
        // text and names the amount, not the quantity or price.
        QTest::newRow("amount beyond the range") << QStringList { "sl1=1e300", "dj1=1e300" }
                                                 << "第1行小计的内容“”不是有效的数字，不能保存！";
        // Here each line amount of 1.7e308 still fits and only their sum of 3.4e308 does not, so
        // the refusal names the total.
        QTest::newRow("total beyond the range")
            << QStringList { "sl1=1", "dj1=1.7e308", "sl2=1", "dj2=1.7e308" }
            << "合计金额的内容“”不是有效的数字，不能保存！";
        QTest::newRow("signing date 30 February")
            << QStringList { "sl1=2", "dj1=5", "qdrq=2024-02-30" }
            << "签订日期“2024-02-30”不是有效的日期，不能保存！";
        QTest::newRow("signing date with slashes")
            << QStringList { "sl1=2", "dj1=5", "qdrq=2024/03/05" }
            << "签订日期“2024/03/05”不是有效的日期，不能保存！";
        QTest::newRow("signing date in year 1")
            << QStringList { "sl1=2", "dj1=5", "qdrq=0001-01-01" }
            << "签订日期“0001-01-01”不是有效的日期，不能保存！";
        QTest::newRow("delivery date text") << QStringList { "sl1=2", "dj1=5", "jhrq=下个月" }
                                            << "交货日期“下个月”不是有效的日期，不能保存！";
        // Rows that are stored must give sl1 first and dj1 second, because contractEditor() reads
        // the expected numbers from these two positions.
        QTest::newRow("negative quantity") << QStringList { "sl1=-3", "dj1=50" } << QString();
        QTest::newRow("large price") << QStringList { "sl1=1", "dj1=99999999999999" } << QString();
    }
    void contractEditor()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        ++m_tally.badInputs;
        // Set before the editor is prepared, since a new contract starts with the seller text kept
        // in the settings.
        m_settings->strcjxx = QStringLiteral("江南机电");
        const QStringList before = dump();

        TFormxzhtr e;
        e.prepareNew();
        e.show();
        put(e, QStringLiteral("khmc"), QStringLiteral("某买方"));
        // The name is what stands before the first equals sign and the text is everything after
        // it, so "dj1=1e400" puts 1e400 in dj1. Order counts, as the editor works out amounts from
        // what is already in the fields.
        for (const QString &f : std::as_const(fields))
            put(e, f.section(u'=', 0, 0), f.section(u'=', 1));
        e.saveButton()->click();

        if (!message.isEmpty()) {
            QCOMPARE(m_prompter->messages, QStringList { message });
            verifyUnchanged(before);
            return;
        }
        // Compares the first five characters, the success text itself; what follows it in the
        // message is left open.
        QCOMPARE(m_prompter->lastMessage().left(5), QStringLiteral("新增成功！"));
        const double sl = fields.at(0).section(u'=', 1).toDouble();
        const double dj = fields.at(1).section(u'=', 1).toDouble();
        QCOMPARE(value(QStringLiteral("select sl1 from h_htb")).toDouble(), sl);
        QCOMPARE(value(QStringLiteral("select dj1 from h_htb")).toDouble(), dj);
        // With one goods line and no deposit, the line amount, the total and the owed amount are
        // the same number: -3 at 50 gives -150 in all three.
        QCOMPARE(value(QStringLiteral("select je1 from h_htb")).toDouble(), sl * dj);
        QCOMPARE(value(QStringLiteral("select zje from h_htb")).toDouble(), sl * dj);
        QCOMPARE(value(QStringLiteral("select wfkje from h_htb")).toDouble(), sl * dj);
    }

    // One rule for every date a command stores or compares: a date in the
    // years 1753 to 9999, which every database keeps. The list conditions
    // say what is wrong with a date, a contract with such a signing date is
    // neither saved nor printed, and one that is saved lists its date.
    void dateRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("30 February") << "2024-02-30" << false;
        QTest::newRow("slashes") << "2024/03/05" << false;
        QTest::newRow("text") << "上个月" << false;
        QTest::newRow("quote") << "2024-03-05'" << false;
        QTest::newRow("full-width digits") << "２０２４-０３-０５" << false;
        QTest::newRow("year 1") << "0001-01-01" << false;
        QTest::newRow("last day before 1753") << "1752-12-31" << false;
        // Empty is accepted as a list condition, where it sets no limit. It says nothing about a
        // contract's own signing date, so dateRule() ends before the contract part for this row.
        QTest::newRow("empty: no limit") << "" << true;
        QTest::newRow("a date") << "2024-3-5" << true;
        QTest::newRow("first day of 1753") << "1753-01-01" << true;
        QTest::newRow("last second of 9999") << "9999-12-31 23:59:59" << true;
    }
    void dateRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        ++m_tally.badInputs;
        ContractQueries::ListConditions c;
        c.from = text;
        const ContractQueries::Parsed p = ContractQueries::parse(c);
        // Parsing gives either a filter or a message, not both and not neither; these two
        // comparisons hold it to that.
        QCOMPARE(p.filter.has_value(), accepted);
        QCOMPARE(p.message.isEmpty(), accepted);
        if (!accepted)
            QVERIFY2(p.message.contains(QStringLiteral("签订日期从")) && p.message.contains(text),
                     qPrintable(p.message));

        // The collections, statistics and receipt entry windows.
        QString message;
        // The returned condition is not used here; whether a message was set tells if the date was
        // refused.
        ReceivablesQueries::dateCondition(text, QStringLiteral("开始日期"), &message);
        QCOMPARE(!message.isEmpty(), !accepted);
        if (text.isEmpty())
            return;

        ContractFields f = sampleContract();
        f.qdrq = text;
        QString printError;
        // Printing is tried with the same fields before anything is stored, so its verdict comes
        // from the date text and not from a saved contract.
        QCOMPARE(ContractPrint::printRow(f, {}, &printError).has_value(), accepted);
        const QStringList before = dump();
        ContractStore::SaveRequest request;
        request.fields = f;
        request.operatorCode = QStringLiteral("admin");
        const ContractStore::SaveResult r = ContractStore::save(m_db.get(), request, *m_settings);
        if (!accepted) {
            QVERIFY(!r.saved);
            QCOMPARE(r.message, QStringLiteral("签订日期“%1”不是有效的日期，不能保存！").arg(text));
            verifyUnchanged(before);
            return;
        }
        QVERIFY2(r.saved, qPrintable(r.message));
        ContractQueries::ListFilter all;
        ContractQueries::openList(m_db.get(), all);
        // Dates are compared after parsing and formatting, because the typed spelling need not
        // come back: 2024-3-5 is accepted without its zeros but listed in the program's own form.
        // Refused texts have returned above, so the parse result has a value here.
        QCOMPARE(m_db->qhtcx->text(QStringLiteral("qdrq")),
                 TextFormat::dateTime(*TextFormat::parseDateTime(text)));
    }

    // Goods prices: refused with the message, or stored as typed.
    void goodsPrice_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("letters") << "十元" << false;
        QTest::newRow("1e400") << "1e400" << false;
        QTest::newRow("NaN") << "NaN" << false;
        QTest::newRow("inf") << "inf" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("negative") << "-3.5" << true;
        QTest::newRow("very large") << "1e300" << true;
    }
    void goodsPrice()
    {
        QFETCH(QString, price);
        QFETCH(bool, accepted);
        ++m_tally.badInputs;
        const QStringList before = dump();
        // The initializer follows the order name, model, unit, price. The price stays text up to
        // the store, which is what lets the refusal quote it exactly as typed.
        GoodsStore::Goods g { QStringLiteral("水泵"), QStringLiteral("IS65"), QStringLiteral("台"),
                              price };
        QString refusal;
        const GoodsStore::Saved saved = GoodsStore::save(m_db.get(), g, &refusal);
        if (!accepted) {
            QCOMPARE(saved, GoodsStore::Saved::Refused);
            QCOMPARE(refusal, QStringLiteral("单价“%1”不是有效的数字，请重新输入！").arg(price));
            verifyUnchanged(before);
            return;
        }
        QCOMPARE(saved, GoodsStore::Saved::Added);
        // Compared as a number, since a database may write 1e300 or -3.5 in another form than the
        // one typed.
        QCOMPARE(value(QStringLiteral("select dj from h_spmcb")).toDouble(), price.toDouble());
    }

    // Texts of every kind, 10,000 characters long or with characters GBK
    // cannot hold: the databases have no length limit, so each is stored
    // whole and reads back unchanged.
    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // The first word of a kind picks the store in texts() and the rest picks the field. Eight
        // kinds with two texts each give 16 rows; a new kind needs a matching branch there, or it
        // falls through to the last one of its group.
        const QStringList kinds { "customer name",   "customer address", "goods name",
                                  "goods model",     "contract notes",   "contract remark",
                                  "contract seller", "receipt note" };
        for (const QString &kind : kinds) {
            QTest::addRow("%s, 10000 characters", qPrintable(kind)) << kind << longText();
            QTest::addRow("%s, emoji", qPrintable(kind)) << kind << emoji;
        }
    }
    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        ++m_tally.badInputs;
        QString stored;
        if (kind.startsWith(QLatin1String("customer"))) {
            CustomerStore::Customer c;
            c.khmc = kind == QLatin1String("customer name") ? text : QStringLiteral("客户");
            c.khdz = kind == QLatin1String("customer address") ? text : QStringLiteral("地址");
            c.djh = QStringLiteral("C1");
            // Mode::Change also adds: the result is Added when the customer is not there yet, as
            // in this empty table, and Changed when it is, as textsReadBack() expects on its
            // repeated saves.
            QCOMPARE(CustomerStore::save(m_db.get(), c, CustomerStore::Mode::Change, QString()),
                     CustomerStore::Saved::Added);
            stored = value(kind == QLatin1String("customer name")
                               ? QStringLiteral("select khmc from h_khxxb")
                               : QStringLiteral("select khdz from h_khxxb"))
                         .toString();
        } else if (kind.startsWith(QLatin1String("goods"))) {
            const bool name = kind == QLatin1String("goods name");
            GoodsStore::Goods g { name ? text : QStringLiteral("水泵"),
                                  name ? QStringLiteral("IS65") : text, QStringLiteral("台"),
                                  QStringLiteral("5") };
            QCOMPARE(GoodsStore::save(m_db.get(), g), GoodsStore::Saved::Added);
            stored = value(name ? QStringLiteral("select spmc from h_spmcb")
                                : QStringLiteral("select gg from h_spmcb"))
                         .toString();
        } else if (kind.startsWith(QLatin1String("contract"))) {
            ContractFields f = sampleContract();
            QString column;
            if (kind == QLatin1String("contract notes")) {
                f.qtyd = text;
                column = QStringLiteral("qtyd");
            } else if (kind == QLatin1String("contract remark")) {
                f.bzsm = text;
                column = QStringLiteral("bzsm");
            } else {
                f.cjmc = text;
                column = QStringLiteral("cjmc");
            }
            ContractStore::SaveRequest request;
            request.fields = f;
            request.operatorCode = QStringLiteral("admin");
            const ContractStore::SaveResult r
                = ContractStore::save(m_db.get(), request, *m_settings);
            QVERIFY2(r.saved, qPrintable(r.message));
            stored = value(QStringLiteral("select %1 from h_htb").arg(column)).toString();
            // The texts a new contract starts with went into the settings
            // file, which reads them back unchanged.
            QVERIFY(m_prompter->messages.isEmpty());
            // A second settings object reads the file afresh, so the comparison is with what was
            // written and not with what m_settings holds in memory. All three texts are compared
            // for each contract kind, which also shows that a long one does not spill into its
            // neighbours.
            const TGlobal again(m_settings->filePath());
            QCOMPARE(again.strcjxx, f.cjmc);
            QCOMPARE(again.strqtyd, f.qtyd);
            QCOMPARE(again.strbzsm9, f.bzsm);
        } else {
            addContract(QStringLiteral("HT-001"), QStringLiteral("上海宏达机械"), 1000, 0);
            NewReceipt r;
            r.contractNumber = QStringLiteral("HT-001");
            r.note = text;
            r.amount = 10;
            r.date = QDate(2024, 3, 5);
            r.operatorCode = QStringLiteral("admin");
            r.buyer = QStringLiteral("上海宏达机械");
            // Goes straight to the store, past the receipt window, whose note field would cut the
            // text to 255 characters; receiptNoteField() covers that limit.
            ReceiptStore::record(m_db.get(), r);
            stored = value(QStringLiteral("select zy from h_hkb")).toString();
        }
        // The tally comes before the comparisons because a failing one ends the test. The sizes
        // are compared first, so a truncated text is reported as two numbers rather than two very
        // long strings.
        if (stored != text)
            ++m_tally.lost;
        QCOMPARE(stored.size(), text.size());
        QCOMPARE(stored, text);
    }

    // Texts that look like dates or times, that hold full-width digits, an
    // emoji or a NUL character, in a customer, a goods row, a contract and a
    // receipt: each list shows the text as stored, a change saved from the
    // list keeps it, the export writes it, and the receipt can be deleted.
    // A NUL character is removed wherever a text is stored.
    void textsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        // Rows whose text must come back untouched use it for both columns. The NUL row is the
        // exception: three characters go in and two are stored.
        const auto same
            = [](const char *name, const QString &text) { QTest::newRow(name) << text << text; };
        same("date and midnight", QStringLiteral("2026-12-01 00:00:00"));
        same("date and morning", QStringLiteral("2026-12-01 09:00:00"));
        same("impossible date", QStringLiteral("2026-02-30 00:00:00"));
        same("full-width digits", QStringLiteral("２０２６-１２-０１ ００:００:００"));
        same("date", QStringLiteral("2026-12-01"));
        same("time", QStringLiteral("9:00:00"));
        same("emoji", emoji);
        QTest::newRow("NUL") << QStringLiteral("甲") + QChar(0) + QStringLiteral("乙")
                             << QStringLiteral("甲乙");
    }
    void textsReadBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        ++m_tally.badInputs;

        CustomerStore::Customer customer;
        customer.khmc = text;
        customer.khdz = text;
        customer.djh = QStringLiteral("C1");
        QCOMPARE(CustomerStore::save(m_db.get(), customer, CustomerStore::Mode::Change, QString()),
                 CustomerStore::Saved::Added);
        // The first round shows the text as it was added, the second as it was saved from the
        // list. A list that reformatted a date-like text would pass the altered text to the save,
        // and the second round would find it.
        for (int round = 0; round < 2; ++round) {
            CustomerStore::search(m_db->qkhcx, QString(), QString());
            if (!shownAndExported(m_db->qkhcx_s, QStringLiteral("khdz"), stored))
                return;
            if (!shownAndExported(m_db->qkhcx_s, QStringLiteral("khmc"), stored))
                return;
            CustomerStore::Customer listed = CustomerStore::fromCurrentRow(m_db->qkhcx);
            QCOMPARE(
                CustomerStore::save(m_db.get(), listed, CustomerStore::Mode::Change, QString()),
                CustomerStore::Saved::Changed);
        }

        QCOMPARE(
            GoodsStore::save(m_db.get(), { text, text, QStringLiteral("台"), QStringLiteral("5") }),
            GoodsStore::Saved::Added);
        // Name and model both hold the odd text here, and the save must recognise the listed row
        // by them: a text altered in the list would give Added and a second row instead of
        // Changed.
        for (int round = 0; round < 2; ++round) {
            GoodsStore::search(m_db->qcpcx, QString());
            if (!shownAndExported(m_db->qcpcx_s, QStringLiteral("spmc"), stored))
                return;
            if (!shownAndExported(m_db->qcpcx_s, QStringLiteral("gg"), stored))
                return;
            QCOMPARE(GoodsStore::save(m_db.get(), GoodsStore::fromCurrentRow(m_db->qcpcx)),
                     GoodsStore::Saved::Changed);
        }

        ContractStore::SaveRequest request;
        request.fields = sampleContract();
        request.fields.khmc = text;
        request.fields.bzsm = text;
        request.operatorCode = QStringLiteral("admin");
        ContractStore::SaveResult saved = ContractStore::save(m_db.get(), request, *m_settings);
        QVERIFY2(saved.saved, qPrintable(saved.message));
        for (int round = 0; round < 2; ++round) {
            ContractQueries::openList(m_db.get(), ContractQueries::ListFilter());
            if (!shownAndExported(m_db->qhtcx_s, QStringLiteral("bzsm"), stored))
                return;
            if (!shownAndExported(m_db->qhtcx_s, QStringLiteral("khmc"), stored))
                return;
            // The request is filled again from the list just opened, including the iid of the
            // loaded row, so the second round changes the contract as the first one left it. The
            // first save had no mode set and added the contract.
            request.fields = ContractFields::fromRow(*m_db->qhtcx);
            request.mode = ContractStore::Mode::Change;
            request.loadedIid = m_db->qhtcx->whole(QStringLiteral("iid"));
            saved = ContractStore::save(m_db.get(), request, *m_settings);
            QVERIFY2(saved.saved, qPrintable(saved.message));
        }

        NewReceipt receipt;
        receipt.manualNumber = text;
        receipt.contractNumber = request.fields.htbh;
        receipt.note = text;
        receipt.amount = 10;
        receipt.date = QDate(2024, 3, 5);
        receipt.operatorCode = QStringLiteral("admin");
        // The buyer is given as the contract holds it, without the NUL character, whereas number
        // and note are given as typed to test their own storing.
        receipt.buyer = stored;
        ReceiptStore::record(m_db.get(), receipt);
        ReceivablesQueries::openContractReceipts(m_db.get(), request.fields.htbh);
        if (!shownAndExported(m_db->qhkmxcx_s, QStringLiteral("zy"), stored))
            return;
        if (!shownAndExported(m_db->qhkmxcx_s, QStringLiteral("sddh"), stored))
            return;
        // The receipt to delete is built from the list's current row, so the deletion has to work
        // with the odd texts as the list gives them back, not with the values typed above.
        QVERIFY(ReceiptStore::remove(m_db.get(), ListedReceipt::fromCurrentRow(*m_db->qhkmxcx)));
        QCOMPARE(value(QStringLiteral("select count(*) from h_hkb")).toInt(), 0);
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // The receipt window's note field holds 255 characters (the column's
    // size on SQL Server), cut between whole characters, and what it holds
    // is what is stored.
    void receiptNoteField_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        // The cut falls after 23 whole pieces of 11 characters and two more: 253 + 2 = 255.
        QTest::newRow("10000 characters") << longText() << longText().left(255);
        // 254 letters leave room for one UTF-16 unit, but the emoji needs two. Keeping half of it
        // would store a broken character, so it is dropped whole and the text ends at 254.
        QTest::newRow("emoji at the limit")
            << QString(254, u'x') + QStringLiteral("😀") << QString(254, u'x');
        // 253 letters and the first emoji make exactly 255 units, so that one stays and the second
        // is dropped.
        QTest::newRow("emoji before the limit") << QString(253, u'x') + QStringLiteral("😀😀")
                                                << QString(253, u'x') + QStringLiteral("😀");
        QTest::newRow("NUL") << QStringLiteral("首") + QChar(0) + QStringLiteral("付")
                             << QStringLiteral("首付");
    }
    void receiptNoteField()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        ++m_tally.badInputs;
        addContract(QStringLiteral("HT-001"), QStringLiteral("上海宏达机械"), 1000, 0);
        ReceiptContract c;
        c.number = QStringLiteral("HT-001");
        c.buyer = QStringLiteral("上海宏达机械");
        TFormxzhk entry;
        entry.setContract(c);
        entry.show();
        entry.amountField()->setText(QStringLiteral("10"));
        entry.dateField()->setText(QStringLiteral("2024-03-05"));
        entry.noteField()->setText(pasted);
        QCOMPARE(entry.noteField()->text(), shown);
        // Pasted into the empty field.
        entry.noteField()->clear();
        // Inserting at the cursor takes another way through the field than setText(), so limit and
        // NUL removal are checked on both. The save that follows stores what this second way left.
        entry.noteField()->insert(pasted);
        QCOMPARE(entry.noteField()->text(), shown);
        QVERIFY(entry.save());
        QCOMPARE(value(QStringLiteral("select zy from h_hkb")).toString(), shown);
    }

    // Search texts with quotes, semicolons and brackets find those
    // characters and never become SQL; "%" and "_" work as the LIKE
    // wildcards they are, as the search fields document. No search fails and
    // none changes anything.
    void searchTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << "'";
        QTest::newRow("double quote") << "\"";
        QTest::newRow("semicolon") << ";";
        QTest::newRow("bracket") << "[";
        QTest::newRow("statement") << "'; delete from h_khxxb; --";
        QTest::newRow("percent") << "%";
        QTest::newRow("percent after digits") << "50%";
        QTest::newRow("underscore") << "A_B";
        QTest::newRow("ordinary") << "公司";
    }
    void searchTexts()
    {
        QFETCH(QString, text);
        ++m_tally.badInputs;
        // Each special character searched for occurs in a name, so a search that merely failed to
        // match would be noticed. A_B and AXB differ in the one place where the underscore must
        // match both.
        const QStringList names { "50%折扣公司", "A_B公司",      "AXB公司",      "O'Brien商行",
                                  "甲;乙公司",   "[方括号]公司", "\"引号\"公司", "普通公司" };
        int n = 0;
        for (const QString &name : names) {
            ++n;
            CustomerStore::Customer c;
            c.khmc = name;
            c.djh = QStringLiteral("C%1").arg(n);
            QCOMPARE(CustomerStore::save(m_db.get(), c, CustomerStore::Mode::Change, QString()),
                     CustomerStore::Saved::Added);
            QCOMPARE(GoodsStore::save(m_db.get(),
                                      { name, QStringLiteral("M%1").arg(n), QStringLiteral("台"),
                                        QStringLiteral("1") }),
                     GoodsStore::Saved::Added);
            addContract(QStringLiteral("HT-%1").arg(n), name, 100, 0);
        }
        const QStringList before = dump();

        // The names the text matches as a LIKE pattern: "%" any characters,
        // "_" one character, everything else itself.
        QString pattern;
        // Builds the expected result apart from the database: "A_B" becomes A.B and finds A_B公司
        // and AXB公司, while "[" is escaped and finds the one name with a bracket. "%" becomes .*
        // and finds all eight names.
        for (const QChar c : text) {
            if (c == u'%')
                pattern += QStringLiteral(".*");
            else if (c == u'_')
                pattern += u'.';
            else
                pattern += QRegularExpression::escape(QString(c));
        }
        const QRegularExpression inside(pattern);
        // Anchored for the list that matches from the start of the name. "公司" is found in seven
        // names but begins none, so this set is empty while the other has seven.
        const QRegularExpression atStart(QStringLiteral("^") + pattern);
        QStringList anywhere;
        QStringList beginning;
        for (const QString &name : names) {
            if (inside.match(name).hasMatch())
                anywhere << name;
            if (atStart.match(name).hasMatch())
                beginning << name;
        }
        anywhere.sort();
        beginning.sort();
        // Collects one column of an open list, sorted like the expected names because the lists
        // have orders of their own, and closes the query before the next search.
        const auto listed = [](Query *q, const char *column) {
            QStringList out;
            for (int r = 0; r < q->rowCount(); ++r)
                out << q->textAt(r, q->columnIndex(QString::fromLatin1(column)));
            out.sort();
            q->close();
            return out;
        };

        CustomerStore::search(m_db->qkhcx, text, QString());
        QCOMPARE(listed(m_db->qkhcx, "khmc"), anywhere);
        CustomerStore::searchByName(m_db->qkhcx, text);
        QCOMPARE(listed(m_db->qkhcx, "khmc"), anywhere);
        GoodsStore::search(m_db->qcpcx, text);
        QCOMPARE(listed(m_db->qcpcx, "spmc"), anywhere);

        ContractQueries::ListConditions conditions;
        conditions.khmc = text;
        const ContractQueries::Parsed p = ContractQueries::parse(conditions);
        QVERIFY(p.filter);
        ContractQueries::openList(m_db.get(), *p.filter);
        // The contract list matches the buyer from the beginning of the name; the customer, goods
        // and receivables searches match it anywhere.
        QCOMPARE(listed(m_db->qhtcx, "khmc"), beginning);

        ReceivablesQueries::ContractFilter f;
        f.buyer = text;
        ReceivablesQueries::openContracts(m_db.get(), f);
        QCOMPARE(listed(m_db->qhthz, "khmc"), anywhere);

        QVERIFY(m_prompter->messages.isEmpty());
        // For the row that holds a delete statement, this shows that the text was searched for and
        // not run.
        verifyUnchanged(before);
    }

    // The goods import with files that are no workbook, empty, or long.
    void goodsImport_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // contained in the one message shown
        QTest::addColumn<int>("imported");
        QTest::newRow("text file") << "text"
                                   << "不是Excel工作簿" << 0;
        QTest::newRow("empty file") << "empty"
                                    << "不是Excel工作簿" << 0;
        QTest::newRow("damaged xls") << "damaged"
                                     << "文件已损坏" << 0;
        // A workbook without even a heading row counts as a successful import of nothing, so the
        // success message and the unchanged data are both expected.
        QTest::newRow("workbook without rows") << "no rows"
                                               << "导入成功" << 0;
        QTest::newRow("100,000 rows") << "long"
                                      << "导入成功" << 100000;
    }
    void goodsImport()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(int, imported);
        ++m_tally.badInputs;
        // An existing row shows that a refused import leaves the old goods alone and that a
        // successful one adds to them: 100,000 imported rows make 100,001.
        QVERIFY(GoodsStore::save(m_db.get(),
                                 { QStringLiteral("原有"), QStringLiteral("OLD"),
                                   QStringLiteral("台"), QStringLiteral("1") })
                == GoodsStore::Saved::Added);
        const QStringList before = dump();

        QString path = m_dir->filePath(QStringLiteral("goods.xlsx"));
        if (kind == QLatin1String("text") || kind == QLatin1String("empty")
            || kind == QLatin1String("damaged")) {
            path = m_dir->filePath(QStringLiteral("goods.xls"));
            // Opening for writing already creates the file, so the empty kind needs no write. The
            // file object ends with this block, which flushes and closes it before the import
            // reads the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("text"))
                f.write("产品名称,规格型号,单位,单价\n水泵,IS65,台,5\n");
            if (kind == QLatin1String("damaged")) {
                // Replacing eight bytes with eight keeps the length at 1024, with zeros after
                // them. This content must be reported as damaged, not as no workbook like the
                // plain text.
                QByteArray d(1024, '\0');
                d.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
                f.write(d);
            }
        } else {
            const auto writer = WorkbookWriter::create(WorkbookWriter::Format::Xlsx);
            QVERIFY(writer->open(path, 4));
            if (kind == QLatin1String("long")) {
                QVERIFY(writer->addRow({ QStringLiteral("产品名称"), QStringLiteral("规格型号"),
                                         QStringLiteral("单位"), QStringLiteral("单价") }));
                // The price is passed as a number rather than text, and half the row index gives
                // each row its own: the last row, G99999, gets 49999.5.
                for (int r = 0; r < imported; ++r)
                    QVERIFY(writer->addRow({ QStringLiteral("产品%1").arg(r),
                                             QStringLiteral("G%1").arg(r), QStringLiteral("台"),
                                             r * 0.5 }));
            }
            QVERIFY2(writer->finish(), qPrintable(writer->errorString()));
        }

        // The answer and the path are queued before the import starts, because it asks for both
        // while it runs.
        m_prompter->answers << true;
        m_prompter->files << path;
        TFormdyzl w;
        w.importGoods();
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY2(m_prompter->lastMessage().contains(message),
                 qPrintable(m_prompter->lastMessage()));
        // Covers the refused files and the workbook without rows alike; both must leave the tables
        // as they were.
        if (imported == 0) {
            verifyUnchanged(before);
            return;
        }
        QCOMPARE(value(QStringLiteral("select count(*) from h_spmcb")).toInt(), imported + 1);
        // Checks the last row of the sheet, so a reader that stopped early or shifted the rows
        // would be found even if the count were right.
        QCOMPARE(
            value(QStringLiteral("select dj from h_spmcb where gg=?"), { QStringLiteral("G99999") })
                .toDouble(),
            99999 * 0.5);
    }
};

HETONG_DB_TEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
