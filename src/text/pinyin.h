#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Pinyin initials, the search key of goods names: 合同管理系统 -> htglxt.
//
// Works on GBK bytes. A Chinese character gives the first letter of its
// Mandarin reading (lower case, one reading per character). ASCII letters,
// digits and ! " # $ % & ( ) * + - . : < > ? @ [ ] ^ stay as they are;
// full-width letters, digits, parentheses and brackets become ASCII; Greek
// letters become Latin ones (Φ -> ph); enumerated numbers such as ①, ⑿, ⒈,
// ㈠ and Ⅻ become their number. Everything else gives nothing.
namespace Pinyin {

// The reading of one character given as its GBK bytes and their count (1 or
// 2): "zhong" for 中, "A" for A, "12" for ⑿, "ph" for Φ; empty when it has
// none. Two bytes that do not form a double-byte code (lead 0x81-0xFE, trail
// 0x40-0xFE) are read as their first byte alone.
QByteArray reading(const char *bytes, int count);

// The first letter of that reading, or '\0' when the reading is empty.
char initial(const char *bytes, int count);

// The initials of a GBK text. A byte from 0x81 up with at least one byte
// after it is taken together with that byte, whatever it is.
QByteArray initialsOfGbk(QByteArrayView gbk);

// The initials of a text. Characters that GBK cannot encode give nothing.
QString initials(const QString &text);

// Compares two texts in the order a Chinese reader expects of a list of
// names: blanks, then punctuation and symbols, then digits, then Chinese
// characters by their reading (北京 before 南京 before 上海), those without
// a reading after them, then Latin letters, then other scripts. Letter case
// and full-width forms count only when the texts are otherwise equal (a
// before A before Ａ before b); texts equal in all of that are ordered by
// their code units, so two different texts never compare equal. Characters
// with the same reading follow their GBK order. Returns <0, 0 or >0.
int compareInPinyinOrder(QStringView a, QStringView b);

} // namespace Pinyin
