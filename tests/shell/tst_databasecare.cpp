/*
 * Drives DatabaseCare against a real SQLite test database and checks the files and rows it leaves
 * behind. init() builds a fresh database, settings file, folder and admin session before each test
 * row, and cleanup() takes them down again, so no row sees another's copies. Questions and file
 * choices are answered from lists in the scripted prompter, which also records what was asked and
 * said. Daily copies run on a thread of their own, so a test must call waitForDailyBackup() before
 * it looks at the folder.
 */
#include "databasebackup.h"
#include "databasecare.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tglobal.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <memory>

// The client's copies of its embedded database: the copy of the day in the
// background, and 数据备份 / 数据恢复 for admin, which ask before they
// replace anything and never restore under another client.
class TestDatabaseCare : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Supplies the connection settings that m_db opens, and that restoreNow() uses again for a
    // second client and for reopening.
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<TGlobal> m_settings;
    // Holds plain pointers to m_settings and m_db, so it has to go before them.
    std::unique_ptr<DatabaseCare> m_care;
    // A test fills files and answers before the call and reads questions and lastMessage() after
    // it.
    std::unique_ptr<ScriptedPrompter> m_prompter;

    // Returns -1 if the query fails, so that an unreadable database is not taken for an empty
    // table.
    qint64 receipts()
    {
        QSqlQuery q(m_db->connection());
        return q.exec(QStringLiteral("select count(*) from h_hkb")) && q.next()
            ? q.value(0).toLongLong()
            : -1;
    }

    // Adds n rows under random keys, so repeated calls in one test do not collide. A failing
    // QVERIFY leaves only this helper: the test is marked as failed, but its caller goes on.
    void addReceipts(int n)
    {
        QSqlQuery q(m_db->connection());
        for (int i = 0; i < n; ++i)
            QVERIFY(q.exec(QStringLiteral("insert into h_hkb(zddh,htbh,hkje) values('%1','HT',10)")
                               .arg(QUuid::createUuid().toString(QUuid::Id128))));
    }

    // The pattern leaves out unfinished .part files but takes in any other .db file in the folder,
    // such as before-upgrade.db.
    QStringList copies() const
    {
        return QDir(m_care->backupFolder())
            .entryList({ QStringLiteral("*.db") }, QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_tdb = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("care"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        m_settings = std::make_unique<TGlobal>(m_dir->filePath(QStringLiteral("hetong.ini")));
        m_care = std::make_unique<DatabaseCare>(nullptr, m_settings.get(), m_db.get());
        m_prompter = std::make_unique<ScriptedPrompter>();
        // The session is shared by the whole program. Tests for another operator overwrite the
        // code after this, and cleanup() puts an empty session back.
        session().operatorCode = QStringLiteral("admin");
        session().loginOk = true;
    }
    void cleanup()
    {
        // DatabaseCare goes first because it uses the settings and the database and may still be
        // copying. The connection is closed before the test database behind it is removed.
        m_care.reset();
        m_prompter.reset();
        m_db.reset();
        m_tdb.reset();
        m_settings.reset();
        m_dir.reset();
        session() = Session();
    }

    // One copy a day, taken on its own thread, named by the moment; the
    // oldest go once there are more than 30.
    void dailyCopy()
    {
        addReceipts(5);
        const QString folder = m_care->backupFolder();
        QVERIFY(QDir().mkpath(folder));
        // 35 empty files dated 2 January to 5 February 2026. They need not be databases, since
        // only their names count when old copies are removed.
        for (int day = 1; day <= 35; ++day) {
            QFile old(QDir(folder).filePath(
                QStringLiteral("hetong-%1-080000.db")
                    .arg(QDate(2026, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd")))));
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        // Other files in the folder are the administrator's own.
        QFile own(QDir(folder).filePath(QStringLiteral("before-upgrade.db")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        // Closed by hand because the object lives to the end of the test, unlike the files in the
        // loop.
        own.close();

        m_care->startDailyBackup();
        QString file;
        QString error;
        // Waits for the copying thread to end; reading the folder earlier would race with it.
        QVERIFY2(m_care->waitForDailyBackup(&file, &error), qPrintable(error));
        QVERIFY(file.contains(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        DatabaseBackup::Counts counts;
        QVERIFY2(DatabaseBackup::verify(file, &counts, &error), qPrintable(error));
        QVERIFY(counts.contains(DatabaseBackup::TableCount { QStringLiteral("h_hkb"), 5 }));
        const QStringList after = copies();
        // 35 old copies and the new one make 36, so keeping 30 removes the six oldest. The extra
        // one is before-upgrade.db, which is neither counted nor removed.
        QCOMPARE(after.size(), DatabaseCare::keptCopies + 1);
        QVERIFY(after.contains(QStringLiteral("before-upgrade.db")));
        QVERIFY(after.contains(QFileInfo(file).fileName()));
        QVERIFY(!after.contains(QStringLiteral("hetong-20260102-080000.db")));

        // The second login of the day copies nothing.
        m_care->startDailyBackup();
        // With today's copy already there the wait still succeeds, and the same list of names
        // shows that nothing was added or removed.
        QVERIFY(m_care->waitForDailyBackup());
        QCOMPARE(copies(), after);
    }

    // The daily copy removes the unfinished copies of clients killed while
    // copying, but not one being written now, nor any other file.
    void dailyCopyRemovesLeftovers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minutesUntouched");
        QTest::addColumn<bool>("kept");
        // This row and the one being written share a file name and differ only in age, so the time
        // of the last change decides and not the date in the name. The limit lies somewhere
        // between 2 and 120 minutes.
        QTest::newRow("killed copy") << "hetong-20261201-080000.db.part" << 120 << false;
        QTest::newRow("its journal") << "hetong-20261201-080000.db.part-journal" << 120 << false;
        QTest::newRow("copy being written") << "hetong-20261201-080000.db.part" << 2 << true;
        QTest::newRow("finished copy") << "hetong-20261201-080000.db" << 120 << true;
        QTest::newRow("other file") << "before-upgrade.db.part" << 120 << true;
    }
    void dailyCopyRemovesLeftovers()
    {
        QFETCH(QString, name);
        QFETCH(int, minutesUntouched);
        QFETCH(bool, kept);
        const QString folder = m_care->backupFolder();
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(name);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            // The byte must reach the file before its time is set; written later, on closing, it
            // would set the time to now and make the file look fresh.
            f.flush();
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesUntouched),
                                  QFileDevice::FileModificationTime));
        }
        m_care->startDailyBackup();
        QString error;
        QVERIFY2(m_care->waitForDailyBackup(nullptr, &error), qPrintable(error));
        QCOMPARE(QFileInfo::exists(file), kept);
    }

    // A copy stopped before its end (the client exiting) leaves no file.
    void stoppedCopyLeavesNothing()
    {
        addReceipts(3);
        // Set from the start, so the copy must give up at its first look at the flag.
        const std::atomic_bool stop = true;
        const QString target = m_dir->filePath(QStringLiteral("copy.db"));
        QString error;
        QVERIFY(
            !DatabaseBackup::backup(m_tdb->settings().database, target, nullptr, &error, &stop));
        QVERIFY2(error.contains(QStringLiteral("中止")), qPrintable(error));
        // The wildcard also catches partial files and journals named after the target.
        QVERIFY(QDir(m_dir->path()).entryList({ QStringLiteral("copy.db*") }).isEmpty());

        // Whenever the client ends, the day's copy is whole or not there.
        m_care->startDailyBackup();
        // Destroys the object right after the copy was started, as when the client exits. How far
        // the thread has got varies from run to run, so the checks below accept a whole copy or
        // none.
        m_care.reset();
        // m_care is gone, so the folder is worked out from the settings instead of backupFolder().
        const QDir folder(DatabaseBackup::folderIn(m_settings->dataFolder()));
        QVERIFY(folder.entryList({ QStringLiteral("*.part*") }, QDir::Files).isEmpty());
        // With no copy in the folder the loop does nothing, which is a valid outcome here.
        for (const QString &copy : folder.entryList({ QStringLiteral("*.db") }, QDir::Files))
            QVERIFY2(DatabaseBackup::verify(folder.filePath(copy), nullptr, &error),
                     qPrintable(error));
    }

    // 数据备份 asks before it replaces a file and writes a checked copy;
    // anyone but admin is refused before any dialog.
    void backupNow_data()
    {
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("replace"); // the answer to the question
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("said");
        QTest::newRow("new file") << "admin" << false << true << true << "已备份到";
        QTest::newRow("replace: yes") << "admin" << true << true << true << "已备份到";
        QTest::newRow("replace: no") << "admin" << true << false << false << "";
        QTest::newRow("another operator") << "op1" << false << true << false << "只有系统管理员";
    }
    void backupNow()
    {
        QFETCH(QString, operatorCode);
        QFETCH(bool, fileThere);
        QFETCH(bool, replace);
        QFETCH(bool, written);
        QFETCH(QString, said);
        session().operatorCode = operatorCode;
        addReceipts(3);
        const QString target = m_dir->filePath(QStringLiteral("chosen.db"));
        if (fileThere) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Four bytes that are no database: verify() must fail on them, and a size still at 4
            // shows that the file was left alone.
            f.write("kept");
        }
        m_prompter->files << target;
        // The answer is queued in every row, but used only if a question is asked.
        m_prompter->answers << replace;
        m_care->backupNow();
        // The question comes only if the file exists and the operator is admin; a new file is
        // written without asking.
        QCOMPARE(m_prompter->questions.size(),
                 fileThere && operatorCode == QLatin1String("admin") ? 1 : 0);
        QVERIFY2(m_prompter->lastMessage().contains(said), qPrintable(m_prompter->lastMessage()));
        QString error;
        DatabaseBackup::Counts counts;
        // verify() fails both for a missing file and for the four bytes, so it covers both ways of
        // not writing.
        QCOMPARE(DatabaseBackup::verify(target, &counts, &error), written);
        if (written)
            QVERIFY(counts.contains(DatabaseBackup::TableCount { QStringLiteral("h_hkb"), 3 }));
        else if (fileThere)
            QVERIFY(QFile(target).size() == 4);
        // No temporary file may stay beside the target, whether the copy was made or refused.
        QVERIFY(!QFile::exists(target + QStringLiteral(".new")));
    }

    // 数据恢复 asks twice, refuses while another client is connected (the
    // client goes on with its database as it was), and after a restore ends
    // the client.
    void restoreNow_data()
    {
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("otherClient");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("said");
        QTest::newRow("confirmed twice")
            << "admin" << QList<bool> { true, true } << false << true << "数据已恢复";
        QTest::newRow("second answer no")
            << "admin" << QList<bool> { true, false } << false << false << "";
        // Only one answer is given, and the test expects as many questions as answers, so a first
        // no must end it without a second question.
        QTest::newRow("first answer no")
            << "admin" << QList<bool> { false } << false << false << "";
        // Both questions are still asked here; the refusal comes after the second yes.
        QTest::newRow("another client connected")
            << "admin" << QList<bool> { true, true } << true << false << "还有其他客户端";
        QTest::newRow("another operator")
            << "op1" << QList<bool> { true, true } << false << false << "只有系统管理员";
    }
    void restoreNow()
    {
        QFETCH(QString, operatorCode);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, otherClient);
        QFETCH(bool, restored);
        QFETCH(QString, said);
        addReceipts(2);
        const QString copy = m_dir->filePath(QStringLiteral("copy.db"));
        QString error;
        // The copy is taken with 2 rows in the table and 4 more are added after it, so the count
        // tells the states apart: 2 after a restore, 6 without one.
        QVERIFY2(DatabaseBackup::backup(m_db->settings().database, copy, nullptr, &error),
                 qPrintable(error));
        addReceipts(4);
        session().operatorCode = operatorCode;
        std::unique_ptr<Tdbhouse> other;
        if (otherClient) {
            // A second connection to the same database under its own name plays the other client.
            // It stays open while restoreNow() runs.
            other = std::make_unique<Tdbhouse>(QStringLiteral("other"));
            QVERIFY2(other->open(m_tdb->settings(), &error), qPrintable(error));
        }
        m_prompter->files << copy;
        m_prompter->answers = answers;
        // The spy must be connected before the call, or the signal would be missed.
        QSignalSpy end(m_care.get(), &DatabaseCare::mustEnd);
        m_care->restoreNow();
        QVERIFY2(m_prompter->lastMessage().contains(said), qPrintable(m_prompter->lastMessage()));
        QCOMPARE(end.size(), restored ? 1 : 0);
        // An operator other than admin is turned away before the first question, so the queued
        // answers stay unused.
        if (operatorCode == QLatin1String("admin"))
            QCOMPARE(m_prompter->questions.size(), answers.size());
        else
            QVERIFY(m_prompter->questions.isEmpty());
        if (!restored) {
            // The client works on as before.
            QVERIFY(m_db->isOpen());
            QCOMPARE(receipts(), 6);
            return;
        }
        other.reset();
        QString reopenError;
        // After a restore the test opens the database again, as the next start of the client
        // would, and finds only the rows of the copy.
        QVERIFY2(m_db->open(m_tdb->settings(), &reopenError), qPrintable(reopenError));
        QCOMPARE(receipts(), 2);
    }
};

int main(int argc, char *argv[])
{
    // Declared before the test object, so it exists while the tests run and is destroyed after it.
    QApplication app(argc, argv);
    TestDatabaseCare tc;
    // The result is the number of failed tests, so the process ends with 0 only if they all pass.
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_databasecare.moc"
