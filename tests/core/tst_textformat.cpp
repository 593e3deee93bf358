/*
 * Pins down how numbers and dates turn into text and back. Most tests are pairs: a _data() method
 * fills a table, and the method of the same name runs once per row on one function of TextFormat.
 * Refused input is an empty optional, not zero or a default date. dateField() adds a message to
 * that, so its table carries both the expected value and the expected text.
 */
#include "textformat.h"

#include <QTest>

using namespace TextFormat;

// Lets a test table hold DateUse values, as the column "use" of dateFields_data() does.
Q_DECLARE_METATYPE(TextFormat::DateUse)

class TestTextFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The text has up to 15 significant digits with trailing zeros dropped, which hides binary
    // residue: 3 * 1.1 is 3.3000000000000003 and shows as 3.3. Other rows mark where the exponent
    // form begins: 123456789012345 is still written out but 1e15, with its 16 digits, is not;
    // 0.00001 is written out but 0.0000015 is not.
    void decimalForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 x 1.1") << 3 * 1.1 << "3.3";
        QTest::newRow("2 x 0.5") << 2 * 0.5 << "1";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("no rounding to cents") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
        QTest::newRow("large") << 123456789012345.0 << "123456789012345";
        QTest::newRow("small") << 0.00001 << "0.00001";
        QTest::newRow("tiny") << 0.0000015 << "1.5E-6";
        QTest::newRow("huge") << 1e15 << "1E15";
        QTest::newRow("money") << 12345.6 << "12345.6";
    }
    void decimalForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(decimal(value), text);
    }

    // Surrounding blanks, tabs and line ends are dropped, but what is left must be one whole
    // number in ASCII digits. Empty text is no number, so it can be told from a typed 0. The value
    // in a refused row is a filler that parsingNumbers() does not look at.
    void parsingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "12" << true << 12.0;
        QTest::newRow("decimal") << "3.30" << true << 3.3;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("sign") << "-2.5" << true << -2.5;
        QTest::newRow("exponent") << "1E15" << true << 1e15;
        QTest::newRow("blanks") << " 7 " << true << 7.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("comma") << "1,5" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("full-width digits") << "１２" << false << 0.0;
        QTest::newRow("plus") << "+1.5" << true << 1.5;
        QTest::newRow("two signs") << "+-1" << false << 0.0;
        QTest::newRow("sign alone") << "-" << false << 0.0;
        QTest::newRow("point alone") << "." << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("signed exponent") << "-2.5e-3" << true << -0.0025;
        QTest::newRow("too large") << "1e400" << false << 0.0;
        QTest::newRow("tabs and line ends") << "\t3\r\n" << true << 3.0;
        QTest::newRow("blank inside") << "1 2" << false << 0.0;
    }
    void parsingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto v = parseDecimal(text);
        QCOMPARE(v.has_value(), ok);
        if (ok)
            QCOMPARE(*v, value);
    }

    // An invalid QDateTime() stands for refusal. A date without a time means midnight, and
    // one-digit months, days and hours are taken. 2024-02-29 passes while 2023-02-29 does not, so
    // the calendar is checked and not just the range of each part.
    void parsingDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("date") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        QTest::newRow("short parts") << "2024-3-5" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        QTest::newRow("with time")
            << "2024-03-05 9:05:00" << QDateTime(QDate(2024, 3, 5), QTime(9, 5));
        QTest::newRow("time no seconds")
            << "2024-03-05 13:45" << QDateTime(QDate(2024, 3, 5), QTime(13, 45));
        QTest::newRow("leap day") << "2024-02-29" << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("no leap day") << "2023-02-29" << QDateTime();
        QTest::newRow("month 13") << "2024-13-01" << QDateTime();
        QTest::newRow("bad time") << "2024-03-05 25:00:00" << QDateTime();
        QTest::newRow("slashes") << "2024/03/05" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("text") << "明天" << QDateTime();
    }
    void parsingDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto v = parseDateTime(text);
        QCOMPARE(v.has_value(), expected.isValid());
        if (v)
            QCOMPARE(*v, expected);
    }

    // The one rule for a date field that a command stores or compares: the
    // years every database keeps, a blank field as no date, the first fault
    // named, and the message of the use.
    void dateFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DateUse>("use");
        QTest::addColumn<QString>("earlier"); // a fault named before
        QTest::addColumn<QDateTime>("expected");
        QTest::addColumn<QString>("message");
        const QDateTime none;
        // The two wordings differ in their end: a condition asks for another entry and shows the
        // format, a save says that it cannot be done. The leading 到 is the field label that
        // dateFields() passes in.
        const auto asked = [](const QString &text) {
            return QStringLiteral("到“%1”不是有效的日期，请按 2024-03-05 的格式输入！").arg(text);
        };
        const auto refused = [](const QString &text) {
            return QStringLiteral("到“%1”不是有效的日期，不能保存！").arg(text);
        };
        const DateUse c = DateUse::Condition;
        const DateUse s = DateUse::Save;
        // A blank field gives no value and no message, whereas a fault gives no value but a
        // message. The message is thus what tells a caller the two apart.
        QTest::newRow("empty: no date") << "" << c << "" << none << "";
        QTest::newRow("blanks: no date") << "   " << s << "" << none << "";
        QTest::newRow("a date") << " 2024-3-5 " << c << ""
                                << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "";
        QTest::newRow("time kept")
            << "2024-03-05 9:05" << s << "" << QDateTime(QDate(2024, 3, 5), QTime(9, 5)) << "";
        // The limits are inclusive at both ends. SQL Server's datetime type begins on this day, so
        // 1752-12-31, a real date, is refused for either use.
        QTest::newRow("first day of 1753")
            << "1753-01-01" << s << "" << QDateTime(QDate(1753, 1, 1), QTime(0, 0)) << "";
        QTest::newRow("last second of 9999")
            << "9999-12-31 23:59:59" << c << "" << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))
            << "";
        QTest::newRow("1752, condition") << "1752-12-31" << c << "" << none << asked("1752-12-31");
        QTest::newRow("1752, save") << "1752-12-31" << s << "" << none << refused("1752-12-31");
        QTest::newRow("year 10000") << "10000-01-01" << s << "" << none << refused("10000-01-01");
        QTest::newRow("year 1") << "0001-01-01" << c << "" << none << asked("0001-01-01");
        QTest::newRow("30 February") << "2024-02-30" << s << "" << none << refused("2024-02-30");
        QTest::newRow("hour 25") << "2024-03-05 25:00" << c << "" << none
                                 << asked("2024-03-05 25:00");
        QTest::newRow("slashes") << "2024/03/05" << c << "" << none << asked("2024/03/05");
        QTest::newRow("words") << "下个月" << s << "" << none << refused("下个月");
        QTest::newRow("earlier fault kept")
            << "下个月" << c << "从: earlier" << none << "从: earlier";
        // A date is still returned although a fault stands from before, so a caller checking
        // several fields must look at the message, not at the last value.
        QTest::newRow("good date, earlier fault kept")
            << "2024-03-05" << c << "从: earlier" << QDateTime(QDate(2024, 3, 5), QTime(0, 0))
            << "从: earlier";
    }
    void dateFields()
    {
        QFETCH(QString, text);
        QFETCH(DateUse, use);
        QFETCH(QString, earlier);
        QFETCH(QDateTime, expected);
        QFETCH(QString, message);
        // Starts with the earlier fault, since one message can serve several fields in turn and
        // dateField() must leave a filled one alone.
        QString m = earlier;
        const std::optional<QDateTime> v = dateField(text, QStringLiteral("到"), use, &m);
        QCOMPARE(v.has_value(), expected.isValid());
        if (v)
            QCOMPARE(*v, expected);
        QCOMPARE(m, message);
    }

    // dateTime() leaves midnight out, so a plain date reads as typed; a time of exactly 0:00:00
    // therefore looks the same as no time. time() writes the hour without a leading zero.
    void datesAsText()
    {
        QCOMPARE(date(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
        QCOMPARE(time(QTime(9, 5, 0)), QStringLiteral("9:05:00"));
        QCOMPARE(dateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("2024-03-05"));
        QCOMPARE(dateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 9))),
                 QStringLiteral("2024-03-05 14:00:09"));
    }

    // Stricter than parseDecimal(): a blank in front of the digits is refused. 2147483647 is 2^31
    // - 1, the largest 32-bit value, and one more is refused instead of wrapping round.
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("digits") << "740596" << true;
        QTest::newRow("leading zeros") << "007" << true;
        QTest::newRow("minus") << "-5" << true;
        QTest::newRow("max") << "2147483647" << true;
        QTest::newRow("overflow") << "2147483648" << false;
        QTest::newRow("letter") << "12a" << false;
        QTest::newRow("blank") << " 12" << false;
        QTest::newRow("empty") << "" << false;
    }
    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(parseInt32(text).has_value(), ok);
    }
};

QTEST_APPLESS_MAIN(TestTextFormat)
#include "tst_textformat.moc"
