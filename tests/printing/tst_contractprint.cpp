/*
 * Follows a contract from the text in the editor's fields to a PrintRow, to the single stored row
 * of h_htbdy, and on to a preview, a PDF file or the designer. ContractPrint builds and stores the
 * row and names the template file; ContractPrinting runs the whole command and opens the windows.
 * Those windows are modal, so a test registers a ModalDriver handler first, then calls the
 * command, and the handler reads what it needs and closes the window. Settings and the template
 * folder are shared state that no call receives as an argument, so init sets them up and cleanup
 * takes them down around each test. Messages and questions are collected by a ScriptedPrompter
 * that must exist before the command runs.
 */
#include "../report/pdftools.h"
#include "contractamounts.h"
#include "contractform.h"
#include "contractprint.h"
#include "contractprinting.h"
#include "contractstore.h"
#include "dberror.h"
#include "demodata.h"
#include "modaldriver.h"
#include "query.h"
#include "reportdesigner.h"
#include "reportdocument.h"
#include "reportoutput.h"
#include "reportpreview.h"
#include "scriptedprompter.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tformxzhtr.h"
#include "tglobal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Printing a contract on every backend: the print row's values, the checks
// before it, its one-transaction store, the template strtdf chooses, the
// preview drawn from the editor's values, and the designer.
class TestContractPrint : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // Depends on the test database above it: init opens this connection with that database's
    // settings, and cleanup closes it before the database goes.
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TGlobal> m_settings;

    // A contract as an operator leaves it in the editor, not saved.
    static ContractFields contract()
    {
        // Many tests share these values, so a change here moves the expectations of
        // printRowValues, depositAndChoices, the PDF tests and the previews. They are chosen to
        // tell similar columns apart, not to add up: the line amounts sum to 42677 while the total
        // is 1000.50, so the total printed must be the typed one.
        ContractFields c;
        c.cjmc = QStringLiteral("上海宏达机电设备有限公司");
        c.cjdh = QStringLiteral("021-58881234");
        c.cjcz = QStringLiteral("021-58881235");
        c.htbh = QStringLiteral("HT-2024-031");
        c.khmc = QStringLiteral("杭州华信五金机械有限公司");
        c.zddjh = QStringLiteral("2024030500100003");
        c.qddz = QStringLiteral("上海");
        c.qdrq = QStringLiteral("2024-03-05");
        c.lines[0] = { QStringLiteral("三相异步电动机"),
                       QStringLiteral("Y132M-4"),
                       QStringLiteral("台"),
                       QStringLiteral("12"),
                       QStringLiteral("2350"),
                       QStringLiteral("28200") };
        c.lines[1]
            = { QStringLiteral("齿轮减速机"), QStringLiteral("ZQ350"), QStringLiteral("台"),
                QStringLiteral("3"),          QStringLiteral("4800"),  QStringLiteral("14400") };
        // A name without a model is printed, as its amount is in the total.
        c.lines[2] = { QStringLiteral("赠品"), QString(),           QStringLiteral("个"),
                       QStringLiteral("1"),    QStringLiteral("0"), QStringLiteral("0") };
        // Index 3 is skipped, so the fourth printed line stays empty and the fifth keeps its place
        // instead of moving up. This line is the reverse of the third: a model without a name.
        c.lines[4] = { QString(),           QStringLiteral("6205-2RS"), QStringLiteral("套"),
                       QStringLiteral("2"), QStringLiteral("38.5"),     QStringLiteral("77") };
        c.jhts = QStringLiteral("15");
        c.zy = QStringLiteral("质量按国家标准执行");
        // The trailing zero matters: the row carries this total once as the number 1000.5 in zje
        // and once as typed, 1000.50, in zjex.
        c.zje = QStringLiteral("1000.50");
        c.zsl = QStringLiteral("18");
        c.bx = QStringLiteral("一年");
        // The second of the three delivery choices, so the tick belongs in jhfs2 while jhfs and
        // jhfs3 stay empty.
        c.jhfs = QStringLiteral("卖方代办运输");
        c.yffs = QStringLiteral("卖方负担");
        // A typed zero is not the same as an empty deposit: it prints as "元整", while an empty
        // field prints no capitals at all.
        c.djje = QStringLiteral("0");
        c.djsm = QStringLiteral("余款提货前付清");
        c.qtyd = QStringLiteral("第一条\n第二条");
        c.bzsm = QStringLiteral("备注一");
        // A null string on purpose: it has to reach the table as an empty text, which
        // printRowValues checks by asking for NULL separately.
        c.bzsm2 = QString();
        c.khmc2 = QStringLiteral("杭州华信五金机械有限公司");
        c.khdz = QStringLiteral("杭州市人民路1号");
        c.frdb = QStringLiteral("王建国");
        c.wtdlr = QStringLiteral("李海燕");
        c.khdh = QStringLiteral("0571-88886666");
        c.khcz = QStringLiteral("0571-88886667");
        c.khyh = QStringLiteral("中国工商银行");
        c.khkh = QStringLiteral("1202021009001234567");
        c.khyzbm = QStringLiteral("311100");
        return c;
    }

    void exec(const QString &sql)
    {
        Query *q = m_db->qup;
        q->prepare(sql);
        q->exec();
    }
    void setSeller(const QString &agent, const QString &manager, const QString &phone)
    {
        // Emptying the table first leaves exactly one seller row, whatever an earlier call put
        // there.
        exec(QStringLiteral("delete from h_cjxx"));
        Query *q = m_db->qin;
        q->prepare(QStringLiteral("insert into h_cjxx(wtdbr,qyfzr,lxdh) values(:a,:b,:c)"));
        q->setParam(QStringLiteral("a"), agent);
        q->setParam(QStringLiteral("b"), manager);
        q->setParam(QStringLiteral("c"), phone);
        q->exec();
    }
    // Another client's print: a row the tests can tell from theirs.
    void storeOtherRow()
    {
        // Only the buyer differs from contract(), so khmc alone tells whose row is in the table.
        // The optional is dereferenced without a check because these fields pass the checks of
        // printRow.
        ContractFields other = contract();
        other.khmc = QStringLiteral("别的客户");
        QString error;
        ContractPrint::store(m_db.get(), *ContractPrint::printRow(other, {}, &error));
    }
    Query *printTable()
    {
        // The result lives in the connection's shared qcx query, not in a copy. Preparing another
        // statement on qcx replaces it, so read what you need first. A new call selects again and
        // therefore sees rows stored since.
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select * from h_htbdy"));
        q->open();
        return q;
    }
    // Where no window may open: closes one that does and tells which it
    // was. The watch ends soon, so that it cannot take a later test's window.
    static void closeNextModal(QString *className)
    {
        // The lambda holds the caller's pointer and may run at any time until the 300 runs out, so
        // the string has to live that long. Callers make sure of it by calling watchEnded before
        // they return.
        ModalDriver::onNextModal(
            [className](QWidget *w) {
                *className = QString::fromLatin1(w->metaObject()->className());
                w->close();
            },
            300);
    }
    // Longer than the 300 given to closeNextModal, so the watch is over when this returns. Only
    // then does a still empty class name mean that no window opened.
    static void watchEnded() { QTest::qWait(400); }

private Q_SLOTS:
    // QtTest calls this before each test function and again for each data row, so rows never see
    // what another row stored.
    void init()
    {
        // The order is fixed: the connection needs the database's settings, and the settings file
        // needs the temporary folder.
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("test"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<TGlobal>(m_dir->filePath(QStringLiteral("hetong.ini")));
        // With this value the template is sttz, which is the file name that the tests of missing
        // and designed templates expect.
        m_settings->strtdf = QStringLiteral("否");
        // An empty folder means the default one, the report folder beside the test program, as
        // templateChoice verifies.
        ContractPrint::setTemplateFolder(QString());
        setSeller(QStringLiteral("张伟"), QStringLiteral("陈志强"), QStringLiteral("13800001234"));
    }
    void cleanup()
    {
        // The folder is kept in ContractPrint and not in this object, so without this a test that
        // pointed it at its own temporary folder would leave the next one with a path that no
        // longer exists. QtTest runs cleanup after a failed test too.
        ContractPrint::setTemplateFolder(QString());
        // Taken down from the dependent to what it depends on: settings before the folder holding
        // their file, connection before its database. The pointer may already be empty here, as
        // one test drops the settings itself; reset does nothing then.
        m_settings.reset();
        m_db.reset();
        m_tdb.reset();
        m_dir.reset();
    }

    void printRowValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // The column name doubles as the name of the data row, so a failure names the column and
        // each column can be listed only once without a duplicate tag. Values go through fromUtf8
        // because they hold Chinese text and tick marks.
        const auto row = [](const char *column, const char *value) {
            QTest::newRow(column) << QString::fromLatin1(column) << QString::fromUtf8(value);
        };
        row("cjmc", "上海宏达机电设备有限公司");
        row("khmc", "杭州华信五金机械有限公司");
        row("htbh", "HT-2024-031");
        row("qddz", "上海");
        row("qdrq", "2024-03-05");
        row("bdmc1", "三相异步电动机");
        row("je1", "28200");
        row("gg2", "ZQ350");
        row("bdmc3", "赠品");
        row("gg3", "");
        row("dw3", "个");
        row("sl3", "1");
        row("je3", "0");
        // The line at index 3 was never filled, and the next one was, so empty texts here and
        // 6205-2RS in gg5 together show that lines are printed by position.
        row("bdmc4", "");
        row("gg4", "");
        row("bdmc5", "");
        row("gg5", "6205-2RS");
        row("je5", "77");
        row("zsl", "18");
        // The same typed 1000.50 in three forms: zje loses the trailing zero, zjex keeps the typed
        // text, and czy spells it out as one thousand yuan and five jiao.
        row("zje", "1000.5");
        row("zjex", "1000.50");
        row("czy", "壹仟元伍角整");
        row("jhts", "15");
        // The delivery days appear twice, in jhts and tqts, both from the one field jhts.
        row("tqts", "15");
        row("zy", "质量按国家标准执行");
        // The typed choice itself is not printed. Its columns hold a tick or nothing: 卖方代办运输 ticks
        // jhfs2, and 卖方负担 ticks yffs2.
        row("jhfs", "");
        row("jhfs2", "√");
        row("jhfs3", "");
        row("yffs", "");
        row("yffs2", "√");
        row("qtyd", "第一条\n第二条");
        row("bzsm", "备注一");
        row("bzsm2", "");
        row("khmc2", "杭州华信五金机械有限公司");
        row("wtdlr", "李海燕");
        row("khkh", "1202021009001234567");
        row("khyzbm", "311100");
        // The signing date is also split into year, month and day for the form. 2024-03-05 gives
        // 2024, 03 and 05, with the leading zeros kept.
        row("nf", "2024");
        row("yf", "03");
        row("rr", "05");
        row("bx", "一年");
        row("djje", "0");
        // The zero deposit from contract() leaves only the unit and the closing word, with no
        // digit before them.
        row("djjedx", "元整");
        row("djsm", "余款提货前付清");
        row("zddjh", "2024030500100003");
        // The seller's contacts come from the h_cjxx row written by init, not from the contract:
        // wtdbr goes to cjdbr, qyfzr to cjfzr and lxdh to cjlxdh.
        row("cjdbr", "张伟");
        row("cjfzr", "陈志强");
        row("cjlxdh", "13800001234");
        row("cjdh", "021-58881234");
        row("cjcz", "021-58881235");
    }
    void printRowValues()
    {
        // Each value is checked twice, in the row as built and in the table after a store, so a
        // failure shows whether the building or the round trip through the database changed it.
        QFETCH(QString, column);
        QFETCH(QString, value);
        QString error;
        const std::optional<PrintRow> row = ContractPrint::printRow(
            contract(), ContractPrint::sellerContacts(m_db.get()), &error);
        QVERIFY2(row, qPrintable(error));
        QCOMPARE(row->text(column), value);
        // What is stored reads back the same.
        ContractPrint::store(m_db.get(), *row);
        Query *q = printTable();
        // The table held no row of another print here, and the store must leave exactly one.
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->text(column), value);
        // QString compares a null string equal to an empty one, so the text comparison cannot tell
        // NULL from an empty text. This line does, and it matters for the columns expected to be
        // empty.
        QCOMPARE(q->isNullAt(0, q->columnIndex(column)), false);
    }

    void everyColumnIsWritten()
    {
        QString error;
        // The empty braces stand for seller contacts with nothing in them. The columns filled from
        // them must still be written as something other than NULL.
        ContractPrint::store(m_db.get(), *ContractPrint::printRow(contract(), {}, &error));
        Query *q = printTable();
        for (const QString &column : PrintRow::columns()) {
            QVERIFY2(q->columnIndex(column) >= 0, qPrintable(column));
            // jsfs is the one column expected to be NULL; for the others the comparison demands a
            // value. A column added to PrintRow::columns() is therefore checked here without
            // touching the test.
            QCOMPARE(q->isNullAt(0, q->columnIndex(column)), column == QLatin1String("jsfs"));
        }
        // The date is stored as a date and time at midnight, so it can be read back as a QDateTime
        // and not only as text.
        QCOMPARE(q->dateTime(QStringLiteral("qdrq")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    }

    void depositAndChoices_data()
    {
        QTest::addColumn<QString>("djje");
        QTest::addColumn<QString>("jhfs");
        QTest::addColumn<QString>("yffs");
        QTest::addColumn<QString>("djjedx");
        QTest::addColumn<QString>("ticks"); // jhfs jhfs2 jhfs3 yffs yffs2, "-" for empty
        // No deposit prints nothing in capitals, not a lone "整".
        QTest::newRow("empty deposit") << ""
                                       << "买方自提"
                                       << "买方负担"
                                       << ""
                                       << "√--√-";
        // Blanks count as no deposit for the capitals, yet djje itself keeps the two blanks as
        // typed.
        QTest::newRow("deposit of blanks") << "  "
                                           << "买方自提"
                                           << "买方负担"
                                           << ""
                                           << "√--√-";
        // An amount that ends in fen takes no closing 整: 3500.25 ends with 贰角伍分. One that ends in
        // jiao does take it, as 10.50 in the next row shows.
        QTest::newRow("deposit as typed") << "3500.25"
                                          << "卖方送货"
                                          << "卖方负担"
                                          << "叁仟伍佰元贰角伍分"
                                          << "--√-√";
        QTest::newRow("deposit with trailing zero") << "10.50"
                                                    << "卖方代办运输"
                                                    << "买方负担"
                                                    << "壹拾元伍角整"
                                                    << "-√-√-";
        // 自提 is only part of the known choice 买方自提. Choices match as whole texts, so it ticks
        // nothing, and the empty yffs ticks nothing either.
        QTest::newRow("no choice known") << "1"
                                         << "自提"
                                         << ""
                                         << "壹元整"
                                         << "-----";
    }
    void depositAndChoices()
    {
        QFETCH(QString, djje);
        QFETCH(QString, jhfs);
        QFETCH(QString, yffs);
        QFETCH(QString, djjedx);
        QFETCH(QString, ticks);
        ContractFields c = contract();
        c.djje = djje;
        c.jhfs = jhfs;
        c.yffs = yffs;
        QString error;
        const PrintRow row = *ContractPrint::printRow(c, {}, &error);
        QCOMPARE(row.text(QStringLiteral("djjedx")), djjedx);
        // The deposit is printed as typed: 10.50 keeps its zero here, unlike the total in zje.
        QCOMPARE(row.text(QStringLiteral("djje")), djje);
        QString shown;
        // Joins the five tick columns into one text so that a tick in a wrong column shows as well
        // as a missing one. 买方自提 with 买方负担 gives "√--" and then "√-", so "√--√-".
        for (const char *column : { "jhfs", "jhfs2", "jhfs3", "yffs", "yffs2" }) {
            const QString t = row.text(QString::fromLatin1(column));
            shown += t.isEmpty() ? QStringLiteral("-") : t;
        }
        QCOMPARE(shown, ticks);
    }

    void emptySellerTable()
    {
        // init has stored a seller, so the row must go before the contacts are read.
        exec(QStringLiteral("delete from h_cjxx"));
        const SellerContacts seller = ContractPrint::sellerContacts(m_db.get());
        QString error;
        ContractPrint::store(m_db.get(), *ContractPrint::printRow(contract(), seller, &error));
        Query *q = printTable();
        for (const char *column : { "cjdbr", "cjfzr", "cjlxdh" }) {
            QCOMPARE(q->text(QString::fromLatin1(column)), QString());
            // With no seller on record the columns are stored as empty texts, not as NULL; the
            // comparison above would accept both.
            QVERIFY(!q->isNullAt(0, q->columnIndex(QString::fromLatin1(column))));
        }
    }

    // Only the exact text 否 selects sttz, the whole form. Anything else selects sttzr, including
    // an empty setting and 否 with a trailing blank, so the value must not be trimmed before it is
    // compared.
    void templateChoice_data()
    {
        QTest::addColumn<QString>("strtdf");
        QTest::addColumn<QString>("name");
        QTest::newRow("否") << "否"
                            << "sttz";
        QTest::newRow("empty") << ""
                               << "sttzr";
        QTest::newRow("是") << "是"
                            << "sttzr";
        QTest::newRow("with a blank") << "否 "
                                      << "sttzr";
        QTest::newRow("other") << "no"
                               << "sttzr";
    }
    void templateChoice()
    {
        QFETCH(QString, strtdf);
        QFETCH(QString, name);
        m_settings->strtdf = strtdf;
        QString opened;
        QString file;
        // Registered before the command because printPreview does not return while its window is
        // open. The locals captured by reference are still alive, as the handler runs inside that
        // call.
        ModalDriver::onNextModal([&](QWidget *w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            if (auto *p = qobject_cast<ReportPreview *>(w))
                file = p->reportTemplate().filePath;
            w->close();
        });
        QVERIFY(ContractPrinting::printPreview(contract(), nullptr, m_db.get()));
        QCOMPARE(opened, QStringLiteral("ReportPreview"));
        QCOMPARE(QFileInfo(file).fileName(), name + QStringLiteral(".hrt"));
        QCOMPARE(QFileInfo(file).absolutePath(),
                 QDir(QCoreApplication::applicationDirPath())
                     .absoluteFilePath(QStringLiteral("report")));

        // Cleared so that the name checked below comes from the designer's window and not from the
        // preview before it.
        opened.clear();
        ModalDriver::onNextModal([&](QWidget *w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            if (auto *d = qobject_cast<ReportDesigner *>(w))
                file = d->document()->reportTemplate().filePath;
            w->close();
        });
        QVERIFY(ContractPrinting::reportDesign(contract(), nullptr, m_db.get()));
        QCOMPARE(opened, QStringLiteral("ReportDesigner"));
        QCOMPARE(QFileInfo(file).fileName(), name + QStringLiteral(".hrt"));
    }

    // The preview has to be drawn from the editor's values in memory. The table holds one row for
    // all clients, so a preview reading it back could show another client's contract.
    void previewShowsTheEditorsValues()
    {
        ScriptedPrompter prompter;
        ContractFields c = contract();
        QString buyerShown;
        // The other row is stored before the preview's data is read. If the preview took its data
        // from the table, buyerShown would be 别的客户 instead of the buyer in c.
        ModalDriver::onNextModal([&](QWidget *w) {
            // Another client prints while this preview is open.
            storeOtherRow();
            if (auto *p = qobject_cast<ReportPreview *>(w)) {
                buyerShown = p->data().record(0).value(QStringLiteral("khmc"));
                // The document name is made from a fixed word and the contract number, here
                // HT-2024-031.
                QCOMPARE(p->documentName(), QStringLiteral("销售合同_HT-2024-031"));
            }
            w->close();
        });
        QVERIFY(ContractPrinting::printPreview(c, nullptr, m_db.get()));
        QCOMPARE(buyerShown, c.khmc);
        QVERIFY(prompter.messages.isEmpty());
        // Printing saves nothing.
        Query *q = m_db->qcx;
        // h_htb holds the saved contracts, h_htbdy only the print row. Printing an unsaved
        // contract writes the second and must leave the first empty.
        q->prepare(QStringLiteral("select count(*) as expr1001 from h_htb"));
        QCOMPARE(q->scalar().toLongLong(), 0);
    }

    void refusals_data()
    {
        // Names the field that the test overwrites with the value. "template" is no field of the
        // contract: it makes the test point the template folder at an empty one.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("seller") << "cjmc"
                                << ""
                                << "卖方不能为空";
        QTest::newRow("buyer") << "khmc"
                               << ""
                               << "买方不能为空";
        QTest::newRow("number") << "htbh"
                                << ""
                                << "合同编号不能为空";
        QTest::newRow("date") << "qdrq"
                              << ""
                              << "签订日期不能为空";
        // A thousands separator is not accepted in the total. An empty total gets its own message
        // in the next row, so the two cases stay distinguishable for the operator.
        QTest::newRow("total not a number") << "zje"
                                            << "1,000"
                                            << "合计金额“1,000”不是有效的数字";
        QTest::newRow("total empty") << "zje"
                                     << ""
                                     << "合计金额为空";
        // Well formed but not in the calendar, as February 2024 has 29 days, so checking the
        // pattern alone would let it through.
        QTest::newRow("date not a date") << "qdrq"
                                         << "2024-02-30"
                                         << "签订日期“2024-02-30”不是有效的日期";
        QTest::newRow("no template") << "template"
                                     << ""
                                     << "找不到报表模板文件";
    }
    void refusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Stored first so that there is something to lose: a refused print has to stop before the
        // store deletes the old row.
        storeOtherRow();
        ContractFields c = contract();
        // All required empty at once: the first in order is reported.
        if (field == QLatin1String("cjmc"))
            c.cjmc = c.khmc = c.htbh = c.qdrq = value;
        else if (field == QLatin1String("khmc"))
            c.khmc = c.qdrq = value;
        else if (field == QLatin1String("htbh"))
            c.htbh = value;
        else if (field == QLatin1String("qdrq"))
            c.qdrq = value;
        else if (field == QLatin1String("zje"))
            c.zje = value;
        // Has to outlive the command, since its path is searched during the call and compared
        // again afterwards.
        QTemporaryDir empty;
        if (field == QLatin1String("template"))
            ContractPrint::setTemplateFolder(empty.path());

        // Not passed to anything below, yet it collects what the command reports, so it must be
        // created before the call.
        ScriptedPrompter prompter;
        QString opened;
        closeNextModal(&opened);
        QVERIFY(!ContractPrinting::printPreview(c, nullptr, m_db.get()));
        // Needed before opened is checked and before the function returns, since the watch still
        // points at that local string.
        watchEnded();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY2(prompter.lastMessage().contains(message), qPrintable(prompter.lastMessage()));
        // The message has to name the full path in the platform's own notation, so the operator
        // can see where the file was looked for.
        if (field == QLatin1String("template"))
            QVERIFY(prompter.lastMessage().contains(
                QDir::toNativeSeparators(QDir(empty.path()).filePath(QStringLiteral("sttz.hrt")))));
        // The print row stays as the other client left it.
        Query *q = printTable();
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->text(QStringLiteral("khmc")), QStringLiteral("别的客户"));
    }

    void failedStoreKeepsTheOldRow()
    {
        // This row must be in the table before the failing store, because the test is about
        // getting it back. A store deletes the old row and inserts the new one in one transaction;
        // when the insert fails, the rollback has to undo the delete too.
        storeOtherRow();
        // The database refuses the new row; its delete was already done.
        QSqlQuery q(m_db->connection());
        // Both triggers refuse only a buyer named FAIL, at the moment of the insert. SQLite takes
        // the body in the trigger itself, while PostgreSQL needs a function created first and then
        // a trigger that calls it.
        if (m_db->backend() == Backend::Sqlite) {
            QVERIFY(q.exec(QStringLiteral(
                "create trigger refuse_print before insert on h_htbdy when new.khmc = 'FAIL' "
                "begin select raise(abort, 'refused'); end")));
        } else {
            QVERIFY(q.exec(QStringLiteral(
                "create function refuse_print() returns trigger as $$ begin "
                "if new.khmc = 'FAIL' then raise exception 'refused'; end if; return new; end "
                "$$ language plpgsql")));
            QVERIFY(q.exec(QStringLiteral("create trigger refuse_print before insert on h_htbdy "
                                          "for each row execute function refuse_print()")));
        }
        ContractFields c = contract();
        c.khmc = QStringLiteral("FAIL");
        QString error;
        // Called directly, store lets the DbError through to its caller. printPreview further down
        // catches it and turns it into a message and a false result.
        QVERIFY_THROWS_EXCEPTION(
            DbError, ContractPrint::store(m_db.get(), *ContractPrint::printRow(c, {}, &error)));
        Query *t = printTable();
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(t->text(QStringLiteral("khmc")), QStringLiteral("别的客户"));

        // The command reports it and shows nothing.
        ScriptedPrompter prompter;
        QString opened;
        closeNextModal(&opened);
        // The store comes before the window, so a print that cannot be stored is not shown either.
        QVERIFY(!ContractPrinting::printPreview(c, nullptr, m_db.get()));
        watchEnded();
        QVERIFY(opened.isEmpty());
        QCOMPARE(prompter.messages.size(), 1);
        // "refused" is the text raised by the trigger, so the database's own reason has to reach
        // the operator.
        QVERIFY2(prompter.lastMessage().contains(QStringLiteral("refused")),
                 qPrintable(prompter.lastMessage()));
    }

    void designNeedsNoFieldsAndLeavesTheRow()
    {
        storeOtherRow();
        ScriptedPrompter prompter;
        ContractFields blank;
        // The total is not a number and the required fields are empty. printPreview would refuse
        // this contract, but the designer has to open with whatever the editor holds.
        blank.zje = QStringLiteral("abc");
        // A start value that no preview would show, so an unopened preview is not mistaken for an
        // empty total.
        QString shownTotal = QStringLiteral("unset");
        ModalDriver::onNextModal([&](QWidget *w) {
            if (auto *d = qobject_cast<ReportDesigner *>(w)) {
                // A handler serves one window, and the outer one was used up by the designer. The
                // inner one must be registered here, before d->preview() opens its own window and
                // waits for it to close.
                ModalDriver::onNextModal([&](QWidget *preview) {
                    if (auto *p = qobject_cast<ReportPreview *>(preview))
                        shownTotal = p->data().record(0).value(QStringLiteral("zje"));
                    preview->close();
                });
                d->preview();
            }
            w->close();
        });
        QVERIFY(ContractPrinting::reportDesign(blank, nullptr, m_db.get()));
        QVERIFY(prompter.messages.isEmpty());
        // The designer's preview shows the total as typed, without the number check that guards
        // printing.
        QCOMPARE(shownTotal, QStringLiteral("abc"));
        // Neither opening the designer nor its preview stores a print row, so another client's row
        // stays.
        QCOMPARE(printTable()->text(QStringLiteral("khmc")), QStringLiteral("别的客户"));
    }

    void designOfAMissingTemplate()
    {
        QTemporaryDir empty;
        ContractPrint::setTemplateFolder(empty.path());
        ScriptedPrompter prompter;
        QString opened;
        // Answers are prepared before the call that asks. This one declines to start a new
        // template, so the command returns false and no designer opens.
        prompter.answers << false;
        closeNextModal(&opened);
        QVERIFY(!ContractPrinting::reportDesign(contract(), nullptr, m_db.get()));
        watchEnded();
        QVERIFY(opened.isEmpty());
        QCOMPARE(prompter.questions.size(), 1);
        QVERIFY(prompter.questions.first().contains(QStringLiteral("sttz.hrt")));

        // Yes: the designer starts from nothing under that name.
        prompter.answers << true << false; // and no save on closing
        QString file;
        // Starts at -1 so that the 0 expected below can only come from a designer that did open.
        int items = -1;
        ModalDriver::onNextModal([&](QWidget *w) {
            if (auto *d = qobject_cast<ReportDesigner *>(w)) {
                file = d->document()->reportTemplate().filePath;
                items = d->document()->itemCount();
            }
            w->close();
        });
        QVERIFY(ContractPrinting::reportDesign(contract(), nullptr, m_db.get()));
        QCOMPARE(file, QDir(empty.path()).filePath(QStringLiteral("sttz.hrt")));
        QCOMPARE(items, 0);
        // The new template exists only in the designer until it is saved; opening and closing it
        // must not leave a file behind.
        QVERIFY(!QFile::exists(file));
    }

    // The template printed with: the operator's copy in the data folder when
    // there is one, otherwise the shipped file; without settings always the
    // shipped file.
    void templateFilePrefersTheOperatorsCopy_data()
    {
        // "settings" says whether a TGlobal exists, "copy" whether the operator's file is on disk,
        // and "printsCopy" which file must be chosen.
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("printsCopy");
        QTest::newRow("no copy") << true << false << false;
        QTest::newRow("copy") << true << true << true;
        QTest::newRow("no settings") << false << false << false;
    }
    void templateFilePrefersTheOperatorsCopy()
    {
        QFETCH(bool, settings);
        QFETCH(bool, copy);
        QFETCH(bool, printsCopy);
        // The operator's copies live in data/report in the folder of the settings file, under the
        // same name as the shipped template; 是 selects sttzr.
        const QString own = m_dir->filePath(QStringLiteral("data/report/sttzr.hrt"));
        if (copy) {
            // QFile::copy does not create folders, so the path has to exist first.
            QVERIFY(QDir().mkpath(QFileInfo(own).path()));
            QVERIFY(QFile::copy(ContractPrint::shippedTemplateFile(QStringLiteral("是")), own));
        }
        // ContractPrint finds the settings without being given them, so destroying the object is
        // enough to take them away. userTemplateFile then has no folder to name and returns an
        // empty path.
        if (!settings)
            m_settings.reset();
        QCOMPARE(ContractPrint::userTemplateFile(QStringLiteral("是")), settings ? own : QString());
        const QString shipped
            = QDir(ContractPrint::templateFolder()).filePath(QStringLiteral("sttzr.hrt"));
        QCOMPARE(ContractPrint::shippedTemplateFile(QStringLiteral("是")), shipped);
        // userTemplateFile names the copy whether or not it exists; only templateFile looks on
        // disk and falls back to the shipped file. In the "no copy" row the first is own and the
        // second shipped.
        QCOMPARE(ContractPrint::templateFile(QStringLiteral("是")), printsCopy ? own : shipped);
    }

    // Through the editor's commands: the designer saves the operator's copy,
    // the preview then prints with it, and 恢复默认模板 brings the shipped
    // template back; the shipped file is never written.
    void designedTemplateIsPrintedUntilRestored()
    {
        // A folder of the test's own takes the place of the shipped one, so the bytes compared at
        // the end belong to a file that nothing else uses.
        QTemporaryDir shippedDir;
        const QString shipped = shippedDir.filePath(QStringLiteral("sttz.hrt"));
        QVERIFY(QFile::copy(ContractPrint::shippedTemplateFile(QStringLiteral("否")), shipped));
        QFile shippedFile(shipped);
        QVERIFY(shippedFile.open(QIODevice::ReadOnly));
        const QByteArray shippedBytes = shippedFile.readAll();
        shippedFile.close();
        ContractPrint::setTemplateFolder(shippedDir.path());
        const QString own = m_dir->filePath(QStringLiteral("data/report/sttz.hrt"));
        ScriptedPrompter prompter;

        int items = -1;
        ModalDriver::onNextModal([&](QWidget *w) {
            if (auto *d = qobject_cast<ReportDesigner *>(w)) {
                // Only selected items are removed, so the selection has to come first. The count
                // is taken after the removal and is one less than in the shipped template.
                d->document()->setSelection({ 0 });
                d->document()->removeSelected();
                items = d->document()->itemCount();
                // Saving before the window closes leaves no unsaved change, so closing asks
                // nothing; the count of questions further down depends on that.
                d->save();
            }
            w->close();
        });
        QVERIFY(ContractPrinting::reportDesign(contract(), nullptr, m_db.get()));
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.lastMessage()));
        // Rules out both the start value -1, when no designer opened, and a template with nothing
        // left to compare.
        QVERIFY(items > 0);
        QCOMPARE(ContractPrint::templateFile(QStringLiteral("否")), own);
        QString error;
        // Builds the preview without opening it, so no modal handler is needed. It has no parent,
        // and the unique_ptr owns it.
        std::unique_ptr<ReportPreview> preview(ContractPrinting::createPreview(
            contract(), QStringLiteral("否"), nullptr, &error, m_db.get()));
        QVERIFY2(preview, qPrintable(error));
        QCOMPARE(preview->reportTemplate().items.size(), items);
        QCOMPARE(preview->reportTemplate().filePath, own);

        // The designer opens the copy; restoring asks and removes it.
        QString opened;
        // The answer to the question that the restore action asks. It has to be queued before the
        // designer opens, because the action is triggered inside the handler.
        prompter.answers << true;
        ModalDriver::onNextModal([&](QWidget *w) {
            if (auto *d = qobject_cast<ReportDesigner *>(w)) {
                opened = d->document()->reportTemplate().filePath;
                d->action(QStringLiteral("恢复默认模板"))->trigger();
            }
            w->close();
        });
        QVERIFY(ContractPrinting::reportDesign(contract(), nullptr, m_db.get()));
        QCOMPARE(opened, own);
        // Counts over both designer sessions: the first asked nothing and the second asked only
        // about restoring.
        QCOMPARE(prompter.questions.size(), 1);
        QVERIFY(!QFile::exists(own));
        QCOMPARE(ContractPrint::templateFile(QStringLiteral("否")), shipped);
        preview.reset(ContractPrinting::createPreview(contract(), QStringLiteral("否"), nullptr,
                                                      &error, m_db.get()));
        QVERIFY2(preview, qPrintable(error));
        // The item removed in the designer is back, so one more than the count taken there. The
        // preview has to load the template again and not reuse the one from before.
        QCOMPARE(preview->reportTemplate().items.size(), items + 1);
        // The file was closed after the first reading, so opening it again starts at the beginning
        // and reads what is on disk now.
        QVERIFY(shippedFile.open(QIODevice::ReadOnly));
        QCOMPARE(shippedFile.readAll(), shippedBytes);
    }

    // A demo contract through both templates into PDF files, read back by
    // poppler's pdftotext.
    void demoContractAsPdf()
    {
        // The demo contracts are stored ones, so this test also covers fromRow, which turns a
        // table row back into the editor's fields. The first by document number is printed.
        DemoData::fill(m_db.get(), 3);
        Query *q = m_db->qhtcx;
        q->prepare(QStringLiteral("select * from h_htb order by zddjh"));
        q->open();
        QVERIFY(!q->isEmpty());
        const ContractFields c = ContractFields::fromRow(*q);
        QString error;
        // One row serves both templates; they differ in what they draw around the values, not in
        // the data they get.
        const std::optional<PrintRow> row
            = ContractPrint::printRow(c, ContractPrint::sellerContacts(m_db.get()), &error);
        QVERIFY2(row, qPrintable(error));

        for (const QString &strtdf : { QStringLiteral("否"), QStringLiteral("是") }) {
            const std::optional<ReportTemplate> tmpl
                = ReportTemplate::load(ContractPrint::templateFile(strtdf), &error);
            QVERIFY2(tmpl, qPrintable(error));
            // Named after the template, so the second pass of the loop does not overwrite the
            // first file.
            const QString pdf = m_dir->filePath(ContractPrint::templateName(strtdf) + ".pdf");
            QVERIFY2(ReportOutput::exportPdf(*tmpl, row->reportData(), pdf, c.htbh, &error),
                     qPrintable(error));
            bool ok = false;
            QString text = PdfTools::text(pdf, &ok);
            QVERIFY2(ok, "pdftotext (poppler-utils) must be installed");
            // Text extracted from a PDF carries blanks and line breaks from the layout. Removing
            // them lets a value be found when it is wrapped or spaced out; the value loses its
            // blanks below for the same reason.
            text.remove(u' ');
            text.remove(u'\n');
            for (const QString &value : { c.cjmc, c.khmc, c.htbh, c.lines[0].bdmc, c.lines[0].gg,
                                          c.zje, row->text(QStringLiteral("czy")), c.khdz,
                                          row->text(QStringLiteral("djjedx")) }) {
                QString v = value;
                v.remove(u' ');
                QVERIFY2(text.contains(v), qPrintable(strtdf + u' ' + value));
            }
            // The form's own words only on the whole form.
            QCOMPARE(text.contains(QStringLiteral("产品购销合同")), strtdf == QStringLiteral("否"));
            QCOMPARE(text.contains(QStringLiteral("法定代表人")), strtdf == QStringLiteral("否"));
        }
    }

    // On paper: the line with a name and no model is there, and an empty
    // deposit leaves no "整" beside the total's capitals.
    void printedLinesAndEmptyDeposit()
    {
        ContractFields c = contract();
        // contract() has a deposit of 0, which would print 元整. It must be empty here, or the count
        // of 整 below would be two.
        c.djje.clear();
        QString error;
        const std::optional<PrintRow> row = ContractPrint::printRow(c, {}, &error);
        QVERIFY2(row, qPrintable(error));
        for (const QString &strtdf : { QStringLiteral("否"), QStringLiteral("是") }) {
            const std::optional<ReportTemplate> tmpl
                = ReportTemplate::load(ContractPrint::templateFile(strtdf), &error);
            QVERIFY2(tmpl, qPrintable(error));
            const QString pdf = m_dir->filePath(ContractPrint::templateName(strtdf) + ".pdf");
            QVERIFY2(ReportOutput::exportPdf(*tmpl, row->reportData(), pdf, c.htbh, &error),
                     qPrintable(error));
            bool ok = false;
            QString text = PdfTools::text(pdf, &ok);
            QVERIFY2(ok, "pdftotext (poppler-utils) must be installed");
            text.remove(u' ');
            text.remove(u'\n');
            // The third line has a name without a model and the fifth a model without a name; both
            // must reach the paper. The fifth is found by its model, 6205-2RS.
            for (const QString &value :
                 { c.lines[0].bdmc, c.lines[1].bdmc, QStringLiteral("赠品"), c.lines[4].gg })
                QVERIFY2(text.contains(value), qPrintable(strtdf + u' ' + value));
            QCOMPARE(text.count(QStringLiteral("壹仟元伍角整")), 1);
            // The total's capitals hold the one 整 allowed on the page, so any second one would
            // come from the empty deposit.
            QCOMPARE(text.count(u'整'), 1);
        }
    }

    void editorButtonsAreWired()
    {
        ScriptedPrompter prompter;
        TFormxzhtr editor;
        // The editor prints through the printer it is given, so this has to be set before a button
        // is clicked.
        editor.setPrinter(ContractPrinting::printer());
        // The contract number and the signing date are also required for printing but are not
        // typed below, so a new contract has to bring them along.
        editor.prepareNew();
        editor.form()->edit(QStringLiteral("cjmc"))->setText(QStringLiteral("上海宏达"));
        editor.form()->edit(QStringLiteral("khmc"))->setText(QStringLiteral("杭州华信"));
        editor.form()->edit(QStringLiteral("zje"))->setText(QStringLiteral("1000.50"));
        QString shown;
        ModalDriver::onNextModal([&shown](QWidget *w) {
            if (auto *p = qobject_cast<ReportPreview *>(w))
                shown = p->data().record(0).value(QStringLiteral("czy"));
            w->close();
        });
        editor.printButton()->click();
        QCOMPARE(shown, QStringLiteral("壹仟元伍角整"));
        // The button runs the whole command, so the print row is in the table as well as on the
        // screen.
        QCOMPARE(printTable()->text(QStringLiteral("khmc")), QStringLiteral("杭州华信"));

        QString opened;
        ModalDriver::onNextModal([&opened](QWidget *w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            w->close();
        });
        editor.designButton()->click();
        QCOMPARE(opened, QStringLiteral("ReportDesigner"));
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.lastMessage()));
    }

    // A stored contract prints its deposit, not the amount paid so far that
    // its 付款金额(定金) shows; a deposit typed over prints as typed.
    void storedContractPrintsItsDeposit_data()
    {
        QTest::addColumn<QString>("deposit"); // saved with the contract
        QTest::addColumn<double>("payment"); // recorded later; 0: none
        QTest::addColumn<QString>("typed"); // empty: the field as loaded
        QTest::addColumn<QString>("shown"); // the field before printing
        QTest::addColumn<QString>("djje");
        QTest::addColumn<QString>("djjedx");
        // The field in the editor shows the deposit plus what was paid later, 1000 + 500 = 1500,
        // but the contract was agreed with a deposit of 1000, and that is printed.
        QTest::newRow("deposit and a payment") << "1000" << 500.0 << ""
                                               << "1500"
                                               << "1000"
                                               << "壹仟元整";
        // Without a deposit the field still shows the 500 paid, while the print has 0, and its
        // capitals are the bare 元整.
        QTest::newRow("a payment only") << "0" << 500.0 << ""
                                        << "500"
                                        << "0"
                                        << "元整";
        // Typing over the field replaces the stored deposit for the print: 1000 was saved, 800 is
        // printed. Nothing is saved by this.
        QTest::newRow("deposit typed over") << "1000" << 0.0 << "800"
                                            << "800"
                                            << "800"
                                            << "捌佰元整";
    }
    void storedContractPrintsItsDeposit()
    {
        QFETCH(QString, deposit);
        QFETCH(double, payment);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, djje);
        QFETCH(QString, djjedx);
        ContractStore::SaveRequest r;
        r.fields = contract();
        r.fields.lines[3]
            = { {}, {}, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") };
        r.fields.djje = deposit;
        QVERIFY(ContractStore::save(m_db.get(), r, *m_settings).saved);
        if (payment != 0) {
            Query *q = m_db->qin;
            q->prepare(
                QStringLiteral("insert into h_hkb(zddh,sddh,htbh,zy,hkje,djrq,czy,khdh,khmc,bz)"
                               " values('HK24030600100001','',:htbh,'货款',:hkje,:djrq,"
                               "'admin','','','应收款')"));
            q->setParam(QStringLiteral("htbh"), r.fields.htbh);
            q->setParam(QStringLiteral("hkje"), payment);
            q->setParam(QStringLiteral("djrq"), QDate(2024, 3, 6));
            q->exec();
            // Has to follow the insert, since it works out the contract's amounts with that
            // payment included, and must come before the editor loads the contract below.
            ContractAmounts::settle(m_db.get(), r.fields.htbh);
        }

        ScriptedPrompter prompter;
        Query *list = m_db->qhtcx;
        list->prepare(QStringLiteral("select * from h_htb"));
        list->open();
        TFormxzhtr editor;
        editor.setPrinter(ContractPrinting::printer());
        // Loads the row that the list query stands on, so the query has to be opened first and has
        // to hold the saved contract.
        editor.prepareChange(*list);
        if (!typed.isEmpty())
            editor.form()->edit(QStringLiteral("djje"))->setText(typed);
        // Checked before printing to show that the field and the print really differ: with a
        // payment it reads 1500 while djje must come out as 1000.
        QCOMPARE(editor.form()->edit(QStringLiteral("djje"))->text(), shown);
        // Stays empty when no preview opens, and the comparison with two values then fails.
        QStringList printed;
        ModalDriver::onNextModal([&printed](QWidget *w) {
            if (auto *p = qobject_cast<ReportPreview *>(w))
                printed << p->data().record(0).value(QStringLiteral("djje"))
                        << p->data().record(0).value(QStringLiteral("djjedx"));
            w->close();
        });
        editor.printButton()->click();
        QCOMPARE(printed, QStringList({ djje, djjedx }));
        QCOMPARE(printTable()->text(QStringLiteral("djje")), djje);
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.lastMessage()));
    }

    void installedTemplates()
    {
        QString error;
        const std::optional<ReportTemplate> whole
            = ReportTemplate::load(ContractPrint::templateFile(QStringLiteral("否")), &error);
        QVERIFY2(whole, qPrintable(error));
        const std::optional<ReportTemplate> fill
            = ReportTemplate::load(ContractPrint::templateFile(QStringLiteral("是")), &error);
        QVERIFY2(fill, qPrintable(error));

        const QStringList columns = PrintRow::columns();
        // A field name in a template that is not a column of the print row would find no value
        // when printed, so a misspelt one is caught here.
        for (const QString &f : whole->fields())
            QVERIFY2(columns.contains(f), qPrintable(f));
        // The whole form shows the contract's every value.
        QStringList unused = columns;
        // A field may stand in the template more than once; removeAll simply finds nothing the
        // second time.
        for (const QString &f : whole->fields())
            unused.removeAll(f);
        unused.sort();
        // The four left out are covered otherwise or empty: qdrq by nf, yf and rr, tqts by jhts,
        // zje by zjex, and jsfs is stored as NULL. A new column has to be placed on the form or
        // added to this list in sorted order.
        QCOMPARE(unused,
                 QStringList({ QStringLiteral("jsfs"), QStringLiteral("qdrq"),
                               QStringLiteral("tqts"), QStringLiteral("zje") }));

        // The fill-in template: the same values at the same places, nothing
        // of the form, and the form's picture as its background.
        QList<ReportItem> fields;
        // Keeps the order of the whole form, and the comparison below depends on it: the fill-in
        // template must list the same items in the same order, equal in what ReportItem compares.
        for (const ReportItem &item : whole->items) {
            if (item.type == ReportItem::Type::Field)
                fields << item;
        }
        QCOMPARE(fill->items, fields);
        // Equal positions mean the same place on paper only when both pages have the same size.
        QCOMPARE(fill->pageLayout().fullRectPoints(), whole->pageLayout().fullRectPoints());
        QVERIFY(!fill->backgroundFile().isEmpty());
        QVERIFY(QFile::exists(fill->backgroundFile()));
        QVERIFY(whole->background.isEmpty());
    }
};

// Supplies the program's main for this class. The moc file after it is needed because a class with
// Q_OBJECT is defined in a .cpp and not in a header.
HETONG_DB_TEST_MAIN(TestContractPrint)
#include "tst_contractprint.moc"
