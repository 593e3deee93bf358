#include "backgroundreader.h"
#include "dberror.h"
#include "tdbhouse.h"
#include "testdb.h"

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// A window's reads on the reader's own connection: a server session is kept
// from one read to the next (a new one starts cold), a session the server
// ended meanwhile costs no failed read, and a SQLite file is never held
// between reads (a restore puts another file in its place).
class TestBackgroundReader : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;

    static QString scalar(Tdbhouse *db, const QString &sql)
    {
        QSqlQuery q(db->connection());
        if (!q.exec(sql) || !q.next())
            throw DbError(q.lastError().text());
        return q.value(0).toString();
    }

    // One read through the reader, waited for: what the work read, or
    // "failed: " and the message.
    static QString readOnce(BackgroundReader &reader, Tdbhouse *beside, const QString &sql)
    {
        auto outcome = std::make_shared<QString>();
        const QMetaObject::Connection failed
            = connect(&reader, &BackgroundReader::failed, &reader,
                      [outcome](const QString &m) { *outcome = QStringLiteral("failed: ") + m; });
        reader.read(beside, [outcome, sql](Tdbhouse *own) -> std::function<void()> {
            const QString value = scalar(own, sql);
            return [outcome, value] { *outcome = value; };
        });
        const bool ended = QTest::qWaitFor([&] { return !reader.isReading(); }, 20000);
        disconnect(failed);
        return ended ? *outcome : QStringLiteral("failed: still reading");
    }

private Q_SLOTS:
    void init()
    {
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("test"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
    }
    void cleanup()
    {
        m_db.reset();
        m_tdb.reset();
    }

    void serverSessionIsKept()
    {
        if (m_db->backend() == Backend::Sqlite)
            QSKIP("the embedded database has no server session");
        const QString pid = QStringLiteral("select pg_backend_pid()");
        BackgroundReader reader(QStringLiteral("kept"));
        const QString first = readOnce(reader, m_db.get(), pid);
        QVERIFY2(!first.isEmpty() && !first.startsWith(QLatin1String("failed")), qPrintable(first));
        QCOMPARE(readOnce(reader, m_db.get(), pid), first);

        // The server ends the idle session: the next read is read on a new
        // one, with no failure shown.
        scalar(m_db.get(), QStringLiteral("select pg_terminate_backend(%1)").arg(first));
        const QString again = readOnce(reader, m_db.get(), pid);
        QVERIFY2(!again.startsWith(QLatin1String("failed")), qPrintable(again));
        QVERIFY(again != first);

        // A read that fails in its statement still says so.
        QVERIFY(readOnce(reader, m_db.get(), QStringLiteral("select * from no_such_table"))
                    .startsWith(QLatin1String("failed")));
        QVERIFY(!readOnce(reader, m_db.get(), pid).startsWith(QLatin1String("failed")));
    }

    void sqliteFileIsNotHeld()
    {
        if (m_db->backend() != Backend::Sqlite)
            QSKIP("a SQLite file only");
        const QString count = QStringLiteral("select count(*) from h_htb");
        BackgroundReader reader(QStringLiteral("file"));
        QCOMPARE(readOnce(reader, m_db.get(), count), QStringLiteral("0"));

        // Another database with a contract takes the file's place, as a
        // restore does.
        TestDatabase other(QStringLiteral("sqlite"));
        {
            Tdbhouse writer(QStringLiteral("other"));
            QString error;
            QVERIFY2(writer.open(other.settings(), &error), qPrintable(error));
            QSqlQuery q(writer.connection());
            QVERIFY2(q.exec(QStringLiteral("insert into h_htb(zddjh, htbh) values('D1', 'HT-1')")),
                     qPrintable(q.lastError().text()));
            q.finish();
            writer.close();
        }
        const ConnectionSettings settings = m_tdb->settings();
        m_db.reset();
        for (const char *side : { "", "-wal", "-shm" })
            QFile::remove(settings.database + QLatin1String(side));
        QVERIFY(QFile::copy(other.settings().database, settings.database));

        m_db = std::make_unique<Tdbhouse>(QStringLiteral("test"));
        QString error;
        QVERIFY2(m_db->open(settings, &error), qPrintable(error));
        QCOMPARE(readOnce(reader, m_db.get(), count), QStringLiteral("1"));
    }
};

HETONG_DB_TEST_MAIN(TestBackgroundReader)

#include "tst_backgroundreader.moc"
