/*
 * Fills the database with sample customers, goods, contracts and receipts, plus a few short lists,
 * drawn from fixed word lists by a seeded generator. fill() keeps the customers and goods in
 * memory as well as writing them, because each contract picks its customer and goods lines from
 * there, and the receipts follow from the contract's amounts. Rows go through one Inserter per
 * table inside one transaction, so an exception on the way rolls them all back. On SQLite a large
 * fill also changes the journal mode, the cache and the indexes, and the order of these steps
 * around the transaction matters.
 */
#include "demodata.h"

#include "bulkwriter.h"
#include "changelog.h"
#include "dberror.h"
#include "pinyin.h"
#include "query.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "transaction.h"

#include <QDate>
#include <QHash>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace DemoData {

namespace {

// The sizes of this list and of brands decide when customer names start to carry a number: 24
// times 20 gives index 480. Adding or removing an entry moves that limit and changes what a given
// seed produces.
const QStringList cities = {
    QStringLiteral("上海"), QStringLiteral("北京"), QStringLiteral("广州"), QStringLiteral("深圳"),
    QStringLiteral("杭州"), QStringLiteral("南京"), QStringLiteral("武汉"), QStringLiteral("成都"),
    QStringLiteral("重庆"), QStringLiteral("天津"), QStringLiteral("苏州"), QStringLiteral("西安"),
    QStringLiteral("长沙"), QStringLiteral("郑州"), QStringLiteral("济南"), QStringLiteral("青岛"),
    QStringLiteral("沈阳"), QStringLiteral("大连"), QStringLiteral("厦门"), QStringLiteral("福州"),
    QStringLiteral("合肥"), QStringLiteral("宁波"), QStringLiteral("无锡"), QStringLiteral("佛山")
};
const QStringList brands = { QStringLiteral("宏达"), QStringLiteral("华信"), QStringLiteral("恒通"),
                             QStringLiteral("金鼎"), QStringLiteral("瑞丰"), QStringLiteral("永盛"),
                             QStringLiteral("天成"), QStringLiteral("鑫源"), QStringLiteral("中科"),
                             QStringLiteral("博远"), QStringLiteral("新兴"), QStringLiteral("东方"),
                             QStringLiteral("联合"), QStringLiteral("长江"), QStringLiteral("利民"),
                             QStringLiteral("众诚"), QStringLiteral("安泰"), QStringLiteral("富华"),
                             QStringLiteral("宝丰"), QStringLiteral("正大") };
const QStringList trades
    = { QStringLiteral("机械"), QStringLiteral("五金"), QStringLiteral("电器"),
        QStringLiteral("建材"), QStringLiteral("贸易"), QStringLiteral("化工"),
        QStringLiteral("科技"), QStringLiteral("电子"), QStringLiteral("物资"),
        QStringLiteral("设备"), QStringLiteral("水泥"), QStringLiteral("钢铁") };
// The first entry is listed twice, so on average it is drawn twice as often as each of the others.
const QStringList suffixes
    = { QStringLiteral("有限公司"), QStringLiteral("有限公司"), QStringLiteral("股份有限公司"),
        QStringLiteral("厂"),       QStringLiteral("经营部"),   QStringLiteral("商行") };
const QStringList surnames
    = { QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"),
        QStringLiteral("陈"), QStringLiteral("杨"), QStringLiteral("黄"), QStringLiteral("赵"),
        QStringLiteral("吴"), QStringLiteral("周"), QStringLiteral("徐"), QStringLiteral("孙"),
        QStringLiteral("马"), QStringLiteral("朱"), QStringLiteral("胡"), QStringLiteral("郭"),
        QStringLiteral("何"), QStringLiteral("高"), QStringLiteral("林"), QStringLiteral("罗") };
const QStringList givenNames = {
    QStringLiteral("伟"),   QStringLiteral("芳"),   QStringLiteral("娜"),   QStringLiteral("敏"),
    QStringLiteral("静"),   QStringLiteral("丽"),   QStringLiteral("强"),   QStringLiteral("磊"),
    QStringLiteral("军"),   QStringLiteral("洋"),   QStringLiteral("勇"),   QStringLiteral("艳"),
    QStringLiteral("杰"),   QStringLiteral("涛"),   QStringLiteral("明"),   QStringLiteral("超"),
    QStringLiteral("建国"), QStringLiteral("海燕"), QStringLiteral("志强"), QStringLiteral("晓东")
};
const QStringList banks = { QStringLiteral("中国工商银行"), QStringLiteral("中国建设银行"),
                            QStringLiteral("中国农业银行"), QStringLiteral("中国银行"),
                            QStringLiteral("交通银行"),     QStringLiteral("招商银行") };
const QStringList streets
    = { QStringLiteral("人民路"), QStringLiteral("解放路"),   QStringLiteral("中山路"),
        QStringLiteral("建设路"), QStringLiteral("工业园区"), QStringLiteral("开发区") };

// One kind of goods that fill() turns into several rows: each round through the list takes the
// next entry of specs, and price is the base that is varied for each row. specs must not be empty,
// since its size is used as a divisor.
struct Product
{
    QString name;
    QStringList specs;
    QString unit;
    double price;
};

const QList<Product> products = {
    { QStringLiteral("三相异步电动机"),
      { QStringLiteral("Y132M-4"), QStringLiteral("Y160L-4"), QStringLiteral("Y200L-4"),
        QStringLiteral("Y2-90S-2") },
      QStringLiteral("台"),
      2350 },
    { QStringLiteral("齿轮减速机"),
      { QStringLiteral("ZQ250"), QStringLiteral("ZQ350"), QStringLiteral("ZQ500") },
      QStringLiteral("台"),
      4800 },
    { QStringLiteral("离心水泵"),
      { QStringLiteral("IS65-50-160"), QStringLiteral("IS80-65-125"),
        QStringLiteral("IS100-80-160") },
      QStringLiteral("台"),
      1680 },
    { QStringLiteral("闸阀"),
      { QStringLiteral("Z41H-16C DN50"), QStringLiteral("Z41H-16C DN100"),
        QStringLiteral("Z41H-25 DN150") },
      QStringLiteral("个"),
      420 },
    { QStringLiteral("深沟球轴承"),
      { QStringLiteral("6205-2RS"), QStringLiteral("6308"), QStringLiteral("6312-ZZ") },
      QStringLiteral("套"),
      38.5 },
    { QStringLiteral("干式变压器"),
      { QStringLiteral("SCB10-500/10"), QStringLiteral("SCB11-800/10") },
      QStringLiteral("台"),
      86000 },
    { QStringLiteral("电力电缆"),
      { QStringLiteral("YJV-3*95+1*50"), QStringLiteral("YJV-4*25"), QStringLiteral("VV-3*16") },
      QStringLiteral("米"),
      96.8 },
    { QStringLiteral("低压配电柜"),
      { QStringLiteral("GGD2"), QStringLiteral("GCS"), QStringLiteral("MNS") },
      QStringLiteral("面"),
      15600 },
    { QStringLiteral("螺杆空压机"),
      { QStringLiteral("LG-10/8"), QStringLiteral("LG-20/8") },
      QStringLiteral("台"),
      42000 },
    { QStringLiteral("离心风机"),
      { QStringLiteral("4-72 No.5A"), QStringLiteral("9-19 No.6.3D") },
      QStringLiteral("台"),
      3200 },
    { QStringLiteral("无缝钢管"),
      { QStringLiteral("Φ89*4.5"), QStringLiteral("Φ108*5"), QStringLiteral("Φ159*6") },
      QStringLiteral("吨"),
      5600 },
    { QStringLiteral("平焊法兰"),
      { QStringLiteral("DN80 PN16"), QStringLiteral("DN100 PN16") },
      QStringLiteral("片"),
      56 },
    { QStringLiteral("柴油发电机组"),
      { QStringLiteral("100GF"), QStringLiteral("200GF"), QStringLiteral("300GF") },
      QStringLiteral("套"),
      128000 },
    { QStringLiteral("行车控制器"),
      { QStringLiteral("QT2-16"), QStringLiteral("QT2-32") },
      QStringLiteral("只"),
      265 },
    { QStringLiteral("重型货架"),
      { QStringLiteral("2000*600*2500"), QStringLiteral("2300*800*3000") },
      QStringLiteral("组"),
      980 },
    { QStringLiteral("变频器"),
      { QStringLiteral("7.5kW"), QStringLiteral("15kW"), QStringLiteral("37kW") },
      QStringLiteral("台"),
      3650 },
};

// Used twice: each contract gets one of these texts, and the whole list is also written to h_zyb.
const QStringList notes = { QStringLiteral("质量按国家标准执行，验收合格后付清余款"),
                            QStringLiteral("产品包装按行业惯例，运输损坏由卖方负责"),
                            QStringLiteral("买方收货后七日内提出质量异议，逾期视为合格") };
// These go only into x_zyb; the receipts in fill() use literals of their own, so a change here
// does not reach them.
const QStringList phrases
    = { QStringLiteral("定金"), QStringLiteral("货款"), QStringLiteral("预付款"),
        QStringLiteral("尾款"), QStringLiteral("质保金") };
const QStringList deliveries
    = { QStringLiteral("买方自提"), QStringLiteral("卖方代办运输"), QStringLiteral("卖方送货") };
const QStringList freights = { QStringLiteral("买方负担"), QStringLiteral("卖方负担") };

// Draws all the variety of a fill from one engine, so each draw shifts those after it: adding,
// removing or reordering a call changes the rest of the data for the same seed.
class Random
{
public:
    explicit Random(unsigned seed)
        : m_engine(seed)
    {
    }
    // Gives 0 to n - 1, so n must be above zero; an engine value of 47 with n = 20 gives 7. The
    // C++ standard fixes this engine's sequence for a seed, whereas the results of the library's
    // distributions may differ between implementations.
    int below(int n) { return int(m_engine() % unsigned(n)); }
    // Returns a reference into the list, so the list must outlive its use and must not be empty.
    const QString &pick(const QStringList &list) { return list[below(int(list.size()))]; }
    // below(100) gives 0 to 99, so chance(70) holds for the 70 values from 0 to 69.
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937 m_engine;
};

// Rows of one table written with one statement prepared once. On SQLite
// (where the driver runs on this program's library) they go straight to its
// handle through the bulk writer, many rows to a statement; elsewhere through
// the driver's statement, one row each (the demo writes several tables in
// turn, which PostgreSQL's COPY cannot).
class Inserter
{
public:
    // Chooses the path once for the object's life; insert() and finish() only look at whether
    // m_bulk is set. On the driver path, table h_zyb with its one column becomes "insert into
    // h_zyb(zy) values(?)". The names go into that text unquoted, so they must be plain
    // identifiers.
    Inserter(Tdbhouse *db, const QString &table, const QStringList &columns)
        : m_db(db)
    {
        if (db->backend() == Backend::Sqlite
            && BulkWriter::fastest(db) == BulkWriter::Strategy::SqliteHandle) {
            m_bulk = std::make_unique<BulkWriter>(db, BulkWriter::Target { table, columns, {} },
                                                  BulkWriter::Strategy::SqliteHandle);
            // One slot for each column, overwritten by every insert() instead of building a new
            // buffer for each row.
            m_row.resize(size_t(columns.size()));
            return;
        }
        m_query = QSqlQuery(db->connection());
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        if (!m_query.prepare(QStringLiteral("insert into %1(%2) values(%3)")
                                 .arg(table, columns.join(u','), marks.join(u','))))
            throw DbError(db->errorText(m_query.lastError()));
    }
    // values must hold one entry for each column, in the constructor's order. On the bulk path a
    // shorter list would leave the previous row's values in the last slots, and a longer one would
    // write past the end of m_row.
    void insert(const QVariantList &values)
    {
        if (m_bulk) {
            for (qsizetype i = 0; i < values.size(); ++i)
                m_row[size_t(i)] = bulkValue(values.at(i));
            m_bulk->add(std::span<const BulkWriter::Value>(m_row.data(), m_row.size()));
            return;
        }
        // exec() resets the bind position, so the values of the next row start at the first mark
        // again without a new prepare.
        for (const QVariant &v : values)
            m_query.addBindValue(Query::toBindValue(m_db->backend(), v));
        if (!m_query.exec())
            throw DbError(m_db->errorText(m_query.lastError()));
    }
    // Writes the rows still waiting.
    void finish()
    {
        if (m_bulk)
            m_bulk->finish();
    }

private:
    // A value as the SQLite statement takes it: numbers as numbers, dates
    // in the one text form every statement binds, NULL as a null text.
    BulkWriter::Value bulkValue(const QVariant &v) const
    {
        // Integers pass through double as well, which is exact up to 2^53. An invalid QVariant
        // matches none of these cases and ends below as a null QString.
        switch (v.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return v.toDouble();
        default:
            break;
        }
        const QVariant bound = Query::toBindValue(m_db->backend(), v);
        return bound.isNull() ? QString() : bound.toString();
    }

    Tdbhouse *m_db;
    QSqlQuery m_query;
    std::unique_ptr<BulkWriter> m_bulk;
    std::vector<BulkWriter::Value> m_row;
};

// The indexes of the tables a large fill writes, dropped for the fill and
// built again before the commit from their own definitions (SQLite, whose
// schema changes belong to the transaction): one sort instead of a tree
// updated at random for every row. Only worth it for many rows.
class IndexRebuild
{
public:
    IndexRebuild(Tdbhouse *db, const QStringList &tables)
        : m_db(db)
    {
        if (db->backend() != Backend::Sqlite)
            return;
        QSqlQuery q(db->connection());
        QStringList quoted;
        for (const QString &t : tables)
            quoted << u'\'' + t + u'\'';
        // Indexes that SQLite makes itself for primary key and unique constraints have no sql text
        // and cannot be dropped. The filter leaves them out, so they stay in place during the
        // fill.
        if (!q.exec(QStringLiteral("select name, sql from sqlite_master where type = 'index' "
                                   "and sql is not null and tbl_name in (%1)")
                        .arg(quoted.join(u','))))
            throw DbError(db->errorText(q.lastError()));
        QStringList names;
        while (q.next()) {
            names << q.value(0).toString();
            m_definitions << q.value(1).toString();
        }
        // The names are collected first and the query is ended here, because SQLite refuses to
        // drop an index while a select on the same connection is still pending.
        q.finish();
        for (const QString &name : std::as_const(names))
            run(QStringLiteral("drop index \"%1\"").arg(name));
    }
    // Must run after the last row is written and before the commit: a commit without it would
    // leave the tables without these indexes, while a rollback brings them back by itself.
    // Clearing the list makes a second call do nothing, as does a backend where nothing was
    // dropped.
    void rebuild()
    {
        for (const QString &sql : std::as_const(m_definitions))
            run(sql);
        m_definitions.clear();
    }

private:
    void run(const QString &sql)
    {
        QSqlQuery q(m_db->connection());
        if (!q.exec(sql))
            throw DbError(m_db->errorText(q.lastError()));
    }

    Tdbhouse *m_db;
    QStringList m_definitions;
};

// Rounds to two decimals, halves away from zero: 1234.567 becomes 123456.7, then 123457, then
// 1234.57. Two results that stand for the same amount are the same double, which lets fill()
// compare a remainder with zero.
double round2(double v)
{
    return std::round(v * 100) / 100;
}

} // namespace

// contractCount sets the size of the rest: 10000 contracts bring 500 customers and 200 goods,
// signed over the last 500 days. Dates count back from today, so the same seed gives other dates
// on another day.
Counts fill(Tdbhouse *db, int contractCount, unsigned seed)
{
    Random rnd(seed);
    Counts counts;
    const QString userId = QStringLiteral("001");
    const QDate today = QDate::currentDate();

    // A large fill into SQLite goes through a rollback journal, not the
    // write-ahead log: pages the file did not have need no copy in a
    // rollback journal, where the log would take every page and then have
    // it copied into the file. The mode changes only where this connection
    // is the file's only one; the log comes back after the fill.
    const bool large = contractCount >= 20000;
    bool journalled = false;
    if (large && db->backend() == Backend::Sqlite) {
        QSqlQuery mode(db->connection());
        journalled = mode.exec(QStringLiteral("pragma journal_mode = delete")) && mode.next()
            && mode.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
    }
    // Declared before tx and so destroyed after it: the log is switched on again only once the
    // transaction has been committed or rolled back.
    const auto restoreLog = qScopeGuard([&] {
        if (journalled)
            QSqlQuery(db->connection()).exec(QStringLiteral("pragma journal_mode = wal"));
    });

    Transaction tx(db);
    ChangeLog::requireTable(db);
    // A large fill writes the contracts and receipts without their indexes
    // and sorts them in afterwards; SQLite gets more pages of cache for it.
    std::optional<IndexRebuild> indexes;
    // Stays invalid for a small fill, for another backend or when the old size could not be read;
    // restoreCache then leaves the setting alone.
    QVariant cacheSize;
    if (large && db->backend() == Backend::Sqlite) {
        QSqlQuery pragma(db->connection());
        if (pragma.exec(QStringLiteral("pragma cache_size")) && pragma.next())
            cacheSize = pragma.value(0);
        // A negative cache_size counts KiB instead of pages, so this allows 256 MiB whatever the
        // page size is. The old value must be read before this line.
        pragma.exec(QStringLiteral("pragma cache_size = -262144"));
        // The drops come after the transaction has begun, so that a rollback restores the indexes
        // too.
        indexes.emplace(db, QStringList { QStringLiteral("h_htb"), QStringLiteral("h_hkb") });
    }
    const auto restoreCache = qScopeGuard([&] {
        if (cacheSize.isValid())
            QSqlQuery(db->connection())
                .exec(QStringLiteral("pragma cache_size = %1").arg(cacheSize.toLongLong()));
    });

    // Customers.
    struct Customer
    {
        QString name, address, person, phone, fax, bank, account, postcode;
    };
    // Kept for the contract loop, which copies the customer's name, address, telephone and bank
    // details into each contract.
    QList<Customer> customers;
    // One customer for every 20 contracts, but at least 20: 100 contracts give 20 customers and
    // 10000 give 500.
    const int customerCount = std::max(20, contractCount / 20);
    Inserter customerIns(db, QStringLiteral("h_khxxb"),
                         { QStringLiteral("khmc"), QStringLiteral("khdz"), QStringLiteral("frdb"),
                           QStringLiteral("wtdbr"), QStringLiteral("khdh"), QStringLiteral("khcz"),
                           QStringLiteral("khyh"), QStringLiteral("yhkh"), QStringLiteral("yzbm"),
                           QStringLiteral("djh") });
    QHash<QString, int> customerSeq;
    for (int i = 0; i < customerCount; ++i) {
        const QString city = rnd.pick(cities);
        Customer c;
        c.name = city + rnd.pick(brands) + rnd.pick(trades) + rnd.pick(suffixes);
        // From index 480 on, the index becomes part of the name, so those names differ from one
        // another; customer 480 ends in （480分公司）.
        if (i >= cities.size() * brands.size())
            c.name += QStringLiteral("（%1分公司）").arg(i);
        c.address
            = QStringLiteral("%1市%2%3号").arg(city, rnd.pick(streets)).arg(rnd.below(800) + 1);
        c.person = rnd.pick(surnames) + rnd.pick(givenNames);
        // A zero, three digits, a dash and eight digits from 60000000 to 99999998. The fax number
        // repeats it with the last digit drawn again, so the two can be equal.
        c.phone = QStringLiteral("0%1-%2")
                      .arg(rnd.below(900) + 100)
                      .arg(60000000 + rnd.below(39999999));
        c.fax = c.phone.left(c.phone.size() - 1) + QString::number(rnd.below(10));
        c.bank = rnd.pick(banks) + city + QStringLiteral("分行");
        c.account = QStringLiteral("62%1%2")
                        .arg(rnd.below(90000000) + 10000000)
                        .arg(rnd.below(90000000) + 10000000);
        c.postcode = QString::number(100000 + rnd.below(800000));
        const QDate d = today.addDays(-rnd.below(900));
        // The document number is the date, userId and a five-digit counter kept for each such
        // prefix. With 240305 as yyMMdd the first number is 2024030500100001. A prefix not yet in
        // the hash starts from 0, so its first number ends in 00001.
        const QString prefix = QStringLiteral("20") + d.toString(QStringLiteral("yyMMdd")) + userId;
        const int seq = ++customerSeq[prefix];
        customerIns.insert({ c.name, c.address, c.person, rnd.pick(surnames) + rnd.pick(givenNames),
                             c.phone, c.fax, c.bank, c.account, c.postcode,
                             prefix + QStringLiteral("%1").arg(seq, 5, 10, QLatin1Char('0')) });
        customers << c;
    }
    counts.customers = customerCount;

    // Goods, as if imported: with their pinyin initials.
    struct Goods
    {
        QString name, spec, unit;
        double price;
    };
    QList<Goods> goods;
    // One row for every 50 contracts, held between 30 and 5000: 1000 contracts still give 30 and
    // 10000 give 200.
    const int goodsCount = std::clamp(contractCount / 50, 30, 5000);
    Inserter goodsIns(db, QStringLiteral("h_spmcb"),
                      { QStringLiteral("spmc"), QStringLiteral("gg"), QStringLiteral("dw"),
                        QStringLiteral("dj"), QStringLiteral("pyzjh") });
    for (int i = 0; i < goodsCount; ++i) {
        const Product &p = products[i % products.size()];
        Goods g;
        g.name = p.name;
        // i runs through the 16 products and moves on to the next spec after each round: i = 17 is
        // the second product with its second spec, ZQ350. After three rounds the index is
        // appended, so i = 48 gives Y2-90S-2-48.
        g.spec = p.specs[(i / products.size()) % p.specs.size()];
        if (i >= products.size() * 3)
            g.spec += QStringLiteral("-%1").arg(i);
        g.unit = p.unit;
        // The factor lies between 0.80 and 1.19, so a base price of 2350 gives 1880 to 2796.5.
        g.price = round2(p.price * (0.8 + rnd.below(40) / 100.0));
        // A name without initials keeps NULL, as the goods import stores it.
        const QString initials = Pinyin::initials(g.name);
        goodsIns.insert({ g.name, g.spec, g.unit, g.price,
                          initials.isNull() ? QVariant() : QVariant(initials) });
        goods << g;
    }
    counts.goods = goodsCount;

    // Contracts with their deposits and later receipts.
    QStringList contractColumns
        = { QStringLiteral("cjmc"), QStringLiteral("khmc"), QStringLiteral("htbh"),
            QStringLiteral("qddz"), QStringLiteral("qdrq") };
    // Adds bdmc1 to bdmc5, then gg1 to gg5 and so on, 30 columns in all. The contract loop
    // collects its goods lines in six lists to match this grouping by property rather than by
    // line.
    for (const char *k : { "bdmc", "gg", "dw", "sl", "dj", "je" })
        for (int n = 1; n <= 5; ++n)
            contractColumns << QString::fromLatin1(k) + QString::number(n);
    // These 32 columns, the 5 at the start and the 30 for the goods lines make 67, and the
    // contract loop must supply as many values in the same order. They are matched by position
    // alone, so a column added here needs its value at the same place there.
    contractColumns << QStringLiteral("zsl") << QStringLiteral("zje") << QStringLiteral("jhts")
                    << QStringLiteral("zy") << QStringLiteral("jhfs") << QStringLiteral("yffs")
                    << QStringLiteral("qtyd") << QStringLiteral("bzsm") << QStringLiteral("khmc2")
                    << QStringLiteral("khdz") << QStringLiteral("frdb") << QStringLiteral("wtdlr")
                    << QStringLiteral("khdh") << QStringLiteral("khcz") << QStringLiteral("khyh")
                    << QStringLiteral("khkh") << QStringLiteral("khyzbm") << QStringLiteral("nf")
                    << QStringLiteral("yf") << QStringLiteral("rr") << QStringLiteral("czy")
                    << QStringLiteral("bx") << QStringLiteral("djje") << QStringLiteral("zddjh")
                    << QStringLiteral("tqts") << QStringLiteral("djsm") << QStringLiteral("jhrq")
                    << QStringLiteral("wfkje") << QStringLiteral("bzsm2") << QStringLiteral("cjdh")
                    << QStringLiteral("cjcz") << QStringLiteral("sfwc");
    Inserter contractIns(db, QStringLiteral("h_htb"), contractColumns);
    Inserter receiptIns(db, QStringLiteral("h_hkb"),
                        { QStringLiteral("zddh"), QStringLiteral("sddh"), QStringLiteral("htbh"),
                          QStringLiteral("zy"), QStringLiteral("hkje"), QStringLiteral("djrq"),
                          QStringLiteral("czy"), QStringLiteral("khdh"), QStringLiteral("khmc"),
                          QStringLiteral("bz") });
    QHash<QString, int> contractSeq;
    QHash<QString, int> receiptSeq;
    // Counts by receipt date, not by contract: with 240305 as yyMMdd the first number is
    // HK24030500100001 and the next ends in 00002. Each call uses up a number, so call it once for
    // each row.
    const auto receiptNumber = [&](const QDate &d) {
        const QString prefix
            = QStringLiteral("HK") + d.toString(QStringLiteral("yyMMdd")) + QStringLiteral("001");
        return prefix + QStringLiteral("%1").arg(++receiptSeq[prefix], 5, 10, QLatin1Char('0'));
    };
    const QString seller = QStringLiteral("江南机电设备有限公司");
    // The number of days over which signing dates are spread: 1000 contracts give 60, 10000 give
    // 500, and from 30000 on it stays at 1500.
    const int span = std::max(60, std::min(1500, contractCount / 20));
    for (int i = 0; i < contractCount; ++i) {
        const Customer &c = customers[rnd.below(int(customers.size()))];
        const QDate signedOn = today.addDays(-rnd.below(span));
        // Values for the first five columns. The third, the contract number, is read back below by
        // its position to link the receipts; i + 1 keeps it distinct within one fill.
        QVariantList v {
            seller, c.name,
            QStringLiteral("HT%1-%2").arg(signedOn.year()).arg(i + 1, 6, 10, QLatin1Char('0')),
            QStringLiteral("本公司"), signedOn
        };
        const int lines = 1 + rnd.below(5);
        QVariantList name, spec, unit, qty, price, amount;
        double zsl = 0, zje = 0;
        for (int n = 0; n < 5; ++n) {
            if (n < lines) {
                const Goods &g = goods[rnd.below(int(goods.size()))];
                const double q = 1 + rnd.below(20);
                const double a = q * g.price;
                name << g.name;
                spec << g.spec;
                unit << g.unit;
                qty << q;
                price << g.price;
                amount << a;
                zsl += q;
                zje += a;
            } else {
                // A line that is not used still adds one value to each list, so that each holds
                // five and the later columns do not shift.
                name << QString(QLatin1String(""));
                spec << QString(QLatin1String(""));
                unit << QString(QLatin1String(""));
                qty << 0.0;
                price << 0.0;
                amount << 0.0;
            }
        }
        // Appends the elements of each list, not the lists as single values, in the same order as
        // the column names.
        v << name << spec << unit << qty << price << amount;
        zje = round2(zje);
        // About seven contracts in ten get a deposit of 10 to 30 percent; 25 percent of 10000 is
        // 2500.
        const double deposit = rnd.chance(70) ? round2(zje * (10 + rnd.below(21)) / 100.0) : 0.0;
        double paid = deposit;
        QList<QPair<QDate, double>> later;
        if (rnd.chance(55)) {
            const int times = 1 + rnd.below(2);
            for (int t = 0; t < times; ++t) {
                // Only the last payment can settle the whole rest, with a chance of 60 percent;
                // otherwise a payment takes 20 to 69 percent of it. With a total of 10000 and 2500
                // paid, a share of 40 percent is 3000, which leaves 4500.
                const double part = t + 1 == times && rnd.chance(60)
                    ? zje - paid
                    : round2((zje - paid) * (20 + rnd.below(50)) / 100.0);
                // A share that rounds to zero ends the payments, so no receipt without an amount
                // is written.
                if (part <= 0)
                    break;
                // Dated 5 to 94 days after signing, but never later than today.
                later.append(
                    { std::min(today, signedOn.addDays(5 + rnd.below(90))), round2(part) });
                // Rounding after each step makes paid the same double as zje once everything is
                // settled, so the difference below is exactly zero.
                paid = round2(paid + part);
            }
        }
        // Between 7 and 60 days. The delivery date adds up to 9 more, and about 15 percent of the
        // contracts get NULL instead.
        const int days = 7 + rnd.below(54);
        const QVariant delivery
            = rnd.chance(85) ? QVariant(signedOn.addDays(days + rnd.below(10))) : QVariant();
        const QString prefix
            = QStringLiteral("20") + signedOn.toString(QStringLiteral("yyMMdd")) + userId;
        const QString zddjh
            = prefix + QStringLiteral("%1").arg(++contractSeq[prefix], 5, 10, QLatin1Char('0'));
        // paid already includes the later receipts, which is why they are worked out before the
        // contract row is written: djje takes the sum received, wfkje the rest, and sfwc is 是 when
        // nothing remains. A total of 10000 with 5500 paid gives 5500, 4500 and 否.
        v << zsl << zje << QString::number(days) << notes[rnd.below(int(notes.size()))]
          << rnd.pick(deliveries) << rnd.pick(freights)
          << QStringLiteral("1. 产品质量按国家标准执行。\n2. 其他未尽事宜双方协商解决。")
          << QString(QLatin1String("")) << c.name << c.address << c.person
          << rnd.pick(surnames) + rnd.pick(givenNames) << c.phone << c.fax << c.bank << c.account
          << c.postcode << signedOn.toString(QStringLiteral("yyyy"))
          << signedOn.toString(QStringLiteral("MM")) << signedOn.toString(QStringLiteral("dd"))
          << QStringLiteral("admin") << QStringLiteral("一年") << paid << zddjh
          << QString::number(days) << QStringLiteral("元整") << delivery << round2(zje - paid)
          << QString(QLatin1String("")) << QStringLiteral("0571-88886666")
          << QStringLiteral("0571-88886667")
          << (zje - paid <= 0 ? QStringLiteral("是") : QStringLiteral("否"));
        contractIns.insert(v);
        const QString htbh = v[2].toString();
        // Without a deposit no row is written for it, so a contract's receipts still add up to its
        // djje.
        if (deposit > 0) {
            receiptIns.insert({ receiptNumber(signedOn), QString(QLatin1String("")), htbh,
                                QStringLiteral("定金"), deposit, signedOn, QStringLiteral("admin"),
                                c.phone, c.name, QStringLiteral("应收款") });
            ++counts.receipts;
        }
        for (const auto &r : later) {
            receiptIns.insert(
                { receiptNumber(r.first), QStringLiteral("SD%1").arg(rnd.below(100000)), htbh,
                  rnd.chance(50) ? QStringLiteral("货款") : QStringLiteral("尾款"), r.second,
                  r.first, QStringLiteral("admin"), c.phone, c.name, QStringLiteral("应收款") });
            ++counts.receipts;
        }
    }
    counts.contracts = contractCount;

    Inserter noteIns(db, QStringLiteral("h_zyb"), { QStringLiteral("zy") });
    for (const QString &n : notes)
        noteIns.insert({ n });
    Inserter phraseIns(db, QStringLiteral("x_zyb"), { QStringLiteral("zymc") });
    for (const QString &p : phrases)
        phraseIns.insert({ p });
    Inserter contactIns(
        db, QStringLiteral("h_cjxx"),
        { QStringLiteral("wtdbr"), QStringLiteral("qyfzr"), QStringLiteral("lxdh") });
    contactIns.insert(
        { QStringLiteral("陈晓东"), QStringLiteral("刘建国"), QStringLiteral("13905718888") });

    // Each writer has to hand over its waiting rows before the indexes are rebuilt and the
    // transaction commits. On the driver path this does nothing, as each row was already executed.
    for (Inserter *ins :
         { &customerIns, &goodsIns, &contractIns, &receiptIns, &noteIns, &phraseIns, &contactIns })
        ins->finish();
    if (indexes)
        indexes->rebuild();

    // The history names each table filled once, with its rows.
    const QString key = QStringLiteral("示例数据");
    // Written in the same transaction, so the history entries and the rows they count are kept or
    // rolled back together.
    ChangeLog::writeImport(db, QStringLiteral("h_khxxb"), key, counts.customers);
    ChangeLog::writeImport(db, QStringLiteral("h_spmcb"), key, counts.goods);
    ChangeLog::writeImport(db, QStringLiteral("h_htb"), key, counts.contracts);
    ChangeLog::writeImport(db, QStringLiteral("h_hkb"), key, counts.receipts);
    ChangeLog::writeImport(db, QStringLiteral("h_zyb"), key, notes.size());
    ChangeLog::writeImport(db, QStringLiteral("x_zyb"), key, phrases.size());
    ChangeLog::writeImport(db, QStringLiteral("h_cjxx"), key, 1);

    // On return the locals are destroyed in reverse order: the cache size is restored first, then
    // tx reports its end, and last the journal goes back to the log.
    tx.commit();
    return counts;
}

} // namespace DemoData
