// Pinyin initials over arbitrary bytes, taken as GBK and as UTF-8.
#include "pinyin.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// Initials are ASCII letters, digits and the few punctuation marks kept.
bool onlyAscii(const QByteArray &s)
{
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const QByteArray initials = Pinyin::initialsOfGbk(QByteArrayView(bytes, qsizetype(size)));
    if (!onlyAscii(initials))
        std::abort();

    if (size >= 1) {
        const int count = size >= 2 ? 2 : 1;
        const QByteArray reading = Pinyin::reading(bytes, count);
        if (!onlyAscii(reading)
            || Pinyin::initial(bytes, count) != (reading.isEmpty() ? '\0' : reading.at(0)))
            std::abort();
    }

    const QString text = QString::fromUtf8(bytes, qsizetype(size));
    if (!onlyAscii(Pinyin::initials(text).toLatin1()))
        std::abort();
    return 0;
}
