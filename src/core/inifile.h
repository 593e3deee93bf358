#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A Windows initialisation file held as its lines: section and key names are
// compared without regard to case, values may hold escaped line breaks, the
// bytes on disk are GBK. A character of a value that GBK cannot hold is
// written as \uXXXX (its UTF-16 code) and read back as that character.
class IniFile
{
public:
    static IniFile fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    bool hasSection(const QString &section) const;
    // nullopt-like: *found tells whether the key is present (possibly empty).
    QString value(const QString &section, const QString &key, bool *found = nullptr) const;
    // Rewrites the section with the given keys in order, keeping its header's
    // spelling and any other keys it had after them; adds the section when
    // missing.
    void writeSection(const QString &section, const QList<QPair<QString, QString>> &values);

    static QString escape(const QString &value);
    static QString unescape(const QString &text);

private:
    int findSection(const QString &section) const;
    int sectionEnd(int header) const;

    QStringList m_lines;
};
