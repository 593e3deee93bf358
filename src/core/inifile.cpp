/*
 * Holds an INI file as a list of lines and reads and edits values directly on those lines, so that
 * comments and unknown keys outlive a change. Bytes are decoded once on loading and encoded once
 * on saving; in between, each lookup finds its section by scanning the lines again, so no index
 * has to follow an edit. Values go through unescape() when read and escape() when written: a
 * change to one needs the matching change to the other.
 */
#include "inifile.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

// An empty result does not tell "[]" from a line that is no header, which is why findSection()
// asks isSectionLine() first. Blanks inside the brackets go too: "[ Main ]" gives "Main".
QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']'))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

bool isSectionLine(const QString &line)
{
    const QString t = line.trimmed();
    return t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']');
}

// Whether GBK holds the character and gives it back unchanged.
bool gbkHolds(QChar c)
{
    if (c.unicode() < 0x80)
        return true;
    if (c.isSurrogate())
        return false;
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(QStringView(&c, 1));
    if (encoder.hasError() || bytes.isEmpty())
        return false;
    // Decoding back catches a character that the codec replaced by another without reporting an
    // error.
    QStringDecoder decoder("GBK");
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back.size() == 1 && back.at(0) == c;
}

// One round trip for the whole text. It spares escape() the test by character, which sets up
// codecs for each one, unless something in the text really does not fit.
bool gbkHoldsAll(const QString &text)
{
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes) == text && !decoder.hasError();
}

// A value in double quotes as a whole: the form escape() writes.
bool isQuoted(QStringView text)
{
    // A lone quote mark is both first and last character; without the length test it would count
    // as quoted.
    return text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"');
}

} // namespace

// Text without the UTF-8 mark is taken as GBK, or as the local 8-bit encoding where Qt offers no
// GBK codec. The encoding found is not remembered: a file read as UTF-8 is written by toBytes() as
// GBK.
IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile f;
    QByteArray data = bytes;
    QString text;
    if (data.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(data.mid(3));
    } else {
        QStringDecoder gbk("GBK");
        text = gbk.isValid() ? gbk.decode(data) : QString::fromLocal8Bit(data);
    }
    // A byte-order mark inside the text carries nothing, and GBK could not
    // write it back: a section line starting with one would be lost.
    text.remove(QChar(0xFEFF));
    // The pair must go first: replacing single \r before it would turn \r\n into two breaks and
    // put an empty line after each line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    f.m_lines = text.split(u'\n');
    // A final line break leaves an empty piece: "a\nb\n" splits into "a", "b" and "". Dropping it
    // balances the break toBytes() puts at the end, so the file does not grow with each save.
    if (!f.m_lines.isEmpty() && f.m_lines.last().isEmpty())
        f.m_lines.removeLast();
    return f;
}

QByteArray IniFile::toBytes() const
{
    QString text = m_lines.join(QStringLiteral("\r\n"));
    text += QStringLiteral("\r\n");
    QStringEncoder gbk("GBK");
    return gbk.isValid() ? QByteArray(gbk.encode(text)) : text.toLocal8Bit();
}

// Gives the first match or -1; a second section of the same name is reached neither by reading nor
// by writing.
int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (isSectionLine(m_lines[i])
            && sectionName(m_lines[i]).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The index just past the section: that of the next header, or the number of lines for the last
// section.
int IniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && !isSectionLine(m_lines[i]))
        ++i;
    return i;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

// The first line with the key wins. *found is cleared before anything else, so it is right on each
// early return.
QString IniFile::value(const QString &section, const QString &key, bool *found) const
{
    if (found)
        *found = false;
    const int header = findSection(section);
    if (header < 0)
        return QString();
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString &line = m_lines[i];
        // The first "=" splits the line, so "a=b=c" holds "b=c" under "a". A semicolon makes a
        // comment only at the start of the line; after the "=" it belongs to the value.
        const int eq = line.indexOf(u'=');
        if (eq < 0 || line.trimmed().startsWith(u';'))
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            *found = true;
        // Trimming comes before unescape(), so blanks inside double quotes are kept.
        return unescape(line.mid(eq + 1).trimmed());
    }
    return QString();
}

// A key that stands twice in the section is listed twice, though value() returns the first.
QStringList IniFile::keys(const QString &section) const
{
    QStringList found;
    const int header = findSection(section);
    if (header < 0)
        return found;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString &line = m_lines[i];
        const int eq = line.indexOf(u'=');
        if (eq < 0 || line.trimmed().startsWith(u';'))
            continue;
        found << line.left(eq).trimmed();
    }
    return found;
}

// With a=1 and b=2 in the section, writing a=3 and c=4 leaves a=3, c=4, b=2. Section and key names
// are written as given; only values are escaped.
void IniFile::writeSection(const QString &section, const QList<QPair<QString, QString>> &values)
{
    QStringList body;
    for (const auto &kv : values)
        body << kv.first + u'=' + escape(kv.second);

    int header = findSection(section);
    if (header < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << u'[' + section + u']';
        m_lines << body;
        return;
    }
    const int end = sectionEnd(header);
    // Keep lines of the section that are not among the keys written.
    QStringList kept;
    for (int i = header + 1; i < end; ++i) {
        const QString &line = m_lines[i];
        const int eq = line.indexOf(u'=');
        // Blank lines are dropped because one is put back before the next header below; keeping
        // them would add another with each write.
        if (line.trimmed().isEmpty())
            continue;
        if (eq >= 0) {
            // A comment such as "; a=1" gives the name "; a" here, so writing the key a leaves it
            // in place.
            const QString k = line.left(eq).trimmed();
            const bool ours = std::any_of(values.begin(), values.end(), [&](const auto &kv) {
                return kv.first.compare(k, Qt::CaseInsensitive) == 0;
            });
            if (ours)
                continue;
        }
        kept << line;
    }
    QStringList replacement = body + kept;
    if (end < m_lines.size())
        replacement << QString();
    m_lines = m_lines.mid(0, header + 1) + replacement + m_lines.mid(end);
}

QString IniFile::escape(const QString &value)
{
    // A value is written as it is, backslashes and all, as a person or an
    // older installation writes one, unless a line cannot carry it: a line
    // break or another control character, a character GBK cannot hold (an
    // emoji, say), blanks at either end (reading trims them), or double
    // quotes around the whole. Such a value is written in double quotes, with
    // \\, \", \n, \r and \uXXXX (each half of a surrogate pair apart) for
    // what a line cannot carry.
    const bool allGbk = gbkHoldsAll(value);
    // A tab within a value may stay as it is; one at either end is caught by the comparison with
    // trimmed() below.
    const auto unfit = [allGbk](QChar c) {
        return c == u'\n' || c == u'\r' || (c.unicode() < 0x20 && c != u'\t')
            || (!allGbk && !gbkHolds(c));
    };
    // A value that already has quotes around it needs a second pair, or unescape() would strip its
    // own: "hi" is written as "\"hi\"". Quotes elsewhere, as in say "hi", do not matter.
    const bool quoted = isQuoted(value) || value.trimmed().size() != value.size()
        || std::any_of(value.begin(), value.end(), unfit);
    if (!quoted)
        return value;
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'"')
            out += QStringLiteral("\\\"");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (unfit(c))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += u'"';
    return out;
}

// A backslash that starts no known escape is copied as it stands, so "C:\temp" in quotes still
// gives C:\temp.
QString IniFile::unescape(const QString &text)
{
    if (!isQuoted(text))
        return text;
    const QStringView inner = QStringView(text).mid(1, text.size() - 2);
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == u'\\' && i + 1 < inner.size()) {
            const QChar n = inner[i + 1];
            if (n == u'\\' || n == u'"') {
                out += n;
                ++i;
                continue;
            }
            if (n == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (n == u'r') {
                out += u'\r';
                ++i;
                continue;
            }
            // i + 5 is the index of the last hex digit, so an escape that ends the text still
            // counts, while one cut short is copied literally.
            if (n == u'u' && i + 5 < inner.size()) {
                const QStringView hex = inner.mid(i + 2, 4);
                // The digits are checked one by one because toUShort() in base 16 would also take
                // "0x1f".
                const bool isHex = std::all_of(hex.begin(), hex.end(), [](QChar h) {
                    return (h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f')
                        || (h >= u'A' && h <= u'F');
                });
                if (isHex) {
                    out += QChar(char16_t(hex.toUShort(nullptr, 16)));
                    i += 5;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}
