/*
 * Describes the columns of a contract in static tables and expands them, on first use, into the
 * list that ContractColumn::all() returns: head, then six columns for each goods line, then tail.
 * Each entry may carry a member pointer, so code that walks the list can read or write a
 * ContractFields without naming its members, as fromRow() does. The order of the entries is the
 * order of the list, so moving one changes the order for whoever follows it.
 */
#include "contractfields.h"

#include "query.h"
#include "tglobal.h"

// A text's position is also the id of its radio button in ContractForm: 卖方送货 is 2 in both.
// Reordering the texts without the buttons would make the form store a different choice from the
// one shown.
const QStringList &ContractFields::deliveryWays()
{
    static const QStringList ways = { QStringLiteral("买方自提"), QStringLiteral("卖方代办运输"),
                                      QStringLiteral("卖方送货") };
    return ways;
}

// Tied to the freight buttons of ContractForm in the same way: 0 is the buyer, 1 the seller.
const QStringList &ContractFields::freightWays()
{
    static const QStringList ways = { QStringLiteral("买方负担"), QStringLiteral("卖方负担") };
    return ways;
}

ContractFields ContractFields::fromRow(const Query &row)
{
    ContractFields f;
    for (const ContractColumn &c : ContractColumn::all()) {
        // Three kinds of column are passed over: those with no field to fill, those marked as not
        // loaded (jhts, whose field tqts fills), and those the stored row does not have (zjex,
        // whose field zje fills).
        if (c.hasField() && c.loaded && c.isStored())
            c.text(f) = row.text(c.name);
    }
    return f;
}

const QString &ContractColumn::text(const ContractFields &f) const
{
    // The function returns a reference, so the empty text for a column without a field has to
    // outlive the call.
    static const QString none;
    if (field)
        return f.*field;
    // Lines count from 1 and the array from 0, so sl3 reads lines[2].sl.
    if (lineField)
        return f.lines[line - 1].*lineField;
    return none;
}

QString &ContractColumn::text(ContractFields &f) const
{
    // Callers must check hasField() first. There is no empty text to fall back on here, since a
    // shared one could be written by one caller and then read by another.
    Q_ASSERT(hasField());
    return lineField ? f.lines[line - 1].*lineField : f.*field;
}

namespace {

using Kind = ContractColumn::Kind;
using F = ContractFields;

// The columns before the goods lines, after them, and each line's six.
struct Spec
{
    const char *name;
    Kind kind;
    // From here on an entry names only what applies to it. A text left out stays null and becomes
    // an empty string in column(), which is how ContractColumn marks it as absent.
    QString ContractFields::*field = nullptr;
    const char *label = nullptr;
    const char *required = nullptr;
    const char *listTitle = nullptr;
    const char *printCaption = nullptr;
    QString TGlobal::*setting = nullptr;
    const char *customerColumn = nullptr;
    bool loaded = true;
};

// clang-format off
const Spec head[] = {
    { .name = "cjmc", .kind = Kind::Text, .field = &F::cjmc, .required = "卖方不能为空",
      .listTitle = "卖方", .printCaption = "卖方", .setting = &TGlobal::strcjxx },
    { .name = "khmc", .kind = Kind::Text, .field = &F::khmc, .required = "买方不能为空",
      .listTitle = "买方", .printCaption = "买方", .customerColumn = "khmc" },
    { .name = "htbh", .kind = Kind::Text, .field = &F::htbh, .required = "合同编号不能为空",
      .listTitle = "合同编号", .printCaption = "合同编号" },
    { .name = "qddz", .kind = Kind::Text, .field = &F::qddz,
      .listTitle = "签订地点", .printCaption = "签订地点" },
    { .name = "qdrq", .kind = Kind::Date, .field = &F::qdrq, .label = "签订日期",
      .required = "签订日期不能为空", .listTitle = "签订时间", .printCaption = "签订日期" },
};

// Written without a line number, so that one entry yields a column for each goods line: "dj"
// becomes dj1 to dj5.
struct LineSpec
{
    const char *name;
    Kind kind;
    QString ContractLine::*field;
    const char *label; // "第n行" goes before it
    const char *listTitle; // the line's number follows each
    const char *printCaption;
};

// This is the order within one line: bdmc1, gg1, dw1, sl1, dj1, je1, and only then bdmc2. Only the
// numbers carry a label.
const LineSpec lineColumns[] = {
    { "bdmc", Kind::Text, &ContractLine::bdmc, nullptr, "产品名称", "产品名称" },
    { "gg", Kind::Text, &ContractLine::gg, nullptr, "规格型号", "规格型号" },
    { "dw", Kind::Text, &ContractLine::dw, nullptr, "单位", "单位" },
    { "sl", Kind::Number, &ContractLine::sl, "数量", "数量", "数量" },
    { "dj", Kind::Number, &ContractLine::dj, "单价", "单价", "单价" },
    { "je", Kind::Number, &ContractLine::je, "小计", "金额", "小计" },
};

// Some columns share a field: jhts with tqts, and zje with zjex, so writing through one changes
// what the other reads. The customerColumn names follow the customer table, whose spelling differs
// for wtdlr (wtdbr), khkh (yhkh) and khyzbm (yzbm). Its khmc fills two fields, khmc in head and
// khmc2 here.
const Spec tail[] = {
    { .name = "zsl", .kind = Kind::Number, .field = &F::zsl, .label = "总数量",
      .printCaption = "总数量" },
    { .name = "zje", .kind = Kind::Number, .field = &F::zje, .label = "合计金额",
      .listTitle = "总金额", .printCaption = "合计金额(数字)" },
    { .name = "jhts", .kind = Kind::Text, .field = &F::jhts,
      .listTitle = "付定金后交货天数", .printCaption = "交货天数", .loaded = false },
    { .name = "zy", .kind = Kind::Text, .field = &F::zy, .listTitle = "注", .printCaption = "注" },
    { .name = "jhfs", .kind = Kind::Choice, .field = &F::jhfs,
      .listTitle = "交提货方式", .printCaption = "勾选：买方自提" },
    { .name = "yffs", .kind = Kind::Choice, .field = &F::yffs,
      .listTitle = "运费方式", .printCaption = "勾选：运费买方负担" },
    { .name = "jsfs", .kind = Kind::Computed,
      .listTitle = "结算方式", .printCaption = "结算方式" },
    { .name = "qtyd", .kind = Kind::Text, .field = &F::qtyd,
      .listTitle = "其它约定", .printCaption = "其它约定事项", .setting = &TGlobal::strqtyd },
    { .name = "bzsm", .kind = Kind::Text, .field = &F::bzsm,
      .listTitle = "备注", .printCaption = "备注", .setting = &TGlobal::strbzsm9 },
    { .name = "khmc2", .kind = Kind::Text, .field = &F::khmc2,
      .listTitle = "买方", .printCaption = "买方(章)", .customerColumn = "khmc" },
    { .name = "khdz", .kind = Kind::Text, .field = &F::khdz,
      .listTitle = "住所", .printCaption = "买方住所", .customerColumn = "khdz" },
    { .name = "frdb", .kind = Kind::Text, .field = &F::frdb,
      .listTitle = "法定代表人", .printCaption = "买方法定代表人", .customerColumn = "frdb" },
    { .name = "wtdlr", .kind = Kind::Text, .field = &F::wtdlr,
      .listTitle = "委拖代理人", .printCaption = "买方委托代理人", .customerColumn = "wtdbr" },
    { .name = "khdh", .kind = Kind::Text, .field = &F::khdh,
      .listTitle = "客户电话", .printCaption = "买方电话", .customerColumn = "khdh" },
    { .name = "khcz", .kind = Kind::Text, .field = &F::khcz,
      .listTitle = "传真", .printCaption = "买方传真", .customerColumn = "khcz" },
    { .name = "khyh", .kind = Kind::Text, .field = &F::khyh,
      .listTitle = "开户银行", .printCaption = "买方开户银行", .customerColumn = "khyh" },
    { .name = "khkh", .kind = Kind::Text, .field = &F::khkh,
      .listTitle = "帐号", .printCaption = "买方帐号", .customerColumn = "yhkh" },
    { .name = "khyzbm", .kind = Kind::Text, .field = &F::khyzbm,
      .listTitle = "邮政编码", .printCaption = "买方邮政编码", .customerColumn = "yzbm" },
    { .name = "nf", .kind = Kind::Computed, .printCaption = "签订年" },
    { .name = "yf", .kind = Kind::Computed, .printCaption = "签订月" },
    { .name = "rr", .kind = Kind::Computed, .printCaption = "签订日" },
    { .name = "czy", .kind = Kind::Computed,
      .listTitle = "操作员", .printCaption = "合计金额大写" },
    { .name = "bx", .kind = Kind::Text, .field = &F::bx,
      .printCaption = "产品保修时间", .setting = &TGlobal::strbxsm },
    { .name = "djje", .kind = Kind::Number, .field = &F::djje, .label = "付款金额(定金)",
      .printCaption = "定金" },
    { .name = "zddjh", .kind = Kind::Text, .field = &F::zddjh, .printCaption = "自动编号" },
    { .name = "cjdbr", .kind = Kind::PrintOnly,
      .printCaption = "卖方委托代理人" },
    { .name = "cjfzr", .kind = Kind::PrintOnly,
      .printCaption = "卖方区域负责人" },
    { .name = "cjlxdh", .kind = Kind::PrintOnly,
      .printCaption = "区域负责人电话" },
    { .name = "tqts", .kind = Kind::Text, .field = &F::jhts,
      .printCaption = "交货天数(同 jhts)" },
    { .name = "jhfs2", .kind = Kind::PrintOnly,
      .printCaption = "勾选：卖方代办运输" },
    { .name = "jhfs3", .kind = Kind::PrintOnly,
      .printCaption = "勾选：卖方送货" },
    { .name = "yffs2", .kind = Kind::PrintOnly,
      .printCaption = "勾选：运费卖方负担" },
    { .name = "djjedx", .kind = Kind::PrintOnly, .printCaption = "定金大写" },
    { .name = "djsm", .kind = Kind::Text, .field = &F::djsm,
      .printCaption = "定金说明", .setting = &TGlobal::strdjsm },
    { .name = "jhrq", .kind = Kind::Date, .field = &F::jhrq, .label = "交货日期" },
    { .name = "wfkje", .kind = Kind::Computed },
    { .name = "bzsm2", .kind = Kind::Text, .field = &F::bzsm2,
      .printCaption = "备注第二行", .setting = &TGlobal::strbzsm10 },
    { .name = "cjdh", .kind = Kind::Text, .field = &F::cjdh,
      .listTitle = "厂家电话", .printCaption = "卖方电话", .setting = &TGlobal::strcjdh },
    { .name = "cjcz", .kind = Kind::Text, .field = &F::cjcz,
      .listTitle = "厂家传真", .printCaption = "卖方传真", .setting = &TGlobal::strcjcz },
    { .name = "zjex", .kind = Kind::PrintOnly, .field = &F::zje,
      .printCaption = "合计金额(按输入)" },
};
// clang-format on

QString utf8(const char *text)
{
    // A null pointer gives a null QString, for which isEmpty() is true, so callers need no
    // separate test for a text that was left out.
    return text ? QString::fromUtf8(text) : QString();
}

// Leaves lineField null and line at 0, which marks a column of the contract as a whole.
ContractColumn column(const Spec &s)
{
    ContractColumn c;
    c.name = QString::fromLatin1(s.name);
    c.kind = s.kind;
    c.field = s.field;
    c.loaded = s.loaded;
    c.label = utf8(s.label);
    c.required = utf8(s.required);
    c.listTitle = utf8(s.listTitle);
    c.printCaption = utf8(s.printCaption);
    c.setting = s.setting;
    c.customerColumn = utf8(s.customerColumn);
    return c;
}

// For the entry "dj" and n = 2 the result is named dj2, labelled 第2行单价, and both titled and
// captioned 单价2; its text lives in lines[1].dj.
ContractColumn column(const LineSpec &s, int n)
{
    const QString k = QString::number(n);
    ContractColumn c;
    c.name = QString::fromLatin1(s.name) + k;
    c.kind = s.kind;
    c.lineField = s.field;
    c.line = n;
    // Without this test a column that has no label would get the bare 第2行 as one.
    if (s.label)
        c.label = QStringLiteral("第%1行").arg(k) + utf8(s.label);
    c.listTitle = utf8(s.listTitle) + k;
    c.printCaption = utf8(s.printCaption) + k;
    return c;
}

} // namespace

const QList<ContractColumn> &ContractColumn::all()
{
    // Built once, at the first call, and kept until the program ends, so references to the list
    // and its entries stay valid.
    static const QList<ContractColumn> columns = [] {
        QList<ContractColumn> list;
        for (const Spec &s : head)
            list << column(s);
        for (int n = 1; n <= ContractFields::lineCount; ++n) {
            for (const LineSpec &s : lineColumns) {
                ContractColumn c = column(s, n);
                // The contract list has always shown line 3's quantity under
                // its column name and left out line 5's unit.
                if (c.name == QLatin1String("sl3"))
                    c.listTitle = c.name;
                else if (c.name == QLatin1String("dw5"))
                    c.listTitle.clear();
                list << c;
            }
        }
        for (const Spec &s : tail)
            list << column(s);
        return list;
    }();
    return columns;
}
