#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// poppler-utils read the PDF files the client writes, independently of Qt.
namespace PdfTools {

inline QString run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess p;
    p.start(program, arguments);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of every page, in reading order.
inline QString text(const QString &pdf, bool *ok)
{
    return run(QStringLiteral("pdftotext"),
               { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") }, ok);
}

// The words with their boxes in points, as XHTML.
inline QString wordBoxes(const QString &pdf, bool *ok)
{
    return run(QStringLiteral("pdftotext"),
               { QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                 QStringLiteral("-") },
               ok);
}

inline QString fonts(const QString &pdf, bool *ok)
{
    return run(QStringLiteral("pdffonts"), { pdf }, ok);
}

} // namespace PdfTools
