/*
 * Turns dates and numbers into text and back, giving nullopt for text that does not fit.
 * parseDateTime() does the reading for all date functions: parseDate() drops the time, the
 * storable variants add the limits on the year, and dateField() adds a message for the user.
 * Numbers are written and read with a point, whatever the locale.
 */
#include "textformat.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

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
    // Midnight counts as no time given, so only the date is written; parseDateTime() reads such a
    // text back as midnight.
    if (dt.time() == QTime(0, 0))
        return date(dt.date());
    return date(dt.date()) + u' ' + time(dt.time());
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    // Month, day and hour may have one digit, and seconds may be left out: "2024-3-5 9:07" gives
    // 09:07:00. Up to three decimals of a second are accepted and dropped.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ "
                       "T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d{1,3})?)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the number of digits; QDate turns down days such as 2024-02-30.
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

bool isStorableDate(const QDate &d)
{
    return d.isValid() && d.year() >= firstYear && d.year() <= lastYear;
}

std::optional<QDateTime> parseStorableDateTime(const QString &text)
{
    const auto dt = parseDateTime(text);
    if (!dt || !isStorableDate(dt->date()))
        return std::nullopt;
    return dt;
}

std::optional<QDate> parseStorableDate(const QString &text)
{
    const auto dt = parseStorableDateTime(text);
    if (!dt)
        return std::nullopt;
    return dt->date();
}

// nullopt has two meanings: an empty field leaves *message alone, a bad one fills it, so callers
// have to look at both. A message already there is kept, which lets several fields be checked in a
// row with the first error reported.
std::optional<QDateTime>
dateField(const QString &text, const QString &label, DateUse use, QString *message)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> d = parseStorableDateTime(text);
    if (!d && message->isEmpty()) {
        // arg() with several texts replaces the places in one pass, so a "%2" typed by the user is
        // left as it is.
        switch (use) {
        case DateUse::Condition:
            *message = QStringLiteral("%1“%2”不是有效的日期，请按 %3 的格式输入！")
                           .arg(label, text, QStringLiteral("2024-03-05"));
            break;
        case DateUse::Save:
            *message = QStringLiteral("%1“%2”不是有效的日期，不能保存！").arg(label, text);
            break;
        }
    }
    return d;
}

// Drops null characters and surrogates without their other half, and keeps complete pairs.
QString storableText(const QString &text)
{
    // Neighbours are looked up in the original text, not in what was kept, so a high half, a null
    // and a low half are all dropped instead of closing up into a new pair.
    const auto stray = [&text](qsizetype i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            return true;
        if (c.isHighSurrogate())
            return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
        if (c.isLowSurrogate())
            return i == 0 || !text.at(i - 1).isHighSurrogate();
        return false;
    };
    // Text without strays, the usual case, is returned without building a new one.
    qsizetype i = 0;
    while (i < text.size() && !stray(i))
        ++i;
    if (i == text.size())
        return text;
    QString kept = text.left(i);
    kept.reserve(text.size());
    for (++i; i < text.size(); ++i) {
        if (!stray(i))
            kept += text.at(i);
    }
    return kept;
}

// Writes at most 15 significant digits, so the sum 0.1 + 0.2 gives "0.3". NaN and the infinities
// become "0", as does negative zero, which compares equal to 0.
QString decimal(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    const double a = std::fabs(value);
    QString s;
    if (a >= 1e-5 && a < 1e15) {
        // Most values read back from text have a shortest form of at most 15
        // significant digits; rounding to 15 digits then gives that form.
        char buffer[64];
        const auto [end, ec]
            = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        if (ec == std::errc()) {
            // Zeros before the first other digit do not count, later ones do: 0.0012 has 2
            // significant digits, 1200 has 4.
            int significant = 0;
            bool leading = true;
            for (const char *c = buffer; c < end; ++c) {
                if (*c < '0' || *c > '9' || (leading && *c == '0'))
                    continue;
                leading = false;
                ++significant;
            }
            if (significant <= 15)
                return QString::fromLatin1(buffer, end - buffer);
        }
        // 0.30000000000000004 has exponent -1, so 15 decimals are written and the zeros cut to
        // leave "0.3". Just below 1e15 log10() can round up to 15; max() then keeps the number of
        // decimals from going negative.
        const int exponent = int(std::floor(std::log10(a)));
        const int decimals = std::max(0, 14 - exponent);
        s = QString::number(value, 'f', decimals);
        // Zeros may be cut only after a point; in "100" they are part of the number.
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
    // toInt() removes the plus sign and the padding of the exponent, so "1.50000000000000e-06"
    // ends as "1.5E-6".
    const int exp = s.mid(e + 1).toInt();
    if (mantissa.contains(u'.')) {
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
        if (mantissa.endsWith(u'.'))
            mantissa.chop(1);
    }
    return mantissa + u'E' + QString::number(exp);
}

// The whole text has to fit: "5.", ".5" and "+1e3" are read, while ".", "1e" and "1,000" give
// nullopt.
std::optional<double> parseDecimal(const QString &text)
{
    // [blanks][+|-](digits[.[digits]] | .digits)[(e|E)[+|-]digits][blanks],
    // blanks being ASCII white space; scanned by hand, as imports parse
    // every price of a sheet with it.
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = p + text.size();
    while (p < end && blank(*p))
        ++p;
    while (end > p && blank(end[-1]))
        --end;
    // from_chars takes a minus sign but no plus sign.
    const char16_t *start = p;
    if (p < end && (*p == u'+' || *p == u'-')) {
        if (*p == u'+')
            start = p + 1;
        ++p;
    }
    const char16_t *digits = p;
    while (p < end && digit(*p))
        ++p;
    const bool intDigits = p > digits;
    bool fracDigits = false;
    if (p < end && *p == u'.') {
        ++p;
        const char16_t *f = p;
        while (p < end && digit(*p))
            ++p;
        fracDigits = p > f;
    }
    // A point alone has no digit on either side and is no number.
    if (!intDigits && !fracDigits)
        return std::nullopt;
    if (p < end && (*p == u'e' || *p == u'E')) {
        ++p;
        if (p < end && (*p == u'+' || *p == u'-'))
            ++p;
        const char16_t *e = p;
        while (p < end && digit(*p))
            ++p;
        if (p == e)
            return std::nullopt;
    }
    if (p != end)
        return std::nullopt;

    // Only ASCII is left.
    char buffer[64];
    std::string longer;
    char *out = buffer;
    const qsizetype n = end - start;
    // Only texts of more than 64 characters need memory from the heap.
    if (n > qsizetype(sizeof buffer)) {
        longer.resize(size_t(n));
        out = longer.data();
    }
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(start[i]);
    double v = 0;
    // A number too large for a double, such as 1e999, sets ec and is refused instead of becoming
    // infinity.
    const auto [rest, ec] = std::from_chars(out, out + n, v);
    if (ec != std::errc() || rest != out + n || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> parseInt32(const QString &text)
{
    // toInt() alone would also accept " 12" and "+12".
    static const QRegularExpression re(QStringLiteral("^-?\\d+$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int v = text.toInt(&ok);
    // The pattern sets no limit on length, so 2147483648 gets this far and fails here.
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace TextFormat
