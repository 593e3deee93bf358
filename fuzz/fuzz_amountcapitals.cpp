// Amounts in capitals over any text, and over any double.
#include "amountcapitals.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every character an amount in capitals may hold.
bool onlyCapitals(const QString &s)
{
    static const QString allowed = QStringLiteral("零壹贰叁肆伍陆柒捌玖拾佰仟万亿元角分整负");
    for (const QChar c : s) {
        if (!allowed.contains(c))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString capitals = amountInCapitals(text);
    if (!onlyCapitals(capitals))
        std::abort();

    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        if (!onlyCapitals(amountInCapitals(value)))
            std::abort();
    }
    return 0;
}
