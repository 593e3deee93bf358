// The embedded database file among the other files of the computer: where
// it lives, two client processes on one file while the operator browses
// folders in file dialogs, files the operator picks, and damaged files.

#include "customerstore.h"
#include "databasesetup.h"
#include "dberror.h"
#include "docnumber.h"
#include "gridexport.h"
#include "modaldriver.h"
#include "passwordhash.h"
#include "query.h"
#include "reportpreview.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "tformdyzl.h"
#include "tglobal.h"
#include "widgetprompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

// Dialogs come up slowly on a busy machine.
constexpr int modalWaitMs = 120000;

// Another client of the same file in a process of its own (hetong-peer).
class Peer
{
public:
    // Blocks until the peer's first line arrives. Anything but "ready", including the error text
    // line() returns when the process can't start or ends early, leaves isReady() false, so tests
    // check that first.
    explicit Peer(const QString &file)
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hetong-peer"),
                        { file });
        m_ready = line() == QLatin1String("ready");
    }
    // A failed QVERIFY returns from the test early; this ends a peer that is still running then,
    // so it doesn't outlive the test with the database open.
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool isReady() const { return m_ready; }
    // Saves a customer; the peer's answer ("ok NUMBER" or "error MESSAGE").
    QString add(const QString &name)
    {
        // One command per line, answered by one line. Waiting for the answer here keeps the steps
        // of the two processes in a fixed order: the test goes on only once the peer has replied.
        m_process.write((QStringLiteral("add ") + name + u'\n').toUtf8());
        return line();
    }
    // Ends the process at once, as a crash would: its log stays behind.
    void kill()
    {
        // The process gets no chance to close its connection, so SQLite neither copies the log
        // into the database nor deletes it.
        m_process.kill();
        m_process.waitForFinished();
    }
    // Closes the database and ends the process.
    bool quit()
    {
        // Closing the write channel after the command also gives the peer the end of its input.
        // Only a normal exit with code 0 counts as success; a timeout or a crash gives false.
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        return m_process.waitForFinished(120000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

private:
    // Returns the next whole line of the peer. The limit of 120 seconds holds for each wait for
    // data, not for the whole call. On a timeout or the end of the process the peer's error output
    // takes the place of the answer, so a failing check can show it.
    QString line()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(120000))
                return QString::fromUtf8(m_process.readAllStandardError());
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    bool m_ready = false;
};

// Records which of some files any process opens (Linux only: elsewhere it
// sees nothing).
class OpenWatch
{
public:
    // The files must exist already, as inotify can't add a watch for a missing path. Opens made
    // before this point are not recorded.
    explicit OpenWatch(const QStringList &files)
    {
#ifdef Q_OS_LINUX
        // Without IN_NONBLOCK the read in opened() would wait for ever once the queue is empty.
        // IN_CLOEXEC keeps the descriptor out of the peers started later.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString &f : files)
            m_names.insert(inotify_add_watch(m_fd, QFile::encodeName(f).constData(), IN_OPEN), f);
#else
        Q_UNUSED(files);
#endif
    }
    ~OpenWatch()
    {
#ifdef Q_OS_LINUX
        close(m_fd);
#endif
    }

    // Names of the files opened since the last call, without their folder and each listed once, in
    // the order of their first opening. Reading takes the events off the queue, so a second call
    // reports only newer ones.
    QStringList opened()
    {
        QStringList seen;
#ifdef Q_OS_LINUX
        // The bytes are read in place as inotify_event, so the buffer needs that type's alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        // The loop ends when read() returns -1 because nothing is waiting.
        while ((n = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                const QString name = QFileInfo(m_names.value(e->wd)).fileName();
                if (!seen.contains(name))
                    seen << name;
                // Events vary in size: a name of len bytes may follow the fixed part, and the next
                // event starts behind it.
                p += sizeof(inotify_event) + e->len;
            }
        }
#endif
        return seen;
    }

private:
    int m_fd = -1;
    QHash<int, QString> m_names;
};

} // namespace

// The static helpers come first, the test slots after them. Each test works in a temporary folder
// of its own, so no database passes from one to another; what they share is the process: session,
// environment, prompter and the home folder set up in initTestCase().
class TestEmbeddedFile : public QObject
{
    Q_OBJECT

    static void addCustomer(Tdbhouse *db, const QString &name)
    {
        // Takes the next customer number and saves under it at once. A failed QCOMPARE here marks
        // the test as failed but returns only from this helper, so the calling test runs on.
        CustomerStore::Customer c;
        c.khmc = name;
        c.djh = DocNumber::nextCustomerNumber(db, session().userId);
        QCOMPARE(CustomerStore::save(db, c, CustomerStore::Mode::New, session().userId),
                 CustomerStore::Saved::Added);
    }

    // First column of each row, as text. A statement that fails yields one entry with its text, so
    // a comparison with the expected values fails and shows which statement it was.
    static QStringList column(Tdbhouse *db, const QString &sql)
    {
        QStringList values;
        QSqlQuery q(db->connection());
        if (!q.exec(sql))
            return { QStringLiteral("failed: ") + sql };
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

    static ConnectionSettings embedded(const QString &file)
    {
        ConnectionSettings cs;
        cs.backend = Backend::Sqlite;
        cs.database = file;
        return cs;
    }

    // Sorted customer names as a new connection sees them. A failure to open gives the error as
    // the only entry, and a failed integrity check adds "(damaged)" at the end, so either breaks a
    // comparison with plain names. The sort goes by character code, and the expected lists must
    // follow it: 新 (U+65B0) comes before 旧 (U+65E7), 之 (U+4E4B) before 已 (U+5DF2).
    static QStringList customers(const QString &file)
    {
        Tdbhouse db(QStringLiteral("inspect"));
        QString error;
        if (!db.open(embedded(file), &error))
            return { error };
        QStringList names = column(&db, QStringLiteral("select khmc from h_khxxb"));
        names.sort();
        if (column(&db, QStringLiteral("PRAGMA integrity_check"))
            != QStringList { QStringLiteral("ok") })
            names << QStringLiteral("(damaged)");
        return names;
    }

    // A file that can't be opened reads as empty. Call this for a database only when this process
    // has it closed: on Unix, closing any descriptor of a file drops the locks the process holds
    // on it, SQLite's included.
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Replaces whatever the file held before.
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // Where a dialog of the prompter started (its folder, and the file a save
    // dialog proposed); it is cancelled, or answered with the file choose.
    struct DialogSeen
    {
        // Both stay empty if the modal window that came up was not a file dialog, so the
        // comparison in the test fails.
        QString folder;
        QString proposed;
    };
    // The prompter's call blocks in the dialog's own event loop, so the handler has to be
    // registered before it. The handler runs inside that loop, notes what the dialog shows and
    // ends it; only then does the call return and seen go back to the test.
    static DialogSeen runDialog(bool save, const QString &callerFolder, const QString &choose = {})
    {
        DialogSeen seen;
        ModalDriver::onNextModal(
            [&](QWidget *w) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                if (!dialog) {
                    // Some other window, such as a message box, is closed so that the test doesn't
                    // hang on it.
                    w->close();
                    return;
                }
                seen.folder = dialog->directory().absolutePath();
                seen.proposed = dialog->selectedFiles().value(0);
                if (choose.isEmpty()) {
                    dialog->reject();
                    return;
                }
                // Typed, as the listing may not have come in yet.
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(choose);
                // accept() is protected in QFileDialog but public in QDialog, hence the call
                // through the base class. It is virtual, so the file dialog's own version runs and
                // takes the typed name.
                QMetaObject::invokeMethod(dialog, &QDialog::accept);
            },
            modalWaitMs);
        WidgetPrompter prompter;
        Prompter::setInstance(&prompter);
        if (save) {
            QString filter;
            // The proposal always lies in callerFolder; the test then sees whether the dialog kept
            // that folder or only the file name.
            prompter.saveFileName(nullptr, QStringLiteral("保存"),
                                  QDir(callerFolder).filePath(QStringLiteral("报表.pdf")),
                                  QStringLiteral("所有文件 (*)"), &filter);
        } else {
            prompter.openFileName(nullptr, QStringLiteral("打开"), callerFolder,
                                  QStringLiteral("所有文件 (*)"));
        }
        // The prompter is a local object, so the registration must end before it does.
        Prompter::setInstance(nullptr);
        return seen;
    }

    // A member rather than a local, so the folder that HOME points to exists as long as the tests
    // run.
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        // addCustomer() passes this user both for numbering and for saving.
        session().userId = QStringLiteral("001");
        PasswordHash::useMinimalCostForTests();
        // A home of our own, with the documents folder dialogs start in.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // Qt looks up the documents folder in user-dirs.dirs under the configuration folder. With
        // that pointed at the empty home too, the machine's own entry can't send the dialogs
        // elsewhere, and the fallback HOME/Documents applies.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Documents")));
        // Stops here if the redirection didn't take; otherwise the dialog tests would compare with
        // a folder of the real user.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                 m_home.filePath(QStringLiteral("Documents")));
    }

    // A new installation keeps its database in the data folder beside the
    // settings file, where only the owner may look.
    void newDatabaseInDataFolder()
    {
        // No settings file is written, so the connection comes from the defaults alone.
        QTemporaryDir dir;
        TGlobal settings(dir.filePath(QStringLiteral("hetong.ini")));
        Tdbhouse db(QStringLiteral("client"));
        QString error;
        QVERIFY2(db.open(ConnectionSettings::fromSettings(settings, QStringLiteral("127.0.0.1")),
                         &error),
                 qPrintable(error));
        const QString file = dir.filePath(QStringLiteral("data/hetong.db"));
        QCOMPARE(db.settings().database, file);
        addCustomer(&db, QStringLiteral("新客户"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("hetong.db"))));
#ifdef Q_OS_UNIX
        // On Unix QFile::permissions() reports the current user's rights in separate User bits
        // beside the owner's. They are masked off so that the rest can be compared exactly: a
        // folder with mode 0700 leaves the three Owner bits, while mode 0750 would leave group
        // bits too and fail.
        const auto user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("data"))) & ~user,
                 owner | QFileDevice::ExeOwner);
        // The log and its index exist only while a connection is open, so this has to run before
        // db closes, and after a save has created them.
        for (const char *suffix : { "", "-wal", "-shm" })
            QCOMPARE(QFile::permissions(file + QLatin1String(suffix)) & ~user, owner);
#endif
    }

    // An installation of an older version has its database beside the
    // settings file, here with the log a crashed client left. The first start
    // at which no other client has it open moves it into the data folder, log
    // included; the settings file stays as it was.
    void oldDatabaseMovedWhenUnused()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("hetong.ini"));
        // Kept as exact bytes, line ends included, so that the comparison at the end notices even
        // a rewrite with the same values.
        const QByteArray iniText = "[Database]\r\nDriver=sqlite\r\nDatabase=hetong.db\r\n";
        write(ini, iniText);
        const QString old = dir.filePath(QStringLiteral("hetong.db"));
        QString error;
        QVERIFY2(DatabaseSetup::createEmbedded(old, &error), qPrintable(error));
        {
            // Killed rather than asked to quit: a clean end would copy the row into the database
            // and remove the log, and nothing would be left to move with it.
            Peer crashing(old);
            QVERIFY(crashing.isReady());
            QVERIFY(crashing.add(QStringLiteral("旧版本的客户")).startsWith(QLatin1String("ok ")));
            crashing.kill();
        }
        // Confirms the starting point: without a filled log the test would show only the move of a
        // single file.
        QVERIFY(QFileInfo(old + QStringLiteral("-wal")).size() > 0);

        TGlobal settings(ini);
        Tdbhouse db(QStringLiteral("client"));
        QVERIFY2(db.open(ConnectionSettings::fromSettings(settings, QStringLiteral("127.0.0.1")),
                         &error),
                 qPrintable(error));
        const QString file = dir.filePath(QStringLiteral("data/hetong.db"));
        QCOMPARE(db.settings().database, file);
        addCustomer(&db, QStringLiteral("新版本的客户"));
        db.close();
        // Lists files only, hidden ones too, so the data folder doesn't appear. The old database,
        // its log and the log's index must all be gone from here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList { QStringLiteral("hetong.ini") });
        QCOMPARE(contents(ini), iniText);
        // The crashed client's row was saved through the log, so finding it here shows that the
        // log came along with the database.
        QCOMPARE(customers(file),
                 (QStringList { QStringLiteral("新版本的客户"), QStringLiteral("旧版本的客户") }));
    }

    // While another client (of the older version) has the old file open, a
    // client starting meanwhile uses it where it is; both clients' rows go to
    // that one file, which moves at a later start when it is not in use.
    void oldDatabaseInUseStays()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("hetong.db"));
        QString error;
        QVERIFY2(DatabaseSetup::createEmbedded(old, &error), qPrintable(error));
        // Stays connected across the first open below; that is what makes the old file count as in
        // use.
        Peer other(old);
        QVERIFY(other.isReady());

        TGlobal settings(dir.filePath(QStringLiteral("hetong.ini")));
        // The same unchanged settings serve both opens. The first ends at the old path and the
        // second at the new one, so the choice is made when the database is opened, not when the
        // settings are read.
        const ConnectionSettings cs = ConnectionSettings::fromSettings(settings, QString());
        Tdbhouse db(QStringLiteral("client"));
        QVERIFY2(db.open(cs, &error), qPrintable(error));
        QCOMPARE(db.settings().database, old);
        addCustomer(&db, QStringLiteral("本客户端的客户"));
        QVERIFY(other.add(QStringLiteral("另一客户端的客户")).startsWith(QLatin1String("ok ")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("data/hetong.db"))));
        // Both clients have to let go of the file before the next start can find it unused.
        db.close();
        QVERIFY(other.quit());

        QVERIFY2(db.open(cs, &error), qPrintable(error));
        QCOMPARE(db.settings().database, dir.filePath(QStringLiteral("data/hetong.db")));
        db.close();
        QVERIFY(!QFile::exists(old));
        QCOMPARE(
            customers(dir.filePath(QStringLiteral("data/hetong.db"))),
            (QStringList { QStringLiteral("另一客户端的客户"), QStringLiteral("本客户端的客户") }));
    }

    // The operator opens a file dialog in one client, goes to the folder that
    // holds the database, and cancels; meanwhile another client saves, ends,
    // and a third starts. Every row saved by any of them is in the file
    // afterwards, and the file is sound.
    void fileDialogKeepsLocks()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hetong.db"));
        QString error;
        QVERIFY2(DatabaseSetup::createEmbedded(file, &error), qPrintable(error));
        Tdbhouse db(QStringLiteral("client"));
        QVERIFY2(db.open(embedded(file), &error), qPrintable(error));

        // Held by pointer because a new process takes its place later in the test.
        auto peer = std::make_unique<Peer>(file);
        QVERIFY(peer->isReady());
        QVERIFY(peer->add(QStringLiteral("甲客户端的客户")).startsWith(QLatin1String("ok ")));
        // By now both clients have written, so the log and its index exist, as the check below and
        // OpenWatch need.
        addCustomer(&db, QStringLiteral("本客户端的客户一"));
        const QStringList files
            = { file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm") };
        for (const QString &f : files)
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));

        // Created after both clients have opened the files, so their own opening isn't counted.
        OpenWatch watch(files);
        WidgetPrompter prompter;
        Prompter::setInstance(&prompter);
        bool listed = false;
        ModalDriver::onNextModal(
            [&](QWidget *w) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                if (!dialog) {
                    w->close();
                    return;
                }
                // The prompter doesn't start dialogs in the database's folder, so the handler goes
                // there itself, as an operator could.
                dialog->setDirectory(dir.path());
                const auto *model = dialog->findChild<QFileSystemModel *>();
                // The model fills in from a background thread. Waiting until each of the three
                // files has a type means that the dialog has really examined them, rather than
                // just been pointed at the folder.
                listed = model
                    && QTest::qWaitFor(
                             [&] {
                                 for (const QString &f : files) {
                                     const QModelIndex i = model->index(f);
                                     if (!i.isValid() || model->type(i).isEmpty())
                                         return false;
                                 }
                                 return true;
                             },
                             60000);
                dialog->reject();
            },
            modalWaitMs);
        const QString chosen = prompter.openFileName(nullptr, QStringLiteral("打开"), dir.path(),
                                                     QStringLiteral("所有文件 (*)"));
        Prompter::setInstance(nullptr);
        QVERIFY(chosen.isEmpty());
        // Without this, an empty list of opened files would prove nothing.
        QVERIFY2(listed, "the dialog never listed the database's folder");
        // Read before the next peer starts, as that one opens the files itself.
        const QStringList opened = watch.opened();

        // The last client to close a database copies the log back and deletes it. Only the locks
        // db holds tell this peer that it isn't the last; had the dialog cost db its locks, the
        // log could vanish under it and the next row with it.
        QVERIFY(peer->quit());
        addCustomer(&db, QStringLiteral("本客户端的客户二"));
        // A client joining while db is still at work also relies on those locks, to share the log
        // rather than start it afresh.
        peer = std::make_unique<Peer>(file);
        QVERIFY(peer->isReady());
        QVERIFY(peer->add(QStringLiteral("乙客户端的客户")).startsWith(QLatin1String("ok ")));
        db.close();
        QVERIFY(peer->quit());

        Tdbhouse after(QStringLiteral("after"));
        QVERIFY2(after.open(embedded(file), &error), qPrintable(error));
        QStringList names = column(&after, QStringLiteral("select khmc from h_khxxb"));
        names.sort();
        QStringList expected
            = { QStringLiteral("甲客户端的客户"), QStringLiteral("乙客户端的客户"),
                QStringLiteral("本客户端的客户一"), QStringLiteral("本客户端的客户二") };
        expected.sort();
        QCOMPARE(names, expected);
        QCOMPARE(column(&after, QStringLiteral("PRAGMA integrity_check")),
                 QStringList { QStringLiteral("ok") });
        // What kept them: the dialog never opened the database's files.
        QCOMPARE(opened, QStringList());
    }

    // Every file dialog starts in the documents folder or in the folder of
    // the file last chosen in one, never where the database is, whatever
    // folder the command proposes.
    void dialogStartFolder_data()
    {
        // "before" and "start" hold keywords, not paths: empty for no earlier choice, "other" and
        // "database" for the two folders, "documents" for the one in the test's home. The test
        // turns them into paths, as the temporary folder isn't known yet.
        QTest::addColumn<QString>("before"); // where a file was chosen before
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("start");
        QTest::newRow("first open dialog") << "" << false << "documents";
        QTest::newRow("first save dialog") << "" << true << "documents";
        QTest::newRow("after a file chosen elsewhere") << "other" << false << "other";
        QTest::newRow("save after a file chosen elsewhere") << "other" << true << "other";
        QTest::newRow("after a file chosen beside the database")
            << "database" << false << "documents";
        QTest::newRow("save after a file chosen beside the database")
            << "database" << true << "documents";
    }
    void dialogStartFolder()
    {
        QFETCH(QString, before);
        QFETCH(bool, save);
        QFETCH(QString, start);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("other")));
        const QString data = dir.filePath(QStringLiteral("data"));
        Tdbhouse db(QStringLiteral("client"));
        QString error;
        QVERIFY2(db.open(embedded(QDir(data).filePath(QStringLiteral("hetong.db"))), &error),
                 qPrintable(error));
        // The last folder is remembered for the whole process, so the previous row's choice would
        // otherwise carry over into this one.
        Prompter::forgetLastFolder();
        if (!before.isEmpty()) {
            const QString folder = before == QLatin1String("other") ? dir.filePath(before) : data;
            // The file is really created, so that an open dialog can accept it.
            const QString chosen = QDir(folder).filePath(QStringLiteral("说明.txt"));
            write(chosen, "text");
            runDialog(false, folder, chosen);
        }

        // The database's folder is proposed in every row; the expected folder always differs from
        // it.
        const DialogSeen seen = runDialog(save, data);
        const QString expected = start == QLatin1String("documents")
            ? m_home.filePath(QStringLiteral("Documents"))
            : dir.filePath(start);
        QCOMPARE(seen.folder, expected);
        if (save)
            QCOMPARE(seen.proposed, QDir(expected).filePath(QStringLiteral("报表.pdf")));
    }

    // A command that reads or writes a file the operator names refuses the
    // database in use and SQLite's files beside it, and leaves them alone.
    void databaseFilesRefused_data()
    {
        // The suffix is appended to the database's path: "" names the database itself, "-wal"
        // gives hetong.db-wal.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("PDF export onto the database") << "pdf"
                                                      << "";
        QTest::newRow("Excel export as the log") << "excel"
                                                 << "-wal";
        QTest::newRow("goods import from the log's index") << "import"
                                                           << "-shm";
        QTest::newRow("report opened from the journal") << "report"
                                                        << "-journal";
        QTest::newRow("report opened from the database") << "report"
                                                         << "";
    }
    void databaseFilesRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hetong.db"));
        Tdbhouse db;
        QString error;
        QVERIFY2(db.open(embedded(file), &error), qPrintable(error));
        addCustomer(&db, QStringLiteral("已有客户"));
        const QString target = file + suffix;
        // Not every target need exist. Comparing with this afterwards covers both cases: the
        // command may neither create a missing file nor remove a present one.
        const bool existed = QFile::exists(target);

        ScriptedPrompter prompter;
        prompter.files << target;
        if (command == QLatin1String("pdf")) {
            ReportPreview preview { ReportTemplate(), ReportData() };
            QVERIFY(!preview.exportPdf());
        } else if (command == QLatin1String("excel")) {
            // Stands in for the program that would open the finished export. It is set for the
            // whole process, so it is taken back below.
            GridExport::setOpener([](const QString &) { return true; });
            QStandardItemModel model(1, 1);
            model.setItem(0, 0, new QStandardItem(QStringLiteral("一行")));
            QTableView view;
            view.setModel(&model);
            QVERIFY(!GridExport::exportGrid(&view));
            GridExport::setOpener({});
        } else if (command == QLatin1String("import")) {
            TFormdyzl window;
            window.importGoods();
        } else {
            ReportPreview preview { ReportTemplate(), ReportData() };
            QVERIFY(!preview.openReport());
        }
        // Exactly one message: the refusal, with no second report of a failed read or write behind
        // it.
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY2(prompter.lastMessage().contains(QStringLiteral("正在使用的数据库文件")),
                 qPrintable(prompter.lastMessage()));
        QCOMPARE(QFile::exists(target), existed);
        // Also catches an export that got round the refusal by adding an ending to the chosen
        // name, such as hetong.db-wal.xls.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".xls")),
                 QStringList());
        // The connection must still work after the refusal, with the earlier row and this one both
        // in the file.
        addCustomer(&db, QStringLiteral("之后的客户"));
        db.close();
        QCOMPARE(customers(file),
                 (QStringList { QStringLiteral("之后的客户"), QStringLiteral("已有客户") }));
    }

    // A damaged file is named as damaged, with its path and what to do, when
    // the client starts, when work meets the damage, and by the admin tool's
    // check; none of them changes the file.
    void damagedFile_data()
    {
        QTest::addColumn<QString>("damage");
        // False only where the schema is still readable: the client then starts, and the damage
        // shows once the customer table is read.
        QTest::addColumn<bool>("refusedAtStart");
        QTest::newRow("garbage bytes") << "garbage" << true;
        QTest::newRow("cut after the first page") << "first page" << true;
        QTest::newRow("cut in half") << "half" << true;
        QTest::newRow("schema page overwritten") << "schema" << true;
        QTest::newRow("customer page overwritten") << "customers" << false;
    }
    void damagedFile()
    {
        QFETCH(QString, damage);
        QFETCH(bool, refusedAtStart);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hetong.db"));
        QString error;
        int pageSize = 0;
        int customerPage = 0;
        {
            Tdbhouse db(QStringLiteral("fill"));
            QVERIFY2(db.open(embedded(file), &error), qPrintable(error));
            QSqlQuery q(db.connection());
            // One transaction, so the 300 rows are committed once instead of one by one.
            QVERIFY(q.exec(QStringLiteral("begin")));
            for (int i = 0; i < 300; ++i)
                QVERIFY(q.exec(
                    QStringLiteral("insert into h_khxxb(djh,khmc) values('K%1','客户%1')").arg(i)));
            QVERIFY(q.exec(QStringLiteral("commit")));
            pageSize = column(&db, QStringLiteral("PRAGMA page_size")).value(0).toInt();
            customerPage = column(&db,
                                  QStringLiteral("select rootpage from sqlite_master "
                                                 "where name='h_khxxb'"))
                               .value(0)
                               .toInt();
            // Closing brings the log into the main file. Were a log left over, SQLite could read
            // sound pages from it in place of the damaged ones.
            db.close();
        }
        // A failed query turns into 0 here. Page 1 always belongs to the schema, so a table's root
        // page must lie above it.
        QVERIFY(pageSize > 0 && customerPage > 1);
        QByteArray bytes = contents(file);
        // The fixed seed gives the same noise, and so the same damage, on each run.
        QRandomGenerator noise(16);
        const auto overwrite = [&](qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i)
                bytes[i] = char(noise.bounded(256));
        };
        // Pages count from 1, so page n starts at (n - 1) * pageSize: with pages of 4096 bytes and
        // root page 5, the last case overwrites bytes 16384 up to 20480. The schema case spares
        // the 100-byte header, so the file still passes for a SQLite database and the damage lies
        // in the table list behind it.
        if (damage == QLatin1String("garbage"))
            overwrite(0, bytes.size());
        else if (damage == QLatin1String("first page"))
            bytes.truncate(pageSize);
        else if (damage == QLatin1String("half"))
            bytes.truncate(bytes.size() / 2);
        else if (damage == QLatin1String("schema"))
            overwrite(100, pageSize); // the page after the file header
        else
            overwrite(qsizetype(customerPage - 1) * pageSize, qsizetype(customerPage) * pageSize);
        write(file, bytes);
        const QString damaged
            = QStringLiteral("数据库文件已损坏：") + QDir::toNativeSeparators(file) + u'\n';

        Tdbhouse db(QStringLiteral("client"));
        const bool opened = db.open(embedded(file), &error);
        if (refusedAtStart) {
            QVERIFY(!opened);
            QVERIFY2(error.startsWith(damaged), qPrintable(error));
            // Damage can make tables unreadable, but a report of missing tables would send the
            // operator the wrong way.
            QVERIFY2(!error.contains(QStringLiteral("缺少数据表")), qPrintable(error));
        } else {
            QVERIFY2(opened, qPrintable(error));
            QString met;
            try {
                // The search reads the customer table, whose root page is overwritten, so SQLite's
                // error must arrive as a DbError carrying the same text as at a refused start.
                CustomerStore::search(db.qkhcx, QString(), QString());
            } catch (const DbError &e) {
                met = e.message();
            }
            QVERIFY2(met.startsWith(damaged), qPrintable(met));
            // Closed before contents() reads the file, as that helper requires.
            db.close();
        }
        QCOMPARE(contents(file), bytes);

        QProcess admin;
        admin.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hetong-admin"),
                    { QStringLiteral("check"), QStringLiteral("--settings"),
                      dir.filePath(QStringLiteral("hetong.ini")), QStringLiteral("--database"),
                      file });
        QVERIFY(admin.waitForFinished(120000));
        const QString out = QString::fromUtf8(admin.readAllStandardOutput());
        // The tool must report the damage in its exit code as well as in its output, even in the
        // row where the client itself could start.
        QCOMPARE(admin.exitCode(), 1);
        QVERIFY2(out.contains(QStringLiteral("quick_check")), qPrintable(out));
        QVERIFY2(out.contains(damaged), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("缺少数据表")), qPrintable(out));
        QCOMPARE(contents(file), bytes);
    }

    // The admin tool's check of a sound file in use: SQLite's quick check
    // passes and says so, and the client at work goes on with its log.
    void checkOfFileInUse()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hetong.db"));
        Tdbhouse db(QStringLiteral("client"));
        QString error;
        QVERIFY2(db.open(embedded(file), &error), qPrintable(error));
        // Puts a row in the log, so the tool meets the file as a working client leaves it.
        addCustomer(&db, QStringLiteral("检查前的客户"));

        QProcess admin;
        admin.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hetong-admin"),
                    { QStringLiteral("check"), QStringLiteral("--settings"),
                      dir.filePath(QStringLiteral("hetong.ini")), QStringLiteral("--database"),
                      file });
        QVERIFY(admin.waitForFinished(120000));
        const QString out = QString::fromUtf8(admin.readAllStandardOutput());
        QVERIFY2(admin.exitCode() == 0,
                 qPrintable(out + QString::fromUtf8(admin.readAllStandardError())));
        QVERIFY2(out.contains(QStringLiteral("SQLite 快速检查（quick_check）通过")),
                 qPrintable(out));

        // Saving again on the same connection shows that the tool, on closing its own, did not
        // take the log away from this client.
        addCustomer(&db, QStringLiteral("检查后的客户"));
        db.close();
        QCOMPARE(customers(file),
                 (QStringList { QStringLiteral("检查前的客户"), QStringLiteral("检查后的客户") }));
    }
};

// Creates the QApplication the dialogs need and runs the private slots in the order of their
// declaration, a test with a _data function once per row.
QTEST_MAIN(TestEmbeddedFile)
#include "tst_embeddedfile.moc"
