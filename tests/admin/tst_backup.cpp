/*
 * Runs the admin program's backup, restore and migrate commands on databases made for each test
 * and compares every row before and after. Most databases are SQLite files in a temporary folder,
 * created by the program's own init-db and demo commands; the migration tests also use a
 * PostgreSQL test database where there is one. Results are read through short-lived connections
 * that are closed again before the next step. That order matters, because a restore is refused
 * while any connection to the database is open.
 */
#include "connectionsettings.h"
#include "databasebackup.h"
#include "programrun.h"
#include "testdb.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

// The admin tool's backup, restore and migrate as an administrator runs
// them: copies land where they should and are checked, a restore never runs
// under a connected client, and a migration copies every row or nothing.
class TestBackup : public QObject
{
    Q_OBJECT

    using Run = ProgramRun;

    // Holds the databases, copies and settings files of one data row; init() replaces it and
    // cleanup() deletes it with its content.
    std::unique_ptr<QTemporaryDir> m_dir;

    // The environment can be replaced for one run, which is how a migration is told to fail
    // half-way without touching the environment of the test itself.
    static Run admin(const QStringList &arguments,
                     const QByteArray &input = QByteArray(),
                     const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        return ProgramRun::start(ProgramRun::adminProgram(), arguments, input, env);
    }

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A settings file for the connection; its data folder is "data" beside it.
    QString settingsFor(const QString &name, const ConnectionSettings &cs)
    {
        const QString file = path(name);
        QFile f(file);
        // An empty name tells the caller that no settings file was made.
        if (!f.open(QIODevice::WriteOnly))
            return {};
        QString text = QStringLiteral("[Judge]\r\nstr_pass=%1\r\nstr_server=%2\r\n\r\n"
                                      "[Database]\r\nDriver=%3\r\nDatabase=%4\r\n")
                           .arg(cs.password, cs.server, cs.backendName(), cs.database);
        // An embedded database has neither port nor user, so its file leaves both out.
        if (cs.backend != Backend::Sqlite)
            text += QStringLiteral("Port=%1\r\nUser=%2\r\n").arg(cs.port, cs.user);
        f.write(QStringEncoder("GBK").encode(text));
        return file;
    }

    // A new embedded database made by init-db, with demo data for `contracts`.
    QString embedded(const QString &name, int contracts, QString *settings)
    {
        // With nothing but the database path set, the settings mean an embedded SQLite file.
        ConnectionSettings cs;
        cs.database = path(name);
        *settings = settingsFor(name + QStringLiteral(".ini"), cs);
        const Run init
            = admin({ QStringLiteral("--settings"), *settings, QStringLiteral("init-db") });
        // QVERIFY cannot be used in a function that returns a value, so a failure is only logged
        // here and shows up in the caller's later checks.
        if (init.exitCode != 0)
            qWarning("%s", qPrintable(init.err));
        // With 0 the database stays as init-db made it, which is what a migration target has to
        // be.
        if (contracts > 0) {
            const Run demo = admin({ QStringLiteral("--settings"), *settings,
                                     QStringLiteral("demo"), QString::number(contracts) });
            if (demo.exitCode != 0)
                qWarning("%s", qPrintable(demo.err));
        }
        return cs.database;
    }

    // For checks that a file was not touched at all. A file that cannot be read gives an empty
    // result.
    static QByteArray digest(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // Every row of every table, each value in SQLite's quote() form (so a
    // type change shows), ordered by all columns; for files only.
    static QMap<QString, QStringList> contents(const QString &file)
    {
        QMap<QString, QStringList> out;
        // A fresh name for each call keeps this connection apart from others that are open at the
        // same time.
        const QString name = QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            // A normal open would create a missing file. restore() calls this on a copy that has
            // to stay missing, and gets an empty map for it.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open())
                return out;
            for (const QString &t : db.tables(QSql::Tables)) {
                if (t.startsWith(QLatin1String("sqlite_")))
                    continue;
                // For columns a and b this builds: select quote(a)||'|'||quote(b) from t order by
                // (a),(b). Removing the word quote from the same list leaves the bare columns in
                // brackets, so rows are sorted by their values and not by the order in which they
                // were inserted.
                const QSqlRecord rec = db.record(t);
                QStringList cols;
                for (int i = 0; i < rec.count(); ++i)
                    cols << QStringLiteral("quote(%1)").arg(rec.fieldName(i));
                QSqlQuery q(db);
                q.exec(QStringLiteral("select %1 from %2 order by %3")
                           .arg(cols.join(QStringLiteral("||'|'||")), t,
                                QStringList(cols)
                                    .replaceInStrings(QStringLiteral("quote"), QString())
                                    .join(u',')));
                QStringList rows;
                while (q.next())
                    rows << q.value(0).toString();
                out.insert(t.toLower(), rows);
            }
        }
        // Has to come after the inner block: Qt warns about a connection that is removed while a
        // QSqlDatabase or QSqlQuery still refers to it.
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    // Runs one statement on a connection of its own and returns the first value of the first row.
    // The result is invalid if the connection or the statement fails or no row comes back, so
    // inserts and deletes use a returning clause to show that they took effect.
    static QVariant scalar(const ConnectionSettings &cs, const QString &sql)
    {
        const QString name = QUuid::createUuid().toString(QUuid::Id128);
        QVariant v;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(cs.backend == Backend::Postgres
                                                            ? QStringLiteral("QPSQL")
                                                            : QStringLiteral("QSQLITE"),
                                                        name);
            // The same calls serve both backends, since the SQLite driver uses the database name
            // and ignores host, port, user and password.
            db.setDatabaseName(cs.database);
            db.setHostName(cs.server);
            db.setPort(cs.port.toInt());
            db.setUserName(cs.user);
            db.setPassword(cs.password);
            if (db.open()) {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                else if (q.next())
                    v = q.value(0);
            }
        }
        // Nothing stays open after the call, so it cannot be mistaken for a connected client by a
        // later restore.
        QSqlDatabase::removeDatabase(name);
        return v;
    }

    // Rows beyond the built-in operator, over every table.
    static qint64 rowsBeyondNew(const ConnectionSettings &cs)
    {
        qint64 n = 0;
        for (const char *t : { "h_htb", "h_hkb", "h_khxxb", "h_spmcb", "x_jyb", "h_zyb", "x_zyb",
                               "h_cjxx", "h_htbdy", "zf_sfxmb" })
            n += scalar(cs, QStringLiteral("select count(*) from %1").arg(QLatin1String(t)))
                     .toLongLong();
        // The built-in operator is the one row taken off: a new database gives 0, and one with a
        // single customer added gives 1.
        return n + scalar(cs, QStringLiteral("select count(*) from userk")).toLongLong() - 1;
    }

    // Lets scalar() be used on a bare SQLite file.
    static ConnectionSettings fileSettings(const QString &file)
    {
        ConnectionSettings cs;
        cs.database = file;
        return cs;
    }

    // Tests that need the server ask this first and are skipped where it is not set up.
    static bool havePostgres()
    {
        return TestDatabase::backends().contains(QStringLiteral("postgres"));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    // Without a name the copy goes to the data folder's backup folder, named
    // by the moment, readable by its owner only, checked and counted.
    void backupDefaultPlace()
    {
        QString settings;
        // The settings file lands in the same folder as the database, so the data folder the
        // program uses is data below that.
        embedded(QStringLiteral("hetong.db"), 20, &settings);
        const Run r = admin({ QStringLiteral("--settings"), settings, QStringLiteral("backup") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QDir folder(path(QStringLiteral("data/backup")));
        const QStringList files = folder.entryList(QDir::Files);
        // Exactly one file: no temporary or half-written copy may stay beside the finished one.
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^hetong-\\d{8}-\\d{6}\\.db$"))
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        const QString copy = folder.filePath(files.first());
        // In Qt's permission bits 0x0070 is the group and 0x0007 is everyone else, so the mask
        // must leave nothing.
        QCOMPARE(int(QFileInfo(copy).permissions() & 0x0077), 0);
        QVERIFY(r.out.contains(QStringLiteral("integrity_check")));
        QVERIFY(r.out.contains(QStringLiteral("h_htb：")));
        QCOMPARE(contents(copy), contents(path(QStringLiteral("hetong.db"))));
        // A named file that exists is never replaced.
        const QByteArray before = digest(copy);
        // Names the copy just made as the target. The run must fail, and the digest shows that not
        // one byte of the file was rewritten.
        const Run again
            = admin({ QStringLiteral("--settings"), settings, QStringLiteral("backup"), copy });
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("已存在")), qPrintable(again.err));
        QCOMPARE(digest(copy), before);
    }

    // A restore puts the copy back and keeps the replaced file beside the
    // database; it is refused, changing nothing, while any connection is
    // open or when the copy is no sound database of this system.
    void restore_data()
    {
        QTest::addColumn<QString>("connection"); // none, client, reader
        QTest::addColumn<QString>("source"); // copy, damaged, foreign, missing
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("no client") << "none"
                                   << "copy" << 0 << "已从";
        QTest::newRow("a client connected") << "client"
                                            << "copy" << 1 << "还有客户端";
        // A connection that can only read counts as a client as well, because the file would be
        // replaced under it.
        QTest::newRow("a reading tool connected") << "reader"
                                                  << "copy" << 1 << "还有客户端";
        QTest::newRow("damaged copy") << "none"
                                      << "damaged" << 1 << "未恢复";
        QTest::newRow("not this system's database") << "none"
                                                    << "foreign" << 1 << "缺少数据表";
        QTest::newRow("not a database") << "none"
                                        << "text" << 1 << "不是可用的数据库";
        QTest::newRow("no such file") << "none"
                                      << "missing" << 1 << "不存在";
    }
    void restore()
    {
        QFETCH(QString, connection);
        QFETCH(QString, source);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QString settings;
        const QString live = embedded(QStringLiteral("hetong.db"), 30, &settings);
        const QString copy = path(QStringLiteral("copy.db"));
        QString error;
        // The copy is made through the class directly, so a fault of the backup command cannot
        // disturb the rows for restore.
        QVERIFY2(DatabaseBackup::backup(live, copy, nullptr, &error), qPrintable(error));
        // The database moves on after the copy.
        {
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("w"));
            db.setDatabaseName(live);
            QVERIFY(db.open());
            // Makes the live database differ from the copy. If these rows are back at the end, the
            // copy really was put in place.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("delete from h_hkb")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("w"));
        if (source == QLatin1String("damaged")) {
            // A page of a table overwritten in the middle.
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The start of the file stays whole, so it still looks like a database; the damage is
            // found only by checking its content.
            f.seek(f.size() / 2);
            f.write(QByteArray(8192, '\x5a'));
        } else if (source == QLatin1String("foreign")) {
            // With the old copy gone, opening the name creates a new database. It is sound, but
            // holds none of the tables this system needs.
            QFile::remove(copy);
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("f"));
            db.setDatabaseName(copy);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table notes(t text)")));
            db.close();
        } else if (source == QLatin1String("text")) {
            QFile::remove(copy);
            QFile f(copy);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Plain text without the header that every SQLite file begins with.
            f.write(QByteArray(4096, 'x'));
        } else if (source == QLatin1String("missing")) {
            QFile::remove(copy);
        }
        // Waits until the branch above has ended and its db is destroyed. For the other sources no
        // such connection exists and the call does nothing.
        QSqlDatabase::removeDatabase(QStringLiteral("f"));
        // Both are read before the program runs. What the live database holds now is needed either
        // way: a refusal must leave it in place, and a restore must move it into the kept file.
        const QMap<QString, QStringList> expected = contents(copy);
        const QMap<QString, QStringList> before = contents(live);

        std::unique_ptr<QSqlDatabase> open;
        if (connection != QLatin1String("none")) {
            // Kept on the heap so that it can live through the program's run and still be
            // destroyed before its connection is removed.
            open = std::make_unique<QSqlDatabase>(
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("client")));
            open->setDatabaseName(live);
            if (connection == QLatin1String("reader"))
                open->setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(open->open());
            // SQLite does not read or lock the file until a first statement runs, so the query
            // turns the open connection into a real user of the database.
            QSqlQuery q(*open);
            QVERIFY(q.exec(QStringLiteral("select count(*) from h_htb")) && q.next());
        }
        const Run r
            = admin({ QStringLiteral("--settings"), settings, QStringLiteral("restore"), copy });
        if (open) {
            // Closed only after the program has ended, and before the files are looked at. The
            // object has to go before removeDatabase(), for the reason given in contents().
            open->close();
            open.reset();
            QSqlDatabase::removeDatabase(QStringLiteral("client"));
        }
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
        QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
        // Beside the database.
        const QDir folder = QFileInfo(live).dir();
        // The pattern would also match journal files left beside the kept database, so a single
        // match means there are none.
        const QStringList kept = folder.entryList({ QStringLiteral("hetong.db.before-restore-*") });
        if (exitCode != 0) {
            // After a refusal the rows deleted earlier must still be missing, and no kept file may
            // have appeared.
            QCOMPARE(contents(live), before);
            QVERIFY2(kept.isEmpty(), qPrintable(kept.join(u' ')));
            return;
        }
        QCOMPARE(contents(live), expected);
        // Guards the comparison above: had the copy held no h_hkb rows either, it would pass
        // without proving that anything came back.
        QVERIFY(!contents(live).value(QStringLiteral("h_hkb")).isEmpty());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(contents(folder.filePath(kept.first())), before);
        QCOMPARE(int(QFileInfo(folder.filePath(kept.first())).permissions() & 0x0077), 0);
        // Clients find the database as they left it: in WAL mode, checked sound.
        QCOMPARE(scalar(fileSettings(live), QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
        const Run check
            = admin({ QStringLiteral("--settings"), settings, QStringLiteral("check") });
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    }

    // A demo database travels SQLite -> PostgreSQL -> SQLite with every row
    // of every table as it was, identities and operator hashes included, and
    // both servers' identities go on past the copied values.
    void migrateRoundTrip()
    {
        if (!havePostgres())
            QSKIP("needs the PostgreSQL test cluster (HETONG_TEST_PG)");
        QString sourceSettings;
        const QString source = embedded(QStringLiteral("source.db"), 10000, &sourceSettings);
        // Gaps in the identities, as deletions leave them.
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("g"));
        {
            // The second argument keeps Qt from opening the connection at once, since its file
            // name is set only on the next line.
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("g"), false);
            db.setDatabaseName(source);
            QVERIFY(db.open());
            // Takes out 97, 194 and so on. A migration that numbered the rows afresh would give
            // the row 98 the number 97, and the comparison at the end would show it.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("delete from h_htb where iid % 97 = 0")));
            // A value of the test's own that must arrive letter for letter; a migration that
            // hashed passwords again would change it.
            QVERIFY(QSqlQuery(db).exec(
                QStringLiteral("update userk set pd='$argon2id$kept' where dm='admin'")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("g"));
        TestDatabase pg(QStringLiteral("postgres"));
        const QString pgSettings = settingsFor(QStringLiteral("pg.ini"), pg.settings());
        const Run there
            = admin({ QStringLiteral("--settings"), sourceSettings, QStringLiteral("migrate"),
                      QStringLiteral("--target-settings"), pgSettings });
        QVERIFY2(there.exitCode == 0, qPrintable(there.out + there.err));
        QVERIFY(there.out.contains(QStringLiteral("合计 djje")));
        // The greatest number that was copied, read on the server. The checks after it measure
        // both backends against this value.
        const qint64 maxIid
            = scalar(pg.settings(), QStringLiteral("select max(iid) from h_htb")).toLongLong();
        // An empty table would give 0 here and make the comparison of the new row's number
        // meaningless.
        QVERIFY(maxIid > 9000);
        // Copied rows bring their own numbers and do not move the server's counter by themselves.
        // Had the migration left it at its start, the new row would get a low number that may be
        // taken already.
        QVERIFY(scalar(pg.settings(),
                       QStringLiteral("insert into h_htb(htbh) values('NEW') returning iid"))
                    .toLongLong()
                > maxIid);
        // The extra row has to go before the way back, or the final comparison would find one row
        // too many. The returned number proves that it was deleted.
        QVERIFY(scalar(pg.settings(),
                       QStringLiteral("delete from h_htb where htbh='NEW' "
                                      "returning iid"))
                    .isValid());

        QString backSettings;
        // No demo data: a target holding more than the built-in operator would be refused.
        const QString back = embedded(QStringLiteral("back.db"), 0, &backSettings);
        // The way back names its target through options, where the way there used a second
        // settings file, so both forms are covered.
        const Run home
            = admin({ QStringLiteral("--settings"), pgSettings, QStringLiteral("--server"),
                      pg.settings().server, QStringLiteral("migrate"), QStringLiteral("--to"),
                      QStringLiteral("sqlite"), QStringLiteral("--target-database"), back });
        QVERIFY2(home.exitCode == 0, qPrintable(home.out + home.err));
        const QMap<QString, QStringList> expected = contents(source);
        const QMap<QString, QStringList> actual = contents(back);
        // Compares the table names first, so that a missing table is reported as such and not as
        // missing rows.
        QCOMPARE(actual.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QStringList &rows = actual.value(it.key());
            // Also keeps the loop below within both lists. Going row by row lets a failure print
            // the table and the two rows that differ.
            QVERIFY2(rows.size() == it.value().size(), qPrintable(it.key()));
            for (qsizetype i = 0; i < rows.size(); ++i)
                QVERIFY2(rows[i] == it.value()[i],
                         qPrintable(it.key() + u'\n' + rows[i] + u'\n' + it.value()[i]));
        }
        // SQLite continues from the number stored here, so the next contract gets maxIid + 1, the
        // same as if it had never left.
        QCOMPARE(scalar(fileSettings(back),
                        QStringLiteral("select seq from sqlite_sequence where name='h_htb'"))
                     .toLongLong(),
                 maxIid);
    }

    // A target that holds anything but the built-in operator is refused, and
    // a copy that fails half-way, by a fault in this program or a refusal of
    // the target database on a later table, leaves the target as empty as
    // init-db made it.
    void migrateChangesNothingOnFailure_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("fault"); // data, rows, trigger
        QTest::addColumn<QString>("said");
        // The three faults strike at different moments: before anything is copied, in the middle
        // of the rows, and at a table that comes after others were filled. Each is tried on both
        // targets, since each has to undo the work by its own transaction.
        QTest::newRow("sqlite: target holds a customer") << "sqlite"
                                                         << "data"
                                                         << "不是空的";
        QTest::newRow("sqlite: stops after 500 rows") << "sqlite"
                                                      << "rows"
                                                      << "中断";
        QTest::newRow("sqlite: a later table refused") << "sqlite"
                                                       << "trigger"
                                                       << "refused";
        QTest::newRow("postgres: target holds a customer") << "postgres"
                                                           << "data"
                                                           << "不是空的";
        QTest::newRow("postgres: stops after 500 rows") << "postgres"
                                                        << "rows"
                                                        << "中断";
        QTest::newRow("postgres: a later table refused") << "postgres"
                                                         << "trigger"
                                                         << "refused";
    }
    void migrateChangesNothingOnFailure()
    {
        QFETCH(QString, target);
        QFETCH(QString, fault);
        QFETCH(QString, said);
        if (target == QLatin1String("postgres") && !havePostgres())
            QSKIP("needs the PostgreSQL test cluster (HETONG_TEST_PG)");
        QString sourceSettings;
        embedded(QStringLiteral("source.db"), 300, &sourceSettings);
        TestDatabase tdb(target);
        const ConnectionSettings &cs = tdb.settings();
        if (fault == QLatin1String("data")) {
            // One customer is enough to make the target count as used. The valid result shows that
            // the row went in, so the refusal has its cause.
            QVERIFY(scalar(cs,
                           QStringLiteral("insert into h_khxxb(djh,khmc) values('K1','甲') "
                                          "returning djh"))
                        .isValid());
        } else if (fault == QLatin1String("trigger")) {
            // userk comes after every h_ table.
            if (target == QLatin1String("sqlite")) {
                // The result is not used, since creating a trigger returns no row; a failed
                // statement would be logged by scalar().
                scalar(cs,
                       QStringLiteral("create trigger refuse before insert on userk "
                                      "begin select raise(abort, 'refused'); end"));
            } else {
                // PostgreSQL triggers can only call a function, so this one has to exist before
                // the trigger is created.
                scalar(cs,
                       QStringLiteral("create function refuse() returns trigger language "
                                      "plpgsql as $$ begin raise exception 'refused'; end $$"));
                scalar(cs,
                       QStringLiteral("create trigger refuse before insert on userk for each "
                                      "row execute function refuse()"));
            }
        }
        // Counted after the fault is set up: 1 where the customer was added, 0 in the other cases.
        // The same number must come out after the failed run.
        const qint64 before = rowsBeyondNew(cs);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Goes into the copied environment only, so it reaches this one run and no later one.
        if (fault == QLatin1String("rows"))
            env.insert(QStringLiteral("HETONG_MIGRATE_FAIL_AFTER"), QStringLiteral("500"));
        QStringList args { QStringLiteral("--settings"),
                           sourceSettings,
                           QStringLiteral("migrate"),
                           QStringLiteral("--to"),
                           target,
                           QStringLiteral("--target-database"),
                           cs.database };
        // A server target needs its address and user as well; for SQLite the file path above says
        // everything.
        if (target == QLatin1String("postgres"))
            args << QStringLiteral("--target-server") << cs.server
                 << QStringLiteral("--target-port") << cs.port << QStringLiteral("--target-user")
                 << cs.user;
        const Run r = admin(args, QByteArray(), env);
        QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // Besides the cause, the message must tell the administrator that the target was left as
        // it was.
        QVERIFY2(r.err.contains(QStringLiteral("未做任何改动")), qPrintable(r.err));
        QCOMPARE(rowsBeyondNew(cs), before);
        // The count does not say which operator is left. Together with it, this shows that the
        // remaining one is still the built-in admin.
        QCOMPARE(scalar(cs, QStringLiteral("select dm from userk")).toString(),
                 QStringLiteral("admin"));
    }
};

// Runs the tests once. They pick their backends themselves, through havePostgres() and the target
// column.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestBackup tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_backup.moc"
