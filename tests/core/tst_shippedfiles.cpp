/*
 * Checks which folder the shipped files are looked for in. folderFor() decides from what lies
 * around a program folder and is tested on small trees built in a temporary folder; setFolder()
 * overrides that choice for the whole process, and folder() and path() answer from it. Because the
 * choice outlives the call, the test of the override puts it back at its end.
 */
#include "shippedfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestShippedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Where the shipped files are for programs in <root>/bin, by what else the
    // root holds: folders end in "/", anything else is an empty file.
    void folderFor_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QString>("expected");

        QTest::newRow("program folder alone (portable, build tree)")
            << QStringList { QStringLiteral("bin/report/") } << "bin";
        QTest::newRow("installed: share/hetong beside bin")
            << QStringList { QStringLiteral("share/hetong/report/") } << "share/hetong";
        QTest::newRow("installed, nothing in share/hetong yet")
            << QStringList { QStringLiteral("share/hetong/") } << "share/hetong";
        // Both places exist here, so this row settles the order: share/hetong wins, and the
        // program folder is the fallback.
        QTest::newRow("installed wins over files beside the program")
            << QStringList { QStringLiteral("bin/report/"), QStringLiteral("share/hetong/") }
            << "share/hetong";
        QTest::newRow("share without hetong")
            << QStringList { QStringLiteral("share/other/") } << "bin";
        // A plain file of that name must not count, so a mere test for existence would give the
        // wrong folder.
        QTest::newRow("share/hetong a file, not a folder")
            << QStringList { QStringLiteral("share/hetong") } << "bin";
    }
    void folderFor()
    {
        QFETCH(QStringList, layout);
        QFETCH(QString, expected);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("bin")));
        for (const QString &entry : std::as_const(layout)) {
            if (entry.endsWith(u'/')) {
                QVERIFY(dir.mkpath(entry));
            } else {
                // QFile::open() creates no folders, so the parent comes first. For "share/hetong"
                // this makes share and then an empty file hetong in it.
                QVERIFY(dir.mkpath(QFileInfo(dir.filePath(entry)).path()));
                QFile f(dir.filePath(entry));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        const QString want = QDir::cleanPath(dir.filePath(expected));
        QCOMPARE(ShippedFiles::folderFor(dir.filePath(QStringLiteral("bin"))), want);
        // The same folder however the program folder is spelled.
        QCOMPARE(ShippedFiles::folderFor(dir.filePath(QStringLiteral("bin/"))), want);
        QCOMPARE(ShippedFiles::folderFor(dir.filePath(QStringLiteral("bin/../bin"))), want);
    }

    // The running program's folder unless another was named; an empty name
    // goes back to it.
    void setFolder()
    {
        // Taken before anything is overridden, and through folderFor() because the test program
        // may itself stand beside a share/hetong.
        const QString own = ShippedFiles::folderFor(QCoreApplication::applicationDirPath());
        QCOMPARE(ShippedFiles::folder(), own);
        QCOMPARE(ShippedFiles::path(QStringLiteral("help.html")),
                 QDir(own).filePath(QStringLiteral("help.html")));

        QTemporaryDir other;
        ShippedFiles::setFolder(other.path());
        QCOMPARE(ShippedFiles::folder(), other.path());
        QCOMPARE(ShippedFiles::path(QStringLiteral("report/sttz.hrt")),
                 other.path() + QStringLiteral("/report/sttz.hrt"));
        // Without this the setting would go on naming a folder that is deleted when this method
        // ends.
        ShippedFiles::setFolder(QString());
        QCOMPARE(ShippedFiles::folder(), own);
    }
};

QTEST_GUILESS_MAIN(TestShippedFiles)
#include "tst_shippedfiles.moc"
