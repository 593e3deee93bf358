#include "pinyin.h"

#include <QStringEncoder>

#include <array>
#include <iterator>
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

} // namespace Pinyin
