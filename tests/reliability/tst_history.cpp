/*
 * Runs store operations against a TestDatabase made anew for each case and compares the rows they
 * add to the history table h_xgjl with the rows expected. init() opens the database and puts the
 * admin operator in the session, which the save requests read, so the helpers depend on it having
 * run. everyWrite() fills the database with seed(), notes the highest history id, runs one write
 * chosen by name and reads what came after that id. The other tests cover the text form of a
 * change, the upgrade of a database lacking the table or an index, and two connections saving from
 * parallel threads.
 */
#include "changelog.h"
#include "contractqueries.h"
#include "contractstore.h"
#include "customerstore.h"
#include "dberror.h"
#include "goodsimport.h"
#include "goodsstore.h"
#include "operatorlogin.h"
#include "operatorstore.h"
#include "otherparams.h"
#include "query.h"
#include "receiptstore.h"
#include "schemaupgrade.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tglobal.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <future>
#include <memory>

// The change history: every write of business data leaves its row, in the
// write's transaction, naming the table, the record, the action and only the
// fields that changed; a database without the history table refuses writes
// until it is upgraded, and upgrading twice is harmless.
class TestHistory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;

    // The number contractIid() finds the contract by, and the key of its h_htb history rows. It
    // stays the same when htbh changes, so the renumbered case still expects its row under this
    // key.
    static constexpr const char zddjh[] = "2024030500100001";
    static constexpr const char htbh[] = "HT-001";

    // A complete new contract whose amounts agree: 3 at 1680 makes 5040, which is also the total.
    // Mode and loaded values keep their defaults, which save() treats as a new record; change()
    // sets them for an edit. The operator comes from the session at the time of the call.
    static ContractStore::SaveRequest contract(const QString &number = QString::fromLatin1(htbh),
                                               const QString &automatic
                                               = QString::fromLatin1(zddjh))
    {
        ContractStore::SaveRequest r;
        ContractFields &f = r.fields;
        f.cjmc = QStringLiteral("江南机电设备有限公司");
        f.khmc = QStringLiteral("上海宏达机械有限公司");
        f.htbh = number;
        f.zddjh = automatic;
        f.qdrq = QStringLiteral("2024-03-05");
        f.lines[0] = { QStringLiteral("离心水泵"), QStringLiteral("IS65"), QStringLiteral("台"),
                       QStringLiteral("3"),        QStringLiteral("1680"), QStringLiteral("5040") };
        // The remaining lines carry "0" in their three number fields and empty text elsewhere.
        for (int n = 1; n < ContractFields::lineCount; ++n)
            f.lines[n]
                = { {}, {}, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") };
        f.zsl = QStringLiteral("3");
        f.zje = QStringLiteral("5040");
        // The deposit is stored as a receipt of its own, so saving this contract also adds a row
        // to h_hkb.
        f.djje = QStringLiteral("1000");
        r.operatorCode = session().operatorCode;
        r.userId = session().userId;
        return r;
    }

    // The connection is a parameter because the threads of twoClientsAtOnce() must look up the id
    // on their own. The lookup prepares the shared query qcx afresh, so whatever that query held
    // before is gone afterwards.
    qint64 contractIid(Tdbhouse *db, const QString &automatic = QString::fromLatin1(zddjh))
    {
        Query *q = db->qcx;
        q->prepare(QStringLiteral("select iid from h_htb where zddjh= :zddjh "));
        q->setParam(QStringLiteral("zddjh"), automatic);
        return q->scalar().toLongLong();
    }

    // A change of the stored contract: as the editor loads it, then edited.
    ContractStore::SaveRequest change(const std::function<void(ContractFields &)> &edit)
    {
        // Starts from the values seed() stored, not from a read of the database, so what edit()
        // touches is the only difference to the stored record. This holds as long as the default
        // contract has been saved and not changed since.
        ContractStore::SaveRequest r = contract();
        r.mode = ContractStore::Mode::Change;
        r.loadedIid = contractIid(m_db.get());
        // Must equal the deposit in contract(). With djje edited to 1500 the save then sees a
        // change from 1000 to 1500 and alters the receipt too.
        r.loadedDeposit = QStringLiteral("1000");
        edit(r.fields);
        return r;
    }

    void saveContract(const ContractStore::SaveRequest &r)
    {
        // QVERIFY2 returns from this helper, not from the test that called it: a refused save
        // marks the test failed, and the caller goes on with its next statement.
        const ContractStore::SaveResult result = ContractStore::save(m_db.get(), r, *m_settings);
        QVERIFY2(result.saved, qPrintable(result.message));
    }

    // Receipt numbers are drawn during the save, so a test has to ask for them. After seed() the
    // contract's deposit is the receipt found here.
    QString firstReceipt()
    {
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select zddh from h_hkb order by zddh "));
        return q->scalar().toString();
    }

    qint64 lastHistoryId()
    {
        Query *q = m_db->qcx;
        // On an empty table max(id) is null, which toLongLong() turns into 0, so historySince()
        // with that mark takes in all rows.
        q->prepare(QStringLiteral("select max(id) from h_xgjl "));
        return q->scalar().toLongLong();
    }

    QList<ChangeLog::Entry> historySince(qint64 id)
    {
        QList<ChangeLog::Entry> out;
        const QList<ChangeLog::Entry> all = ChangeLog::search(m_db.get(), {});
        // The search lists the newest row first; walking it backwards gives the order in which the
        // rows were written. With a mark of 7 and ids 9, 8, 7 found, the result is 8, 9.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->id > id)
                out << *it;
        }
        return out;
    }

    // Uses a query of its own, so the shared queries of the connection keep their results. A
    // failed count gives -1, which keeps a missing table apart from an empty one, where the count
    // is 0.
    int rows(Tdbhouse *db, const QString &table)
    {
        QSqlQuery q(db->connection());
        if (!q.exec(QStringLiteral("select count(*) from ") + table) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // The records the writes below change or delete. Their values are repeated there and in the
    // expected texts, so a change here has to be made in those places too. The seeding leaves
    // history rows itself, which is why a test takes its mark afterwards.
    void seed()
    {
        saveContract(contract());
        CustomerStore::Customer c;
        c.khmc = QStringLiteral("上海宏达机械有限公司");
        c.khdz = QStringLiteral("上海市人民路1号");
        c.djh = QStringLiteral("2024030500100001");
        CustomerStore::save(m_db.get(), c, CustomerStore::Mode::New, session().userId);
        GoodsStore::save(m_db.get(),
                         { QStringLiteral("离心水泵"), QStringLiteral("IS65"), QStringLiteral("台"),
                           QStringLiteral("1680") });
        OtherParams::saveSellerContact(
            m_db.get(),
            { QStringLiteral("陈晓东"), QStringLiteral("刘建国"), QStringLiteral("13905718888") });
        // The password matters later: the renamed case passes the same one to show that it counts
        // as unchanged, and the password case needs it as the old one.
        OperatorStore::addOperator(
            m_db.get(), QStringLiteral("admin"),
            { QStringLiteral("bob"), QStringLiteral("张三"), QStringLiteral("002") },
            QStringLiteral("1234"));
    }

    // The writes of the table below, by name.
    std::function<void()> write(const QString &name)
    {
        // The operation is returned, not run, so the ids it needs are looked up when it is called.
        // The functions hold this object or the plain database pointer and must be called before
        // cleanup().
        Tdbhouse *db = m_db.get();
        using namespace std::placeholders;
        if (name == QLatin1String("contract new"))
            return [this] {
                saveContract(
                    contract(QStringLiteral("HT-002"), QStringLiteral("2024030500100002")));
            };
        if (name == QLatin1String("contract change"))
            return [this] {
                saveContract(
                    change([](ContractFields &f) { f.khdz = QStringLiteral("人民路2号"); }));
            };
        if (name == QLatin1String("contract deposit"))
            return [this] {
                saveContract(change([](ContractFields &f) { f.djje = QStringLiteral("1500"); }));
            };
        if (name == QLatin1String("contract renumbered"))
            return [this] {
                saveContract(change([](ContractFields &f) { f.htbh = QStringLiteral("HT-009"); }));
            };
        if (name == QLatin1String("contract delete"))
            return [this, db] { ContractQueries::deleteContract(db, contractIid(db)); };
        if (name == QLatin1String("contract completed"))
            return [this, db] { QVERIFY(ReceiptStore::setCompleted(db, contractIid(db), true)); };
        // The phrase 货款 is not yet among the stored note phrases, so this one receipt is expected
        // to leave two history rows, one in h_hkb and one in x_zyb.
        if (name == QLatin1String("receipt add"))
            return [db] {
                NewReceipt r;
                r.contractNumber = QString::fromLatin1(htbh);
                r.note = QStringLiteral("货款");
                r.amount = 200;
                r.date = QDate(2024, 3, 6);
                r.operatorCode = session().operatorCode;
                ReceiptStore::record(db, r);
            };
        if (name == QLatin1String("receipt delete"))
            return [this, db] {
                // Describes the deposit's receipt as a list would show it: the number is read from
                // the database, the note and the amount of 1000 are those the contract's save gave
                // it.
                ListedReceipt r;
                r.number = firstReceipt();
                r.contractNumber = QString::fromLatin1(htbh);
                r.note = QStringLiteral("定金");
                r.amount = 1000;
                QVERIFY(ReceiptStore::remove(db, r));
            };
        if (name == QLatin1String("customer add"))
            return [db] {
                CustomerStore::Customer c;
                c.khmc = QStringLiteral("杭州恒通贸易公司");
                c.djh = QStringLiteral("2024030500100002");
                CustomerStore::save(db, c, CustomerStore::Mode::New, session().userId);
            };
        if (name == QLatin1String("customer change"))
            return [db] {
                // The same djh as in seed() makes this the same customer; the address alone
                // differs, 1号 against 9号.
                CustomerStore::Customer c;
                c.khmc = QStringLiteral("上海宏达机械有限公司");
                c.khdz = QStringLiteral("上海市人民路9号");
                c.djh = QStringLiteral("2024030500100001");
                CustomerStore::save(db, c, CustomerStore::Mode::Change, session().userId);
            };
        if (name == QLatin1String("customer delete"))
            return [db] { CustomerStore::remove(db, QStringLiteral("2024030500100001")); };
        if (name == QLatin1String("goods change"))
            return [db] {
                // Name and specification match the seeded goods, so the save changes that record,
                // and the unit is the one field that differs.
                GoodsStore::save(db,
                                 { QStringLiteral("离心水泵"), QStringLiteral("IS65"),
                                   QStringLiteral("只"), QStringLiteral("1680") });
            };
        if (name == QLatin1String("goods delete"))
            return [db] {
                Query *q = db->qcx;
                // The select has no condition because seed() leaves a single goods record; with
                // more of them the deleted one would be left to chance.
                q->prepare(QStringLiteral("select iid from h_spmcb "));
                GoodsStore::remove(db, q->scalar().toLongLong());
            };
        if (name == QLatin1String("goods import"))
            return [db] {
                // Two goods in one run, which the history is expected to sum up in one row with
                // the count 2.
                GoodsImport::run(db,
                                 { { 2, QStringLiteral("阀门"), QStringLiteral("DN50"),
                                     QStringLiteral("个"), 35 },
                                   { 3, QStringLiteral("管道泵"), QStringLiteral("ISG40"),
                                     QStringLiteral("台"), 980 } });
            };
        if (name == QLatin1String("seller contact"))
            return [db] {
                OtherParams::saveSellerContact(db,
                                               { QStringLiteral("陈晓东"), QStringLiteral("王芳"),
                                                 QStringLiteral("13905718888") });
            };
        if (name == QLatin1String("note add"))
            return [db] { OtherParams::addNote(db, QStringLiteral("验收合格后付款")); };
        if (name == QLatin1String("operator add"))
            return [db] {
                OperatorStore::addOperator(
                    db, QStringLiteral("admin"),
                    { QStringLiteral("amy"), QStringLiteral("李四"), QStringLiteral("003") },
                    QStringLiteral("4321"));
            };
        if (name == QLatin1String("operator renamed"))
            return [db] {
                // The new values differ from the seeded ones in 张山 for 张三; the password given is
                // still the current one, so no password line may appear in the history.
                OperatorStore::changeOperator(
                    db, QStringLiteral("admin"), QStringLiteral("bob"),
                    { QStringLiteral("bob"), QStringLiteral("张山"), QStringLiteral("002") },
                    QStringLiteral("1234"));
            };
        if (name == QLatin1String("operator password"))
            return [db] {
                OperatorStore::changePassword(db, QStringLiteral("admin"), QStringLiteral("bob"),
                                              QStringLiteral("1234"), QStringLiteral("5678"));
            };
        if (name == QLatin1String("operator delete"))
            return [db] {
                OperatorStore::deleteOperator(db, QStringLiteral("admin"), QStringLiteral("bob"));
            };
        // Stops the whole run on a name that the data table has and this function lacks. As
        // qFatal() does not return, no function has to be returned here.
        qFatal("unknown write %s", qPrintable(name));
    }

private Q_SLOTS:
    // QTest calls this before each data row as well as before each plain test, so a case can
    // delete or drop what it likes without touching the next.
    void init()
    {
        m_settings = std::make_unique<TGlobal>(m_dir.filePath(QStringLiteral("hetong.ini")));
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("adoacccon"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        // Checked before it is dereferenced: without the admin operator there is no code or user
        // id to save under, and everyWrite() compares the code in each history row with this one.
        const auto op = OperatorLogin::find(m_db.get(), QStringLiteral("admin"));
        QVERIFY(op);
        session().operatorCode = op->code;
        session().userId = op->userId;
    }

    void cleanup()
    {
        // The connection goes first, while the database it has open still exists.
        m_db.reset();
        m_tdb.reset();
        m_settings.reset();
    }

    // Each write leaves these rows, oldest first: "table|key|action", a
    // key "*" standing for a drawn number, and each row's text holds the
    // line given (all of it when "=" begins the line).
    void everyWrite_data()
    {
        // The two lists run in parallel: texts[i] belongs to rows[i], so both need the same
        // length.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("texts");
        const QString z = QString::fromLatin1(zddjh);
        // A line of text reads "label: before → after". A new record has nothing before, which
        // leaves two blanks after the colon; a deleted one has nothing after, so its line ends in
        // the blank behind the arrow. Those blanks are part of the comparison.
        QTest::newRow("contract new")
            << "contract new" << QStringList { "h_hkb|*|新增", "h_htb|2024030500100002|新增" }
            << QStringList { "收款金额:  → 1000", "合同编号:  → HT-002" };
        QTest::newRow("contract change: the changed field alone")
            << "contract change" << QStringList { "h_htb|" + z + "|修改" }
            << QStringList { "=买方地址:  → 人民路2号" };
        // Raising the deposit from 1000 to 1500 changes the receipt, whose amount must be its
        // whole text, and then the contract, where the paid amount need be just one of the lines.
        QTest::newRow("contract deposit: receipt and paid amount")
            << "contract deposit" << QStringList { "h_hkb|*|修改", "h_htb|" + z + "|修改" }
            << QStringList { "=收款金额: 1000 → 1500", "已付款: 1000 → 1500" };
        // Receipts carry the contract number, so the same change is recorded in both tables, the
        // receipt first.
        QTest::newRow("contract renumbered: its receipts follow")
            << "contract renumbered" << QStringList { "h_hkb|*|修改", "h_htb|" + z + "|修改" }
            << QStringList { "=合同编号: HT-001 → HT-009", "=合同编号: HT-001 → HT-009" };
        QTest::newRow("contract delete")
            << "contract delete" << QStringList { "h_htb|" + z + "|删除" }
            << QStringList { "合同编号: HT-001 → " };
        QTest::newRow("contract completed")
            << "contract completed" << QStringList { "h_htb|" + z + "|修改" }
            << QStringList { "=是否完成: 否 → 是" };
        QTest::newRow("receipt add, with its new note phrase")
            << "receipt add" << QStringList { "h_hkb|*|新增", "x_zyb|货款|新增" }
            << QStringList { "收款金额:  → 200", "=摘要短语:  → 货款" };
        QTest::newRow("receipt delete") << "receipt delete" << QStringList { "h_hkb|*|删除" }
                                        << QStringList { "收款金额: 1000 → " };
        QTest::newRow("customer add")
            << "customer add" << QStringList { "h_khxxb|2024030500100002|新增" }
            << QStringList { "客户名称:  → 杭州恒通贸易公司" };
        QTest::newRow("customer change")
            << "customer change" << QStringList { "h_khxxb|2024030500100001|修改" }
            << QStringList { "=客户地址: 上海市人民路1号 → 上海市人民路9号" };
        QTest::newRow("customer delete")
            << "customer delete" << QStringList { "h_khxxb|2024030500100001|删除" }
            << QStringList { "客户地址: 上海市人民路1号 → " };
        QTest::newRow("goods change")
            << "goods change" << QStringList { "h_spmcb|IS65 / 离心水泵|修改" }
            << QStringList { "=单位: 台 → 只" };
        QTest::newRow("goods delete")
            << "goods delete" << QStringList { "h_spmcb|IS65 / 离心水泵|删除" }
            << QStringList { "规格型号: IS65 → " };
        // The row stands for the import as a whole: its key is a fixed phrase in place of a goods
        // record, and its text is a bare count without an arrow.
        QTest::newRow("goods import: one row")
            << "goods import" << QStringList { "h_spmcb|商品导入|导入" }
            << QStringList { "=行数: 2" };
        QTest::newRow("seller contact")
            << "seller contact" << QStringList { "h_cjxx|卖方联系人|修改" }
            << QStringList { "=区域负责人: 刘建国 → 王芳" };
        QTest::newRow("note add") << "note add" << QStringList { "h_zyb|验收合格后付款|新增" }
                                  << QStringList { "=注意事项:  → 验收合格后付款" };
        QTest::newRow("operator add: no hash")
            << "operator add" << QStringList { "userk|amy|新增" } << QStringList { "密码: 已修改" };
        QTest::newRow("operator renamed, same password")
            << "operator renamed" << QStringList { "userk|bob|修改" }
            << QStringList { "=操作员名称: 张三 → 张山" };
        QTest::newRow("operator password")
            << "operator password" << QStringList { "userk|bob|修改" }
            << QStringList { "=密码: 已修改" };
        QTest::newRow("operator delete") << "operator delete" << QStringList { "userk|bob|删除" }
                                         << QStringList { "操作员名称: 张三 → " };
    }
    void everyWrite()
    {
        QFETCH(QString, write);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, texts);
        seed();
        // Taken after seeding, so that the rows of seed() stay out of the comparison.
        const qint64 mark = lastHistoryId();
        // The fetched string hides the member function of the same name, hence the explicit this.
        this->write(write)();

        const QList<ChangeLog::Entry> made = historySince(mark);
        QStringList seen;
        for (const ChangeLog::Entry &e : made)
            seen << e.table + u'|' + e.key + u'|' + e.action;
        // Compared before the loop, which uses one index for both lists.
        QCOMPARE(seen.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const ChangeLog::Entry &e = made[i];
            const QString expected = rows[i];
            // The middle part is the key. For "h_hkb|*|新增" the parts are h_hkb, * and 新增; table
            // and action are compared, and the drawn key must merely not be empty.
            if (expected.section(u'|', 1, 1) == QLatin1String("*")) {
                QCOMPARE(e.table + u'|' + e.action,
                         expected.section(u'|', 0, 0) + u'|' + expected.section(u'|', 2, 2));
                QVERIFY(!e.key.isEmpty());
            } else {
                QCOMPARE(seen[i], expected);
            }
            // With the "=" cut off, the whole text must match, which also proves that no other
            // field was recorded. Otherwise the line may stand among others.
            if (texts[i].startsWith(u'='))
                QCOMPARE(e.text, texts[i].mid(1));
            else
                QVERIFY2(e.text.split(u'\n').contains(texts[i]), qPrintable(e.text));
            QCOMPARE(e.operatorCode, session().operatorCode);
            QVERIFY(e.when.isValid());
            // An hour's leeway in either direction allows for a slow run, while a time stored in
            // another zone is caught: eight hours off gives 28800 seconds.
            QVERIFY2(std::abs(e.when.secsTo(QDateTime::currentDateTime())) < 3600,
                     qPrintable(e.when.toString(Qt::ISODateWithMs)));
            // A password's hash never reaches the history.
            QVERIFY2(!e.text.contains(QLatin1String("$")), qPrintable(e.text));
        }
        // 修改记录 of the record reads the same rows, newest first.
        const ChangeLog::Entry &last = made.last();
        // The key is the one actually recorded, so this works for drawn numbers too. The order
        // counts where seed() wrote for the same record: bob has an older 新增 row, and the row just
        // made must come before it.
        QCOMPARE(ChangeLog::history(m_db.get(), last.table, last.key).first().id, last.id);
    }

    void textFormRoundTrips_data()
    {
        // The values contain the very marks the text form is built from: line breaks, the arrow
        // and the colon. One value ends in a backslash, directly before the place where the
        // separator follows.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("plain") << "上海"
                               << "杭州";
        QTest::newRow("line breaks") << "第一行\n第二行"
                                     << "a\r\nb";
        QTest::newRow("backslash and arrow") << "C:\\合同\\"
                                             << "甲 → 乙";
        QTest::newRow("colon") << "备注: 无"
                               << "";
    }
    void textFormRoundTrips()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // The second field has no value before and sets its last member, so both kinds of field
        // stand in one text.
        const ChangeLog::Fields fields { { QStringLiteral("备注说明"), before, after },
                                         { QStringLiteral("行数"), QString(), QStringLiteral("3"),
                                           true } };
        const QString text = ChangeLog::toText(fields);
        // The single line break is the one between the two fields. If those inside the values were
        // written as they are, the second data row would give three: one in each value and the one
        // between the fields.
        QCOMPARE(text.count(u'\n'), 1);
        QCOMPARE(ChangeLog::fromText(text), fields);
    }

    // A database from before the history: reads go on, writes are refused
    // naming the upgrade; the upgrade run twice adds the table once and keeps
    // the data; then writes leave their history.
    void missingTableAndUpgrade()
    {
        seed();
        QSqlQuery q(m_db->connection());
        QVERIFY2(q.exec(QStringLiteral("DROP TABLE h_xgjl")), qPrintable(q.lastError().text()));
        // The table was dropped by a plain query, past the database object, so the object has to
        // be told to look for it again.
        m_db->forgetHistoryTable();
        // Counted after the drop and compared three times below: after the read, the refused write
        // and the upgrade.
        const int customers = rows(m_db.get(), QStringLiteral("h_khxxb"));

        CustomerStore::search(m_db->qkhcx, QString(), QString());
        QCOMPARE(m_db->qkhcx->rowCount(), customers);
        CustomerStore::Customer c;
        c.khmc = QStringLiteral("杭州恒通贸易公司");
        c.djh = QStringLiteral("2024030500100002");
        // save() has to throw here. If it returns, QFAIL ends the test; any exception other than
        // DbError passes this handler and is not taken for the refusal.
        try {
            CustomerStore::save(m_db.get(), c, CustomerStore::Mode::New, session().userId);
            QFAIL("a write without its history went through");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QLatin1String("hetong-admin upgrade")),
                     qPrintable(e.message()));
        }
        // The refusal must leave no customer behind.
        QCOMPARE(rows(m_db.get(), QStringLiteral("h_khxxb")), customers);

        // The administrator upgrades from another connection (the admin
        // tool) while this client stays open; its next write goes through.
        {
            // A second connection needs a name of its own, since Qt replaces an existing
            // connection when its name is used again.
            Tdbhouse admin(QStringLiteral("upgrader"));
            QString error;
            QVERIFY2(admin.open(m_tdb->settings(), &error), qPrintable(error));
            QStringList made;
            QVERIFY2(SchemaUpgrade::upgrade(&admin, &made, &error), qPrintable(error));
            QCOMPARE(made, (QStringList { "h_xgjl", "ix_h_xgjl_bm_jlh", "ix_h_xgjl_sj" }));
            // The list still holds the three names of the first run. That it is empty afterwards
            // shows both that nothing was made and that upgrade() clears what it is given.
            QVERIFY2(SchemaUpgrade::upgrade(&admin, &made, &error), qPrintable(error));
            QCOMPARE(made, QStringList());
            QCOMPARE(SchemaUpgrade::pendingStatements(&admin), QStringList());
            admin.close();
        }
        QCOMPARE(rows(m_db.get(), QStringLiteral("h_khxxb")), customers);
        // Exactly 0: the table exists again, the rows from before went with the drop, and the
        // upgrade records nothing about itself.
        QCOMPARE(rows(m_db.get(), QStringLiteral("h_xgjl")), 0);

        // The open connection is not told about the new table this time; it has to find it by
        // itself for this save to succeed.
        CustomerStore::save(m_db.get(), c, CustomerStore::Mode::New, session().userId);
        QCOMPARE(rows(m_db.get(), QStringLiteral("h_khxxb")), customers + 1);
        QCOMPARE(rows(m_db.get(), QStringLiteral("h_xgjl")), 1);
    }

    // A dropped index alone is added back: the history's, and those the
    // home screen's sums read from a database made before them.
    void upgradeAddsAMissingIndex_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("index");
        QTest::newRow("history by time") << "h_xgjl"
                                         << "ix_h_xgjl_sj";
        QTest::newRow("signed by month") << "h_htb"
                                         << "ix_h_htb_qdrq_zje";
        QTest::newRow("overdue and due") << "h_htb"
                                         << "ix_h_htb_jhrq_wfkje_zje";
        QTest::newRow("collected by month") << "h_hkb"
                                            << "ix_h_hkb_djrq_hkje";
    }
    void upgradeAddsAMissingIndex()
    {
        QFETCH(QString, table);
        QFETCH(QString, index);
        // SQL Server names the table of the index it drops.
        const QString drop = m_db->backend() == Backend::SqlServer
            ? QStringLiteral("DROP INDEX %1 ON %2").arg(index, table)
            : QStringLiteral("DROP INDEX %1").arg(index);
        QSqlQuery q(m_db->connection());
        QVERIFY2(q.exec(drop), qPrintable(q.lastError().text()));
        QStringList made;
        QString error;
        QVERIFY2(SchemaUpgrade::upgrade(m_db.get(), &made, &error), qPrintable(error));
        // Nothing but the dropped index may be made, which also shows that the test database had
        // everything else the upgrade looks for.
        QCOMPARE(made, QStringList { index });
        QCOMPARE(SchemaUpgrade::pendingStatements(m_db.get()), QStringList());
    }

    // Two clients change different contracts at the same time: every save
    // leaves its row.
    void twoClientsAtOnce()
    {
        saveContract(contract());
        saveContract(contract(QStringLiteral("HT-002"), QStringLiteral("2024030500100002")));
        // Both contracts are stored by now, so their own rows do not count towards the saves
        // below.
        const qint64 mark = lastHistoryId();
        constexpr int saves = 8;
        const ConnectionSettings settings = m_tdb->settings();
        const auto client = [&](int n, const QString &automatic, const QString &number) {
            // Everything is captured by value because automatic and number can refer to
            // temporaries of the calling statement, which are gone while the thread still runs.
            // Failures travel back as text, an empty one meaning success, and are checked in the
            // test's own thread.
            return std::async(std::launch::async, [=, this] {
                QString failure;
                {
                    // Opened inside the thread, as Qt allows a connection to be used only in the
                    // thread that created it.
                    Tdbhouse db(QStringLiteral("client%1").arg(n));
                    // Each client has its own settings file, so the two do not share one while
                    // saving.
                    TGlobal ini(m_dir.filePath(QStringLiteral("client%1.ini").arg(n)));
                    QString error;
                    if (!db.open(settings, &error))
                        return error;
                    for (int i = 0; i < saves && failure.isEmpty(); ++i) {
                        ContractStore::SaveRequest r = contract(number, automatic);
                        r.mode = ContractStore::Mode::Change;
                        r.loadedIid = contractIid(&db, automatic);
                        r.loadedDeposit = QStringLiteral("1000");
                        // Another address on each pass, 地址0 to 地址7, gives each save a change to
                        // record. The deposit stays at 1000, so no receipt row is expected beside
                        // it.
                        r.fields.khdz = QStringLiteral("地址%1").arg(i);
                        // Turned into text here; an exception leaving the thread's function would
                        // come out of get() instead and end the test without the comparison below.
                        try {
                            const auto result = ContractStore::save(&db, r, ini);
                            if (!result.saved)
                                failure = result.message;
                        } catch (const DbError &e) {
                            failure = e.message();
                        }
                    }
                    db.close();
                }
                // Comes after the inner block, because Qt warns about removing a connection while
                // objects still use it, and the database object lives until that block ends.
                QSqlDatabase::removeDatabase(QStringLiteral("client%1").arg(n));
                return failure;
            });
        };
        // Both clients are started before either result is asked for; a get() in between would
        // make them run one after the other.
        auto first = client(1, QString::fromLatin1(zddjh), QString::fromLatin1(htbh));
        auto second = client(2, QStringLiteral("2024030500100002"), QStringLiteral("HT-002"));
        const QString a = first.get();
        const QString b = second.get();
        QVERIFY2(a.isEmpty(), qPrintable(a));
        QVERIFY2(b.isEmpty(), qPrintable(b));
        QHash<QString, int> perContract;
        // A missing key starts at 0, so the hash counts rows per contract. Eight saves of one
        // changed field must give eight for each: fewer means a lost row, more means a row the
        // save should not have left.
        for (const ChangeLog::Entry &e : historySince(mark))
            ++perContract[e.key];
        QCOMPARE(perContract.value(QString::fromLatin1(zddjh)), saves);
        QCOMPARE(perContract.value(QStringLiteral("2024030500100002")), saves);
    }
};

HETONG_DB_TEST_MAIN(TestHistory)

#include "tst_history.moc"
