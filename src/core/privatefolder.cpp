#include "privatefolder.h"

#include <QDir>
#include <QFileInfo>

bool makePrivateFolder(const QString &folder)
{
    const QFileInfo fi(folder);
    if (fi.isDir())
        return true;
    const QString parent = fi.absolutePath();
    if (parent == fi.absoluteFilePath() || !makePrivateFolder(parent))
        return false;
    // Another program may make it at the same moment: what counts is that
    // it exists afterwards.
    QDir().mkdir(fi.absoluteFilePath(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFileInfo(folder).isDir();
}
