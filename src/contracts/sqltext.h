#pragma once

#include <QString>
#include <QVariant>

// A text as a statement parameter: an empty text stays an empty text. (The
// database layer binds a null QString, what an untouched field gives, as
// NULL, which neither stores as "" nor compares equal to "".)
inline QVariant sqlText(const QString &s)
{
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}
