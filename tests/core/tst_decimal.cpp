/*
 * Checks that adding amounts in a Decimal leaves no binary rounding error. Each row of the first
 * table gives texts that go through TextFormat::parseDecimal() and Decimal::fromDouble() into a
 * running sum, which is then read back as a double and compared with the result. The second test
 * takes single doubles through the same conversion, so both tables rest on fromDouble() settling a
 * double at 15 significant digits.
 */
#include "decimal.h"
#include "textformat.h"

#include <QTest>

#include <cmath>

// Sums and differences of amounts, exact to the decimals entered.
class TestDecimal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Amounts as typed, added in turn ("-" in front subtracts), and the
    // result as shown.
    void sums_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("zero");
        // Plain doubles leave 1.45519152283669e-11 here, as the row "float owed" below shows, so
        // an amount paid in full would not test as zero.
        QTest::newRow("owed after deposit and payment")
            << QStringList { "95077.07", "-20916.96", "-74160.11" } << "0" << true;
        QTest::newRow("0.1 + 0.2") << QStringList { "0.1", "0.2" } << "0.3" << false;
        QTest::newRow("ten times 0.1 less 1")
            << QStringList { "0.1", "0.1", "0.1", "0.1", "0.1", "0.1",
                             "0.1", "0.1", "0.1", "0.1", "-1" }
            << "0" << true;
        QTest::newRow("thousandths and a third")
            << QStringList { "9.999", "0.001", "0.333333333333333" } << "10.333333333333333"
            << false;
        QTest::newRow("large and small")
            << QStringList { "12345678901.23", "0.01", "-0.24" } << "12345678901" << false;
        QTest::newRow("negative result") << QStringList { "100", "-100.5" } << "-0.5" << false;
        QTest::newRow("exponents") << QStringList { "1.5E-6", "2.5e-6" } << "0.000004" << false;
        QTest::newRow("fifteen digits")
            << QStringList { "123456789012.345", "-123456789012.344" } << "0.001" << false;
        QTest::newRow("digits beyond the long")
            << QStringList { "1e17", "0.001" } << "1E17" << false;
        // 3.4e308 exceeds the largest double, about 1.8e308. parseDecimal() refuses the text
        // "inf", so sums() checks this row with std::isinf() instead.
        QTest::newRow("beyond the range of doubles")
            << QStringList { "1.7e308", "1.7e308" } << "inf" << false;
    }
    void sums()
    {
        QFETCH(QStringList, terms);
        QFETCH(QString, result);
        QFETCH(bool, zero);
        Decimal sum;
        for (const QString &t : std::as_const(terms))
            sum += Decimal::fromDouble(*TextFormat::parseDecimal(t));
        QCOMPARE(sum.isZero(), zero);
        QCOMPARE(sum.toDouble() == 0, zero);
        if (result == QLatin1String("inf"))
            QVERIFY(std::isinf(sum.toDouble()));
        else
            QCOMPARE(sum.toDouble(), *TextFormat::parseDecimal(result));
    }

    // A double stands for its 15-digit form, whichever way it was reached.
    void fromDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("same");
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << 0.3;
        QTest::newRow("binary third") << 1.0 / 3 << 0.333333333333333;
        QTest::newRow("float owed") << 95077.07 - 20916.96 - 74160.11 << 1.45519152283669e-11;
        QTest::newRow("large") << 123456789012345.0 << 123456789012345.0;
        QTest::newRow("tiny") << 1e-300 << 1e-300;
        QTest::newRow("negative zero") << -0.0 << 0.0;
    }
    void fromDouble()
    {
        QFETCH(double, value);
        QFETCH(double, same);
        const Decimal d = Decimal::fromDouble(value);
        QCOMPARE(d, Decimal::fromDouble(same));
        // QCOMPARE takes doubles as equal within about one part in 1e12, so this line alone would
        // let 0.30000000000000004 pass for 0.3.
        QCOMPARE(d.toDouble(), same);
        QCOMPARE(TextFormat::decimal(d.toDouble()), TextFormat::decimal(value));
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
