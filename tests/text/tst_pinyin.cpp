/*
 * Checks the Pinyin functions on three levels: initials of Unicode text, the reading of a single
 * GBK code, and initials of raw GBK bytes. Tables pin single characters and the edges of the code
 * rows, and two loops sweep whole rows of codes. The last test takes lists already in the wanted
 * order and checks that the comparison puts them there. No state is shared between the slots, so
 * they can run in any order.
 */
#include "pinyin.h"

#include <QTest>

#include <algorithm>

class TestPinyin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initials_data();
    void initials();
    void readings_data();
    void readings();
    void gbkBytes_data();
    void gbkBytes();
    void pinyinSections_data();
    void pinyinSections();
    void commonHanziHaveReadings();
    void symbolRowsGiveNothing();
    void pinyinOrder_data();
    void pinyinOrder();
};

void TestPinyin::initials_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");

    QTest::newRow("empty") << "" << "";
    // Each hanzi gives the first letter of its reading and nothing else, so six characters give
    // six letters.
    QTest::newRow("hanzi") << "合同管理系统" << "htglxt";
    QTest::newRow("letters keep their case") << "ABC型号" << "ABCxh";
    QTest::newRow("mixed case") << "AbC中" << "AbCz";
    QTest::newRow("full-width parentheses") << "中国（北京）" << "zg(bj)";
    // Greek letters are read by name, and only the first letter of the reading is kept, here p.
    QTest::newRow("Greek letter") << "不锈钢管Φ25" << "bxggp25";
    QTest::newRow("hyphen kept") << "螺丝M8-20" << "lsM8-20";
    QTest::newRow("underscore dropped") << "钢板_3mm" << "gb3mm";
    QTest::newRow("full-width letter and digit") << "Ａ４纸" << "A4z";
    // The reading of ⑿ is 12, but as with hanzi only its first character goes into the initials.
    QTest::newRow("enumerated number") << "⑿号" << "1h";
    QTest::newRow("blank and slash dropped") << "A 1/2" << "A12";

    // One reading for characters with several.
    QTest::newRow("重") << "重庆" << "zq";
    // The reading is hang, not xing, so the initial is h whatever the word around the character.
    QTest::newRow("行") << "银行" << "yh";
    QTest::newRow("长") << "长度" << "zd";
    QTest::newRow("乐") << "音乐" << "yl";

    // Together this row and the next hold each ASCII punctuation mark once, so a mark that moves
    // from kept to dropped, or back, fails one of them.
    QTest::newRow("kept ASCII punctuation")
        << "!\"#$%&()*+-.:<>?@[]^" << "!\"#$%&()*+-.:<>?@[]^";
    QTest::newRow("dropped ASCII") << " '\t\n,/;=\\_`{|}~" << "";
    QTest::newRow("Chinese punctuation") << "、。，《》“”" << "";
    QTest::newRow("full-width brackets") << "（［Ａｚ０］）" << "([Az0])";
    // Full width does not simply follow ASCII: "!" is kept above, while its full-width form gives
    // nothing.
    QTest::newRow("other full-width ASCII") << "！＿＼｛～" << "";
    // The readings are 10, 1, 10, 10, 12 and 20, and the first digit of each makes 111112.
    QTest::newRow("enumerated numbers keep one digit") << "ⅹ①⑩㈩Ⅻ⒛" << "111112";
    QTest::newRow("Greek small and capital") << "αΩθψ" << "aotp";

    // Outside GBK: nothing, and no "?" in its place.
    QTest::newRow("emoji") << "a😀b" << "ab";
    QTest::newRow("Hangul") << "한국" << "";
    // The letter gives nothing here, although compareInPinyinOrder() sorts an accented letter as
    // its plain one.
    QTest::newRow("Latin with diaeresis") << "ä" << "";
    QTest::newRow("euro sign") << "€5" << "5";
    // A real question mark has to survive, so characters that cannot be encoded must not be
    // recognised by looking for "?" after the conversion.
    QTest::newRow("question mark itself") << "?" << "?";
    // clang-format on
}

void TestPinyin::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(Pinyin::initials(text), initials);
}

void TestPinyin::readings_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("bytes");
    // An empty reading stands for a code without one. readings() also derives the expected initial
    // from this column.
    QTest::addColumn<QByteArray>("reading");

    QTest::newRow("啊") << QByteArray("\xB0\xA1") << QByteArray("a");
    QTest::newRow("国") << QByteArray("\xB9\xFA") << QByteArray("guo");
    QTest::newRow("合") << QByteArray("\xBA\xCF") << QByteArray("he");
    QTest::newRow("同") << QByteArray("\xCD\xAC") << QByteArray("tong");
    QTest::newRow("中") << QByteArray("\xD6\xD0") << QByteArray("zhong");
    QTest::newRow("重") << QByteArray("\xD6\xD8") << QByteArray("zhong");
    QTest::newRow("行") << QByteArray("\xD0\xD0") << QByteArray("hang");
    QTest::newRow("长") << QByteArray("\xB3\xA4") << QByteArray("zhang");
    QTest::newRow("乐") << QByteArray("\xC0\xD6") << QByteArray("le");
    // ü is written as v, which keeps the readings within a to z as commonHanziHaveReadings()
    // demands.
    QTest::newRow("绿") << QByteArray("\xC2\xCC") << QByteArray("lv");
    QTest::newRow("GBK extension 丂") << QByteArray("\x81\x40") << QByteArray("kao");
    // The second byte is also the ASCII letter A. After a lead byte it has to be taken as part of
    // the code.
    QTest::newRow("trail below 0x80 癆") << QByteArray("\xB0\x41") << QByteArray("lao");
    QTest::newRow("unassigned code") << QByteArray("\xB0\x7F") << QByteArray();

    QTest::newRow("ⅹ") << QByteArray("\xA2\xAA") << QByteArray("10");
    // This code ends one run of numbers and the next code, in the row below, starts another at 1,
    // so an index off by one shows at once.
    QTest::newRow("⒛") << QByteArray("\xA2\xC4") << QByteArray("20");
    QTest::newRow("⑴") << QByteArray("\xA2\xC5") << QByteArray("1");
    // Twenty codes from 0xC5 to 0xD8 stand for 1 to 20: 0xC5 + 19 = 0xD8.
    QTest::newRow("⒇") << QByteArray("\xA2\xD8") << QByteArray("20");
    QTest::newRow("Ⅻ") << QByteArray("\xA2\xFC") << QByteArray("12");
    QTest::newRow("number row gap") << QByteArray("\xA2\xE3") << QByteArray();
    QTest::newRow("number row low trail") << QByteArray("\xA2\xA0") << QByteArray();

    // In this row the ASCII character is the trail byte less 0x80: 0xA8 - 0x80 = 0x28, which is
    // "(".
    QTest::newRow("（") << QByteArray("\xA3\xA8") << QByteArray("(");
    QTest::newRow("］") << QByteArray("\xA3\xDD") << QByteArray("]");
    QTest::newRow("Ａ") << QByteArray("\xA3\xC1") << QByteArray("A");
    QTest::newRow("ｚ") << QByteArray("\xA3\xFA") << QByteArray("z");
    // The same sum gives 0x5C, the backslash, which has no reading in ASCII either.
    QTest::newRow("＼") << QByteArray("\xA3\xDC") << QByteArray();
    QTest::newRow("！") << QByteArray("\xA3\xA1") << QByteArray();

    QTest::newRow("Α") << QByteArray("\xA6\xA1") << QByteArray("a");
    // The 24 capitals run from 0xA1 to 0xB8, and the small letters start at 0xC1, so θ, the
    // eighth, is 0xC8. The rows for 0xB9 and 0xD9 test the codes just past each run.
    QTest::newRow("Ω") << QByteArray("\xA6\xB8") << QByteArray("o");
    QTest::newRow("θ") << QByteArray("\xA6\xC8") << QByteArray("th");
    QTest::newRow("ψ") << QByteArray("\xA6\xD7") << QByteArray("ps");
    QTest::newRow("after capitals") << QByteArray("\xA6\xB9") << QByteArray();
    QTest::newRow("after small letters") << QByteArray("\xA6\xD9") << QByteArray();

    QTest::newRow("、") << QByteArray("\xA1\xA2") << QByteArray();
    QTest::newRow("〇") << QByteArray("\xA9\x96") << QByteArray();

    QTest::newRow("letter") << QByteArray("A") << QByteArray("A");
    QTest::newRow("circumflex") << QByteArray("^") << QByteArray("^");
    QTest::newRow("underscore") << QByteArray("_") << QByteArray();
    QTest::newRow("0x80") << QByteArray("\x80") << QByteArray();
    QTest::newRow("lone lead byte") << QByteArray("\xB0") << QByteArray();
    // A byte below 0x80 is a whole character, so the second byte is ignored even though the count
    // is 2.
    QTest::newRow("two ASCII bytes read the first") << QByteArray("AB") << QByteArray("A");
    // The literal is split because a hex escape takes in all hex digits that follow it; joined,
    // the 5 would become part of the escape.
    QTest::newRow("lead with low trail") << QByteArray("\x81" "5") << QByteArray();
    QTest::newRow("lead 0xFF") << QByteArray("\xFF\xA1") << QByteArray();
    QTest::newRow("trail 0xFF") << QByteArray("\xB0\xFF") << QByteArray();
    // clang-format on
}

void TestPinyin::readings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, reading);
    const int count = int(bytes.size());
    QCOMPARE(Pinyin::reading(bytes.constData(), count), reading);
    // An empty reading goes with a zero character. The case is split because front() must not be
    // called on an empty QByteArray.
    QCOMPARE(Pinyin::initial(bytes.constData(), count), reading.isEmpty() ? '\0' : reading.front());
}

void TestPinyin::gbkBytes_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QByteArray>("initials");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("two hanzi") << QByteArray("\xD6\xD0\xB9\xFA") << QByteArray("zg");
    // A high byte takes the next byte with it, even a digit that is then lost.
    QTest::newRow("low trail swallowed") << QByteArray("\xB0" "12") << QByteArray("2");
    // 0xFF starts no valid code but still takes the A with it, so only B is left.
    QTest::newRow("lead 0xFF swallows") << QByteArray("\xFF" "AB") << QByteArray("B");
    QTest::newRow("bad trail swallowed") << QByteArray("\xD6\xFF" "C") << QByteArray("C");
    QTest::newRow("lone lead at the end") << QByteArray("ab\xB0") << QByteArray("ab");
    // 0x80 is the one high byte that takes nothing with it: the A after it is read as usual.
    QTest::newRow("0x80 stands alone") << QByteArray("\x80" "A") << QByteArray("A");
    // The length is given because the constructor would otherwise stop at the zero byte and the b
    // would never be tested.
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QByteArray("ab");
    // clang-format on
}

void TestPinyin::gbkBytes()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QByteArray, initials);
    // Raw bytes go in directly, so broken sequences can be tested that would not come from
    // encoding a QString.
    QCOMPARE(Pinyin::initialsOfGbk(gbk), initials);
}

// The common hanzi are sorted by pinyin in GBK: the first and the last
// character of each initial's run catch an index that is off by a code.
void TestPinyin::pinyinSections_data()
{
    // clang-format off
    QTest::addColumn<QString>("firstAndLast");
    // There are no rows for i, u and v, since no pinyin syllable begins with them.
    QTest::addColumn<QString>("initials");

    QTest::newRow("a") << "啊澳" << "aa";
    QTest::newRow("b") << "芭怖" << "bb";
    QTest::newRow("c") << "擦错" << "cc";
    QTest::newRow("d") << "搭堕" << "dd";
    QTest::newRow("e") << "蛾贰" << "ee";
    QTest::newRow("f") << "发咐" << "ff";
    QTest::newRow("g") << "噶过" << "gg";
    QTest::newRow("h") << "哈祸" << "hh";
    QTest::newRow("j") << "击骏" << "jj";
    QTest::newRow("k") << "喀阔" << "kk";
    QTest::newRow("l") << "垃络" << "ll";
    QTest::newRow("m") << "妈穆" << "mm";
    QTest::newRow("n") << "拿诺" << "nn";
    QTest::newRow("o") << "哦沤" << "oo";
    QTest::newRow("p") << "啪瀑" << "pp";
    QTest::newRow("q") << "期群" << "qq";
    QTest::newRow("r") << "然弱" << "rr";
    QTest::newRow("s") << "撒所" << "ss";
    QTest::newRow("t") << "塌唾" << "tt";
    QTest::newRow("w") << "挖误" << "ww";
    QTest::newRow("x") << "昔迅" << "xx";
    QTest::newRow("y") << "压孕" << "yy";
    QTest::newRow("z") << "匝座" << "zz";
    // clang-format on
}

void TestPinyin::pinyinSections()
{
    QFETCH(QString, firstAndLast);
    QFETCH(QString, initials);
    QCOMPARE(Pinyin::initials(firstAndLast), initials);
}

// Every hanzi of the GB2312 block (lead 0xB0-0xF7, trail 0xA1-0xFE, without
// the five unassigned codes at the end of row 0xD7) has a plain reading.
void TestPinyin::commonHanziHaveReadings()
{
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            // Trail bytes 0xFA to 0xFE are the five unassigned codes. That leaves 72 * 94 - 5 =
            // 6763 hanzi to check.
            if (lead == 0xD7 && trail >= 0xFA)
                continue;
            const char bytes[2] = { char(lead), char(trail) };
            const QByteArray r = Pinyin::reading(bytes, 2);
            // The code in hex is the failure message. It is a named variable so that the pointer
            // from constData() stays valid in both checks below.
            const QByteArray where = QByteArray(bytes, 2).toHex();
            // Six letters is the length of the longest syllables, such as zhuang.
            QVERIFY2(!r.isEmpty() && r.size() <= 6, where.constData());
            for (char c : r)
                QVERIFY2(c >= 'a' && c <= 'z', where.constData());
        }
    }
}

// Punctuation, kana, Cyrillic, pinyin and zhuyin letters, box drawing and the
// last row have no reading.
void TestPinyin::symbolRowsGiveNothing()
{
    // Rows 0xA2, 0xA3 and 0xA6 are left out because their numbers, full-width characters and Greek
    // letters do have readings.
    for (int lead : { 0xA1, 0xA4, 0xA5, 0xA7, 0xA8, 0xA9, 0xFE }) {
        // The trail starts at 0x40, the lowest in GBK, because some symbols lie below 0xA1, such
        // as 〇 at 0xA9 0x96.
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char bytes[2] = { char(lead), char(trail) };
            QVERIFY2(Pinyin::reading(bytes, 2).isEmpty(), QByteArray(bytes, 2).toHex().constData());
        }
    }
}

void TestPinyin::pinyinOrder_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("ordered");

    // 厦 comes before 上, so it is not sorted as xia, which would put it after every s.
    QTest::newRow("cities") << QStringList { "北京", "南京", "厦门", "上海" };
    QTest::newRow("shorter first") << QStringList { "北", "北京", "北京市" };
    // 中国 comes before 中华 because the first characters tie and guo sorts before hua.
    QTest::newRow("by reading, not by stroke or code") << QStringList { "阿里", "八", "中", "中国", "中华" };
    QTest::newRow("one reading, GBK order") << QStringList { "北", "背", "被" };
    // The order of the groups is blank, punctuation, digits, hanzi with a reading, hanzi outside
    // GBK, Latin letters, Greek letters. 北京 therefore comes before "a", although its reading
    // starts with b.
    QTest::newRow("groups")
        << QStringList { " 空格", "（有限）", "-", "1号", "北京", "𠀀", "a", "Beijing", "α" };
    // Width and case are both ignored at first, so the last three texts compare as a3, a4 and a5.
    QTest::newRow("digits by value, full width as ASCII")
        << QStringList { "1", "２", "3", "A3纸", "Ａ４纸", "a5" };
    // Bei comes before beijing because length decides before case does. Between equal letters the
    // small one comes first.
    QTest::newRow("case only between equal texts")
        << QStringList { "bei", "Bei", "beijing", "Beijing", "BEIJING" };
    QTest::newRow("accented letter as its letter") << QStringList { "eb", "éclair", "ed" };
    // These differ only in the width of the A. They still must not compare as equal, or two
    // different texts would count as one.
    QTest::newRow("equal but for the code units") << QStringList { "A1", "Ａ1" };
    // clang-format on
}

// Every pair of the list compares as its places say, both ways round, so a
// database may sort with it; every text equals itself only.
void TestPinyin::pinyinOrder()
{
    QFETCH(QStringList, ordered);
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        QCOMPARE(Pinyin::compareInPinyinOrder(ordered[i], ordered[i]), 0);
        // Comparing all pairs, not just neighbours, also catches an order that runs in a circle. A
        // list of nine texts gives 36 pairs.
        for (qsizetype j = i + 1; j < ordered.size(); ++j) {
            const QByteArray pair = (ordered[i] + u' ' + ordered[j]).toUtf8();
            QVERIFY2(Pinyin::compareInPinyinOrder(ordered[i], ordered[j]) < 0, pair.constData());
            QVERIFY2(Pinyin::compareInPinyinOrder(ordered[j], ordered[i]) > 0, pair.constData());
        }
    }
    QStringList shuffled(ordered.crbegin(), ordered.crend());
    // The comparison has to be strict: with <= a text would come before itself, which std::sort
    // does not allow.
    std::sort(shuffled.begin(), shuffled.end(), [](const QString &a, const QString &b) {
        return Pinyin::compareInPinyinOrder(a, b) < 0;
    });
    // std::sort may swap equal elements, but no two texts here are equal, so there is just one
    // correct result.
    QCOMPARE(shuffled, ordered);
}

QTEST_APPLESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
