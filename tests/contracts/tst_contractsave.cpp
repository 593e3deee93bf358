/*
 * Calls ContractStore::save() directly, without the editor window, and then reads the tables to
 * see what was written: h_htb for contracts, h_hkb for receipts and x_jyb for remembered prices.
 * Most tests take a sample contract, store it with stored() to learn its iid, alter some fields
 * and save again as a change carrying that iid. A successful change gives the row a new iid, so
 * the iid names the version that was loaded as well as the contract. Receipts belong to a contract
 * through its number htbh, which is why the deposit tests look them up by number. A refusal comes
 * back in the SaveResult, whereas a database failure is thrown as DbError.
 */
#include "contractfixture.h"
#include "contractstore.h"
#include "dberror.h"
#include "docnumber.h"
#include "receiptstore.h"

#include <QApplication>

using ContractStore::Mode;
using ContractStore::SaveResult;

// Saving a contract from its values: what is stored, the checks and their
// messages, the deposit and price-memory rules, and that a save never
// replaces another contract or a changed one, and writes all or nothing.
class TestContractSave : public QObject
{
    Q_OBJECT

    std::unique_ptr<ContractFixture> m_fx;

    // A save as the editor makes it; a change loaded the paid amount the
    // contract list showed, unless another is given.
    SaveResult save(const ContractFields &f,
                    Mode mode = Mode::New,
                    qint64 iid = 0,
                    const QString &loadedDeposit = QString())
    {
        ContractStore::SaveRequest r;
        r.fields = f;
        r.mode = mode;
        r.loadedIid = iid;
        r.loadedDeposit = loadedDeposit;
        // The test is for null, not for empty: leaving the argument out means "as the list showed
        // it", while an empty text passed on purpose is used as given. A new contract has no
        // loaded amount.
        if (mode == Mode::Change && loadedDeposit.isNull())
            r.loadedDeposit = paidShown(iid);
        r.operatorCode = QStringLiteral("admin");
        r.userId = session().userId;
        return ContractStore::save(&m_fx->db, r, m_fx->settings);
    }

    // The paid amount as the contract list shows it.
    QString paidShown(qint64 iid)
    {
        Query *q = m_fx->select(QStringLiteral("select djje from h_htb where iid= :iid"),
                                { { QStringLiteral("iid"), iid } });
        // The row can be gone, as in the deleted case of changedElsewhereIsRefused(); the result
        // is then a null text and no column is read.
        const QString shown = q->isEmpty() ? QString() : q->text(QStringLiteral("djje"));
        q->close();
        return shown;
    }

    // A payment recorded in the collections window.
    void pay(const QString &htbh, double amount)
    {
        // The payment is tied to the contract by number, so it has to be recorded under the number
        // the contract has at that moment.
        NewReceipt r;
        r.contractNumber = htbh;
        r.manualNumber = QStringLiteral("SD-1");
        r.note = QStringLiteral("货款");
        r.amount = amount;
        // One day after the sample's signing date, which is the date of its deposit receipt.
        // Ordered by date, the deposit therefore comes before the payment.
        r.date = QDate(2024, 3, 6);
        r.operatorCode = QStringLiteral("admin");
        // Goes through the store, as the collections window does, because the tests count on the
        // contract's paid amount including the payment: 1000 + 500 = 1500.
        ReceiptStore::record(&m_fx->db, r);
    }

    // The receipts of a contract number, oldest first, as
    // "number note amount date manual-number".
    QStringList receiptRows(const QString &htbh)
    {
        Query *q = m_fx->select(QStringLiteral("select * from h_hkb where htbh= :htbh "
                                               "order by djrq,zddh"),
                                { { QStringLiteral("htbh"), htbh } });
        QStringList rows;
        for (q->first(); !q->eof(); q->next()) {
            // Number, note and amount are sections 0, 1 and 2 of the text when cut at spaces;
            // depositRules() depends on this order.
            rows << QStringList { q->text(QStringLiteral("zddh")), q->text(QStringLiteral("zy")),
                                  q->text(QStringLiteral("hkje")), q->text(QStringLiteral("djrq")),
                                  q->text(QStringLiteral("sddh")) }
                        .join(u' ');
        }
        q->close();
        return rows;
    }

    // The paid and owed amounts stored with a contract.
    std::pair<double, double> amounts(const QString &zddjh)
    {
        Query *q = m_fx->contract(zddjh);
        const std::pair<double, double> a { q->number(QStringLiteral("djje")),
                                            q->number(QStringLiteral("wfkje")) };
        q->close();
        return a;
    }

    // A stored contract and its identity, saved as new.
    qint64 stored(const ContractFields &f)
    {
        // The contract number and zddjh have to be free. With zddjh taken, the save would store
        // the contract under the next one, and the lookup below would find the other contract.
        const SaveResult r = save(f);
        // A sample that cannot be stored ends the whole run, since whatever the test checked
        // afterwards would mean nothing.
        if (!r.saved)
            qFatal("sample not saved: %s", qPrintable(r.message));
        return m_fx->iidOf(f.zddjh);
    }

    // Number and sum of the receipts of one contract number; both stay 0 for a number without
    // receipts.
    struct Receipts
    {
        int rows = 0;
        double sum = 0;
    };
    Receipts receipts(const QString &htbh)
    {
        Query *q = m_fx->select(QStringLiteral("select * from h_hkb where htbh= :htbh"),
                                { { QStringLiteral("htbh"), htbh } });
        Receipts r;
        for (q->first(); !q->eof(); q->next()) {
            ++r.rows;
            r.sum += q->number(QStringLiteral("hkje"));
        }
        q->close();
        return r;
    }

private Q_SLOTS:
    // Each data row gets its own fixture, so tests can expect exact counts such as 0 contracts or
    // 1 receipt.
    void init() { m_fx = std::make_unique<ContractFixture>(); }
    void cleanup() { m_fx.reset(); }

    // Besides the contract row, a save as new writes a receipt for the deposit and keeps some of
    // the texts for the next blank contract; the test follows all three.
    void newContractStoresEveryColumn()
    {
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        f.jhfs = QStringLiteral("卖方送货");
        f.yffs = QStringLiteral("卖方负担");
        f.bzsm2.clear(); // an untouched field: stored as an empty text
        const SaveResult r = save(f);
        QVERIFY2(r.saved, qPrintable(r.message));
        QVERIFY(r.created);
        QCOMPARE(r.zddjh, f.zddjh);

        Query *q = m_fx->contract(f.zddjh);
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->text(QStringLiteral("htbh")), QStringLiteral("HT-1"));
        QCOMPARE(q->dateTime(QStringLiteral("qdrq")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        // The signing date is stored a second time in parts, as texts with leading zeros:
        // 2024-03-05 gives 2024, 03 and 05.
        QCOMPARE(q->text(QStringLiteral("nf")), QStringLiteral("2024"));
        QCOMPARE(q->text(QStringLiteral("yf")), QStringLiteral("03"));
        QCOMPARE(q->text(QStringLiteral("rr")), QStringLiteral("05"));
        QCOMPARE(q->text(QStringLiteral("czy")), QStringLiteral("admin"));
        QCOMPARE(q->number(QStringLiteral("sl1")), 3.0);
        // 3 pieces at the sample's price of 1680 make 5040. With the deposit of 1000 paid, 4040 is
        // still owed.
        QCOMPARE(q->number(QStringLiteral("je1")), 5040.0);
        QCOMPARE(q->number(QStringLiteral("zsl")), 3.0);
        QCOMPARE(q->number(QStringLiteral("zje")), 5040.0);
        QCOMPARE(q->number(QStringLiteral("djje")), 1000.0);
        QCOMPARE(q->number(QStringLiteral("wfkje")), 4040.0);
        QCOMPARE(q->text(QStringLiteral("jhfs")), QStringLiteral("卖方送货"));
        QCOMPARE(q->text(QStringLiteral("yffs")), QStringLiteral("卖方负担"));
        QCOMPARE(q->text(QStringLiteral("jhts")), QStringLiteral("15"));
        QCOMPARE(q->text(QStringLiteral("tqts")), QStringLiteral("15"));
        QCOMPARE(q->text(QStringLiteral("qtyd")), f.qtyd);
        // Null and empty text are different here: jsfs and jhrq are expected to be null, while
        // bzsm2 and bdmc2 hold an empty text.
        QVERIFY(q->value(QStringLiteral("jsfs")).isNull());
        QVERIFY(q->value(QStringLiteral("jhrq")).isNull());
        QVERIFY(!q->value(QStringLiteral("bzsm2")).isNull());
        QVERIFY(!q->value(QStringLiteral("bdmc2")).isNull());
        // Reading the row back has to give the same fields that were saved, which covers the
        // columns not compared one by one above.
        QCOMPARE(ContractFields::fromRow(*q), f);
        q->close();

        q = m_fx->select(QStringLiteral("select * from h_hkb"));
        QCOMPARE(q->rowCount(), 1);
        // The receipt's number is built from today's date, but the receipt itself is dated with
        // the contract's signing date, as djrq below shows.
        const QString prefix
            = DocNumber::prefix(DocNumber::Kind::Receipt, QDate::currentDate(), {});
        QVERIFY(q->text(QStringLiteral("zddh")).startsWith(prefix));
        QCOMPARE(q->text(QStringLiteral("htbh")), QStringLiteral("HT-1"));
        QCOMPARE(q->text(QStringLiteral("zy")), QStringLiteral("定金"));
        QCOMPARE(q->number(QStringLiteral("hkje")), 1000.0);
        QCOMPARE(q->dateTime(QStringLiteral("djrq")).date(), QDate(2024, 3, 5));
        QCOMPARE(q->text(QStringLiteral("khdh")), f.khdh);
        QCOMPARE(q->text(QStringLiteral("khmc")), f.khmc);
        QCOMPARE(q->text(QStringLiteral("bz")), QStringLiteral("应收款"));
        // The manual number is stored as a text even though none was given, whereas xcrq stays
        // null.
        QVERIFY(!q->value(QStringLiteral("sddh")).isNull());
        QVERIFY(q->value(QStringLiteral("xcrq")).isNull());
        q->close();

        // The texts of the next blank contract, in memory and in the file.
        TGlobal reread(m_fx->settings.filePath());
        // A second settings object reads the file again, which shows that the texts were written
        // and not just kept in memory. Names differ between the two sides: cjmc is kept as strcjxx
        // and bzsm as strbzsm9.
        QCOMPARE(reread.strcjxx, f.cjmc);
        QCOMPARE(reread.strqtyd, f.qtyd);
        QCOMPARE(reread.strbzsm9, f.bzsm);
        QCOMPARE(reread.strcjcz, f.cjcz);
    }

    void changeReplacesTheRow()
    {
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        const qint64 iid = stored(f);
        f.khdz = QStringLiteral("上海市新地址8号");
        const SaveResult r = save(f, Mode::Change, iid);
        QVERIFY2(r.saved, qPrintable(r.message));
        QVERIFY(!r.created);
        QCOMPARE(m_fx->count(QStringLiteral("h_htb")), 1);
        Query *q = m_fx->contract(f.zddjh);
        QCOMPARE(q->text(QStringLiteral("khdz")), f.khdz);
        // The row is replaced, not updated, and gets a new iid. An iid taken before a change is of
        // no use for the next one and has to be read again.
        QVERIFY(q->whole(QStringLiteral("iid")) != iid);
        q->close();
    }

    // The editor does not show whether a contract is completed: changing a
    // contract keeps the mark it had, whatever it was.
    void completedMarkSurvivesAChange_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::newRow("completed") << QStringLiteral("是");
        QTest::newRow("not completed") << QStringLiteral("否");
        // QCOMPARE takes a null and an empty QString as equal, so this case shows that no mark
        // appears, not which of the two is stored.
        QTest::newRow("never set") << QString();
    }

    void completedMarkSurvivesAChange()
    {
        QFETCH(QString, mark);
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        const qint64 iid = stored(f);
        // Written straight into the table, which leaves the iid alone; the change below still
        // finds the version it loaded.
        m_fx->exec(QStringLiteral("update h_htb set sfwc= :sfwc where zddjh= :zddjh "),
                   { { QStringLiteral("sfwc"), mark }, { QStringLiteral("zddjh"), f.zddjh } });
        // Another field is altered as well, to show that the row was really written and the mark
        // carried over into it.
        f.qddz = QStringLiteral("北京分公司");
        const SaveResult r = save(f, Mode::Change, iid);
        QVERIFY2(r.saved, qPrintable(r.message));
        Query *q = m_fx->contract(f.zddjh);
        QCOMPARE(q->text(QStringLiteral("qddz")), f.qddz);
        QCOMPARE(q->text(QStringLiteral("sfwc")), mark);
        q->close();
    }

    void requiredFields_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("seller") << "cjmc"
                                << ""
                                << "卖方不能为空";
        QTest::newRow("buyer") << "khmc"
                               << ""
                               << "买方不能为空";
        // A text of blanks counts as empty.
        QTest::newRow("buyer blanks") << "khmc"
                                      << "   "
                                      << "买方不能为空";
        QTest::newRow("number") << "htbh"
                                << ""
                                << "合同编号不能为空";
        QTest::newRow("signing date") << "qdrq"
                                      << ""
                                      << "签订日期不能为空";
    }
    void requiredFields()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // A seller different from the sample's, so that the last check can tell whether the
        // refused save touched the settings.
        m_fx->settings.strcjxx = QStringLiteral("原来的卖方");
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        // A name not listed falls through to the signing date, so a further data row needs its own
        // branch here.
        QString *field = column == QLatin1String("cjmc") ? &f.cjmc
            : column == QLatin1String("khmc")            ? &f.khmc
            : column == QLatin1String("htbh")            ? &f.htbh
                                                         : &f.qdrq;
        *field = value;
        const SaveResult r = save(f);
        QVERIFY(!r.saved);
        QCOMPARE(r.message, message);
        QCOMPARE(r.field, column);
        QCOMPARE(m_fx->count(QStringLiteral("h_htb")), 0);
        QCOMPARE(m_fx->settings.strcjxx, QStringLiteral("原来的卖方"));
    }

    // The contract number is unique among contracts, both for a new contract and for a change that
    // takes over the number of another one.
    void duplicateNumberIsRefused()
    {
        const ContractFields a
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        stored(a);
        ContractFields c
            = ContractFixture::sample(QStringLiteral("2024030500700002"), QStringLiteral("HT-2"));
        const qint64 iidC = stored(c);

        // A new contract with a stored number.
        ContractFields b
            = ContractFixture::sample(QStringLiteral("2024030500700003"), QStringLiteral("HT-1"));
        b.cjmc = QStringLiteral("另一个卖方");
        SaveResult r = save(b);
        QVERIFY(!r.saved);
        QCOMPARE(r.message, QStringLiteral("存在相同的合同编号，不能保存！"));
        QCOMPARE(m_fx->count(QStringLiteral("h_htb")), 2);
        // The refused contract brings a deposit of its own under the same number; a second receipt
        // here would mean it was written before the refusal.
        QCOMPARE(receipts(QStringLiteral("HT-1")).rows, 1);
        // The defaults are kept even so.
        QCOMPARE(m_fx->settings.strcjxx, QStringLiteral("另一个卖方"));

        // A change that takes another contract's number.
        c.htbh = QStringLiteral("HT-1");
        r = save(c, Mode::Change, iidC);
        QVERIFY(!r.saved);
        QCOMPARE(r.message, QStringLiteral("存在相同的合同编号，不能保存！"));
        // A replaced row would have a new iid, so the same iid means the stored contract was not
        // touched.
        QCOMPARE(m_fx->iidOf(c.zddjh), iidC);
    }

    void conversionFailure_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("never recalculated") << "sl3"
                                            << ""
                                            << "第3行数量的内容“”不是有效的数字，不能保存！";
        QTest::newRow("price") << "dj1"
                               << "abc"
                               << "第1行单价的内容“abc”不是有效的数字，不能保存！";
        // A thousands separator makes the text unreadable as a number, and it is refused instead
        // of being cut to 1.
        QTest::newRow("deposit") << "djje"
                                 << "1,000"
                                 << "付款金额(定金)的内容“1,000”不是有效的数字，不能保存！";
        // The form is right but the day does not exist; the calendar is checked and not just the
        // pattern.
        QTest::newRow("signing date") << "qdrq"
                                      << "2024-02-30"
                                      << "签订日期“2024-02-30”不是有效的日期，不能保存！";
        QTest::newRow("delivery date") << "jhrq"
                                       << "下个月"
                                       << "交货日期“下个月”不是有效的日期，不能保存！";
        // Dates the databases cannot all keep are refused as no date is.
        QTest::newRow("signing date before 1753")
            << "qdrq"
            << "1752-12-31"
            << "签订日期“1752-12-31”不是有效的日期，不能保存！";
        QTest::newRow("delivery date after 9999")
            << "jhrq"
            << "10000-01-01"
            << "交货日期“10000-01-01”不是有效的日期，不能保存！";
        QTest::newRow("delivery time of no day")
            << "jhrq"
            << "2024-03-05 24:00"
            << "交货日期“2024-03-05 24:00”不是有效的日期，不能保存！";
    }
    void conversionFailure()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        // Each column name is mapped to its field by hand, and whatever is not named goes to the
        // delivery date.
        if (column == QLatin1String("sl3"))
            f.lines[2].sl = text;
        else if (column == QLatin1String("dj1"))
            f.lines[0].dj = text;
        else if (column == QLatin1String("djje"))
            f.djje = text;
        else if (column == QLatin1String("qdrq"))
            f.qdrq = text;
        else
            f.jhrq = text;
        const SaveResult r = save(f);
        QVERIFY(!r.saved);
        QCOMPARE(r.message, message);
        QCOMPARE(r.field, column);
        QCOMPARE(m_fx->count(QStringLiteral("h_htb")), 0);
        // No receipt either: the texts are checked before anything is written, and the deposit
        // receipt belongs to the same save.
        QCOMPARE(m_fx->count(QStringLiteral("h_hkb")), 0);
    }

    // What a change does to the receipts: only the deposit receipt is ever
    // written, changed in place or removed; a payment stays as it was
    // recorded; a new contract number takes every receipt along; the paid
    // amount is what the receipts add up to.
    void depositRules_data()
    {
        QTest::addColumn<QString>("firstDeposit"); // saved with the new contract
        QTest::addColumn<double>("payment"); // recorded afterwards; 0: none
        QTest::addColumn<QString>("newNumber"); // empty: unchanged
        QTest::addColumn<QString>("deposit"); // 付款金额(定金) when the change is saved
        QTest::addColumn<QStringList>("receipts"); // "note amount", oldest first
        QTest::addColumn<double>("paid");
        QTest::newRow("deposit unchanged") << "1000" << 0.0 << ""
                                           << "1000" << QStringList { "定金 1000" } << 1000.0;
        // With the deposit as the only receipt, the field is the deposit itself, so 1500
        // overwrites the amount of the existing receipt.
        QTest::newRow("deposit changed in place")
            << "1000" << 0.0 << ""
            << "1500" << QStringList { "定金 1500" } << 1500.0;
        QTest::newRow("deposit 0 removes the deposit receipt") << "1000" << 0.0 << ""
                                                               << "0" << QStringList {} << 0.0;
        // A deposit of 0 writes no receipt with the new contract, so the change has to create one.
        QTest::newRow("deposit given later") << "0" << 0.0 << ""
                                             << "800" << QStringList { "定金 800" } << 800.0;
        // Once there is a payment the field shows the sum, 1000 + 500 = 1500. Saved with that
        // value it counts as unchanged, and the deposit stays at 1000 instead of growing to 1500.
        QTest::newRow("paid so far kept beside a payment")
            << "1000" << 500.0 << ""
            << "1500" << QStringList { "定金 1000", "货款 500" } << 1500.0;
        QTest::newRow("the only receipt is a payment")
            << "0" << 500.0 << ""
            << "500" << QStringList { "货款 500" } << 500.0;
        QTest::newRow("renumbered with its receipts")
            << "1000" << 500.0 << "HT-9"
            << "1500" << QStringList { "定金 1000", "货款 500" } << 1500.0;
        // Both steps happen in one save: the receipt moves to HT-9 and its amount changes to 1200.
        QTest::newRow("renumbered with a changed deposit")
            << "1000" << 0.0 << "HT-9"
            << "1200" << QStringList { "定金 1200" } << 1200.0;
    }
    void depositRules()
    {
        QFETCH(QString, firstDeposit);
        QFETCH(double, payment);
        QFETCH(QString, newNumber);
        QFETCH(QString, deposit);
        // This local list hides the helper receipts() within the function; the rows are read with
        // receiptRows() instead.
        QFETCH(QStringList, receipts);
        QFETCH(double, paid);
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        f.djje = firstDeposit;
        const qint64 iid = stored(f);
        if (payment != 0)
            pay(QStringLiteral("HT-1"), payment);
        // Taken after the payment and before the change, so it is the state the receipts are
        // compared with afterwards.
        const QStringList before = receiptRows(QStringLiteral("HT-1"));

        if (!newNumber.isEmpty())
            f.htbh = newNumber;
        f.djje = deposit;
        const SaveResult r = save(f, Mode::Change, iid);
        QVERIFY2(r.saved, qPrintable(r.message));

        const QStringList after = receiptRows(f.htbh);
        QStringList shown;
        // Cuts out note and amount, as in "定金 1000"; the receipt number differs from day to day
        // and cannot be written into the data.
        for (const QString &row : after)
            shown << row.section(u' ', 1, 2);
        QCOMPARE(shown, receipts);
        // Receipts follow the contract to its new number, so none may be left under the old one.
        if (!newNumber.isEmpty())
            QCOMPARE(receiptRows(QStringLiteral("HT-1")), QStringList());
        // The payment is untouched, the deposit receipt keeps its number.
        for (const QString &row : after) {
            const QString number = row.section(u' ', 0, 0);
            // Finds the earlier form of the same receipt by its number. A payment has to match in
            // full, date and manual number included, while a deposit may change its amount but not
            // its number.
            const QStringList was = before.filter(number);
            if (row.section(u' ', 1, 1) == QStringLiteral("货款"))
                QCOMPARE(was, QStringList { row });
            else if (!before.isEmpty() && before.first().contains(QStringLiteral("定金")))
                QCOMPARE(number, before.first().section(u' ', 0, 0));
        }
        // Paid and owed have to add up to the sample's 5040: with 1500 paid, 3540 is owed. The
        // pair is compared exactly, which works because the amounts are whole numbers.
        QCOMPARE(amounts(f.zddjh), std::make_pair(paid, 5040 - paid));
    }

    // Beside other receipts 付款金额(定金) shows the amount paid so far: a
    // changed value cannot be a deposit, and the save says so.
    void depositChangeRefused_data()
    {
        QTest::addColumn<QString>("firstDeposit");
        QTest::addColumn<QString>("deposit");
        // The field showed 1000 + 500 = 1500, so 2000 is a change; in the next row it showed 500
        // and 600 is typed.
        QTest::newRow("deposit and a payment") << "1000"
                                               << "2000";
        QTest::newRow("a payment only") << "0"
                                        << "600";
    }
    void depositChangeRefused()
    {
        QFETCH(QString, firstDeposit);
        QFETCH(QString, deposit);
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        f.djje = firstDeposit;
        const qint64 iid = stored(f);
        pay(QStringLiteral("HT-1"), 500);
        // Read before the save, in the form the list shows it, because the message is expected to
        // quote that amount.
        const QString shown = paidShown(iid);
        const QStringList before = receiptRows(QStringLiteral("HT-1"));

        f.djje = deposit;
        // An edit that would be fine by itself. It is refused together with the amount, and the
        // unchanged iid below shows that the row was not replaced.
        f.khdz = QStringLiteral("不应保存的地址");
        const SaveResult r = save(f, Mode::Change, iid);
        QVERIFY(!r.saved);
        QCOMPARE(r.field, QStringLiteral("djje"));
        // The amount appears twice in the message; one arg() call fills both places, as they carry
        // the same marker.
        QCOMPARE(r.message,
                 QStringLiteral("这份合同除定金外已有其他收款，“付款金额(定金)”显示的是已付款合计"
                                "（打开时为%1），不能在合同中修改。收款请在“合同收款情况管理”中"
                                "登记或删除；保存合同的其他修改，请把付款金额(定金)改回%1。")
                     .arg(shown));
        QCOMPARE(m_fx->iidOf(f.zddjh), iid);
        QCOMPARE(receiptRows(QStringLiteral("HT-1")), before);
    }

    void priceMemory_data()
    {
        QTest::addColumn<QString>("switchValue");
        QTest::addColumn<bool>("kept");
        QTest::newRow("on") << "是" << true;
        QTest::newRow("off") << "否" << false;
    }
    void priceMemory()
    {
        QFETCH(QString, switchValue);
        QFETCH(bool, kept);
        // The switch decides whether a save remembers the prices of its lines for the buyer.
        m_fx->settings.strjyjg = switchValue;
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        // Both products have a remembered price beforehand, so the test can tell an updated price
        // from one left alone. The product names and sizes must match the lines of the contract
        // exactly.
        m_fx->exec(
            QStringLiteral("insert into x_jyb(khmc,cpmc,xhgg,dj) values(:khmc,'闸阀','DN50',400)"),
            { { QStringLiteral("khmc"), f.khmc } });
        m_fx->exec(
            QStringLiteral(
                "insert into x_jyb(khmc,cpmc,xhgg,dj) values(:khmc,'离心水泵','IS65-50-160',1500)"),
            { { QStringLiteral("khmc"), f.khmc } });
        // A line with price 0 leaves its memory alone.
        f.lines[1] = { QStringLiteral("闸阀"), QStringLiteral("DN50"), QStringLiteral("个"),
                       QStringLiteral("2"),    QStringLiteral("0"),    QStringLiteral("0") };
        QVERIFY(save(f).saved);

        // A remembered price is found by buyer, product and size together.
        const QString where = QStringLiteral("where khmc= :khmc and cpmc= :cpmc and xhgg= :xhgg");
        Query *q = m_fx->select(QStringLiteral("select * from x_jyb ") + where,
                                { { QStringLiteral("khmc"), f.khmc },
                                  { QStringLiteral("cpmc"), QStringLiteral("离心水泵") },
                                  { QStringLiteral("xhgg"), QStringLiteral("IS65-50-160") } });
        // One row, so the price was changed in place and not added beside the old one. With the
        // switch on, the sample's 1680 takes the place of 1500.
        QCOMPARE(q->rowCount(), 1);
        QCOMPARE(q->number(QStringLiteral("dj")), kept ? 1680.0 : 1500.0);
        q->close();
        q = m_fx->select(QStringLiteral("select * from x_jyb ") + where,
                         { { QStringLiteral("khmc"), f.khmc },
                           { QStringLiteral("cpmc"), QStringLiteral("闸阀") },
                           { QStringLiteral("xhgg"), QStringLiteral("DN50") } });
        QCOMPARE(q->rowCount(), 1);
        // 400 in both cases: the line with price 0 must not overwrite a real price with 0.
        QCOMPARE(q->number(QStringLiteral("dj")), 400.0);
        q->close();
    }

    // A number drawn by this editor and stored meanwhile by another one of the
    // same operator: the new contract gets the next number.
    void newContractNeverReplacesAStoredOne_data()
    {
        QTest::addColumn<bool>("typedNumber");
        QTest::newRow("drawn contract number follows") << false;
        QTest::newRow("typed contract number stays") << true;
    }
    void newContractNeverReplacesAStoredOne()
    {
        QFETCH(bool, typedNumber);
        // Drawing a number does not reserve it. The other contract is stored under it first, which
        // is what happens when two editors draw at the same time.
        const QString drawn = DocNumber::nextContractNumber(&m_fx->db, session().userId);
        ContractFields other = ContractFixture::sample(drawn, drawn);
        other.khmc = QStringLiteral("另一位买方");
        // No deposit, so the only receipts under the drawn number are the two inserted below.
        other.djje = QStringLiteral("0");
        const qint64 otherIid = stored(other);
        // The other contract has been paid twice: that must not keep the
        // deposit of ours, stored under another number, from being written.
        m_fx->insertReceipt(QStringLiteral("HK24030600100001"), drawn, 100);
        m_fx->insertReceipt(QStringLiteral("HK24030600100002"), drawn, 200);

        ContractFields mine
            = ContractFixture::sample(drawn, typedNumber ? QStringLiteral("HT-MINE") : drawn);
        mine.djje = QStringLiteral("1000");
        const SaveResult r = save(mine);
        QVERIFY2(r.saved, qPrintable(r.message));
        QVERIFY(r.created);
        // The first 11 characters stay and the last five digits count on: the drawn number ends in
        // 00001 in a fresh database, so this contract gets 00002.
        QCOMPARE(r.zddjh, drawn.left(11) + QStringLiteral("00002"));
        // A contract number still equal to the drawn one moves along to the new number; one typed
        // by the operator is kept.
        QCOMPARE(r.htbh, typedNumber ? QStringLiteral("HT-MINE") : r.zddjh);
        QCOMPARE(m_fx->count(QStringLiteral("h_htb")), 2);
        Query *q = m_fx->contract(drawn);
        // The same iid means the other operator's contract was neither replaced nor written again.
        QCOMPARE(q->whole(QStringLiteral("iid")), otherIid);
        QCOMPARE(q->text(QStringLiteral("khmc")), QStringLiteral("另一位买方"));
        q->close();
        q = m_fx->contract(r.zddjh);
        QCOMPARE(q->text(QStringLiteral("htbh")), r.htbh);
        q->close();
        // Each contract keeps its own receipts: two for the other one, and for ours the single
        // deposit of 1000.
        QCOMPARE(receipts(drawn).rows, 2);
        QCOMPARE(receipts(r.htbh).rows, 1);
        QCOMPARE(receipts(r.htbh).sum, 1000.0);
    }

    void changedElsewhereIsRefused_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("changed by another operator") << false;
        QTest::newRow("deleted by another operator") << true;
    }
    void changedElsewhereIsRefused()
    {
        QFETCH(bool, deleted);
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        const qint64 loaded = stored(f);

        // Both operators start from the same loaded version. Their save goes first and gives the
        // row a new iid, so the iid held by the second one no longer exists.
        ContractFields theirs = f;
        theirs.khdz = QStringLiteral("他们的地址");
        if (deleted)
            m_fx->exec(QStringLiteral("delete from h_htb where iid= :iid"),
                       { { QStringLiteral("iid"), loaded } });
        else
            QVERIFY(save(theirs, Mode::Change, loaded).saved);
        // Counted after the other operator's action, since that action is not what is being
        // tested.
        const int receiptsBefore = m_fx->count(QStringLiteral("h_hkb"));

        ContractFields mine = f;
        mine.khdz = QStringLiteral("我的地址");
        mine.djje = QStringLiteral("2000");
        const SaveResult r = save(mine, Mode::Change, loaded);
        QVERIFY(!r.saved);
        // Changed and deleted get the same message, as in both cases the loaded iid is no longer
        // found.
        QCOMPARE(r.message, ContractStore::changedElsewhereMessage());
        QCOMPARE(m_fx->count(QStringLiteral("h_hkb")), receiptsBefore);
        if (deleted) {
            // A refused change must not bring back a contract that was deleted meanwhile.
            QCOMPARE(m_fx->count(QStringLiteral("h_htb")), 0);
        } else {
            Query *q = m_fx->contract(f.zddjh);
            QCOMPARE(q->rowCount(), 1);
            QCOMPARE(q->text(QStringLiteral("khdz")), QStringLiteral("他们的地址"));
            q->close();
        }
    }

    // The price memory fails after the contract row was replaced: the whole
    // save is undone.
    void failureLeavesTheDatabaseAsItWas_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("new") << false;
        QTest::newRow("change") << true;
    }
    void failureLeavesTheDatabaseAsItWas()
    {
        QFETCH(bool, change);
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        qint64 iid = 0;
        // Has to come before the table is dropped, as storing the sample needs the price memory
        // too. A new contract keeps iid 0.
        if (change)
            iid = stored(f);
        m_fx->execDirect(QStringLiteral("drop table x_jyb"));

        ContractFields edited = f;
        edited.khdz = QStringLiteral("不应保存的地址");
        edited.djje = QStringLiteral("2500");
        // The failure reaches the caller as an exception and not as a SaveResult, so callers have
        // to handle both.
        QVERIFY_THROWS_EXCEPTION(DbError, save(edited, change ? Mode::Change : Mode::New, iid));

        if (!change) {
            QCOMPARE(m_fx->count(QStringLiteral("h_htb")), 0);
            QCOMPARE(m_fx->count(QStringLiteral("h_hkb")), 0);
            return;
        }
        Query *q = m_fx->contract(f.zddjh);
        QCOMPARE(q->rowCount(), 1);
        // The old row itself is back, with its iid, so the contract can still be changed from the
        // version that was loaded.
        QCOMPARE(q->whole(QStringLiteral("iid")), iid);
        QCOMPARE(q->text(QStringLiteral("khdz")), f.khdz);
        q->close();
        const Receipts r = receipts(f.htbh);
        QCOMPARE(r.rows, 1);
        // The deposit is 1000 again and not 2500: the receipt is undone together with the contract
        // row.
        QCOMPARE(r.sum, 1000.0);
    }
};

// The include that follows brings in the meta-object code, which a Q_OBJECT class defined in a
// .cpp needs in order to link.
HETONG_DB_TEST_MAIN(TestContractSave)
#include "tst_contractsave.moc"
