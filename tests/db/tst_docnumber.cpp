/*
 * Checks how numbers for receipts, customers and contracts are drawn, and how insertWithNumber()
 * stores a record when another client takes the number first. The helpers at the top play the part
 * of the windows, writing through qin and reading through qcx. One database serves the whole run;
 * init() connects m_db anew and empties the tables before each test, so sequences start at 00001
 * unless a test stores something. Rival clients are further Tdbhouse connections, used inside the
 * store callback to force a clash at a known moment, or on threads of their own.
 */
#include "docnumber.h"
#include "query.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "transaction.h"

#include <QApplication>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

using Kind = DocNumber::Kind;
// Lets a Kind be a column of test data, filled by the row functions and read back with QFETCH.
Q_DECLARE_METATYPE(DocNumber::Kind)

namespace {

// Stores a record of the kind with the number, as the windows that own the
// three tables do (a contract's number htbh is unique too, so it is made from
// the automatic number).
void store(Tdbhouse *db, Kind kind, const QString &number)
{
    Query *q = db->qin;
    switch (kind) {
    case Kind::Receipt:
        q->prepare(QStringLiteral("insert into h_hkb(zddh,htbh,hkje,djrq)"
                                  " values(:zddh,:htbh,:hkje,:djrq)"));
        q->setParam(QStringLiteral("zddh"), number);
        // The same contract for each receipt: only zddh has to differ between rows of this table.
        q->setParam(QStringLiteral("htbh"), QStringLiteral("HT-1"));
        q->setParam(QStringLiteral("hkje"), 100.0);
        q->setParam(QStringLiteral("djrq"), QDate(2024, 3, 5));
        break;
    case Kind::Customer:
        q->prepare(QStringLiteral("insert into h_khxxb(khmc,djh) values(:khmc,:djh)"));
        q->setParam(QStringLiteral("khmc"), QStringLiteral("上海机械厂"));
        q->setParam(QStringLiteral("djh"), number);
        break;
    case Kind::Contract:
        q->prepare(QStringLiteral("insert into h_htb(zddjh,htbh,khmc,qdrq)"
                                  " values(:zddjh,:htbh,:khmc,:qdrq)"));
        q->setParam(QStringLiteral("zddjh"), number);
        // A contract stored under "1" therefore holds HT-1, which
        // otherFailureIsUndoneAndRethrown() relies on for its clash.
        q->setParam(QStringLiteral("htbh"), QStringLiteral("HT-") + number);
        q->setParam(QStringLiteral("khmc"), QStringLiteral("上海机械厂"));
        q->setParam(QStringLiteral("qdrq"), QDate(2024, 3, 5));
        break;
    }
    // A refused insert leaves here as an exception. Inside insertWithNumber() it has to pass
    // through the callback, since that is how a taken number becomes known.
    q->exec();
}

// The numbers stored for the kind, in order.
QStringList storedNumbers(Tdbhouse *db, Kind kind)
{
    // Indexed by the value of the Kind, so the order must follow the enumerators; if they were
    // reordered, the wrong table would be read without an error.
    static const char *const columns[]
        = { "zddh from h_hkb", "djh from h_khxxb", "zddjh from h_htb" };
    Query *q = db->qcx;
    q->prepare(QStringLiteral("select ") + QLatin1String(columns[int(kind)]));
    q->open();
    QStringList numbers;
    for (q->first(); !q->eof(); q->next())
        numbers << q->textAt(q->row(), 0);
    q->close();
    // Sorted here so that the order does not depend on the backend's collation. The sequence is
    // padded to five digits, so text order within one prefix is number order: 00009 comes before
    // 00010.
    numbers.sort();
    return numbers;
}

// A note phrase: an unrelated statement of the caller's transaction.
void storeNote(Tdbhouse *db)
{
    Query *q = db->qin;
    q->prepare(QStringLiteral("insert into x_zyb(zymc) values(:zymc)"));
    q->setParam(QStringLiteral("zymc"), QStringLiteral("货款"));
    q->exec();
}

// Tells whether the caller's own work survived: the tests expect 1 after a committed transaction
// that called storeNote(), and 0 when there was none.
int noteCount(Tdbhouse *db)
{
    Query *q = db->qcx;
    q->prepare(QStringLiteral("select count(*) as expr1001 from x_zyb"));
    return int(q->scalar().toLongLong());
}

// Adds rows only; the caller must have added the "kind" column before.
void addKindRows()
{
    QTest::newRow("receipt") << Kind::Receipt;
    QTest::newRow("customer") << Kind::Customer;
    QTest::newRow("contract") << Kind::Contract;
}

// Adds the columns as well as the rows: each kind once without and once with a surrounding
// transaction, six rows in all.
void addKindAndTransactionRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("inTransaction");
    const std::pair<const char *, Kind> kinds[] = { { "receipt", Kind::Receipt },
                                                    { "customer", Kind::Customer },
                                                    { "contract", Kind::Contract } };
    for (const auto &[name, kind] : kinds) {
        QTest::addRow("%s", name) << kind << false;
        QTest::addRow("%s in transaction", name) << kind << true;
    }
}

} // namespace

// Drawing receipt, customer and contract numbers, and storing records with
// them when other clients draw at the same time.
class TestDocNumber : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    // Declared after m_tdb, so that on destruction the connection goes before the database it
    // uses.
    std::unique_ptr<Tdbhouse> m_db;

    // A second client on the same database.
    std::unique_ptr<Tdbhouse> openClient(const QString &name)
    {
        // Calls openConnection() and not open(), which init() has already run on this database for
        // the first client.
        auto db = std::make_unique<Tdbhouse>(name);
        QString error;
        if (!db->openConnection(m_tdb->settings(), &error))
            qFatal("cannot open a second connection: %s", qPrintable(error));
        return db;
    }

    // The user id of the operator the tests draw numbers for.
    static QString userId() { return QStringLiteral("007"); }

    // Tests append five digits to this to get the number they expect. For a customer on 5 March
    // 2024 it gives 20240305007, and the first number is 2024030500700001.
    static QString today(Kind kind)
    {
        return DocNumber::prefix(kind, QDate::currentDate(), userId());
    }

private Q_SLOTS:
    // One database per backend, emptied before each test.
    void initTestCase() { m_tdb = std::make_unique<TestDatabase>(TestDatabase::current()); }
    void cleanupTestCase() { m_tdb.reset(); }

    // A failed check in here makes QTest skip the test function, so the tests can use m_db without
    // checking it.
    void init()
    {
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("client-a"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        // x_zyb is emptied too because noteCount() is compared with exactly 0 or 1.
        for (const char *table : { "h_hkb", "h_khxxb", "h_htb", "x_zyb" }) {
            // A table name cannot be bound as a parameter, so it is joined into the text; the
            // names come from the fixed list above.
            m_db->qup->prepare(QStringLiteral("delete from ") + QLatin1String(table));
            m_db->qup->exec();
        }
    }
    // QTest also calls this after a failed or skipped test, so no connection is carried over into
    // the next one.
    void cleanup() { m_db.reset(); }

    void next_data()
    {
        // clang-format off
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("expected");

        // A fixed date keeps the expected numbers literal. A receipt reads HK, yyMMdd, 001 and
        // five digits; the other two kinds read yyyyMMdd, the user id and five digits.
        const QDate day(2024, 3, 5);
        QTest::newRow("receipt, first of the day")
            << Kind::Receipt << day << "007" << QStringList() << "HK24030500100001";
        // The next number follows the greatest stored, 41, and not the count of rows, which would
        // give 00003.
        QTest::newRow("receipt, after the greatest stored")
            << Kind::Receipt << day << "007" << QStringList{"HK24030500100007", "HK24030500100041"}
            << "HK24030500100042";
        // One neighbour on each side of the day, both with a higher sequence than the expected
        // 00001.
        QTest::newRow("receipt, other days not counted")
            << Kind::Receipt << day << "007" << QStringList{"HK24030400100077", "HK24030600100003"}
            << "HK24030500100001";
        // Operator 008 goes on from 00005 because the 001 in a receipt number is fixed and does
        // not come from the user id.
        QTest::newRow("receipt, one sequence for all operators")
            << Kind::Receipt << day << "008" << QStringList{"HK24030500100005"} << "HK24030500100006";
        QTest::newRow("customer, first of the day")
            << Kind::Customer << day << "007" << QStringList() << "2024030500700001";
        QTest::newRow("customer, carry to two digits")
            << Kind::Customer << day << "007" << QStringList{"2024030500700009"} << "2024030500700010";
        QTest::newRow("customer, carry to three digits")
            << Kind::Customer << day << "007" << QStringList{"2024030500700099"} << "2024030500700100";
        // Either stored number would lead to 00051 if the operator or the day were left out of the
        // comparison.
        QTest::newRow("customer, other operator and day not counted")
            << Kind::Customer << day << "007" << QStringList{"2024030500800050", "2024030400700050"}
            << "2024030500700001";
        QTest::newRow("contract, first of the day")
            << Kind::Contract << day << "007" << QStringList() << "2024030500700001";
        // 99999 is still valid; what follows it is tested in refusedAfterLastSequence().
        QTest::newRow("contract, last sequence still drawn")
            << Kind::Contract << day << "007" << QStringList{"2024030500799998"} << "2024030500799999";
        QTest::newRow("year 2000")
            << Kind::Receipt << QDate(2000, 1, 1) << "007" << QStringList() << "HK00010100100001";
        QTest::newRow("year 2099")
            << Kind::Customer << QDate(2099, 12, 31) << "007" << QStringList() << "2099123100700001";

        // User ids that operator management would refuse: the sequence is
        // still the five digits after the prefix.
        QTest::newRow("one-character id beside a two-character one")
            << Kind::Customer << day << "7" << QStringList{"20240305700123", "202403057099999"}
            << "20240305700124";
        // Both stored numbers begin with 2024030570, but after that prefix the first has only four
        // digits, 0123, because it belongs to id 7. Only the second, with 00042, counts, so the
        // length has to be compared as well as the prefix.
        QTest::newRow("two-character id beside a one-character one")
            << Kind::Customer << day << "70" << QStringList{"20240305700123", "202403057000042"}
            << "202403057000043";
        QTest::newRow("four-character id")
            << Kind::Contract << day << "abcd" << QStringList{"20240305abcd00017"} << "20240305abcd00018";
        // As an unescaped LIKE pattern, a_% would also match ab%, and the 00009 stored there would
        // give 00010 in place of 00006.
        QTest::newRow("wildcards in the id")
            << Kind::Customer << day << "a_%" << QStringList{"20240305a_%00005", "20240305ab%00009"}
            << "20240305a_%00006";
        // The id is the three characters a\b. A backslash is the default LIKE escape in
        // PostgreSQL, so it too has to be taken literally.
        QTest::newRow("backslash in the id")
            << Kind::Customer << day << "a\\b" << QStringList{"20240305a\\b00002"} << "20240305a\\b00003";
        // A comparison that ignores case would take 00050 from ABC and give 00051.
        QTest::newRow("lower-case id beside its upper case")
            << Kind::Contract << day << "abc" << QStringList{"20240305ABC00050", "20240305abc00003"}
            << "20240305abc00004";
        QTest::newRow("upper-case id beside its lower case")
            << Kind::Contract << day << "ABC" << QStringList{"20240305ABC00050", "20240305abc00003"}
            << "20240305ABC00051";
        // clang-format on
    }
    void next()
    {
        QFETCH(Kind, kind);
        QFETCH(QDate, date);
        QFETCH(QString, userId);
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        for (const QString &n : stored)
            store(m_db.get(), kind, n);
        QCOMPARE(DocNumber::next(m_db.get(), kind, date, userId), expected);
        // Drawing writes nothing.
        QCOMPARE(storedNumbers(m_db.get(), kind).size(), stored.size());
    }

    // SQL Server's savepoint statements never run here: the SQL Server
    // syntax check reads them from the statement log this program leaves.
    void sqlServerStatementsLogged()
    {
        const QStringList texts = DocNumber::sqlServerStatements();
        QCOMPARE(texts.size(), 3);
        // Logged under SQL Server whatever backend this run uses; nothing is executed here.
        for (const QString &t : texts)
            Query::noteStatement(Backend::SqlServer, t);
    }

    void kindsCountedSeparately()
    {
        const QDate day(2024, 3, 5);
        // Customer and contract numbers have the same form, so with this operator and day a shared
        // count would give the contract 00010 and not 00001.
        store(m_db.get(), Kind::Customer, QStringLiteral("2024030500700009"));
        store(m_db.get(), Kind::Receipt, QStringLiteral("HK24030500100003"));
        QCOMPARE(DocNumber::next(m_db.get(), Kind::Contract, day, QStringLiteral("007")),
                 QStringLiteral("2024030500700001"));
        QCOMPARE(DocNumber::next(m_db.get(), Kind::Customer, day, QStringLiteral("007")),
                 QStringLiteral("2024030500700010"));
    }

    void todayAndTheOperatorGiven()
    {
        // The three calls below read the clock themselves, so the date is taken on both sides of
        // them and either one is accepted.
        const QDate before = QDate::currentDate();
        const QString receipt = DocNumber::nextReceiptNumber(m_db.get());
        // Nothing is stored between the draws, so the customer and the contract both get 00001
        // under the same operator.
        const QString customer = DocNumber::nextCustomerNumber(m_db.get(), QStringLiteral("042"));
        const QString contract = DocNumber::nextContractNumber(m_db.get(), QStringLiteral("042"));
        const QDate after = QDate::currentDate();
        // The client's clock (either side of a midnight during the test).
        const auto is = [&](const QString &number, const QString &head, const QString &tail) {
            // The head supplies the century for the eight-digit dates: "20", "240305" and
            // "04200001" join to 2024030504200001.
            const auto on = [&](const QDate &d) {
                return head + d.toString(QStringLiteral("yyMMdd")) + tail;
            };
            return number == on(before) || number == on(after);
        };
        QVERIFY2(is(receipt, QStringLiteral("HK"), QStringLiteral("00100001")),
                 qPrintable(receipt));
        QVERIFY2(is(customer, QStringLiteral("20"), QStringLiteral("04200001")),
                 qPrintable(customer));
        QVERIFY2(is(contract, QStringLiteral("20"), QStringLiteral("04200001")),
                 qPrintable(contract));
    }

    void refusedAfterLastSequence_data()
    {
        QTest::addColumn<Kind>("kind");
        addKindRows();
    }
    void refusedAfterLastSequence()
    {
        QFETCH(Kind, kind);
        const QString p = today(kind);
        store(m_db.get(), kind, p + QStringLiteral("99998"));
        store(m_db.get(), kind, p + QStringLiteral("99999"));
        try {
            // The next sequence would be 100000, a sixth digit that would break the fixed length,
            // so an exception is expected here.
            DocNumber::next(m_db.get(), kind, userId());
            QFAIL("a number was drawn after 99999");
        } catch (const DocNumberExhausted &e) {
            QVERIFY2(e.message().contains(DocNumber::kindName(kind)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("99999")), qPrintable(e.message()));
        }
        // The exhausted range has to be noticed before the callback runs, so that a window's store
        // code never sees an invalid number.
        int calls = 0;
        QVERIFY_THROWS_EXCEPTION(
            DocNumberExhausted,
            DocNumber::insertWithNumber(m_db.get(), kind, userId(), [&](const QString &n) {
                ++calls;
                store(m_db.get(), kind, n);
            }));
        QCOMPARE(calls, 0);
        QCOMPARE(storedNumbers(m_db.get(), kind), (QStringList { p + "99998", p + "99999" }));
    }

    // Two clients draw the same number; the other one stores it first, so our
    // insert is refused by the unique key and the next number is stored.
    void clashDrawsTheNextNumber_data() { addKindAndTransactionRows(); }
    void clashDrawsTheNextNumber()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, inTransaction);
        if (inTransaction && m_tdb->settings().backend == Backend::Sqlite)
            QSKIP("SQLite: our open transaction holds the write lock, so no other client can store "
                  "meanwhile");
        auto other = openClient(QStringLiteral("client-b"));
        // Optional, so that one test body covers both cases: left empty, insertWithNumber() runs
        // without a transaction of the caller.
        std::optional<Transaction> tx;
        if (inTransaction) {
            tx.emplace(m_db.get());
            // Written before the clash as a witness: if the retry rolled back the whole
            // transaction and not just the attempt, this note would be gone at the end.
            storeNote(m_db.get());
        }
        QStringList tried;
        QString theirs;
        QString ours;
        try {
            ours = DocNumber::insertWithNumber(m_db.get(), kind, userId(), [&](const QString &n) {
                tried << n;
                // Only the first attempt lets the other client in. Our number is drawn but not yet
                // stored, so the inner call draws the same one and stores it.
                if (tried.size() == 1) {
                    theirs = DocNumber::insertWithNumber(
                        other.get(), kind, userId(),
                        [&](const QString &m) { store(other.get(), kind, m); });
                }
                // Refused on the first run, where 00001 is taken by now; the second run arrives
                // with 00002 and succeeds.
                store(m_db.get(), kind, n);
            });
            // Inside the try block, so that an error from the commit is reported with its message
            // too.
            if (tx)
                tx->commit();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }

        QCOMPARE(tried.size(), 2);
        QCOMPARE(theirs, tried.first());
        QCOMPARE(ours, tried.last());
        const QString p = today(kind);
        QCOMPARE(theirs, p + QStringLiteral("00001"));
        QCOMPARE(ours, p + QStringLiteral("00002"));
        QCOMPARE(storedNumbers(m_db.get(), kind), (QStringList { theirs, ours }));
        QCOMPARE(noteCount(m_db.get()), inTransaction ? 1 : 0);
    }

    // A failure that is not a taken number is not retried: the attempt is
    // undone whole and the error reaches the caller, whose transaction goes on.
    void otherFailureIsUndoneAndRethrown_data() { addKindAndTransactionRows(); }
    void otherFailureIsUndoneAndRethrown()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, inTransaction);
        // The number "1" lacks today's prefix, so it does not shift the sequence when the kind is
        // Contract.
        store(m_db.get(), Kind::Contract, QStringLiteral("1")); // holds contract number HT-1
        std::optional<Transaction> tx;
        if (inTransaction)
            tx.emplace(m_db.get());
        int calls = 0;
        try {
            DocNumber::insertWithNumber(m_db.get(), kind, userId(), [&](const QString &n) {
                ++calls;
                // This insert succeeds, which gives the failed attempt something to undo; the
                // check on the stored numbers below would find it if it stayed.
                store(m_db.get(), kind, n);
                // A second statement of the same store, refused because the
                // contract number HT-1 is taken.
                Query *q = m_db->qin;
                q->prepare(QStringLiteral("insert into h_htb(zddjh,htbh) values(:zddjh,:htbh)"));
                q->setParam(QStringLiteral("zddjh"), QStringLiteral("2"));
                q->setParam(QStringLiteral("htbh"), QStringLiteral("HT-1"));
                q->exec();
            });
            QFAIL("the refused insert was not reported");
        } catch (const DbError &e) {
            // When insertWithNumber() gives up on taken numbers its message names the kind, as
            // retriesAreBounded() checks. Here the kind must be absent, so that an unrelated error
            // is not reported as a number clash.
            QVERIFY2(!e.message().contains(DocNumber::kindName(kind)), qPrintable(e.message()));
        }
        // Tried once more: the number's holder might have been deleted meanwhile.
        QCOMPARE(calls, 2);
        // PostgreSQL refuses further statements in a transaction after an error until it is rolled
        // back to a savepoint. Another insert and a commit therefore prove that the attempt was
        // undone on its own.
        if (tx) {
            try {
                storeNote(m_db.get());
                tx->commit();
            } catch (const DbError &e) {
                QFAIL(
                    qPrintable(QStringLiteral("the transaction did not survive: ") + e.message()));
            }
        }
        QStringList left = storedNumbers(m_db.get(), kind);
        // The contract stored at the start appears only when the kind is Contract; for the other
        // kinds this removes nothing.
        left.removeOne(QStringLiteral("1"));
        QCOMPARE(left, QStringList());
        QCOMPARE(noteCount(m_db.get()), inTransaction ? 1 : 0);
    }

    void retriesAreBounded()
    {
        auto other = openClient(QStringLiteral("client-b"));
        int calls = 0;
        try {
            // The user id may stay empty because receipt numbers do not contain it.
            DocNumber::insertWithNumber(m_db.get(), Kind::Receipt, {}, [&](const QString &n) {
                ++calls;
                // Takes exactly the number just drawn, so our insert below fails on each attempt
                // and the next draw is one higher.
                store(other.get(), Kind::Receipt, n); // the other client is always first
                store(m_db.get(), Kind::Receipt, n);
            });
            QFAIL("stored although every number was taken");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(DocNumber::kindName(Kind::Receipt)),
                     qPrintable(e.message()));
        }
        QCOMPARE(calls, DocNumber::maxAttempts);
        const QStringList stored = storedNumbers(m_db.get(), Kind::Receipt);
        // The rows all belong to the other client, one for each attempt. With a limit of 5, for
        // example, the last would end in 00005.
        QCOMPARE(stored.size(), DocNumber::maxAttempts);
        QCOMPARE(stored.last(),
                 today(Kind::Receipt)
                     + QString::number(DocNumber::maxAttempts).rightJustified(5, u'0'));
    }

    // A window shows the number it drew when it opened and stores that one,
    // unless another client has taken it meanwhile.
    void proposedNumber_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("free") << false;
        QTest::newRow("taken") << true;
    }
    void proposedNumber()
    {
        QFETCH(bool, taken);
        // Drawn before midnight by a window left open.
        const QString proposed = QStringLiteral("HK00010100100007");
        // With the number stored beforehand, the first attempt must clash and a new number has to
        // be drawn.
        if (taken)
            store(m_db.get(), Kind::Receipt, proposed);
        int calls = 0;
        const QString n = DocNumber::insertWithNumber(
            m_db.get(), Kind::Receipt, QString(),
            [&](const QString &number) {
                ++calls;
                store(m_db.get(), Kind::Receipt, number);
            },
            proposed);
        // The proposal carries a date in 2000, so a number drawn afresh is easy to tell from it.
        // It also does not count towards today's sequence, which therefore starts at 00001.
        QCOMPARE(n, taken ? today(Kind::Receipt) + QStringLiteral("00001") : proposed);
        // The proposal is used for the first attempt in place of a draw, so a free one needs a
        // single call and a taken one needs a second.
        QCOMPARE(calls, taken ? 2 : 1);
        QVERIFY(DocNumber::isStored(m_db.get(), Kind::Receipt, n));
    }

    // Two clients on their own threads store receipts, one sequence for both.
    void twoClientsAtOnce()
    {
        constexpr int perClient = 40;
        struct Result
        {
            QStringList numbers;
            QString error;
        };
        // Each thread writes only its own element, and the main thread reads them after wait(), so
        // no lock is needed.
        Result results[2];
        // Taken on the main thread so that the workers do not touch m_tdb. The lambda holds a
        // reference to it, which stays valid because both threads are waited for before this
        // function goes on.
        const ConnectionSettings settings = m_tdb->settings();
        auto work = [&settings](int client, Result *result) {
            // Created inside the thread, because a Qt SQL connection may be used only by the
            // thread that made it; the index gives each client its own name.
            Tdbhouse db(QStringLiteral("thread-%1").arg(client));
            QString error;
            if (!db.openConnection(settings, &error)) {
                result->error = error;
                return;
            }
            try {
                for (int i = 0; i < perClient; ++i) {
                    result->numbers << DocNumber::insertWithNumber(
                        &db, Kind::Receipt, QString(),
                        [&](const QString &n) { store(&db, Kind::Receipt, n); });
                }
            } catch (const DbError &e) {
                // An exception must not leave the thread function, so its text is kept and checked
                // on the main thread.
                result->error = e.message();
            }
        };
        std::unique_ptr<QThread> threads[2];
        for (int i = 0; i < 2; ++i) {
            threads[i].reset(QThread::create(work, i, &results[i]));
            threads[i]->start();
        }
        // Both must have ended before the results are read and before the QThread objects are
        // destroyed, which is fatal while a thread still runs.
        for (auto &t : threads)
            t->wait();

        // Checked before the numbers, since a client that failed would also leave a short list and
        // the message says why.
        QVERIFY2(results[0].error.isEmpty(), qPrintable(results[0].error));
        QVERIFY2(results[1].error.isEmpty(), qPrintable(results[1].error));
        QStringList all = results[0].numbers + results[1].numbers;
        all.sort();
        // What the calls returned has to be what was stored, so that no client is told a number
        // other than that of its record.
        QCOMPARE(storedNumbers(m_db.get(), Kind::Receipt), all);
        QStringList expected;
        for (int i = 1; i <= 2 * perClient; ++i)
            expected << today(Kind::Receipt) + QString::number(i).rightJustified(5, u'0');
        // With 40 receipts for each client the list must run from 00001 to 00080, without a gap
        // from a failed attempt and without a duplicate.
        QCOMPARE(all, expected);
    }
};

HETONG_DB_TEST_MAIN(TestDocNumber)

#include "tst_docnumber.moc"
