/*
 * Works on the contract's text fields in place: blanks become zeros, each line's amount is
 * computed, then quantities and amounts are totalled. The totals are parsed back from the line
 * texts, so the line loop has to finish first. An early return leaves later lines and totals with
 * their previous texts.
 */
#include "recalculation.h"

#include "contractfields.h"
#include "decimal.h"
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
        // Both factors are parsed before the amount is touched, so a bad quantity or price leaves
        // this line's old amount standing.
        const auto quantity = TextFormat::parseDecimal(l.sl);
        if (!quantity)
            return false;
        const auto price = TextFormat::parseDecimal(l.dj);
        if (!price)
            return false;
        // A product beyond the range of numbers leaves the amount and the
        // total empty, so that saving names them instead of storing a wrong
        // or earlier one.
        const double amount = *quantity * *price;
        if (!std::isfinite(amount)) {
            l.je.clear();
            f.zje.clear();
            return false;
        }
        l.je = TextFormat::decimal(amount);
    }

    // Totals are added as decimals: 0.1 + 0.2 is 0.3.
    Decimal quantitySum;
    // The loop above has already parsed each quantity, so the fallback of 0 is not expected to
    // count.
    for (const ContractLine &l : f.lines)
        quantitySum += Decimal::fromDouble(TextFormat::parseDecimal(l.sl).value_or(0));
    const double quantities = quantitySum.toDouble();
    if (!std::isfinite(quantities)) {
        // Finite quantities can still add up beyond the range; the line amounts stay, but both
        // totals are blanked.
        f.zsl.clear();
        f.zje.clear();
        return false;
    }
    f.zsl = TextFormat::decimal(quantities);

    Decimal amountSum;
    for (const ContractLine &l : f.lines) {
        const auto amount = TextFormat::parseDecimal(l.je);
        if (!amount)
            return false;
        amountSum += Decimal::fromDouble(*amount);
    }
    const double amounts = amountSum.toDouble();
    if (!std::isfinite(amounts)) {
        f.zje.clear();
        return false;
    }
    f.zje = TextFormat::decimal(amounts);
    return true;
}

} // namespace Recalculation
