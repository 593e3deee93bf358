#pragma once

#include <QString>

// Amount in Chinese capital numerals (大写), as printed on a contract beside
// the amount in figures: "12345.67" -> 壹万贰仟叁佰肆拾伍元陆角柒分.
//
// The argument is digits, optionally followed by "." and further digits,
// either the shortest decimal form of a number or the text as typed (trailing
// zeros such as "1000.50" are fine). Blanks around the text are ignored.
// The result ends in 整 unless it holds 分; the empty text gives 整 and "0"
// gives 元整.
//
// Beyond that form:
// - A leading "-" writes 负 in front of the capitals of the rest ("-100" ->
//   负壹佰元整); a negative zero ("-0", "-0.00") is written without 负.
// - Integer parts of 11 to 16 digits continue the 万/亿 cycle with the same
//   rules: 拾亿, 佰亿, 仟亿, 万亿, 拾万亿, 佰万亿, 仟万亿
//   ("12345678901" -> 壹佰贰拾叁亿肆仟伍佰陆拾柒万捌仟玖佰零壹元整).
//   Integer parts of more than 16 digits give an empty text.
// - Any other text (a plus sign, a second point, thousands separators,
//   blanks inside, an exponent, letters, non-ASCII digits, a lone "-") gives
//   an empty text, never part of an amount.
// - Leading zeros are written as the rules give them: "0500" -> 零伍佰元整.
//   A zero in the ten-thousands place with nothing written before it writes
//   no 万 ("01234" -> 零壹仟贰佰叁拾肆元整).
QString amountInCapitals(const QString &amount);

// The same for a number, written first in the general decimal form. A value
// that is not finite, or whose decimal form needs an exponent (1e15 and up,
// below 0.00001), gives an empty text.
QString amountInCapitals(double amount);
