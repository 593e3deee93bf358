#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where a program keeps its settings file and its embedded database.
//
// Portable (a settings file named after the program beside it, or the marker
// file hetong.portable in its folder, which the build tree has): both beside
// the program, the database in the folder "data" there. Installed (neither):
// the settings file in $XDG_CONFIG_HOME/hetong (~/.config/hetong) and the
// database in $XDG_DATA_HOME/hetong (~/.local/share/hetong). The folders are
// made readable by their owner only when something is written to them.
struct SettingsLocation
{
    QString settingsFile;
    QString dataFolder;
    bool portable = true;

    // The name of the file that makes a program folder portable.
    static QString markerName();

    // The place of the program programFile (its settings file named after it,
    // "client.exe" -> "client.ini"); the environment gives HOME and the XDG
    // folders.
    static SettingsLocation forProgram(const QString &programFile,
                                       const QProcessEnvironment &env
                                       = QProcessEnvironment::systemEnvironment());

    // A settings file named outright: the database folder "data" beside it.
    static SettingsLocation beside(const QString &settingsFile);
};
