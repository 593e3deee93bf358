/*
 * Looks up the folder of the shipped files at each call, so a change by setFolder() takes effect
 * at once.
 */
#include "shippedfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ShippedFiles {

namespace {

QString &folderSetting()
{
    static QString folder;
    return folder;
}

} // namespace

QString folderFor(const QString &programFolder)
{
    const QDir programs(programFolder);
    // "/usr/bin" gives "/usr/share/hetong"; cleanPath() resolves the ".." in the text alone,
    // without following links.
    const QString installed
        = QDir::cleanPath(programs.absoluteFilePath(QStringLiteral("../share/hetong")));
    if (QFileInfo(installed).isDir())
        return installed;
    return QDir::cleanPath(programs.absolutePath());
}

QString folder()
{
    if (!folderSetting().isEmpty())
        return folderSetting();
    // Needs the QCoreApplication object to exist, unless setFolder() has named a folder.
    return folderFor(QCoreApplication::applicationDirPath());
}

QString path(const QString &name)
{
    return QDir(folder()).filePath(name);
}

void setFolder(const QString &folder)
{
    folderSetting() = folder;
}

} // namespace ShippedFiles
