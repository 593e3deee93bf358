/*
 * Tells which record columns a report item shows, compares two items, and maps item types to their
 * names and captions. The mappings read one table, so a type needs its row there to be found in
 * either direction. Comparison allows a small tolerance for measures and is exact for the rest.
 */
#include "reportitem.h"

#include <QRegularExpression>

#include <cmath>

namespace {

struct TypeInfo
{
    ReportItem::Type type;
    const char *name;
    const char *caption;
};

const TypeInfo typeInfos[] = {
    { ReportItem::Type::Text, "text", "文本" },     { ReportItem::Type::Field, "field", "字段" },
    { ReportItem::Type::Memo, "memo", "多行文本" }, { ReportItem::Type::Line, "line", "直线" },
    { ReportItem::Type::Rect, "rect", "矩形" },
};

// Boxes are kept to a hundredth of a millimetre.
bool sameMm(double a, double b)
{
    // Half a hundredth is the limit: 10.000 and 10.004 count as the same, 10.00 and 10.01 do not.
    return std::abs(a - b) < 0.005;
}

bool sameBox(const QRectF &a, const QRectF &b)
{
    return sameMm(a.x(), b.x()) && sameMm(a.y(), b.y()) && sameMm(a.width(), b.width())
        && sameMm(a.height(), b.height());
}

} // namespace

QStringList ReportItem::fields() const
{
    if (type == Type::Field)
        return field.isEmpty() ? QStringList() : QStringList { field };
    if (type != Type::Memo)
        return {};
    // A name starts with an ASCII letter or underscore, so [1a] is not taken as a column. The text
    // "[a] [b] [a]" gives a, b: no repeats, in order of first appearance.
    static const QRegularExpression placeholder(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\]"));
    QStringList names;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

bool ReportItem::operator==(const ReportItem &other) const
{
    // Takes in every member of the struct; one added there has to be added here too, or items
    // differing only in it compare as equal.
    return type == other.type && sameBox(box, other.box) && text == other.text
        && field == other.field && prefix == other.prefix && suffix == other.suffix
        && fontFamily == other.fontFamily && sameMm(fontSize, other.fontSize) && bold == other.bold
        && alignment == other.alignment && wordWrap == other.wordWrap
        && shrinkToFit == other.shrinkToFit && sameMm(lineWidth, other.lineWidth);
}

QString ReportItem::typeName(Type type)
{
    for (const TypeInfo &info : typeInfos) {
        if (info.type == type)
            return QString::fromLatin1(info.name);
    }
    return QString();
}

bool ReportItem::typeFromName(const QString &name, Type *type)
{
    for (const TypeInfo &info : typeInfos) {
        if (name == QLatin1String(info.name)) {
            *type = info.type;
            return true;
        }
    }
    // *type keeps its former value when no name matches, so callers must check the result.
    return false;
}

QString ReportItem::typeCaption(Type type)
{
    for (const TypeInfo &info : typeInfos) {
        if (info.type == type)
            return QString::fromUtf8(info.caption);
    }
    return QString();
}
