/*
 * Runs ReceiptStore against a database and compares what record, remove and setCompleted return
 * with the rows then found in h_hkb, h_htb and x_zyb. Each test starts from contract HT-001 with
 * 900 in total and 300 paid; no receipt row stands behind those 300 until the test calls
 * addDeposit. A test usually builds a NewReceipt, passes it to record, reads the row back under
 * the returned number as a ListedReceipt and hands that to remove. Amounts are compared as the
 * pair paid, owed. Two tests open further connections with the fixture's settings to let several
 * clients write to one contract.
 */
#include "docnumber.h"
#include "fixture.h"
#include "receiptstore.h"
#include "session.h"

#include <QApplication>
#include <QThread>

#include <barrier>
#include <future>

// The writes behind receipt entry, receipt deletion and contract completion:
// the contract's amounts settled from its receipts, one transaction per
// command, unique numbers.
class TestReceiptStore : public QObject, private ReceivablesFixture
{
    Q_OBJECT

    NewReceipt receipt(const QString &htbh, double amount, const QString &note = QString())
    {
        // The number stays unset, which leaves record to draw one; a test that needs a certain
        // number sets it on the result.
        NewReceipt r;
        r.contractNumber = htbh;
        r.buyer = QStringLiteral("上海宏达机械有限公司");
        r.phone = QStringLiteral("021-60001234");
        r.manualNumber = QStringLiteral("SD-7");
        r.note = note;
        r.amount = amount;
        r.date = QDate(2024, 3, 5);
        r.operatorCode = QStringLiteral("admin");
        return r;
    }

    // Counts the receipts of all contracts, so a row stored under the wrong contract shows up too.
    int receiptCount()
    {
        return values(QStringLiteral("select zddh from h_hkb"), QStringLiteral("zddh")).size();
    }

    // The receipt as a list shows it.
    ListedReceipt listed(const QString &zddh)
    {
        // The shared query is closed again before returning. The row has to be turned into a
        // ListedReceipt before that, while the query still stands on it, and zddh must be a stored
        // number.
        Query *q = db->qcx;
        q->prepare(QStringLiteral("select * from h_hkb where zddh= :zddh "));
        q->setParam(QStringLiteral("zddh"), zddh);
        q->open();
        const ListedReceipt r = ListedReceipt::fromCurrentRow(*q);
        q->close();
        return r;
    }

    // The 300 the contract has been paid.
    void addDeposit()
    {
        // Only the receipt row is added; the contract's paid amount already holds these 300 from
        // init. That is why 250 recorded afterwards gives 550 and not 850. The 2024 date in the
        // number keeps it apart from the numbers drawn today.
        addReceipt(QStringLiteral("HK24030500100001"), QStringLiteral("HT-001"),
                   QStringLiteral("上海宏达机械有限公司"), 300,
                   QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QStringLiteral("定金"));
    }

    // Sorted by the text, so the expected lists do not depend on the order in which the phrases
    // were stored.
    QStringList phrases()
    {
        return values(QStringLiteral("select zymc from x_zyb order by zymc"),
                      QStringLiteral("zymc"));
    }

private Q_SLOTS:
    // Runs before each test function. The tests count on empty receipt and phrase tables here and
    // on the amounts 300 paid and 600 owed.
    void init()
    {
        QVERIFY(openDatabase());
        session().operatorCode = QStringLiteral("admin");
        addContract(QStringLiteral("HT-001"), QStringLiteral("上海宏达机械有限公司"), 900, 300);
    }
    void cleanup() { closeDatabase(); }

    // 900 in total, 300 paid, 250 recorded: 550 paid and 350 owed.
    void recordMovesThePayment()
    {
        addDeposit();
        // The returned number is the only way to find the new row, because the receipt went in
        // without one.
        const QString n = ReceiptStore::record(
            db.get(), receipt(QStringLiteral("HT-001"), 250, QStringLiteral("货款")));
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(550.0, 350.0));

        // The row is read column by column instead of through listed, to pin down which column
        // each value of the NewReceipt lands in.
        Query *q = db->qcx;
        q->prepare(QStringLiteral("select * from h_hkb where zddh= :zddh"));
        q->setParam(QStringLiteral("zddh"), n);
        q->open();
        QCOMPARE(q->rowCount(), 1);
        // The number carries the day it was drawn, not the receipt's own date: the receipt is
        // dated 2024-03-05, yet its number begins with HK and today's yyMMdd.
        QCOMPARE(n.left(8),
                 QStringLiteral("HK") + QDate::currentDate().toString(QStringLiteral("yyMMdd")));
        QCOMPARE(q->text(QStringLiteral("sddh")), QStringLiteral("SD-7"));
        QCOMPARE(q->text(QStringLiteral("htbh")), QStringLiteral("HT-001"));
        QCOMPARE(q->text(QStringLiteral("zy")), QStringLiteral("货款"));
        QCOMPARE(q->number(QStringLiteral("hkje")), 250.0);
        QCOMPARE(q->dateTime(QStringLiteral("djrq")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        QCOMPARE(q->text(QStringLiteral("czy")), QStringLiteral("admin"));
        QCOMPARE(q->text(QStringLiteral("khdh")), QStringLiteral("021-60001234"));
        QCOMPARE(q->text(QStringLiteral("khmc")), QStringLiteral("上海宏达机械有限公司"));
        QCOMPARE(q->text(QStringLiteral("bz")), QStringLiteral("应收款"));
        // This column must stay null; an empty text or a default date would not pass.
        QVERIFY(q->value(QStringLiteral("xcrq")).isNull());
        q->close();

        // A second receipt counts from the stored amounts; more than owed
        // leaves a negative owed amount.
        ReceiptStore::record(db.get(), receipt(QStringLiteral("HT-001"), 400));
        // 550 + 400 = 950 paid and 350 - 400 = -50 owed. Had the second call counted from the
        // amounts of init, the result would be 700 and 200.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(950.0, -50.0));
        // The deposit and the two recorded receipts.
        QCOMPARE(receiptCount(), 3);
    }

    // A number that another client stored meanwhile is replaced by the next.
    void takenNumberIsRedrawn()
    {
        addDeposit();
        // Drawing a number does not reserve it. Both receipts below are given this one, as if two
        // clients had drawn it before either stored.
        const QString proposed = DocNumber::nextReceiptNumber(db.get());
        NewReceipt other = receipt(QStringLiteral("HT-001"), 100);
        other.number = proposed;
        // A proposed number that is still free is kept as it is.
        QCOMPARE(ReceiptStore::record(db.get(), other), proposed);

        NewReceipt mine = receipt(QStringLiteral("HT-001"), 250);
        mine.number = proposed;
        const QString stored = ReceiptStore::record(db.get(), mine);
        // A number has 16 characters: HK, six for the day, three more, then a five-digit counter.
        // The first 11 are kept and the counter moves on from 00001 to 00002; the deposit does not
        // count, as its number belongs to another day.
        QCOMPARE(stored, proposed.left(11) + QStringLiteral("00002"));
        // The deposit's number has the older day in it and sorts first, then the two of today in
        // the order they were stored. The first receipt keeps its 100, so the second did not
        // overwrite it.
        QCOMPARE(
            values(QStringLiteral("select hkje from h_hkb order by zddh"), QStringLiteral("hkje")),
            QStringList({ QStringLiteral("300"), QStringLiteral("100"), QStringLiteral("250") }));
        // 300 + 100 + 250 = 650: each payment is counted once, the one with the redrawn number
        // included.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(650.0, 250.0));
    }

    // A note becomes a phrase once; an empty note adds none.
    void notePhrases()
    {
        // One phrase exists beforehand, so that a note can also meet a phrase that no receipt of
        // this test brought in.
        exec(QStringLiteral("insert into x_zyb(zymc) values(:zymc)"),
             { { QStringLiteral("zymc"), QStringLiteral("定金") } });
        ReceiptStore::record(db.get(), receipt(QStringLiteral("HT-001"), 1));
        QCOMPARE(phrases(), QStringList { QStringLiteral("定金") });
        // The first note equals the phrase already stored, the second is new, the third repeats
        // the second: three notes, one added phrase.
        ReceiptStore::record(db.get(),
                             receipt(QStringLiteral("HT-001"), 1, QStringLiteral("定金")));
        ReceiptStore::record(db.get(),
                             receipt(QStringLiteral("HT-001"), 1, QStringLiteral("尾款")));
        ReceiptStore::record(db.get(),
                             receipt(QStringLiteral("HT-001"), 1, QStringLiteral("尾款")));
        QCOMPARE(phrases(), QStringList({ QStringLiteral("定金"), QStringLiteral("尾款") }));
    }

    // Nothing of a refused or failed receipt stays: no receipt without its
    // payment, no phrase of it.
    void failedRecordLeavesNothing()
    {
        // No contract HT-404 exists. The refusal is an exception, unlike remove and setCompleted,
        // which answer false when their row is gone.
        QVERIFY_THROWS_EXCEPTION(
            ReceiptRefused,
            ReceiptStore::record(db.get(),
                                 receipt(QStringLiteral("HT-404"), 10, QStringLiteral("新摘要"))));
        QCOMPARE(receiptCount(), 0);
        QCOMPARE(phrases(), QStringList());

        // From here on an update of the contract fails inside the database. Whatever record wrote
        // before reaching it has to be rolled back with it, which the three checks below look for
        // in each of the tables.
        blockContractUpdates();
        QVERIFY_THROWS_EXCEPTION(
            DbError,
            ReceiptStore::record(db.get(),
                                 receipt(QStringLiteral("HT-001"), 10, QStringLiteral("新摘要"))));
        QCOMPARE(receiptCount(), 0);
        QCOMPARE(phrases(), QStringList());
        // These are the amounts of init, untouched by the 10.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(300.0, 600.0));
    }

    // Deleting gives the stored amount back, the deposit like any receipt;
    // a receipt already gone changes nothing.
    void removeReverses()
    {
        addDeposit();
        const QString later
            = ReceiptStore::record(db.get(), receipt(QStringLiteral("HT-001"), 250));
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(550.0, 350.0));

        // Read while the receipt is still stored, and used again below as the view of a list that
        // was not refreshed.
        const ListedReceipt deposit = listed(QStringLiteral("HK24030500100001"));
        QVERIFY(ReceiptStore::remove(db.get(), deposit));
        // 550 - 300 = 250 paid and 350 + 300 = 650 owed.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(250.0, 650.0));
        QCOMPARE(values(QStringLiteral("select zddh from h_hkb"), QStringLiteral("zddh")),
                 QStringList { later });

        // The second call finds no such receipt and says so by false. Taking the 300 off again
        // would leave -50 paid.
        QVERIFY(!ReceiptStore::remove(db.get(), deposit));
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(250.0, 650.0));

        QVERIFY(ReceiptStore::remove(db.get(), listed(later)));
        // With the last receipt gone nothing is paid and the whole 900 is owed.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(0.0, 900.0));
    }

    // A reversal that fails keeps the receipt.
    void failedRemoveKeepsTheReceipt()
    {
        addDeposit();
        // The list's view is taken before the block, so that remove alone meets the failing
        // update.
        const ListedReceipt deposit = listed(QStringLiteral("HK24030500100001"));
        blockContractUpdates();
        // Deleting the row and giving the amount back belong to one transaction: when the second
        // fails, the first must be undone, or 300 would stay paid with no receipt behind it.
        QVERIFY_THROWS_EXCEPTION(DbError, ReceiptStore::remove(db.get(), deposit));
        QCOMPARE(receiptCount(), 1);
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(300.0, 600.0));
    }

    // A receipt that another operator deleted, and whose number then went to
    // a later receipt, is not taken for that later one: a stale list deletes
    // nothing, whichever listed value the later receipt differs in.
    void staleListDeletesNothing_data()
    {
        // Each row differs in exactly one value from the receipt first stored, which is HT-001,
        // SD-7, 货款 and 250. A comparison that left out one of the four would fail in the row named
        // after it.
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QString>("manualNumber");
        QTest::addColumn<QString>("note");
        QTest::addColumn<double>("amount");
        QTest::newRow("other contract") << "HT-002"
                                        << "SD-7"
                                        << "货款" << 250.0;
        QTest::newRow("other manual number") << "HT-001"
                                             << "SD-8"
                                             << "货款" << 250.0;
        QTest::newRow("other note") << "HT-001"
                                    << "SD-7"
                                    << "定金" << 250.0;
        // One hundredth apart, so amounts may not be compared with a tolerance as wide as that.
        QTest::newRow("other amount") << "HT-001"
                                      << "SD-7"
                                      << "货款" << 250.01;
    }
    void staleListDeletesNothing()
    {
        QFETCH(QString, contract);
        QFETCH(QString, manualNumber);
        QFETCH(QString, note);
        QFETCH(double, amount);
        // Needed by the row that pays another contract; the other rows have it too because the
        // amounts of both are compared.
        addContract(QStringLiteral("HT-002"), QStringLiteral("上海宏达机械有限公司"), 900, 300);

        const QString number = ReceiptStore::record(
            db.get(), receipt(QStringLiteral("HT-001"), 250, QStringLiteral("货款")));
        // This copy outlives the receipt it describes, while the deletion below works on a fresh
        // one and frees the number.
        const ListedReceipt stale = listed(number);
        QVERIFY(ReceiptStore::remove(db.get(), listed(number)));

        NewReceipt later = receipt(contract, amount, note);
        later.manualNumber = manualNumber;
        later.number = number;
        // The later receipt must really get the old number, otherwise the stale copy would simply
        // match no row and the test would prove nothing.
        QCOMPARE(ReceiptStore::record(db.get(), later), number);
        // Taken after the later receipt was stored. For the row with the other contract that is
        // 300 and 600 for HT-001, 550 and 350 for HT-002.
        const auto paid
            = std::make_pair(amounts(QStringLiteral("HT-001")), amounts(QStringLiteral("HT-002")));

        QVERIFY(!ReceiptStore::remove(db.get(), stale));
        QCOMPARE(receiptCount(), 1);
        // The one receipt left is the later one, which the manual number SD-8 shows in its row.
        QCOMPARE(listed(number).manualNumber, manualNumber);
        QCOMPARE(
            std::make_pair(amounts(QStringLiteral("HT-001")), amounts(QStringLiteral("HT-002"))),
            paid);
    }

    // A payment recorded while another client's change of the contract
    // (which replaces its row) is not yet committed waits for the change and
    // is counted with the new row, instead of being refused as a payment of
    // a contract that no longer exists.
    void receiptWaitsForAContractChange()
    {
        addDeposit();
        // A second connection with a transaction of its own plays the client that changes the
        // contract.
        Tdbhouse other(QStringLiteral("other-operator"));
        QString error;
        QVERIFY2(other.openConnection(tdb->settings(), &error), qPrintable(error));
        QSqlQuery q(other.connection());
        const bool sqlite = db->backend() == Backend::Sqlite;
        // SQLite's plain BEGIN takes no write lock until the first write; IMMEDIATE takes it at
        // once. On the other backend the delete below locks the contract's row.
        QVERIFY(q.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")));
        // The contract is replaced by delete and insert, so until the commit the old row is going
        // and the new one is not yet visible to others.
        QVERIFY(q.exec(QStringLiteral("delete from h_htb where htbh='HT-001'")));
        QVERIFY(q.exec(QStringLiteral("insert into h_htb(zddjh,htbh,khmc,zsl,zje,djje,wfkje) "
                                      "values('2024030500100001','HT-001','上海宏达机械有限公司',"
                                      "1,900,300,600)")));

        const ConnectionSettings settings = tdb->settings();
        const NewReceipt payment = receipt(QStringLiteral("HT-001"), 250);
        // Settings and payment are captured by value, and the connection is opened inside the
        // task, because a Qt database connection may be used only by the thread that created it.
        std::future<QString> recorded = std::async(std::launch::async, [settings, payment] {
            Tdbhouse own(QStringLiteral("paying-operator"));
            QString failure;
            if (!own.openConnection(settings, &failure))
                return failure;
            try {
                ReceiptStore::record(&own, payment);
            } catch (const DbError &e) {
                // An empty string stands for success, a text for the error. An exception other
                // than DbError travels through the future and is thrown again by recorded.get().
                failure = e.message();
            }
            return failure;
        });
        // The payment reaches the contract while the change still holds it.
        QThread::msleep(300);
        // Ends the wait of the payment; get must come after it, or both sides would wait for each
        // other.
        QVERIFY(q.exec(QStringLiteral("COMMIT")));
        QCOMPARE(recorded.get(), QString());
        // 300 from the newly inserted row plus 250. A payment written to the old row would be lost
        // with it.
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(550.0, 350.0));
    }

    void setCompleted()
    {
        // The fixture's contract is the only one, so the first value is its iid.
        const qint64 iid = values(QStringLiteral("select iid from h_htb"), QStringLiteral("iid"))
                               .first()
                               .toLongLong();
        QVERIFY(ReceiptStore::setCompleted(db.get(), iid, true));
        QCOMPARE(values(QStringLiteral("select sfwc from h_htb"), QStringLiteral("sfwc")),
                 QStringList { QStringLiteral("是") });
        QVERIFY(ReceiptStore::setCompleted(db.get(), iid, false));
        QCOMPARE(values(QStringLiteral("select sfwc from h_htb"), QStringLiteral("sfwc")),
                 QStringList { QStringLiteral("否") });
        // A contract replaced meanwhile has another identity.
        QVERIFY(!ReceiptStore::setCompleted(db.get(), iid + 1000, true));
        QCOMPARE(values(QStringLiteral("select sfwc from h_htb"), QStringLiteral("sfwc")),
                 QStringList { QStringLiteral("否") });
    }

    // Operators on their own connections pay the same contract at the same
    // moment, each round with the same drawn number: every payment counts and
    // every receipt keeps a number of its own.
    void operatorsPayAtOnce()
    {
        addDeposit();
        // Three clients with eight rounds each make 24 payments.
        constexpr int clients = 3;
        constexpr int rounds = 8;
        const ConnectionSettings settings = tdb->settings();
        std::barrier sync(clients);
        // Each thread writes only to the element with its own index, so these arrays need no lock.
        // They are read after the threads have ended.
        QString errors[clients];
        QStringList numbers[clients];
        auto work = [&](int client) {
            // Opened in the thread that uses it, as Qt requires of a database connection.
            Tdbhouse own(QStringLiteral("operator-%1").arg(client));
            QString error;
            bool open = own.openConnection(settings, &error);
            for (int i = 0; i < rounds; ++i) {
                // Everybody draws before anybody stores.
                QString drawn;
                try {
                    if (open)
                        drawn = DocNumber::nextReceiptNumber(&own);
                } catch (const DbError &e) {
                    error = e.message();
                    open = false;
                }
                // A client whose connection or command failed still arrives here in each round.
                // The barrier expects all three, and one missing would leave the others waiting
                // forever.
                sync.arrive_and_wait();
                if (!open)
                    continue;
                // Clients 0, 1 and 2 pay 10, 20 and 30, so a lost payment shows in the total.
                NewReceipt r = receipt(QStringLiteral("HT-001"), 10 * (client + 1));
                r.number = drawn;
                try {
                    // The returned number is kept, not the drawn one, since record replaces a
                    // number that is taken.
                    numbers[client] << ReceiptStore::record(&own, r);
                } catch (const DbError &e) {
                    error = e.message();
                    open = false;
                }
            }
            errors[client] = error;
        };
        std::unique_ptr<QThread> threads[clients];
        for (int i = 0; i < clients; ++i) {
            threads[i].reset(QThread::create(work, i));
            threads[i]->start();
        }
        // The threads use the locals above by reference. All must have ended before a check can
        // leave the function, which is why no QVERIFY stands between start and wait.
        for (auto &t : threads)
            t->wait();
        for (const QString &e : errors)
            QVERIFY2(e.isEmpty(), qPrintable(e));

        // 8 * 60 = 480, so 780 paid and 120 owed are expected.
        const double paid = rounds * (10 + 20 + 30);
        QCOMPARE(amounts(QStringLiteral("HT-001")), std::make_pair(300 + paid, 600 - paid));
        QStringList all = numbers[0] + numbers[1] + numbers[2];
        all << QStringLiteral("HK24030500100001");
        all.sort();
        // 24 recorded numbers and the deposit make 25.
        QCOMPARE(all.size(), clients * rounds + 1);
        // removeDuplicates returns how many entries it dropped; 0 means that no number was given
        // out twice.
        QCOMPARE(all.removeDuplicates(), 0);
        QCOMPARE(
            values(QStringLiteral("select zddh from h_hkb order by zddh"), QStringLiteral("zddh")),
            all);
    }
};

// The class is defined in a source file, so the moc output has to be included here, after the
// definition.
HETONG_DB_TEST_MAIN(TestReceiptStore)

#include "tst_receiptstore.moc"
