/*
 * Picks icons and type names for file dialogs from the MIME type that the name's extension
 * suggests, without reading file contents.
 */
#include "nameiconprovider.h"

#include <QFileInfo>

QIcon NameIconProvider::icon(const QFileInfo &info) const
{
    if (!info.isFile())
        return icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
    // Passing just the name with MatchExtension keeps the lookup away from the file itself.
    const QMimeType mime = m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    QIcon themed = QIcon::fromTheme(mime.iconName());
    // Tries the broader icon of the type's family before settling for the plain file icon.
    if (themed.isNull())
        themed = QIcon::fromTheme(mime.genericIconName());
    return themed.isNull() ? icon(QFileIconProvider::File) : themed;
}

QString NameIconProvider::type(const QFileInfo &info) const
{
    // The toolkit's catalogue leaves these two in English.
    if (info.isRoot())
        return QStringLiteral("驱动器");
    if (info.isDir())
        return QStringLiteral("文件夹");
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType mime = m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (mime.isDefault())
        return QStringLiteral("文件");
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}
