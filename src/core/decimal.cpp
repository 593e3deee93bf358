#include "decimal.h"

#include <QtNumeric>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// 10^0 to 10^22: every one of them a double without rounding.
constexpr std::array<double, 23> exactPowers = [] {
    std::array<double, 23> p {};
    double v = 1;
    for (double &x : p) {
        x = v;
        v *= 10;
    }
    return p;
}();

constexpr std::array<qint64, 19> wholePowers = [] {
    std::array<qint64, 19> p {};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

// units * 10^digits, false when it does not fit.
bool scaleUp(qint64 units, int digits, qint64 *result)
{
    if (units == 0) {
        *result = 0;
        return true;
    }
    if (digits >= int(wholePowers.size()))
        return false;
    return !qMulOverflow(units, wholePowers[size_t(digits)], result);
}

} // namespace

Decimal Decimal::approximate(double value)
{
    Decimal d;
    d.m_approximate = true;
    d.m_value = value;
    return d;
}

void Decimal::normalise()
{
    if (m_units == 0) {
        m_scale = 0;
        return;
    }
    while (m_units % 10 == 0) {
        m_units /= 10;
        --m_scale;
    }
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return approximate(value);
    Decimal d;
    if (value == 0)
        return d;

    // Most amounts are a whole number of cents or thousandths: value * 10^k
    // lies within a few units in the last place of a whole number r. When
    // it lies within 3e-16 of |value * 10^k|, r * 10^-k is nearer to value
    // than half a unit in the 15th significant digit, so it is the
    // 15-digit form, without writing the digits out.
    for (int k = 0; k < int(wholePowers.size()); ++k) {
        const double y = value * exactPowers[size_t(k)];
        if (std::fabs(y) >= 1e15)
            break;
        const double r = std::nearbyint(y);
        if (r != 0 && std::fabs(y - r) <= 3e-16 * std::fabs(y)) {
            d.m_units = qint64(r);
            d.m_scale = k;
            d.normalise();
            return d;
        }
    }

    // Otherwise the 15 significant digits: "d.dddddddddddddde[+-]x".
    char buffer[40];
    const auto [end, ec]
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (ec != std::errc())
        return approximate(value);
    const char *p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    qint64 units = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            units = units * 10 + (*p - '0');
    }
    int exponent = 0;
    if (p < end && std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent).ec != std::errc())
        return approximate(value);
    d.m_units = negative ? -units : units;
    d.m_scale = 14 - exponent;
    d.normalise();
    return d;
}

double Decimal::toDouble() const
{
    if (m_approximate)
        return m_value;
    constexpr qint64 exactWhole = qint64(1) << 53;
    if (m_units > -exactWhole && m_units < exactWhole && m_scale >= -22 && m_scale <= 22) {
        // One rounding: both operands are doubles without rounding.
        if (m_scale >= 0)
            return double(m_units) / exactPowers[size_t(m_scale)];
        return double(m_units) * exactPowers[size_t(-m_scale)];
    }
    // Digits and exponent, no decimal point: strtod rounds them once and
    // gives infinity beyond the range of doubles.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%llde%d", static_cast<long long>(m_units), -m_scale);
    return std::strtod(buffer, nullptr);
}

Decimal Decimal::operator-() const
{
    if (m_approximate || m_units == std::numeric_limits<qint64>::min())
        return approximate(-toDouble());
    Decimal d = *this;
    d.m_units = -m_units;
    return d;
}

Decimal &Decimal::operator+=(const Decimal &other)
{
    if (!m_approximate && !other.m_approximate) {
        const int scale = std::max(m_scale, other.m_scale);
        qint64 a = 0;
        qint64 b = 0;
        qint64 sum = 0;
        if (scaleUp(m_units, scale - m_scale, &a)
            && scaleUp(other.m_units, scale - other.m_scale, &b) && !qAddOverflow(a, b, &sum)) {
            m_units = sum;
            m_scale = scale;
            normalise();
            return *this;
        }
    }
    *this = approximate(toDouble() + other.toDouble());
    return *this;
}

bool operator==(const Decimal &a, const Decimal &b)
{
    if (a.m_approximate || b.m_approximate)
        return a.toDouble() == b.toDouble();
    return a.m_units == b.m_units && a.m_scale == b.m_scale;
}
