#include "amountcapitals.h"

#include "textformat.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Integer parts longer than this have no units left in the 万/亿 cycle.
constexpr qsizetype maxIntegerDigits = 16;

constexpr char16_t digitWords[] = u"零壹贰叁肆伍陆柒捌玖";
// Unit of an integer digit by the number of integer digits to its right.
constexpr char16_t integerUnits[] = u"元拾佰仟万拾佰仟亿拾佰仟万拾佰仟";
static_assert(std::size(integerUnits) - 1 == maxIntegerDigits);

constexpr char16_t zeroWord = u'零';
constexpr char16_t wan = u'万';
constexpr char16_t yi = u'亿';
constexpr char16_t yuan = u'元';
constexpr char16_t jiao = u'角';
constexpr char16_t fen = u'分';
constexpr char16_t zheng = u'整';

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView text)
{
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

QChar digitWord(QChar digit)
{
    return QChar(digitWords[digit.unicode() - u'0']);
}

QString capitals(QStringView integerPart, QStringView fractionPart)
{
    QString r;
    bool pendingZero = false;

    for (qsizetype i = 0; i < integerPart.size(); ++i) {
        const QChar d = integerPart[i];
        const qsizetype p = integerPart.size() - 1 - i;
        if (d == u'0') {
            pendingZero = true;
            // Group units still stand when their own digit is zero. 万 is left
            // out directly after 亿, and when nothing has been written yet.
            if (p % 8 == 4) {
                if (!r.isEmpty() && r.back() != yi)
                    r += wan;
            } else if (p == 8) {
                r += yi;
            } else if (p == 0) {
                r += yuan;
            }
            continue;
        }
        if (pendingZero)
            r += zeroWord;
        r += digitWord(d);
        r += QChar(integerUnits[p]);
        pendingZero = false;
    }

    // The zero flag carries over from the integer part. No 零 goes in front
    // of 角, so 10.5 reads 壹拾元伍角 rather than 壹拾元零伍角.
    for (qsizetype i = 0; i < fractionPart.size(); ++i) {
        const QChar d = fractionPart[i];
        if (d == u'0') {
            pendingZero = true;
            continue;
        }
        const qsizetype q = i + 1;
        if (pendingZero && q != 1)
            r += zeroWord;
        r += digitWord(d);
        if (q == 1)
            r += jiao;
        else if (q == 2)
            r += fen;
        pendingZero = false;
    }

    if (!r.contains(fen))
        r += zheng;
    return r;
}

} // namespace

QString amountInCapitals(const QString &amount)
{
    QStringView text = QStringView(amount).trimmed();

    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.mid(1);

    const qsizetype point = text.indexOf(u'.');
    const QStringView integerPart = point < 0 ? text : text.left(point);
    const QStringView fractionPart = point < 0 ? QStringView() : text.mid(point + 1);

    if (!allDigits(integerPart) || !allDigits(fractionPart))
        return {};
    if (integerPart.size() > maxIntegerDigits)
        return {};

    const QString result = capitals(integerPart, fractionPart);
    if (!negative)
        return result;

    // A sign needs an amount behind it; a negative zero is just zero.
    if (integerPart.isEmpty() && fractionPart.isEmpty())
        return {};
    const auto nonZero = [](QChar c) { return c != u'0'; };
    if (std::none_of(integerPart.begin(), integerPart.end(), nonZero)
        && std::none_of(fractionPart.begin(), fractionPart.end(), nonZero))
        return result;
    return u'负' + result;
}

QString amountInCapitals(double amount)
{
    if (!std::isfinite(amount))
        return {};
    return amountInCapitals(TextFormat::decimal(amount));
}
