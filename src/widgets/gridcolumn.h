#pragma once

#include <QList>
#include <QString>

// One column of a grid: the field shown, its title and width in pixels. A
// column with a sample (a typical value of its field) is at least as wide as
// the sample needs in the grid's font, and at least as wide as its title.
struct GridColumn
{
    QString field;
    QString title;
    int width = 80;
    bool visible = true;
    QString sample = QString();
};

// Typical values of the kinds of text that grids show, as samples for their
// columns' widths.
namespace TypicalText {

// A buyer's or seller's name.
inline QString companyName()
{
    return QStringLiteral("北京鑫源化工贸易有限公司");
}
// A contract number: a blank contract starts with its automatic number,
// which is longer than most numbers operators write themselves.
inline QString contractNumber()
{
    return QStringLiteral("2026121400100001");
}
// A customer number or contract automatic number: "20" + yymmdd + the user
// id + a five-digit sequence.
inline QString documentNumber()
{
    return QStringLiteral("2026121400100001");
}
// A receipt number: "HK" + yymmdd + "001" + a five-digit sequence.
inline QString receiptNumber()
{
    return QStringLiteral("HK26121400100001");
}
inline QString date()
{
    return QStringLiteral("2026-12-14");
}
inline QString amount()
{
    return QStringLiteral("12345678.90");
}
inline QString phone()
{
    return QStringLiteral("0571-88881234");
}
inline QString address()
{
    return QStringLiteral("北京市朝阳区建国路88号");
}
inline QString bank()
{
    return QStringLiteral("中国工商银行杭州分行");
}
inline QString account()
{
    return QStringLiteral("6222021234567890123");
}
inline QString goodsName()
{
    return QStringLiteral("三相异步电动机");
}
inline QString goodsModel()
{
    return QStringLiteral("Z41H-16C DN100");
}

} // namespace TypicalText
