/*
 * Turns a report template into JSON text and back, and works out its page geometry in millimetres.
 * Saving runs from save through toJson to itemLine; loading runs from load through fromJson to
 * readItem. A value that fails a check ends the loading with a reason in *error, to which the
 * outer levels add the item's number and the file's name. The paper and alignment tables serve
 * both directions, so a name that is written can also be read. Callers must pass a valid error
 * pointer, since failures write through it directly.
 */
#include "reporttemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QSaveFile>

#include <cmath>

namespace {

// Written by toJson and demanded by fromJson: with another value here, templates already saved
// would be refused.
const char formatName[] = "hetong-report";

struct Paper
{
    const char *name;
    const char *caption;
    QPageSize::PageSizeId id;
};

// The names are stored in template files, so renaming one makes fromJson refuse the files that use
// it; the captions can change freely. The Custom row has no size of its own: code that meets its
// id takes customSize instead.
const Paper papers[] = {
    { "A4", "A4 (210×297 毫米)", QPageSize::A4 },
    { "A5", "A5 (148×210 毫米)", QPageSize::A5 },
    { "A3", "A3 (297×420 毫米)", QPageSize::A3 },
    { "B5", "B5 (176×250 毫米)", QPageSize::B5 },
    { "Letter", "Letter (216×279 毫米)", QPageSize::Letter },
    { "Custom", "自定义", QPageSize::Custom },
};

// Matches the exact name, so "a4" does not find "A4". On a null result paperSize falls back to
// customSize, paperCaption shows the name itself and fromJson refuses the file.
const Paper *findPaper(const QString &name)
{
    for (const Paper &p : papers) {
        if (name == QLatin1String(p.name))
            return &p;
    }
    return nullptr;
}

// Keeps two decimals: 12.3456 becomes 1234.56, rounds to 1235 and comes back as 12.35.
double roundMm(double v)
{
    return std::round(v * 100) / 100;
}

// The text of a number in the file. A tiny negative such as -0.001 rounds to minus zero, which
// compares equal to 0 and is replaced by a plain 0, so "-0" is not written. The 'g' format drops
// trailing zeros: 15 is written as "15", 10.50 as "10.5".
QString number(double v)
{
    const double r = roundMm(v);
    return QString::number(r == 0 ? 0 : r, 'g', 12);
}

// Lets Qt do the quoting and escaping: the text is put into a one-element array, giving ["abc"],
// and the first and last bytes, the brackets, are cut off to leave "abc" with its quotes.
QString jsonString(const QString &text)
{
    QByteArray a = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

struct AlignName
{
    Qt::Alignment flag;
    const char *name;
};

const AlignName horizontalNames[]
    = { { Qt::AlignLeft, "left" }, { Qt::AlignHCenter, "center" }, { Qt::AlignRight, "right" } };
const AlignName verticalNames[]
    = { { Qt::AlignTop, "top" }, { Qt::AlignVCenter, "center" }, { Qt::AlignBottom, "bottom" } };

// The mask removes the other axis before comparing: right plus vertical centre, under the
// horizontal mask, leaves just right. A flag outside the table, such as justified text, is written
// as the first name, so the file holds a name alignFromName accepts.
QString alignName(Qt::Alignment a, const AlignName (&names)[3], Qt::Alignment mask)
{
    for (const AlignName &n : names) {
        if ((a & mask) == n.flag)
            return QString::fromLatin1(n.name);
    }
    return QString::fromLatin1(names[0].name);
}

// Writes *a only on a match, so a default set by the caller survives an unknown name.
bool alignFromName(const QString &name, const AlignName (&names)[3], Qt::Alignment *a)
{
    for (const AlignName &n : names) {
        if (name == QLatin1String(n.name)) {
            *a = n.flag;
            return true;
        }
    }
    return false;
}

// Builds the one line that stands for an item. Optional keys are left out when they are empty or
// false, which is also what readItem assumes for a missing key, so the line stays short without
// losing anything.
QString itemLine(const ReportItem &item)
{
    QStringList parts;
    auto add = [&parts](const char *key, const QString &value) {
        // Both values go in with a single arg call, so a "%1" typed by the user inside a text is
        // kept as it is and not taken for a placeholder.
        parts << QStringLiteral("\"%1\": %2").arg(QLatin1String(key), value);
    };
    add("type", jsonString(ReportItem::typeName(item.type)));
    add("x", number(item.box.x()));
    add("y", number(item.box.y()));
    add("w", number(item.box.width()));
    add("h", number(item.box.height()));
    // A shape ends here: its text and font settings are not stored, and after loading they hold
    // the defaults of readItem.
    if (item.isShape()) {
        add("lineWidth", number(item.lineWidth));
        return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    if (item.type == ReportItem::Type::Field) {
        add("field", jsonString(item.field));
        if (!item.prefix.isEmpty())
            add("prefix", jsonString(item.prefix));
        if (!item.suffix.isEmpty())
            add("suffix", jsonString(item.suffix));
    } else {
        add("text", jsonString(item.text));
    }
    if (!item.fontFamily.isEmpty())
        add("font", jsonString(item.fontFamily));
    add("size", number(item.fontSize));
    if (item.bold)
        add("bold", QStringLiteral("true"));
    add("align", jsonString(alignName(item.alignment, horizontalNames, Qt::AlignHorizontal_Mask)));
    add("valign", jsonString(alignName(item.alignment, verticalNames, Qt::AlignVertical_Mask)));
    if (item.wordWrap)
        add("wrap", QStringLiteral("true"));
    if (item.shrinkToFit)
        add("shrink", QStringLiteral("true"));
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// A missing key gives the default and counts as success. A key that is present must hold a finite
// number: "5" in quotes or null returns false and leaves *out untouched, so the caller must stop
// then.
bool readNumber(const QJsonObject &o, const char *key, double def, double *out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        *out = def;
        return true;
    }
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    *out = v.toDouble();
    return true;
}

// Checks the type, the box, the line width, the font size and the alignment, and gives up at the
// first that is wrong. Texts and switches are read leniently: one of the wrong JSON type becomes
// empty or false.
std::optional<ReportItem> readItem(const QJsonObject &o, QString *error)
{
    ReportItem item;
    const QString type = o.value(QLatin1String("type")).toString();
    if (!ReportItem::typeFromName(type, &item.type)) {
        *error = QStringLiteral("项目类型“%1”无法识别").arg(type);
        return std::nullopt;
    }
    // Zero width or height passes and only negative sizes are refused; x and y may be negative.
    // The short-circuit is harmless to the four variables, because they are used only when all the
    // reads succeeded.
    double x, y, w, h;
    if (!readNumber(o, "x", 0, &x) || !readNumber(o, "y", 0, &y) || !readNumber(o, "w", 0, &w)
        || !readNumber(o, "h", 0, &h) || w < 0 || h < 0) {
        *error = QStringLiteral("项目的位置或大小不是有效的毫米数");
        return std::nullopt;
    }
    item.box = QRectF(x, y, w, h);
    if (!readNumber(o, "lineWidth", 0.3, &item.lineWidth) || item.lineWidth < 0) {
        *error = QStringLiteral("线宽不是有效的毫米数");
        return std::nullopt;
    }
    item.text = o.value(QLatin1String("text")).toString();
    item.field = o.value(QLatin1String("field")).toString();
    item.prefix = o.value(QLatin1String("prefix")).toString();
    item.suffix = o.value(QLatin1String("suffix")).toString();
    item.fontFamily = o.value(QLatin1String("font")).toString();
    if (!readNumber(o, "size", 10.5, &item.fontSize) || item.fontSize < 1 || item.fontSize > 400) {
        *error = QStringLiteral("字号必须在 1 到 400 磅之间");
        return std::nullopt;
    }
    item.bold = o.value(QLatin1String("bold")).toBool();
    item.wordWrap = o.value(QLatin1String("wrap")).toBool();
    item.shrinkToFit = o.value(QLatin1String("shrink")).toBool();
    // These hold when the keys are missing. A key that is present but is no known name, or not a
    // string, is an error and does not fall back to them.
    Qt::Alignment h1 = Qt::AlignLeft, v1 = Qt::AlignVCenter;
    const QJsonValue align = o.value(QLatin1String("align"));
    const QJsonValue valign = o.value(QLatin1String("valign"));
    if ((!align.isUndefined() && !alignFromName(align.toString(), horizontalNames, &h1))
        || (!valign.isUndefined() && !alignFromName(valign.toString(), verticalNames, &v1))) {
        *error = QStringLiteral("对齐方式无法识别");
        return std::nullopt;
    }
    item.alignment = h1 | v1;
    return item;
}

} // namespace

QStringList ReportTemplate::paperNames()
{
    QStringList names;
    for (const Paper &p : papers)
        names << QString::fromLatin1(p.name);
    return names;
}

QString ReportTemplate::paperCaption(const QString &paper)
{
    const Paper *p = findPaper(paper);
    return p ? QString::fromUtf8(p->caption) : paper;
}

// A named paper takes its size from Qt and ignores customSize, which counts for Custom or an
// unknown name. Both are held unrotated, so landscape swaps them here: A4 becomes 297×210.
QSizeF ReportTemplate::paperSize() const
{
    const Paper *p = findPaper(paper);
    QSizeF size = customSize;
    if (p && p->id != QPageSize::Custom)
        size = QPageSize::size(p->id, QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape)
        size.transpose();
    return size;
}

// Starts from the placed size, so the margins belong to the sides as seen after rotation. A4
// portrait with margins of 15 gives 180×267 at (15, 15). Margins wider than the paper give a
// negative size, which fromJson relies on to detect them.
QRectF ReportTemplate::contentRect() const
{
    const QSizeF size = paperSize();
    return QRectF(margins.left(), margins.top(), size.width() - margins.left() - margins.right(),
                  size.height() - margins.top() - margins.bottom());
}

// Hands over the unrotated size, not paperSize(), because QPageLayout applies the orientation
// itself and a swapped size would be turned twice. ExactMatch keeps a custom size from being
// replaced by a standard one that is merely close.
QPageLayout ReportTemplate::pageLayout() const
{
    const Paper *p = findPaper(paper);
    QPageSize pageSize = p && p->id != QPageSize::Custom
        ? QPageSize(p->id)
        : QPageSize(customSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(pageSize, orientation, margins, QPageLayout::Millimeter);
}

// Starts from Custom and lets a known paper override it, so a size outside the table, such as
// Legal, is kept by its millimetres. customSize changes only in that case; with a named paper the
// earlier custom size stays. QPageLayout gives its page size unrotated, as customSize expects.
void ReportTemplate::setPageLayout(const QPageLayout &layout)
{
    const QPageSize size = layout.pageSize();
    paper = QStringLiteral("Custom");
    for (const Paper &p : papers) {
        if (p.id != QPageSize::Custom && p.id == size.id())
            paper = QString::fromLatin1(p.name);
    }
    if (paper == QLatin1String("Custom"))
        customSize = size.size(QPageSize::Millimeter);
    orientation = layout.orientation();
    margins = layout.margins(QPageLayout::Millimeter);
}

// A relative name is resolved against the template's folder. Before the template has a file there
// is no such folder, so the name is just cleaned and stays relative.
QString ReportTemplate::backgroundFile() const
{
    if (background.isEmpty())
        return QString();
    if (QFileInfo(background).isAbsolute() || filePath.isEmpty())
        return QDir::cleanPath(background);
    return QFileInfo(filePath).absoluteDir().filePath(background);
}

QStringList ReportTemplate::fields() const
{
    QStringList names;
    for (const ReportItem &item : items) {
        for (const QString &f : item.fields()) {
            if (!names.contains(f))
                names << f;
        }
    }
    return names;
}

// Laid out by hand rather than by QJsonDocument, to keep the order of the keys and one line per
// item. Width and height are written as placed, for named papers too; fromJson undoes the
// rotation.
QByteArray ReportTemplate::toJson() const
{
    const QSizeF size = paperSize();
    QStringList lines;
    lines << QStringLiteral("{");
    lines << QStringLiteral("  \"format\": \"%1\",").arg(QLatin1String(formatName));
    lines << QStringLiteral("  \"version\": %1,").arg(formatVersion);
    lines << QStringLiteral("  \"title\": %1,").arg(jsonString(title));
    lines << QStringLiteral("  \"page\": {\"paper\": %1, \"orientation\": \"%2\", \"width\": %3, "
                            "\"height\": %4, \"margins\": [%5, %6, %7, %8]},")
                 .arg(jsonString(paper),
                      orientation == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                            : QStringLiteral("portrait"),
                      number(size.width()), number(size.height()), number(margins.left()),
                      number(margins.top()), number(margins.right()), number(margins.bottom()));
    lines << QStringLiteral("  \"printOffset\": {\"x\": %1, \"y\": %2},")
                 .arg(number(printOffset.x()), number(printOffset.y()));
    lines << QStringLiteral("  \"background\": %1,").arg(jsonString(background));
    lines << QStringLiteral("  \"items\": [");
    for (int i = 0; i < items.size(); ++i) {
        // JSON allows no comma after the last element, so the last item goes without one.
        lines << QStringLiteral("    ") + itemLine(items[i])
                + (i + 1 < items.size() ? QStringLiteral(",") : QString());
    }
    lines << QStringLiteral("  ]");
    lines << QStringLiteral("}");
    return lines.join(u'\n').toUtf8() + '\n';
}

// Format and version are checked before anything else is read, so a foreign or newer file is
// refused with its own message. The template is built in a local and returned only when every item
// has been read.
std::optional<ReportTemplate> ReportTemplate::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()
        || doc.object().value(QLatin1String("format")).toString() != QLatin1String(formatName)) {
        *error = QStringLiteral("不是本系统的报表模板文件");
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    // A version that is missing or not a whole number becomes 0 and is refused below.
    const int version = root.value(QLatin1String("version")).toInt(0);
    if (version < 1) {
        *error = QStringLiteral("模板文件缺少有效的版本号");
        return std::nullopt;
    }
    if (version > formatVersion) {
        *error = QStringLiteral("模板文件的格式版本为 %1，本程序只能读取版本 %2 及以前的模板，"
                                "请升级程序")
                     .arg(version)
                     .arg(formatVersion);
        return std::nullopt;
    }

    ReportTemplate t;
    t.title = root.value(QLatin1String("title")).toString();
    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    t.paper = page.value(QLatin1String("paper")).toString(QStringLiteral("A4"));
    if (!findPaper(t.paper)) {
        *error = QStringLiteral("纸张“%1”无法识别").arg(t.paper);
        return std::nullopt;
    }
    const QString orientation = page.value(QLatin1String("orientation")).toString();
    t.orientation = orientation == QLatin1String("landscape") ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait;
    double w, h;
    if (!readNumber(page, "width", 210, &w) || !readNumber(page, "height", 297, &h) || w <= 0
        || h <= 0) {
        *error = QStringLiteral("纸张大小不是有效的毫米数");
        return std::nullopt;
    }
    // The file holds the size as placed, while customSize is unrotated. A landscape page stored as
    // 200×100 becomes 100×200 here, and paperSize() turns it back to 200×100.
    t.customSize = t.orientation == QPageLayout::Landscape ? QSizeF(h, w) : QSizeF(w, h);
    const QJsonArray margins = page.value(QLatin1String("margins")).toArray();
    // With any other number of entries the default margins of the class stay.
    if (margins.size() == 4) {
        t.margins = QMarginsF(margins[0].toDouble(), margins[1].toDouble(), margins[2].toDouble(),
                              margins[3].toDouble());
    }
    // Needs paper, orientation, customSize and margins to be set already, since contentRect()
    // works from all four.
    const QRectF content = t.contentRect();
    if (t.margins.left() < 0 || t.margins.top() < 0 || t.margins.right() < 0
        || t.margins.bottom() < 0 || content.width() <= 0 || content.height() <= 0) {
        *error = QStringLiteral("页边距不合理：纸张上没有可打印的区域");
        return std::nullopt;
    }
    const QJsonObject offset = root.value(QLatin1String("printOffset")).toObject();
    t.printOffset = QPointF(offset.value(QLatin1String("x")).toDouble(),
                            offset.value(QLatin1String("y")).toDouble());
    t.background = root.value(QLatin1String("background")).toString();

    const QJsonArray items = root.value(QLatin1String("items")).toArray();
    for (int i = 0; i < items.size(); ++i) {
        QString why;
        const std::optional<ReportItem> item = readItem(items[i].toObject(), &why);
        if (!item) {
            *error = QStringLiteral("第 %1 个项目：%2").arg(i + 1).arg(why);
            return std::nullopt;
        }
        t.items << *item;
    }
    return t;
}

std::optional<ReportTemplate> ReportTemplate::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        *error = QStringLiteral("找不到报表模板文件：%1").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取报表模板文件 %1：%2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    QString why;
    std::optional<ReportTemplate> t = fromJson(file.readAll(), &why);
    if (!t) {
        *error
            = QStringLiteral("报表模板文件 %1 有误：%2").arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    }
    // Set after parsing, because fromJson knows no path; from here on backgroundFile() can resolve
    // a relative image.
    t->filePath = QFileInfo(path).absoluteFilePath();
    return t;
}

// Works on a copy, so a failed write leaves this template, its background and its filePath as they
// were.
bool ReportTemplate::save(const QString &path, QString *error)
{
    ReportTemplate copy = *this;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A background named relative to the old folder stays the same image.
    if (!background.isEmpty() && !QFileInfo(background).isAbsolute() && !filePath.isEmpty()) {
        const QString image = backgroundFile();
        // A template in /a with the background "form.png", saved to /b, gets "../a/form.png".
        copy.background = QFileInfo(absolute).absoluteDir().relativeFilePath(image);
    }
    QSaveFile file(absolute);
    // The order counts: QSaveFile writes to a temporary file, and commit() puts it in place of the
    // old one only if the writing succeeded.
    if (!file.open(QIODevice::WriteOnly) || file.write(copy.toJson()) < 0 || !file.commit()) {
        *error = QStringLiteral("无法保存报表模板文件 %1：%2")
                     .arg(QDir::toNativeSeparators(absolute), file.errorString());
        return false;
    }
    *this = copy;
    // Must follow the assignment, which brings back the old path held by the copy.
    filePath = absolute;
    return true;
}

// Lengths count as equal within half of the 0.01 mm step used for writing, so rounding noise does
// not make a template look changed. customSize is compared only through paperSize(), so a leftover
// custom size does not matter for a named paper.
bool ReportTemplate::operator==(const ReportTemplate &other) const
{
    auto same = [](double a, double b) { return std::abs(a - b) < 0.005; };
    const QSizeF a = paperSize(), b = other.paperSize();
    return title == other.title && paper == other.paper && orientation == other.orientation
        && same(a.width(), b.width()) && same(a.height(), b.height())
        && same(margins.left(), other.margins.left()) && same(margins.top(), other.margins.top())
        && same(margins.right(), other.margins.right())
        && same(margins.bottom(), other.margins.bottom())
        && same(printOffset.x(), other.printOffset.x())
        && same(printOffset.y(), other.printOffset.y()) && background == other.background
        && items == other.items;
}
