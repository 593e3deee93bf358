#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A Windows initialisation file held as its lines: section and key names are
// compared without regard to case, the bytes on disk are GBK. A value is read
// as written, backslashes included ("C:\temp", "MYPC\new"), unless it is in
// double quotes: then \\, \", \n, \r and \uXXXX (a UTF-16 code) inside are
// escapes. Values are written the same way: quoted only when a line could not
// carry them as they are (line breaks, characters GBK cannot hold, blanks at
// either end).
class IniFile
{
public:
    static IniFile fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    bool hasSection(const QString &section) const;
    // nullopt-like: *found tells whether the key is present (possibly empty).
    QString value(const QString &section, const QString &key, bool *found = nullptr) const;
    // The keys of a section, as the file spells them, in file order.
    QStringList keys(const QString &section) const;
    // Rewrites the section with the given keys in order, keeping its header's
    // spelling and any other keys it had after them; adds the section when
    // missing.
    void writeSection(const QString &section, const QList<QPair<QString, QString>> &values);

    // A value as a line of the file holds it, and back.
    static QString escape(const QString &value);
    static QString unescape(const QString &text);

private:
    int findSection(const QString &section) const;
    int sectionEnd(int header) const;

    QStringList m_lines;
};
