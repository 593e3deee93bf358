#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

// One element of a report page. Its box is in millimetres, measured from the
// top-left corner of the page's printable area (inside the margins).
struct ReportItem
{
    enum class Type {
        Text, // fixed text
        Field, // the value of one column of the record, with prefix and suffix
        Memo, // multi-line text in which [column] stands for the column's value
        Line, // from the box's top-left to its bottom-right corner
        Rect, // the box's frame
    };

    Type type = Type::Text;
    QRectF box;
    QString text; // Text, Memo
    QString field; // Field
    QString prefix; // Field: written before a value that is not empty
    QString suffix; // Field: written after a value that is not empty
    QString fontFamily; // empty: the report's default font
    double fontSize = 10.5; // points
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    bool shrinkToFit = false;
    double lineWidth = 0.3; // Line, Rect: millimetres

    bool isText() const { return type == Type::Text || type == Type::Field || type == Type::Memo; }
    bool isShape() const { return !isText(); }
    // The columns of a record the item shows.
    QStringList fields() const;

    bool operator==(const ReportItem &other) const;
    bool operator!=(const ReportItem &other) const { return !(*this == other); }

    static QString typeName(Type type);
    static bool typeFromName(const QString &name, Type *type);
    // The caption shown to the operator: 文本, 字段, 多行文本, 直线, 矩形.
    static QString typeCaption(Type type);
};
