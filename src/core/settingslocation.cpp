/*
 * Derives the paths of the settings file and database folder from the program's path, the
 * environment and the files that exist, and creates nothing itself. forProgram() leaves the
 * portable layout to beside() and builds the XDG paths otherwise.
 */
#include "settingslocation.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString appFolder = QStringLiteral("hetong");

// The program file without ".exe", in any letter case.
QString programBase(const QString &programFile)
{
    QString base = QFileInfo(programFile).fileName();
    // Only this ending is cut, so "client.v2" stays whole, where completeBaseName() would shorten
    // it to "client".
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    return base;
}

// An XDG base folder: the variable when it holds an absolute path (a relative
// one is ignored, as the XDG rules say), otherwise the default under HOME.
QString
baseFolder(const QProcessEnvironment &env, const QString &variable, const QString &underHome)
{
    const QString value = env.value(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // HOME is taken from the environment passed in, so a caller can direct the result; the
    // process's own home folder is the fallback.
    QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath();
    return QDir::cleanPath(QDir(home).filePath(underHome));
}

} // namespace

QString SettingsLocation::markerName()
{
    return QStringLiteral("hetong.portable");
}

SettingsLocation SettingsLocation::forProgram(const QString &programFile,
                                              const QProcessEnvironment &env)
{
    const QFileInfo program(programFile);
    const QDir programFolder(program.absolutePath());
    const QString fileName = programBase(programFile) + QStringLiteral(".ini");
    const QString besideProgram = programFolder.filePath(fileName);
#ifdef Q_OS_WIN
    const bool portable = true;
#else
    // Either file is enough, so putting a settings file beside an installed program also moves the
    // place of its database.
    const bool portable = QFileInfo::exists(besideProgram)
        || QFileInfo::exists(programFolder.filePath(markerName()));
#endif
    if (portable)
        return beside(besideProgram);

    // The settings file carries the program's name but the data folder does not: programs with
    // different names have separate settings and share one database folder.
    SettingsLocation where;
    where.portable = false;
    where.settingsFile
        = QDir(baseFolder(env, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config")))
              .filePath(appFolder + u'/' + fileName);
    where.dataFolder
        = QDir(baseFolder(env, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share")))
              .filePath(appFolder);
    return where;
}

SettingsLocation SettingsLocation::beside(const QString &settingsFile)
{
    // portable keeps its default of true here.
    SettingsLocation where;
    where.settingsFile = settingsFile;
    where.dataFolder
        = QDir(QFileInfo(settingsFile).absolutePath()).filePath(QStringLiteral("data"));
    return where;
}
