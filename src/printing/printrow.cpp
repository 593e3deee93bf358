#include "printrow.h"

#include "textformat.h"

#include <QDate>

namespace {

struct Column
{
    const char *name;
    const char *caption;
};

// The columns of h_htbdy in the order of the insert.
const Column printColumns[] = {
    { "cjmc", "卖方" },
    { "khmc", "买方" },
    { "htbh", "合同编号" },
    { "qddz", "签订地点" },
    { "qdrq", "签订日期" },
    { "bdmc1", "产品名称1" },
    { "gg1", "规格型号1" },
    { "dw1", "单位1" },
    { "sl1", "数量1" },
    { "dj1", "单价1" },
    { "je1", "小计1" },
    { "bdmc2", "产品名称2" },
    { "gg2", "规格型号2" },
    { "dw2", "单位2" },
    { "sl2", "数量2" },
    { "dj2", "单价2" },
    { "je2", "小计2" },
    { "bdmc3", "产品名称3" },
    { "gg3", "规格型号3" },
    { "dw3", "单位3" },
    { "sl3", "数量3" },
    { "dj3", "单价3" },
    { "je3", "小计3" },
    { "bdmc4", "产品名称4" },
    { "gg4", "规格型号4" },
    { "dw4", "单位4" },
    { "sl4", "数量4" },
    { "dj4", "单价4" },
    { "je4", "小计4" },
    { "bdmc5", "产品名称5" },
    { "gg5", "规格型号5" },
    { "dw5", "单位5" },
    { "sl5", "数量5" },
    { "dj5", "单价5" },
    { "je5", "小计5" },
    { "zsl", "总数量" },
    { "zje", "合计金额(数字)" },
    { "jhts", "交货天数" },
    { "zy", "注" },
    { "jhfs", "勾选：买方自提" },
    { "yffs", "勾选：运费买方负担" },
    { "jsfs", "结算方式" },
    { "qtyd", "其它约定事项" },
    { "bzsm", "备注" },
    { "khmc2", "买方(章)" },
    { "khdz", "买方住所" },
    { "frdb", "买方法定代表人" },
    { "wtdlr", "买方委托代理人" },
    { "khdh", "买方电话" },
    { "khcz", "买方传真" },
    { "khyh", "买方开户银行" },
    { "khkh", "买方帐号" },
    { "khyzbm", "买方邮政编码" },
    { "nf", "签订年" },
    { "yf", "签订月" },
    { "rr", "签订日" },
    { "czy", "合计金额大写" },
    { "bx", "产品保修时间" },
    { "djje", "定金" },
    { "zddjh", "自动编号" },
    { "cjdbr", "卖方委托代理人" },
    { "cjfzr", "卖方区域负责人" },
    { "cjlxdh", "区域负责人电话" },
    { "tqts", "交货天数(同 jhts)" },
    { "jhfs2", "勾选：卖方代办运输" },
    { "jhfs3", "勾选：卖方送货" },
    { "yffs2", "勾选：运费卖方负担" },
    { "djjedx", "定金大写" },
    { "djsm", "定金说明" },
    { "bzsm2", "备注第二行" },
    { "cjdh", "卖方电话" },
    { "cjcz", "卖方传真" },
    { "zjex", "合计金额(按输入)" },
};

} // namespace

const QStringList &PrintRow::columns()
{
    static const QStringList names = [] {
        QStringList list;
        for (const Column &c : printColumns)
            list << QString::fromLatin1(c.name);
        return list;
    }();
    return names;
}

QList<ReportField> PrintRow::fields()
{
    QList<ReportField> list;
    for (const Column &c : printColumns)
        list << ReportField { QString::fromLatin1(c.name), QString::fromUtf8(c.caption) };
    return list;
}

QString PrintRow::text(const QString &column) const
{
    const QVariant v = m_values.value(column);
    if (v.metaType().id() == QMetaType::QDate)
        return TextFormat::date(v.toDate());
    return v.toString();
}

void PrintRow::set(const QString &column, const QVariant &value)
{
    m_values.insert(column, value);
}

ReportData PrintRow::reportData() const
{
    ReportData data;
    data.columns = columns();
    ReportRecord record;
    for (const QString &c : columns())
        record.insert(c, text(c));
    data.records << record;
    return data;
}
