// Dates, times and numbers as typed into the fields.
#include "textformat.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto dt = TextFormat::parseDateTime(text)) {
        if (!dt->date().isValid())
            std::abort();
        // What a field writes back must read as the same date.
        const auto again = TextFormat::parseDate(TextFormat::date(dt->date()));
        if (!again || *again != dt->date())
            std::abort();
    }
    if (const auto d = TextFormat::parseDate(text)) {
        if (!d->isValid())
            std::abort();
    }

    if (const auto v = TextFormat::parseDecimal(text)) {
        if (!std::isfinite(*v))
            std::abort();
        // The general decimal form of a value reads back as a finite value.
        const QString written = TextFormat::decimal(*v);
        const auto back = TextFormat::parseDecimal(written);
        if (!back || !std::isfinite(*back))
            std::abort();
    }

    if (const auto n = TextFormat::parseInt32(text)) {
        if (TextFormat::parseInt32(QString::number(*n)) != n)
            std::abort();
    }
    return 0;
}
