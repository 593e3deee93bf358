#include "pinyin.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

namespace {

#include "pinyintable.inc"

constexpr unsigned char leadFirst = 0x81;
constexpr unsigned char trailFirst = 0x40;

// Row 0xA2: enumerated numbers, each range counting from its first number.
struct NumberRun
{
    unsigned char first;
    unsigned char last;
};
constexpr NumberRun numberRuns[] = {
    { 0xA1, 0xAA }, // ⅰ-ⅹ
    { 0xB1, 0xC4 }, // ⒈-⒛
    { 0xC5, 0xD8 }, // ⑴-⒇
    { 0xD9, 0xE2 }, // ①-⑩
    { 0xE5, 0xEE }, // ㈠-㈩
    { 0xF1, 0xFC }, // Ⅰ-Ⅻ
};
constexpr std::string_view numberTexts[]
    = { "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
        "11", "12", "13", "14", "15", "16", "17", "18", "19", "20" };

// Row 0xA6: the Greek alphabet, capitals from 0xA1 and small letters from 0xC1.
constexpr std::string_view greekTexts[]
    = { "a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
        "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o" };
constexpr int greekCount = int(std::size(greekTexts));

std::string_view enumeratedNumber(unsigned char trail)
{
    for (const NumberRun &run : numberRuns) {
        if (trail >= run.first && trail <= run.last)
            return numberTexts[trail - run.first];
    }
    return {};
}

std::string_view greekLetter(unsigned char trail)
{
    if (trail >= 0xA1 && trail < 0xA1 + greekCount)
        return greekTexts[trail - 0xA1];
    if (trail >= 0xC1 && trail < 0xC1 + greekCount)
        return greekTexts[trail - 0xC1];
    return {};
}

// Every ASCII character once, for readings of a single character.
constexpr auto asciiChars = [] {
    std::array<char, 128> chars {};
    for (int i = 0; i < 128; ++i)
        chars[i] = char(i);
    return chars;
}();

// Full-width ( ) 0-9 A-Z [ ] a-z: the ASCII character 0x80 below the trail byte.
bool isFullWidthAscii(unsigned char trail)
{
    return trail == 0xA8 || trail == 0xA9 || (trail >= 0xB0 && trail <= 0xB9)
        || (trail >= 0xC1 && trail <= 0xDB) || trail == 0xDD || (trail >= 0xE1 && trail <= 0xFA);
}

std::string_view indexedReading(unsigned char lead, unsigned char trail)
{
    const int number = kReadingIndex[(lead - leadFirst) * kIndexTrails + (trail - trailFirst)];
    if (number == 0)
        return {};
    const char *slot = kSyllables[number - 1];
    return std::string_view(slot + 1, static_cast<unsigned char>(slot[0]));
}

// ASCII characters that stand for themselves in initials.
bool keepsItself(unsigned char b)
{
    return (b >= 0x21 && b <= 0x26) || (b >= 0x28 && b <= 0x2B) || b == 0x2D || b == 0x2E
        || (b >= 0x30 && b <= 0x3A) || b == 0x3C || (b >= 0x3E && b <= 0x5B) || b == 0x5D
        || b == 0x5E || (b >= 0x61 && b <= 0x7A);
}

// The reading as a view into the tables, or into `bytes` for a single byte.
std::string_view readingView(const char *bytes, int count)
{
    if (!bytes || count < 1)
        return {};
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (count == 2) {
        const auto trail = static_cast<unsigned char>(bytes[1]);
        if (lead >= leadFirst && lead <= 0xFE && trail >= trailFirst && trail <= 0xFE) {
            switch (lead) {
            case 0xA2:
                return enumeratedNumber(trail);
            case 0xA3:
                if (!isFullWidthAscii(trail))
                    return {};
                return std::string_view(&asciiChars[trail - 0x80], 1);
            case 0xA6:
                return greekLetter(trail);
            default:
                return indexedReading(lead, trail);
            }
        }
    }
    if (keepsItself(lead))
        return std::string_view(bytes, 1);
    return {};
}

// The order of names: every character has a primary weight, its group in
// the high bits and its place in the group below. Texts are compared by
// these weights first.
enum Group : quint32 {
    Blank = 1,
    Symbol, // punctuation, symbols, marks, controls
    Digit,
    ReadHan, // Chinese characters with a reading: by reading, then GBK code
    OtherHan, // Chinese characters without one: by code point
    Latin, // by base letter, case and width left out
    OtherLetter, // other scripts, by case-folded code point
};
constexpr int groupShift = 28;

constexpr quint32 weight(Group group, quint32 place)
{
    return (quint32(group) << groupShift) | place;
}

quint32 weightOutsideGbk(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    if (QChar::isSpace(c))
        return weight(Blank, c);
    if (QChar::isDigit(c))
        return weight(Digit, quint32(QChar::digitValue(c)) << 21 | c);
    if (!QChar::isLetter(c))
        return weight(Symbol, c);
    if (script == QChar::Script_Han)
        return weight(OtherHan, c);
    if (script == QChar::Script_Latin) {
        char32_t base = c;
        // The letter without its accent: é as e.
        if (base <= 0xFFFF && QChar(char16_t(base)).decompositionTag() == QChar::Canonical)
            base = QChar(char16_t(base)).decomposition().at(0).unicode();
        return weight(Latin, QChar::toCaseFolded(base));
    }
    return weight(OtherLetter, QChar::toCaseFolded(c));
}

// Primary weights of the basic plane, the Chinese characters of GBK by their
// reading; built once.
class OrderTable
{
public:
    OrderTable()
        : m_weights(new quint32[0x10000])
    {
        for (char32_t c = 0; c < 0x10000; ++c)
            m_weights[c] = weightOutsideGbk(c);
        // Full-width ASCII and the ideographic space weigh as ASCII.
        for (char32_t c = 0xFF01; c <= 0xFF5E; ++c)
            m_weights[c] = m_weights[c - 0xFEE0];
        m_weights[0x3000] = m_weights[0x20];

        QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
        for (int lead = leadFirst; lead <= 0xFE; ++lead) {
            for (int trail = trailFirst; trail <= 0xFE; ++trail) {
                const int number
                    = kReadingIndex[(lead - leadFirst) * kIndexTrails + (trail - trailFirst)];
                if (number == 0)
                    continue;
                const char bytes[2] = { char(lead), char(trail) };
                const QString c = decoder.decode(QByteArrayView(bytes, 2));
                if (c.size() != 1 || QChar::script(c.at(0).unicode()) != QChar::Script_Han)
                    continue;
                const quint32 gbk = quint32(lead << 8 | trail) - (leadFirst << 8 | trailFirst);
                m_weights[c.at(0).unicode()] = weight(ReadHan, quint32(number) << 15 | gbk);
            }
        }
    }

    // The weight of the character at *i, which moves past it.
    quint32 next(QStringView s, qsizetype *i) const
    {
        const char16_t c = s[*i].unicode();
        ++*i;
        if (QChar::isHighSurrogate(c) && *i < s.size() && QChar::isLowSurrogate(s[*i].unicode())) {
            const char32_t full = QChar::surrogateToUcs4(c, s[*i].unicode());
            ++*i;
            return weightOutsideGbk(full);
        }
        return m_weights[c];
    }

private:
    std::unique_ptr<quint32[]> m_weights;
};

const OrderTable &orderTable()
{
    static const OrderTable table;
    return table;
}

// Case decides among texts equal but for it: lower case first.
int caseRank(QChar c)
{
    return c.isUpper() || c.isTitleCase() ? 1 : 0;
}

} // namespace

namespace Pinyin {

QByteArray reading(const char *bytes, int count)
{
    const std::string_view r = readingView(bytes, count);
    return QByteArray(r.data(), qsizetype(r.size()));
}

char initial(const char *bytes, int count)
{
    const std::string_view r = readingView(bytes, count);
    return r.empty() ? '\0' : r.front();
}

QByteArray initialsOfGbk(QByteArrayView gbk)
{
    QByteArray result;
    const char *p = gbk.data();
    const qsizetype n = gbk.size();
    for (qsizetype i = 0; i < n;) {
        const int count = static_cast<unsigned char>(p[i]) >= 0x81 && i + 1 < n ? 2 : 1;
        if (const char c = initial(p + i, count))
            result += c;
        i += count;
    }
    return result;
}

QString initials(const QString &text)
{
    // Characters GBK cannot encode become a zero byte, which gives nothing,
    // instead of the "?" the encoder would otherwise put in their place.
    QStringEncoder encoder("GBK", QStringEncoder::Flag::ConvertInvalidToNull);
    const QByteArray gbk = encoder.encode(text);
    return QString::fromLatin1(initialsOfGbk(gbk));
}

int compareInPinyinOrder(QStringView a, QStringView b)
{
    // Sorting a list compares many equal names (a buyer's contracts).
    if (a.size() == b.size()
        && std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0)
        return 0;
    const OrderTable &table = orderTable();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const quint32 wa = table.next(a, &i);
        const quint32 wb = table.next(b, &j);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // The same weights all through: case, then the code units.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype k = 0; k < n; ++k) {
        const int ra = caseRank(a[k]);
        const int rb = caseRank(b[k]);
        if (ra != rb)
            return ra - rb;
    }
    const int byUnits = a.compare(b, Qt::CaseSensitive);
    return byUnits < 0 ? -1 : (byUnits > 0 ? 1 : 0);
}

} // namespace Pinyin
