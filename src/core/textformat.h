#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Dates, times and numbers as every screen writes and reads them.
namespace TextFormat {

inline constexpr const char dateFormat[] = "yyyy-MM-dd";
inline constexpr const char timeFormat[] = "H:mm:ss";

QString date(const QDate &d);
QString time(const QTime &t);
// The date alone when the time of day is midnight, else date and time.
QString dateTime(const QDateTime &dt);

// A date text ("2024-03-05", also "2024-3-5"), optionally followed by a time
// ("9:05:00" or "9:05"); blanks around are ignored. Nothing when it is not a
// valid date.
std::optional<QDateTime> parseDateTime(const QString &text);
std::optional<QDate> parseDate(const QString &text);

// The dates every database of the system keeps (SQL Server's datetime
// begins in 1753). Every date a command stores or compares lies in them.
inline constexpr int firstYear = 1753;
inline constexpr int lastYear = 9999;
bool isStorableDate(const QDate &d);
// parseDateTime and parseDate for a date a command stores or compares:
// nothing, as for a text that is no date, outside the years above.
std::optional<QDateTime> parseStorableDateTime(const QString &text);
std::optional<QDate> parseStorableDate(const QString &text);

// What a command does with the date of a field it reads below.
enum class DateUse {
    Condition, // compares it (a list's condition) or takes it as typed (a receipt)
    Save, // stores it with a contract
};
// A date typed into the field named label, by the one rule for every date a
// command stores or compares. A blank text is no date and no fault: no
// condition, an empty column. Any other text is the date and time that
// parseStorableDateTime reads; when it reads none, the result is nothing and
// *message, unless it already names an earlier field's fault, names the field
// and the text and says what follows:
//   Condition: 签订日期从“2024-02-30”不是有效的日期，请按 2024-03-05 的格式输入！
//   Save:      签订日期“2024-02-30”不是有效的日期，不能保存！
std::optional<QDateTime>
dateField(const QString &text, const QString &label, DateUse use, QString *message);

// A text as it is stored: without NUL characters, which PostgreSQL refuses in
// a text, and without halves of surrogate pairs, which are no characters and
// have no UTF-8 form. The text itself (a null text stays null) when it has
// neither.
QString storableText(const QString &text);

// The general decimal form: rounded to 15 significant digits, no trailing
// zeros or point, "." as the point, no exponent from 0.00001 up to 15 integer
// digits (3 * 1.1 -> "3.3", 2 * 0.5 -> "1", 0 -> "0").
QString decimal(double value);
// A decimal number as typed: optional sign, digits with an optional point,
// optional exponent, blanks around. Nothing for an empty text, any other
// text, or a value that is not finite.
std::optional<double> parseDecimal(const QString &text);
// A whole number in the signed 32-bit range: optional minus, decimal digits.
std::optional<int> parseInt32(const QString &text);

} // namespace TextFormat
