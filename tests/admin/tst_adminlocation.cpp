// Which settings file the admin tool reads when none is named: a copy of the
// tool in a folder of its own, with or without the client's settings file or
// the portable marker beside it, and a temporary HOME.

#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class TestAdminLocation : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QStringList err; // lines
    };

    static Run
    run(const QString &program, const QProcessEnvironment &env, const QStringList &arguments)
    {
        const ProgramRun p = ProgramRun::start(program, arguments, QByteArray(), env);
        return { p.exitCode, p.out, p.err.split(u'\n', Qt::SkipEmptyParts) };
    }

    // The tool copied into folder, as an installed program would sit there.
    static QString copyAdmin(const QString &folder)
    {
        const QString source
            = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hetong-admin"));
        const QString target = QDir(folder).filePath(QStringLiteral("hetong-admin"));
        if (!QFile::copy(source, target))
            return QString();
        return target;
    }

    static QProcessEnvironment environment(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        return env;
    }

    static QString line(const QString &settingsFile)
    {
        return QStringLiteral("设置文件：") + QDir::toNativeSeparators(settingsFile);
    }

private Q_SLOTS:
    // The first line on standard error names the file; a Driver no backend
    // has stops the tool before any database is touched. {home} and {prog}
    // stand for the temporary HOME and the tool's folder.
    void namesTheFileItRead_data()
    {
        QTest::addColumn<QStringList>("besideProgram");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("settingsFile");

        QTest::newRow("installed")
            << QStringList() << QString() << QStringLiteral("{home}/.config/hetong/hetong.ini");
        QTest::newRow("installed, XDG_CONFIG_HOME")
            << QStringList() << QStringLiteral("{home}/cfg")
            << QStringLiteral("{home}/cfg/hetong/hetong.ini");
        QTest::newRow("the admin tool's own name is no settings file")
            << QStringList { QStringLiteral("hetong-admin.ini") } << QString()
            << QStringLiteral("{home}/.config/hetong/hetong.ini");
        QTest::newRow("client's settings beside it")
            << QStringList { QStringLiteral("hetong.ini") } << QStringLiteral("{home}/cfg")
            << QStringLiteral("{prog}/hetong.ini");
        QTest::newRow("marker beside it")
            << QStringList { QStringLiteral("hetong.portable") } << QStringLiteral("{home}/cfg")
            << QStringLiteral("{prog}/hetong.ini");
    }
    void namesTheFileItRead()
    {
        QFETCH(QStringList, besideProgram);
        QFETCH(QString, configHome);
        QFETCH(QString, settingsFile);

        QTemporaryDir home, folder;
        QVERIFY(home.isValid() && folder.isValid());
        const QString admin = copyAdmin(folder.path());
        QVERIFY(!admin.isEmpty());
        const auto x = [&](QString text) {
            return text.replace(QStringLiteral("{home}"), home.path())
                .replace(QStringLiteral("{prog}"), folder.path());
        };
        for (const QString &name : std::as_const(besideProgram)) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment env = environment(home.path());
        if (!configHome.isEmpty())
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), x(configHome));

        const Run r = run(
            admin, env,
            { QStringLiteral("--driver"), QStringLiteral("nosuch"), QStringLiteral("check") });
        QVERIFY2(r.exitCode == 2, qPrintable(r.err.join(u'\n')));
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(r.err.first(), line(x(settingsFile)));
        QVERIFY2(r.err.join(u'\n').contains(QStringLiteral("nosuch")),
                 qPrintable(r.err.join(u'\n')));
        // Reading made nothing.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral(".config"))));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral(".local"))));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("data"))));
    }

    // An installed tool makes the embedded database in the XDG data folder,
    // each folder it makes for its owner only, and nothing beside itself.
    void installedDatabaseInDataFolder()
    {
        QTemporaryDir home, folder;
        QVERIFY(home.isValid() && folder.isValid());
        const QString admin = copyAdmin(folder.path());
        QVERIFY(!admin.isEmpty());
        QProcessEnvironment env = environment(home.path());
        const QString dataHome = home.filePath(QStringLiteral("share"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);

        const Run r = run(admin, env, { QStringLiteral("init-db") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err.join(u'\n')));
        QCOMPARE(r.err.value(0), line(home.filePath(QStringLiteral(".config/hetong/hetong.ini"))));
        QVERIFY(QFileInfo::exists(dataHome + QStringLiteral("/hetong/hetong.db")));
        const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        for (const QString &made : { dataHome, dataHome + QStringLiteral("/hetong") })
            QCOMPARE(QFile::permissions(made) & all, owner);
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("hetong-admin") });
    }
};

QTEST_GUILESS_MAIN(TestAdminLocation)
#include "tst_adminlocation.moc"
