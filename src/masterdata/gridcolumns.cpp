/*
 * Builds the column tables that the master-data grids are bound with. Each entry names a field of
 * the statement behind the grid, its heading and a width; some add a flag and a typical text for
 * the content expected there. Each call builds a new list and keeps no state, so a grid's layout
 * is changed here and not in the window that shows it.
 */
#include "gridcolumns.h"

namespace GridColumns {

QList<GridColumn> customers()
{
    return {
        { QStringLiteral("khmc"), QStringLiteral("客户名称"), 90, true,
          TypicalText::companyName() },
        { QStringLiteral("khdz"), QStringLiteral("住所"), 90, true, TypicalText::address() },
        { QStringLiteral("frdb"), QStringLiteral("法人代表"), 90 },
        // The grid title has 拖 where the editor's label has 托.
        { QStringLiteral("wtdbr"), QStringLiteral("委拖代理人"), 90 },
        { QStringLiteral("khdh"), QStringLiteral("客户电话"), 90, true, TypicalText::phone() },
        { QStringLiteral("khcz"), QStringLiteral("传真"), 90, true, TypicalText::phone() },
        { QStringLiteral("khyh"), QStringLiteral("开户银行"), 90, true, TypicalText::bank() },
        { QStringLiteral("yhkh"), QStringLiteral("帐号"), 90, true, TypicalText::account() },
        { QStringLiteral("yzbm"), QStringLiteral("邮政编码"), 90 },
    };
}

QList<GridColumn> goodsList()
{
    // The headings are display text, while the first string is the field name that the rest of the
    // code reads by.
    return {
        { QStringLiteral("spmc"), QStringLiteral("产品名称"), 211 },
        { QStringLiteral("gg"), QStringLiteral("型号规格"), 249 },
        { QStringLiteral("dw"), QStringLiteral("单位"), 75 },
        { QStringLiteral("dj"), QStringLiteral("单价"), 118 },
    };
}

QList<GridColumn> goodsPicker()
{
    // The name column starts at 130 where the goods list has 211, but carries a typical text.
    return {
        { QStringLiteral("spmc"), QStringLiteral("产品名称"), 130, true, TypicalText::goodsName() },
        { QStringLiteral("gg"), QStringLiteral("规格"), 257 },
        { QStringLiteral("dw"), QStringLiteral("单位"), 80 },
        { QStringLiteral("dj"), QStringLiteral("单价"), 116 },
    };
}

QList<GridColumn> notes()
{
    return { { QStringLiteral("zy"), QStringLiteral("注意事项"), 260 } };
}

QList<GridColumn> phrases()
{
    return { { QStringLiteral("zymc"), QStringLiteral("摘要名称"), 500 } };
}

} // namespace GridColumns
