/*
 * Checks amountInCapitals(), which turns an amount, given as text or as a double, into Chinese
 * capital numerals. Each _data slot fills a table of inputs and exact expected strings, and Qt
 * Test then runs the slot of the same name once per row. The rows share no state, so each one pins
 * a single rule of the conversion on its own. Text that is refused is expected to give an empty
 * string.
 */
#include "amountcapitals.h"

#include <QTest>

#include <limits>

// Qt Test pairs the slots by name: a slot that uses QFETCH needs a partner with the same name plus
// _data, and the partner is not run as a test itself.
class TestAmountCapitals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void amounts_data();
    void amounts();
    void longIntegerParts_data();
    void longIntegerParts();
    void signsAndMalformedText_data();
    void signsAndMalformedText();
    void numbers_data();
    void numbers();
};

void TestAmountCapitals::amounts_data()
{
    // clang-format off
    QTest::addColumn<QString>("amount");
    // The column names and types have to match the QFETCH calls in amounts(). A plain string
    // literal in a row goes into a QString column decoded as UTF-8.
    QTest::addColumn<QString>("capitals");

    // The printed forms the contract relies on.
    QTest::newRow("empty") << "" << "整";
    // A zero integer part writes no digit but keeps its 元. Without any integer digit, as in ".5"
    // below, the 元 goes too.
    QTest::newRow("0") << "0" << "元整";
    QTest::newRow("0.5") << "0.5" << "元伍角整";
    // The zero in the tenths place writes nothing itself; it waits and comes out as 零 in front of
    // 伍分.
    QTest::newRow("0.05") << "0.05" << "元零伍分";
    QTest::newRow("1") << "1" << "壹元整";
    QTest::newRow("10") << "10" << "壹拾元整";
    QTest::newRow("101") << "101" << "壹佰零壹元整";
    QTest::newRow("1000.5") << "1000.5" << "壹仟元伍角整";
    QTest::newRow("1000.50") << "1000.50" << "壹仟元伍角整";
    QTest::newRow("1010") << "1010" << "壹仟零壹拾元整";
    QTest::newRow("10001") << "10001" << "壹万零壹元整";
    QTest::newRow("100000") << "100000" << "壹拾万元整";
    QTest::newRow("100010") << "100010" << "壹拾万零壹拾元整";
    // The upper group 101 gives 壹佰零壹 and then 万. The four zeros after it write neither a digit nor
    // a 零.
    QTest::newRow("1010000") << "1010000" << "壹佰零壹万元整";
    QTest::newRow("12345.67") << "12345.67" << "壹万贰仟叁佰肆拾伍元陆角柒分";
    QTest::newRow("100.05") << "100.05" << "壹佰元零伍分";
    QTest::newRow("10.50") << "10.50" << "壹拾元伍角整";
    QTest::newRow("3500.25") << "3500.25" << "叁仟伍佰元贰角伍分";
    QTest::newRow("100000000") << "100000000" << "壹亿元整";
    // The digits split into 1, 0001 and 0000. The zeros in front of the second 1 shrink to a
    // single 零 after 亿, and the last group leaves only 元.
    QTest::newRow("100010000") << "100010000" << "壹亿零壹万元整";
    QTest::newRow("110000000") << "110000000" << "壹亿壹仟万元整";
    QTest::newRow("1000000000") << "1000000000" << "壹拾亿元整";
    QTest::newRow("1234567890") << "1234567890" << "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元整";
    // Digits past the cents are neither rounded nor cut off: the third 9 follows 分 without a unit.
    // 整 is missing because the cents digit is not zero.
    QTest::newRow("9.999") << "9.999" << "玖元玖角玖分玖";
    // The cents digit is zero here, so 整 ends the text although a 5 follows it; that zero is the 零
    // before 伍.
    QTest::newRow("1.205") << "1.205" << "壹元贰角零伍整";
    // Leading zeros are not stripped. They come out as one 零 before the first digit that is not
    // zero.
    QTest::newRow("0500") << "0500" << "零伍佰元整";
    QTest::newRow("5.") << "5." << "伍元整";
    QTest::newRow(".5") << ".5" << "伍角整";

    // Zeros around the point: the pending zero carries over into the
    // fraction, but never puts 零 in front of 角.
    QTest::newRow("10.5") << "10.5" << "壹拾元伍角整";
    QTest::newRow("10.05") << "10.05" << "壹拾元零伍分";
    QTest::newRow("101.01") << "101.01" << "壹佰零壹元零壹分";
    QTest::newRow("1.00") << "1.00" << "壹元整";
    QTest::newRow("0.00") << "0.00" << "元整";
    QTest::newRow("0.10") << "0.10" << "元壹角整";
    QTest::newRow("1.0005") << "1.0005" << "壹元零伍整";

    // Group units with zeros on either side of them.
    QTest::newRow("10000") << "10000" << "壹万元整";
    QTest::newRow("1000000") << "1000000" << "壹佰万元整";
    QTest::newRow("100100") << "100100" << "壹拾万零壹佰元整";
    QTest::newRow("1000010000") << "1000010000" << "壹拾亿零壹万元整";
    QTest::newRow("1000000001") << "1000000001" << "壹拾亿零壹元整";
    QTest::newRow("9999999999.99")
        << "9999999999.99" << "玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";

    // Leading zeros up to the ten-thousands place write no 万.
    QTest::newRow("01234") << "01234" << "零壹仟贰佰叁拾肆元整";
    // With no digit other than zero there is nothing for a pending 零 to precede, so the result is
    // the same as for "0".
    QTest::newRow("00000") << "00000" << "元整";
    // clang-format on
}

void TestAmountCapitals::amounts()
{
    QFETCH(QString, amount);
    QFETCH(QString, capitals);
    QCOMPARE(amountInCapitals(amount), capitals);
}

void TestAmountCapitals::longIntegerParts_data()
{
    // clang-format off
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("capitals");

    QTest::newRow("11 digits") << "10000000000" << "壹佰亿元整";
    QTest::newRow("12345678901")
        << "12345678901" << "壹佰贰拾叁亿肆仟伍佰陆拾柒万捌仟玖佰零壹元整";
    // The units repeat above 亿: the thirteenth digit from the right is written as 万 followed by 亿.
    QTest::newRow("13 digits") << "1000000000000" << "壹万亿元整";
    QTest::newRow("14 digits") << "10000000000000" << "壹拾万亿元整";
    QTest::newRow("zero hundred-millions") << "1000100000000" << "壹万零壹亿元整";
    // The hundred-millions group is 0000, yet 亿 must still be written because 壹万 belongs to it.
    // The 零 then comes after 亿, not before it.
    QTest::newRow("zero ten-thousands") << "1000000010000" << "壹万亿零壹万元整";
    // Sixteen integer digits are the most that is accepted; the fraction does not count towards
    // them.
    QTest::newRow("16 digits")
        << "9999999999999999.5"
        << "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元伍角整";
    // QCOMPARE takes a null and an empty QString as equal, so these rows ask for no text at all.
    // An empty input differs from a refused one, as it gives 整.
    QTest::newRow("17 digits") << "10000000000000000" << QString();
    QTest::newRow("17 digits negative") << "-10000000000000000" << QString();
    // clang-format on
}

void TestAmountCapitals::longIntegerParts()
{
    QFETCH(QString, amount);
    QFETCH(QString, capitals);
    QCOMPARE(amountInCapitals(amount), capitals);
}

void TestAmountCapitals::signsAndMalformedText_data()
{
    // clang-format off
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("capitals");

    QTest::newRow("negative") << "-100" << "负壹佰元整";
    QTest::newRow("negative fraction") << "-0.05" << "负元零伍分";
    QTest::newRow("negative no integer") << "-.5" << "负伍角整";
    // 负 is written only when some digit is not zero, so a negative zero reads like a plain one.
    QTest::newRow("negative zero") << "-0" << "元整";
    QTest::newRow("negative zero with fraction") << "-0.00" << "元整";
    QTest::newRow("blanks around") << " 1000.5\t" << "壹仟元伍角整";

    // A minus, with or without a point, needs at least one digit.
    QTest::newRow("lone minus") << "-" << QString();
    QTest::newRow("minus and point") << "-." << QString();
    QTest::newRow("double minus") << "--5" << QString();
    QTest::newRow("minus inside") << "5-" << QString();
    QTest::newRow("plus") << "+5" << QString();
    QTest::newRow("thousands separator") << "1,000" << QString();
    QTest::newRow("comma as point") << "1000,5" << QString();
    QTest::newRow("two points") << "1.2.3" << QString();
    QTest::newRow("blank inside") << "1 000" << QString();
    QTest::newRow("exponent") << "1E5" << QString();
    QTest::newRow("letters") << "abc" << QString();
    QTest::newRow("trailing letter") << "12a" << QString();
    // QChar::isDigit() is true for these digits and for the Arabic-Indic ones below, so a check
    // built on it would let both rows through.
    QTest::newRow("full-width digits") << "１２" << QString();
    QTest::newRow("Arabic-Indic digits") << "١٢" << QString();
    QTest::newRow("capitals") << "壹佰" << QString();
    // clang-format on
}

void TestAmountCapitals::signsAndMalformedText()
{
    QFETCH(QString, amount);
    QFETCH(QString, capitals);
    QCOMPARE(amountInCapitals(amount), capitals);
}

void TestAmountCapitals::numbers_data()
{
    // clang-format off
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("capitals");

    QTest::newRow("whole") << 1000.0 << "壹仟元整";
    QTest::newRow("fraction") << 3500.25 << "叁仟伍佰元贰角伍分";
    // Written with 15 significant digits, so binary noise does not show.
    QTest::newRow("sum with noise") << 0.1 + 0.2 << "元叁角整";
    // The cents digit is zero and the 5 is kept without a unit, just as for the text "1.005".
    QTest::newRow("not rounded to cents") << 1.005 << "壹元零伍整";
    QTest::newRow("negative") << -12.5 << "负壹拾贰元伍角整";
    QTest::newRow("zero") << 0.0 << "元整";
    // This value has 16 digits before the point, one more than are written, so it would take an
    // exponent, which is refused. As text, 16 digits are still accepted.
    QTest::newRow("needs an exponent") << 1e15 << QString();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QString();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QString();
    // clang-format on
}

void TestAmountCapitals::numbers()
{
    QFETCH(double, amount);
    QFETCH(QString, capitals);
    // The fetched amount is a double, so this call takes the number path instead of the text path
    // used by the slots above.
    QCOMPARE(amountInCapitals(amount), capitals);
}

// The checks need no event loop and no widgets, so the program runs without an application object.
QTEST_APPLESS_MAIN(TestAmountCapitals)
#include "tst_amountcapitals.moc"
