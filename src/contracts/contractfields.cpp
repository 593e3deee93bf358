#include "contractfields.h"

#include "query.h"

const QStringList &ContractFields::deliveryWays()
{
    static const QStringList ways = { QStringLiteral("买方自提"), QStringLiteral("卖方代办运输"),
                                      QStringLiteral("卖方送货") };
    return ways;
}

const QStringList &ContractFields::freightWays()
{
    static const QStringList ways = { QStringLiteral("买方负担"), QStringLiteral("卖方负担") };
    return ways;
}

ContractFields ContractFields::fromRow(const Query &row)
{
    const auto t = [&row](const char *column) { return row.text(QString::fromLatin1(column)); };
    ContractFields f;
    f.cjmc = t("cjmc");
    f.khmc = t("khmc");
    f.htbh = t("htbh");
    f.qddz = t("qddz");
    f.qdrq = t("qdrq");
    f.zddjh = t("zddjh");
    f.jhrq = t("jhrq");
    for (int n = 0; n < lineCount; ++n) {
        const QString k = QString::number(n + 1);
        ContractLine &l = f.lines[n];
        l.bdmc = row.text(QStringLiteral("bdmc") + k);
        l.gg = row.text(QStringLiteral("gg") + k);
        l.dw = row.text(QStringLiteral("dw") + k);
        l.sl = row.text(QStringLiteral("sl") + k);
        l.dj = row.text(QStringLiteral("dj") + k);
        l.je = row.text(QStringLiteral("je") + k);
    }
    f.zsl = t("zsl");
    f.zje = t("zje");
    f.bx = t("bx");
    f.jhfs = t("jhfs");
    f.yffs = t("yffs");
    f.djje = t("djje");
    f.djsm = t("djsm");
    f.qtyd = t("qtyd");
    f.bzsm = t("bzsm");
    f.bzsm2 = t("bzsm2");
    f.khmc2 = t("khmc2");
    f.khdz = t("khdz");
    f.frdb = t("frdb");
    f.wtdlr = t("wtdlr");
    f.khdh = t("khdh");
    f.khcz = t("khcz");
    f.khyh = t("khyh");
    f.khkh = t("khkh");
    f.khyzbm = t("khyzbm");
    f.jhts = t("tqts");
    f.zy = t("zy");
    f.cjdh = t("cjdh");
    f.cjcz = t("cjcz");
    return f;
}
