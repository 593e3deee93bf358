#include "databasefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace {

QMutex g_mutex;
QStringList g_files; // one entry per connection, as absolute paths with the folder resolved

const char *const companions[] = { "", "-wal", "-shm", "-journal" };

// The folder with its links resolved (when it exists), so that two ways of
// naming one file compare equal. Only names are looked at; no file is opened.
QString resolvedFolder(const QString &folder)
{
    const QFileInfo fi(folder);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

QString resolved(const QString &file)
{
    const QFileInfo fi(file);
    return resolvedFolder(fi.absolutePath()) + u'/' + fi.fileName();
}

// Two names of one existing file (a link, another mount of the folder): the
// same device and inode, read with stat().
bool sameFile(const QString &a, const QString &b)
{
    std::error_code ec;
    const bool same
        = std::filesystem::equivalent(DatabaseFiles::fsPath(a), DatabaseFiles::fsPath(b), ec);
    return !ec && same;
}

bool samePath(const QString &a, const QString &b)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

} // namespace

namespace DatabaseFiles {

void add(const QString &databaseFile)
{
    const QString path = resolved(databaseFile);
    const QMutexLocker lock(&g_mutex);
    g_files << path;
}

void remove(const QString &databaseFile)
{
    const QString path = resolved(databaseFile);
    const QMutexLocker lock(&g_mutex);
    g_files.removeOne(path);
}

bool isInUse(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString candidate = resolved(path);
    const bool exists = QFileInfo::exists(candidate);
    const QMutexLocker lock(&g_mutex);
    for (const QString &file : std::as_const(g_files)) {
        for (const char *suffix : companions) {
            const QString companion = file + QLatin1String(suffix);
            if (samePath(candidate, companion) || (exists && sameFile(candidate, companion)))
                return true;
        }
    }
    return false;
}

bool holdsDatabase(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString candidate = resolvedFolder(folder);
    const QMutexLocker lock(&g_mutex);
    for (const QString &file : std::as_const(g_files)) {
        if (samePath(candidate, QFileInfo(file).path()))
            return true;
    }
    return false;
}

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace DatabaseFiles
