#include "recalculation.h"

#include "contractfields.h"
#include "textformat.h"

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
        l.je = TextFormat::decimal(*quantity * *price);
    }

    double quantities = 0;
    for (const ContractLine &l : f.lines)
        quantities += TextFormat::parseDecimal(l.sl).value_or(0);
    f.zsl = TextFormat::decimal(quantities);

    double amounts = 0;
    for (const ContractLine &l : f.lines) {
        const auto amount = TextFormat::parseDecimal(l.je);
        if (!amount)
            return false;
        amounts += *amount;
    }
    f.zje = TextFormat::decimal(amounts);
    return true;
}

} // namespace Recalculation
