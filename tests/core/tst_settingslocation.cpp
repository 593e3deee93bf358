/*
 * Checks which settings file and data folder a program is given, and that settings saved there
 * come back. The place is worked out from the program's path, the files beside it and an
 * environment passed in, so the tests build temporary folders and an environment of their own and
 * stay out of the real home folder. place() compares the resulting SettingsLocation directly;
 * installedSettingsSaveAndLoad() hands it to TGlobal, saves, and checks the modes on disk before a
 * second TGlobal reads the file.
 */
#include "settingslocation.h"
#include "tglobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The paths of a table row name the temporary folders by these words.
QString expand(QString text, const QString &home, const QString &program, const QString &other)
{
    // text is a copy, so the caller's string stays as it is. A text without any of the words comes
    // back unchanged: "cfg" stays relative, which the row for relative XDG paths needs.
    text.replace(QStringLiteral("{home}"), home);
    text.replace(QStringLiteral("{prog}"), program);
    text.replace(QStringLiteral("{else}"), other);
    return text;
}

// Opening for writing creates the file, and the destructor closes it empty. A failing QVERIFY
// returns from this helper alone: the failure is recorded, but the calling test runs on.
void touch(const QString &file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class TestSettingsLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Which place a program gets, by what lies beside it and what the
    // environment holds. {home}, {prog} (the program's folder) and {else} (another
    // folder) stand for temporary folders; "-" leaves a variable unset.
    void place_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("besideProgram");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("dataFolder");

        // Where HOME alone leads an installed hetong: unset, empty and relative XDG variables all
        // come down to these two paths.
        const QString installedIni = QStringLiteral("{home}/.config/hetong/hetong.ini");
        const QString installedData = QStringLiteral("{home}/.local/share/hetong");
        QTest::newRow("installed, XDG unset") << "hetong" << QStringList() << "-"
                                              << "-" << false << installedIni << installedData;
        QTest::newRow("installed, XDG empty") << "hetong" << QStringList() << ""
                                              << "" << false << installedIni << installedData;
        QTest::newRow("installed, XDG set")
            << "hetong" << QStringList() << "{else}/cfg"
            << "{else}/share" << false << "{else}/cfg/hetong/hetong.ini"
            << "{else}/share/hetong";
        QTest::newRow("installed, XDG relative is ignored")
            << "hetong" << QStringList() << "cfg"
            << "share" << false << installedIni << installedData;
        // The two variables act separately: the settings move to {else} while the data stays under
        // {home}.
        QTest::newRow("installed, only the config folder set")
            << "hetong" << QStringList() << "{else}/cfg"
            << "-" << false << "{else}/cfg/hetong/hetong.ini" << installedData;
        // Neither name counts: the match is on the whole file name, so hetong.ini.bak is not taken
        // for hetong.ini.
        QTest::newRow("installed, another program's file beside it")
            << "hetong" << QStringList { "client.ini", "hetong.ini.bak" } << "-"
            << "-" << false << installedIni << installedData;
        QTest::newRow("installed, named after the program")
            << "client" << QStringList() << "-"
            << "-" << false << "{home}/.config/hetong/client.ini" << installedData;
        // A file beside the program outranks the XDG variables, which are set here to show that
        // they are passed over.
        QTest::newRow("settings file beside it")
            << "hetong" << QStringList { "hetong.ini" } << "{else}/cfg"
            << "{else}/share" << true << "{prog}/hetong.ini"
            << "{prog}/data";
        QTest::newRow("marker beside it")
            << "hetong" << QStringList { "hetong.portable" } << "{else}/cfg"
            << "{else}/share" << true << "{prog}/hetong.ini"
            << "{prog}/data";
        QTest::newRow("marker and settings file")
            << "hetong" << QStringList { "hetong.portable", "hetong.ini" } << "-"
            << "-" << true << "{prog}/hetong.ini"
            << "{prog}/data";
        // The marker is called hetong.portable whatever the program is called, while the settings
        // file follows the program: client gives client.ini. The installed row for client shows
        // the same split, with hetong as the folder's name.
        QTest::newRow("marker, another program's name")
            << "client" << QStringList { "hetong.portable" } << "-"
            << "-" << true << "{prog}/client.ini"
            << "{prog}/data";
    }
    void place()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, besideProgram);
        QFETCH(QString, configHome);
        QFETCH(QString, dataHome);
        QFETCH(bool, portable);
        QFETCH(QString, settingsFile);
        QFETCH(QString, dataFolder);

        QTemporaryDir home, programFolder, other;
        QVERIFY(home.isValid() && programFolder.isValid() && other.isValid());
        const auto x = [&](const QString &text) {
            return expand(text, home.path(), programFolder.path(), other.path());
        };
        for (const QString &name : std::as_const(besideProgram))
            touch(programFolder.filePath(name));

        // Starts empty rather than from the system environment, so the HOME and XDG variables of
        // whoever runs the test cannot decide the result. Leaving a variable out and setting it to
        // "" are separate cases, which is why "-" is needed.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        if (configHome != QLatin1String("-"))
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), x(configHome));
        if (dataHome != QLatin1String("-"))
            env.insert(QStringLiteral("XDG_DATA_HOME"), x(dataHome));

        const SettingsLocation where
            = SettingsLocation::forProgram(programFolder.filePath(program), env);
        QCOMPARE(where.portable, portable);
        QCOMPARE(QDir::cleanPath(where.settingsFile), x(settingsFile));
        QCOMPARE(QDir::cleanPath(where.dataFolder), x(dataFolder));
        // Finding the place makes nothing.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral(".config"))));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral(".local"))));
        QVERIFY(!QFileInfo::exists(programFolder.filePath(QStringLiteral("data"))));
    }

    // An installed program's settings: saved into folders made for their
    // owner only, the file readable by its owner only, read back from there;
    // the database lives in the data folder and no earlier file is looked
    // for beside the settings.
    void installedSettingsSaveAndLoad()
    {
        QTemporaryDir home, programFolder;
        QVERIFY(home.isValid() && programFolder.isValid());
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        const SettingsLocation where
            = SettingsLocation::forProgram(programFolder.filePath(QStringLiteral("hetong")), env);
        QVERIFY(!where.portable);

        {
            // The block ends this object's life before the file is read again below, so the second
            // TGlobal can only know what was saved.
            TGlobal settings(where);
            QCOMPARE(settings.filePath(), where.settingsFile);
            QCOMPARE(settings.dataFolder(), where.dataFolder);
            QCOMPARE(settings.sqliteFile(),
                     home.filePath(QStringLiteral(".local/share/hetong/hetong.db")));
            QCOMPARE(settings.legacySqliteFile(), QString());
            settings.str_server = QStringLiteral("服务器一");
            QString error;
            QVERIFY2(settings.saveTo(&error), qPrintable(error));
        }
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto folderMode = owner | QFileDevice::ExeOwner;
        // QFile::permissions() also reports what the current user may do, in separate User flags.
        // Masking with these nine bits leaves the plain mode: 0600 for the file, 0700 for the
        // folders.
        const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        for (const char *folder : { ".config", ".config/hetong" })
            QCOMPARE(QFile::permissions(home.filePath(QLatin1String(folder))) & all, folderMode);
        QCOMPARE(QFile::permissions(where.settingsFile) & all, owner);
        // A settings file here would make the next start portable, as the row "settings file
        // beside it" shows.
        QVERIFY(!QFileInfo::exists(programFolder.filePath(QStringLiteral("hetong.ini"))));

        TGlobal again(where);
        QCOMPARE(again.str_server, QStringLiteral("服务器一"));
    }

    // A settings file named outright keeps its database in "data" beside it,
    // and an earlier database beside the file is still found.
    void namedSettingsFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("other.ini"));
        // The file does not exist; the paths follow from its folder alone. The database is
        // hetong.db even though the settings file is other.ini.
        const TGlobal settings(file);
        QCOMPARE(settings.dataFolder(), dir.filePath(QStringLiteral("data")));
        QCOMPARE(settings.sqliteFile(), dir.filePath(QStringLiteral("data/hetong.db")));
        QCOMPARE(settings.legacySqliteFile(), dir.filePath(QStringLiteral("hetong.db")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
