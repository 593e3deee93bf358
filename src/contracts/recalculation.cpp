#include "recalculation.h"

#include "contractfields.h"
#include "textformat.h"

#include <cmath>

namespace Recalculation {

namespace {

void zeroIfEmpty(QString &text)
{
    if (text.isEmpty())
        text = QStringLiteral("0");
}

} // namespace

bool run(ContractFields &f)
{
    if (f.khmc.isEmpty())
        return false;

    zeroIfEmpty(f.djje);
    for (ContractLine &l : f.lines) {
        zeroIfEmpty(l.sl);
        zeroIfEmpty(l.dj);
        zeroIfEmpty(l.je);
    }
    zeroIfEmpty(f.zje);
    zeroIfEmpty(f.zsl);

    for (ContractLine &l : f.lines) {
        const auto quantity = TextFormat::parseDecimal(l.sl);
        if (!quantity)
            return false;
        const auto price = TextFormat::parseDecimal(l.dj);
        if (!price)
            return false;
        // A product beyond the range of numbers leaves the amount empty, so
        // that saving names it instead of storing a wrong one.
        const double amount = *quantity * *price;
        if (!std::isfinite(amount)) {
            l.je.clear();
            return false;
        }
        l.je = TextFormat::decimal(amount);
    }

    double quantities = 0;
    for (const ContractLine &l : f.lines)
        quantities += TextFormat::parseDecimal(l.sl).value_or(0);
    if (!std::isfinite(quantities)) {
        f.zsl.clear();
        return false;
    }
    f.zsl = TextFormat::decimal(quantities);

    double amounts = 0;
    for (const ContractLine &l : f.lines) {
        const auto amount = TextFormat::parseDecimal(l.je);
        if (!amount)
            return false;
        amounts += *amount;
    }
    if (!std::isfinite(amounts)) {
        f.zje.clear();
        return false;
    }
    f.zje = TextFormat::decimal(amounts);
    return true;
}

} // namespace Recalculation
