// The settings file under crashes and damage: a save killed at any moment
// leaves the old or the new file whole; a damaged or missing file gives the
// defaults and the login window still logs in; a value GBK cannot hold is
// written so that it reads back unchanged.

#include "inifile.h"
#include "passwordhash.h"
#include "reliabilitytally.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "tglobal.h"
#include "tloginfm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// The argument that turns this same program into the saving child. main() looks for it before Qt
// Test sees the command line.
const char saverOption[] = "--save-in-a-loop";

// One of two large settings, told apart by the server and the default texts.
void fill(TGlobal &s, int which)
{
    s.str_server = which ? QStringLiteral("server-B") : QStringLiteral("server-A");
    // 150000 characters at two GBK bytes each make a value of about 300000 bytes, so a save takes
    // long enough for a kill to land inside it.
    s.strcjxx = QString(150000, which ? QChar(u'乙') : QChar(u'甲'));
    // The line break inside the value has to survive a format that keeps one value per line.
    s.strbxsm = QStringLiteral("第%1版\n保修一年").arg(which);
}

// A file that cannot be opened gives the same empty array as an empty file. killedWhileSaving()
// first checks that neither reference is empty, so a file missing after a kill matches neither and
// counts as lost.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child process: saves the two settings in turn until it is killed.
int saveInALoop(const QString &path)
{
    TGlobal settings(path);
    for (qint64 i = 0;; ++i) {
        fill(settings, int(i % 2));
        if (!settings.saveTo(nullptr))
            return 1;
        // Printed only after one complete save, so the parent's kill falls in the loop and not in
        // the start-up. Standard output is a pipe here and is buffered; without the flush the line
        // would stay in the child and the parent's wait would run out.
        if (i == 0) {
            std::fputs("saving\n", stdout);
            std::fflush(stdout);
        }
    }
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

    ReliabilityTally m_tally;

    // The settings a file written by fill(which) holds.
    static QByteArray expected(const QString &dir, int which)
    {
        // The reference goes through the same saveTo() as the child's file, so the two can be
        // compared byte for byte. An empty result means that the save failed. The file stays in
        // dir, and killedWhileSaving() copies expected0.ini as its starting file.
        const QString path = dir + QStringLiteral("/expected%1.ini").arg(which);
        TGlobal s(path);
        fill(s, which);
        if (!s.saveTo(nullptr))
            return QByteArray();
        return contentOf(path);
    }

private Q_SLOTS:
    void initTestCase() { PasswordHash::useMinimalCostForTests(); }
    void cleanupTestCase() { m_tally.record(QStringLiteral("tst_settingsfile")); }

    // Each round starts a child that saves without pause, kills it at a random moment and compares
    // the file with the two references. All rounds use one path, so a child begins with whatever
    // the previous kill left.
    void killedWhileSaving()
    {
        QTemporaryDir dir;
        const QByteArray a = expected(dir.path(), 0);
        const QByteArray b = expected(dir.path(), 1);
        QVERIFY(!a.isEmpty() && !b.isEmpty() && a != b);
        const QString path = dir.filePath(QStringLiteral("hetong.ini"));
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("expected0.ini")), path));

        auto *random = QRandomGenerator::global();
        for (int round = 0; round < 25; ++round) {
            QProcess saver;
            saver.start(QCoreApplication::applicationFilePath(),
                        { QString::fromLatin1(saverOption), path });
            QVERIFY(saver.waitForStarted());
            QVERIFY2(saver.waitForReadyRead(20000), "the saving process never started saving");
            // Waits 0 to 19999 microseconds, so the kills are spread over different points of a
            // save.
            QThread::usleep(random->bounded(20000));
            saver.kill(); // SIGKILL: no chance to finish the write
            QVERIFY(saver.waitForFinished());
            ++m_tally.faults;

            const QByteArray now = contentOf(path);
            if (now != a && now != b) {
                // Counted before QFAIL, because QFAIL returns from the test function.
                ++m_tally.lost;
                QFAIL(qPrintable(QStringLiteral("round %1: the file is cut (%2 bytes)")
                                     .arg(round)
                                     .arg(now.size())));
            }
            // Equal bytes show that the file is whole; loading it also shows that the settings
            // read back with the server and texts that belong together.
            const TGlobal read(path);
            const int which = now == a ? 0 : 1;
            QCOMPARE(read.str_server,
                     which ? QStringLiteral("server-B") : QStringLiteral("server-A"));
            QCOMPARE(read.strcjxx.size(), 150000);
            QCOMPARE(read.strbxsm, QStringLiteral("第%1版\n保修一年").arg(which));
        }
    }

    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind"); // 0 bytes as given, 1 missing, 2 a directory
        QTest::addColumn<QString>("server"); // str_server read from it
        QTest::addColumn<QString>("strmj");

        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        QRandomGenerator random(20240305);
        QByteArray noise(4096, '\0');
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("random bytes") << noise << 0 << "127.0.0.1"
                                      << "是";

        QByteArray cut = QStringEncoder("GBK").encode(
            QStringLiteral("[Judge]\r\nstrmj=否\r\nstr_server=主服务器"));
        // The four characters of the server name take eight bytes in GBK. Chopping one leaves
        // three characters and a lone lead byte. The line before it is intact, so strmj must still
        // be read as 否.
        cut.chop(1); // in the middle of the last character
        QTest::newRow("GBK cut short") << cut << 0 << QString() << "否";

        QByteArray big;
        big.reserve(10 * 1024 * 1024 + 100);
        const QByteArray line = QByteArray(98, 'x') + "\r\n";
        big += "[Other]\r\n";
        // Each filler line is 100 bytes, and the loop stops at the first size of 10485760 or more.
        // The [Judge] section comes after it, so the reader has to get through all the filler to
        // find the server; strmj is not in the file and keeps its default.
        while (big.size() < 10 * 1024 * 1024)
            big += line;
        big += "[Judge]\r\nstr_server=big-server\r\n";
        QTest::newRow("10 MB") << big << 0 << "big-server"
                               << "是";

        QTest::newRow("only nul bytes") << QByteArray(1000, '\0') << 0 << "127.0.0.1"
                                        << "是";
        QTest::newRow("missing") << QByteArray() << 1 << "127.0.0.1"
                                 << "是";
        QTest::newRow("a directory") << QByteArray() << 2 << "127.0.0.1"
                                     << "是";
    }
    void damagedFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QFETCH(QString, server);
        QFETCH(QString, strmj);
        ++m_tally.badInputs;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hetong.ini"));
        if (kind == 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        } else if (kind == 2) {
            QVERIFY(QDir().mkdir(path));
        }

        TGlobal settings(path);
        QCOMPARE(settings.str_server.left(server.size()), server);
        QCOMPARE(settings.strmj, strmj);
        QCOMPARE(settings.dbDriver, QStringLiteral("sqlite"));
        QCOMPARE(settings.sqliteFile(), dir.filePath(QStringLiteral("data/hetong.db")));

        // The client goes on: the login window opens and the built-in
        // operator logs in to the embedded database in the data folder.
        ScriptedPrompter prompter;
        // The session is global. Without the reset, the loginOk set by an earlier row would
        // satisfy the check below even if this login failed.
        session() = Session();
        Tdbhouse db(QStringLiteral("settingsfile"));
        Tloginfm login(nullptr, &settings, &db);
        login.show();
        QVERIFY(login.isVisible());
        login.serverField()->setText(QStringLiteral("127.0.0.1"));
        login.codeField()->setText(QStringLiteral("admin"));
        login.passwordField()->setText(QStringLiteral("123456"));
        login.login();
        QCOMPARE(prompter.messages, QStringList());
        QVERIFY(session().loginOk);
        QCOMPARE(login.result(), int(QDialog::Accepted));

        // Saving writes a good file, or says why it cannot.
        if (kind == 2) {
            QVERIFY(!settings.save());
            // The prompter was checked to be empty after the login, so this one message comes from
            // save().
            QCOMPARE(prompter.messages.size(), 1);
            QVERIFY2(prompter.lastMessage().startsWith(QStringLiteral("无法写入设置文件")),
                     qPrintable(prompter.lastMessage()));
            QVERIFY(QFileInfo(path).isDir());
        } else {
            settings.strcjxx = QStringLiteral("甲方");
            QVERIFY(settings.save());
            const TGlobal again(path);
            QCOMPARE(again.strcjxx, QStringLiteral("甲方"));
            // The server must come back as it was loaded from the damaged file, whatever that was,
            // so saving one changed text does not alter the rest.
            QCOMPARE(again.str_server, settings.str_server);
        }
    }

    // Every value of the file is GBK; a value holding what GBK cannot is written
    // in quotes with that escaped.
    void valuesOutsideGbk_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("emoji") << QStringLiteral("甲方😀公司")
                               << QStringLiteral("\"甲方\\ud83d\\ude00公司\"");
        QTest::newRow("emoji alone") << QStringLiteral("🏭") << QStringLiteral("\"\\ud83c\\udfed\"");
        QTest::newRow("other script") << QStringLiteral("ﷺ ok") << QStringLiteral("\"\\ufdfa ok\"");
        // GBK can hold this text, so it is written without quotes and its backslashes stay single.
        // Reading it back unchanged means that escapes count only inside quotes.
        QTest::newRow("escape-like text")
            << QStringLiteral("C:\\ud83d\\x") << QStringLiteral("C:\\ud83d\\x");
        QTest::newRow("escape-like text beside an emoji")
            << QStringLiteral("C:\\u4e2d\\😀")
            << QStringLiteral("\"C:\\\\u4e2d\\\\\\ud83d\\ude00\"");
        QTest::newRow("GBK text unchanged")
            << QStringLiteral("合同①Ⅻ·€") << QStringLiteral("合同①Ⅻ·€");
    }
    void valuesOutsideGbk()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        ++m_tally.badInputs;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hetong.ini"));
        TGlobal settings(path);
        settings.strcjxx = value;
        settings.dbDatabase = value;
        QVERIFY(settings.saveTo(nullptr));

        const QByteArray bytes = contentOf(path);
        QStringDecoder gbk("GBK");
        const QString text = gbk.decode(bytes);
        QVERIFY2(!gbk.hasError(), "the file is not GBK");
        // Including the line end in the search makes the whole value match, not just its
        // beginning.
        QVERIFY2(text.contains(QStringLiteral("strcjxx=") + written + QStringLiteral("\r\n")),
                 qPrintable(text));

        const TGlobal again(path);
        QCOMPARE(again.strcjxx, value);
        QCOMPARE(again.dbDatabase, value.trimmed());
    }
};

int main(int argc, char *argv[])
{
    // The child branch comes first and needs only a QCoreApplication, so it opens no windows and
    // runs no tests.
    if (argc == 3 && qstrcmp(argv[1], saverOption) == 0) {
        QCoreApplication app(argc, argv);
        return saveInALoop(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestSettingsFile tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_settingsfile.moc"
