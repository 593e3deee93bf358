#include "textformat.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace TextFormat {

QString date(const QDate &d)
{
    return d.isValid() ? d.toString(QLatin1String(dateFormat)) : QString();
}

QString time(const QTime &t)
{
    return t.isValid() ? t.toString(QLatin1String(timeFormat)) : QString();
}

QString dateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    if (dt.time() == QTime(0, 0))
        return date(dt.date());
    return date(dt.date()) + u' ' + time(dt.time());
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d{1,3})?)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0);
    if (m.capturedLength(4) > 0) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                  m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
        if (!t.isValid())
            return std::nullopt;
    }
    return QDateTime(d, t);
}

std::optional<QDate> parseDate(const QString &text)
{
    const auto dt = parseDateTime(text);
    if (!dt)
        return std::nullopt;
    return dt->date();
}

QString decimal(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    const double a = std::fabs(value);
    QString s;
    if (a >= 1e-5 && a < 1e15) {
        const int exponent = int(std::floor(std::log10(a)));
        const int decimals = std::max(0, 14 - exponent);
        s = QString::number(value, 'f', decimals);
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
        return s;
    }
    // Outside that range: mantissa and exponent, as "1.5E-6" or "1E15".
    s = QString::number(value, 'e', 14);
    const int e = s.indexOf(u'e');
    QString mantissa = s.left(e);
    const int exp = s.mid(e + 1).toInt();
    if (mantissa.contains(u'.')) {
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
        if (mantissa.endsWith(u'.'))
            mantissa.chop(1);
    }
    return mantissa + u'E' + QString::number(exp);
}

std::optional<double> parseDecimal(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> parseInt32(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^-?\\d+$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace TextFormat
