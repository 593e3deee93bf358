#pragma once

#include <QtGlobal>

// An amount as the decimal number it stands for, so that sums and
// differences of amounts are exact to the decimals entered: 95077.07 -
// 20916.96 - 74160.11 is 0, 0.1 + 0.2 is 0.3.
//
// A double stands for the decimal of its general decimal form: the value
// rounded to 15 significant digits, as it is shown and typed. The decimal is
// kept as a whole number of units of 10^-scale. A result whose digits do not
// fit in 18 places (1e14 + 0.000001, say) is carried on as a double, which
// is what it would have been without this class.
class Decimal
{
public:
    constexpr Decimal() = default;

    static Decimal fromDouble(double value);
    // The double nearest to the decimal.
    double toDouble() const;

    bool isZero() const { return m_approximate ? m_value == 0 : m_units == 0; }
    // False once a result did not fit and is carried on as a double.
    bool isExact() const { return !m_approximate; }

    Decimal operator-() const;
    Decimal &operator+=(const Decimal &other);
    Decimal &operator-=(const Decimal &other) { return *this += -other; }
    friend Decimal operator+(Decimal a, const Decimal &b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal &b) { return a -= b; }
    friend bool operator==(const Decimal &a, const Decimal &b);

private:
    static Decimal approximate(double value);
    void normalise();

    qint64 m_units = 0; // the value is m_units * 10^-m_scale
    int m_scale = 0;
    bool m_approximate = false;
    double m_value = 0; // the value, when approximate
};
