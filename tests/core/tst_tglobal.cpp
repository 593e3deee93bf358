/*
 * Checks how TGlobal reads its settings from an ini file, keeps them in public fields and writes
 * them back. Most tests follow one path: write a GBK file by hand, construct a TGlobal on it,
 * compare fields, perhaps change one, save, then compare the raw text or a second TGlobal. A save
 * puts the fields back into the file and leaves other sections and unknown keys in place. The
 * tests share one temporary folder, so each uses file names of its own.
 */
#include "scriptedprompter.h"
#include "textformat.h"
#include "tglobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestTGlobal : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, removed when the test object goes. A file left by one row is
    // still there for the next, so tests that reuse a name overwrite the file or remove it first.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Replaces the whole file, in the encoding that fileIsGbk() expects of the client. The folder
    // must exist, and a failing QVERIFY leaves this helper but not the calling test.
    static void write(const QString &file, const QString &text)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringEncoder("GBK").encode(text));
    }
    static QString read(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QStringDecoder("GBK").decode(f.readAll());
    }

private Q_SLOTS:
    // An .exe ending is cut off, in either case; any other dot belongs to the name. hetong-1.2
    // thus becomes hetong-1.2.ini, not hetong-1.ini, and the dot in the folder a.b is left alone.
    void settingsPath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("ini");
        QTest::newRow("exe") << "D:/app/client.exe"
                             << "D:/app/client.ini";
        QTest::newRow("EXE") << "D:/app/CLIENT.EXE"
                             << "D:/app/CLIENT.ini";
        QTest::newRow("no extension") << "/opt/hetong/hetong"
                                      << "/opt/hetong/hetong.ini";
        QTest::newRow("dotted name") << "/opt/a.b/hetong-1.2"
                                     << "/opt/a.b/hetong-1.2.ini";
    }
    void settingsPath()
    {
        QFETCH(QString, program);
        QFETCH(QString, ini);
        QCOMPARE(TGlobal::settingsPathFor(program), ini);
    }

    // A missing file is no error: the fields hold defaults, and nothing is created until save().
    // The first save writes a complete section, one line per entry of judgeKeys() and in that
    // order.
    void firstStartAndFirstSave()
    {
        const QString file = path(QStringLiteral("first.ini"));
        TGlobal g(file);
        QCOMPARE(g.str_server, QStringLiteral("127.0.0.1"));
        QCOMPARE(g.str_pass, QStringLiteral("740596"));
        QCOMPARE(g.strtdf, QStringLiteral("否"));
        QCOMPARE(g.strjyjg, QStringLiteral("是"));
        QCOMPARE(g.strtqtsr, QStringLiteral("0"));
        QCOMPARE(g.str_qydy, QStringLiteral("N"));
        QCOMPARE(g.strfd, QStringLiteral("01"));
        QVERIFY(!QFile::exists(file));
        g.strwysl = QStringLiteral("1");
        QVERIFY(g.save());

        const QStringList lines = read(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.count(QStringLiteral("[Judge]")), 1);
        QCOMPARE(lines.first(), QStringLiteral("[Judge]"));
        const auto &keys = TGlobal::judgeKeys();
        QCOMPARE(keys.size(), 33);
        for (int i = 0; i < keys.size(); ++i) {
            const QString line = lines.at(i + 1);
            QVERIFY2(line.startsWith(QString::fromLatin1(keys[i].name) + u'='), qPrintable(line));
            if (!keys[i].defaultValue)
                QCOMPARE(line, QString::fromLatin1(keys[i].name) + u'=');
        }
        QVERIFY(lines.contains(QStringLiteral("strwysl=1")));
        QVERIFY(lines.contains(QStringLiteral("strtdf=否")));
    }

    // server_name and strlab1 have lines in the file but are not carried through it. The value srv
    // is ignored on reading, and neither it nor the value set in memory is saved: both keys are
    // written empty. strfd=07 shows that an ordinary key beside them is read and kept.
    void neverReadKeysStayEmpty()
    {
        const QString file = path(QStringLiteral("never.ini"));
        write(file, QStringLiteral("[Judge]\r\nserver_name=srv\r\nstrlab1=x\r\nstrfd=07\r\n"));
        TGlobal g(file);
        QVERIFY(g.server_name.isEmpty());
        QVERIFY(g.strlab1.isEmpty());
        QCOMPARE(g.strfd, QStringLiteral("07"));
        g.server_name = QStringLiteral("set in memory");
        QVERIFY(g.save());
        const QString text = read(file);
        QVERIFY(text.contains(QStringLiteral("server_name=\r\n")));
        QVERIFY(text.contains(QStringLiteral("strlab1=\r\n")));
        QVERIFY(text.contains(QStringLiteral("strfd=07\r\n")));
    }

    // Section and key names match in any case: STR_SERVER under [judge] fills str_server. The save
    // must update those lines where they stand; writing its own spelling next to them would leave
    // two sections or two keys with different values.
    void lowerCaseSectionIsReadAndWrittenInPlace()
    {
        const QString file = path(QStringLiteral("lower.ini"));
        write(file,
              QStringLiteral("[Other]\r\na=1\r\n\r\n[judge]\r\nSTR_SERVER=10.0.0.5\r\nstrtdf=\r\n"
                             "mykey=kept\r\n\r\n[Tail]\r\nb=2\r\n"));
        TGlobal g(file);
        QCOMPARE(g.str_server, QStringLiteral("10.0.0.5"));
        QCOMPARE(g.strtdf, QString()); // present but empty: not the default
        g.strcjxx = QStringLiteral("某某机械有限公司");
        QVERIFY(g.save());
        const QString text = read(file);
        QCOMPARE(text.count(QStringLiteral("[judge]"), Qt::CaseInsensitive), 1);
        QVERIFY(text.contains(QStringLiteral("[judge]"))); // header spelling kept
        QVERIFY(text.contains(QStringLiteral("[Other]\r\na=1")));
        QVERIFY(text.contains(QStringLiteral("[Tail]\r\nb=2")));
        QVERIFY(text.contains(QStringLiteral("mykey=kept")));
        QCOMPARE(text.count(QStringLiteral("str_server="), Qt::CaseInsensitive), 1);

        TGlobal again(file);
        QCOMPARE(again.strcjxx, QStringLiteral("某某机械有限公司"));
        QCOMPARE(again.strtdf, QString());
        QCOMPARE(again.str_server, QStringLiteral("10.0.0.5"));
    }

    // Values that a plain key=value line would damage. A line break would end the line, blanks at
    // the ends would be trimmed on reading, and a quote or backslash of the value's own could be
    // taken for the file's quoting.
    void valuesSurviveRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("chinese") << QStringLiteral("一年免费保修，终身维护");
        QTest::newRow("multi-line")
            << QStringLiteral("1. 质量按国家标准\n2. 运费由买方负担\r\n3. 末行");
        QTest::newRow("backslashes") << QStringLiteral("C:\\new\\table\\");
        // The four characters a, backslash, n, b. Escaping line breaks without also escaping
        // backslashes would bring this back with a line break in it.
        QTest::newRow("literal backslash-n") << QStringLiteral("a\\nb");
        QTest::newRow("equals and brackets") << QStringLiteral("a=b [c] ;d");
        QTest::newRow("blanks inside") << QStringLiteral("x y");
        QTest::newRow("blanks around") << QStringLiteral("  x y\t");
        // U+3000 counts as white space to QString::trimmed(), so it needs the same protection as
        // an ordinary blank.
        QTest::newRow("ideographic blank in front") << QStringLiteral("\u3000甲方");
        QTest::newRow("quotes around") << QStringLiteral("\"某某公司\"");
        QTest::newRow("quotes and a line break") << QStringLiteral("\"a\\\"\nb\"");
        QTest::newRow("one quote") << QStringLiteral("\"");
        QTest::newRow("multi-line with backslashes") << QStringLiteral("C:\\new\n\\\\srv\\u4e2d");
    }
    void valuesSurviveRoundTrip()
    {
        QFETCH(QString, value);
        const QString file = path(QStringLiteral("round.ini"));
        // Removes what the previous row saved, so that each value goes through a first save.
        QFile::remove(file);
        {
            TGlobal g(file);
            g.strqtyd = value;
            QVERIFY(g.save());
        }
        TGlobal g(file);
        QCOMPARE(g.strqtyd, value);
    }

    // Looks at the bytes themselves: D6D0 and CEC4 are the GBK codes of the two characters, while
    // UTF-8 would need three bytes for each.
    void fileIsGbk()
    {
        const QString file = path(QStringLiteral("gbk.ini"));
        TGlobal g(file);
        g.strcjxx = QStringLiteral("中文");
        QVERIFY(g.save());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(QByteArray("strcjxx=\xD6\xD0\xCE\xC4")));
    }

    void unwritableFileKeepsMemoryAndNamesFile()
    {
        // Set up before save(), so that the message lands in its list. Exactly one is expected,
        // naming the file, and the unsaved value stays in memory.
        ScriptedPrompter prompter;
        // a-file is a plain file, so no folder of that name can be made and the save has to fail,
        // whatever rights the test runs with.
        write(path(QStringLiteral("a-file")), QStringLiteral("x"));
        const QString file = path(QStringLiteral("a-file/x.ini"));
        TGlobal g(file);
        g.strcjxx = QStringLiteral("卖方");
        QVERIFY(!g.save());
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.lastMessage().contains(QStringLiteral("x.ini")));
        QCOMPARE(g.strcjxx, QStringLiteral("卖方"));
    }

    void corruptFileGivesDefaults()
    {
        const QString file = path(QStringLiteral("corrupt.ini"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 7919 is odd, so i * 7919 runs through all 256 byte values in each stretch of 256 steps.
        // The 4096 bytes hold each value 16 times, line ends and zeros included, and are the same
        // on each run.
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk += char((i * 7919) % 256);
        f.write(junk);
        f.close();
        TGlobal g(file);
        QCOMPARE(g.str_server, QStringLiteral("127.0.0.1"));
        // A broken file must not block saving: the save succeeds, and the next start finds usable
        // settings.
        QVERIFY(g.save());
        TGlobal again(file);
        QCOMPARE(again.strtdf, QStringLiteral("否"));
    }

    // Missing entries are filled in according to the driver, so Driver=postgres alone gives the
    // database hetong, port 5432 and user postgres. A given entry wins, as user=app does. Keys and
    // the driver's name match in any case.
    void databaseSection_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::newRow("missing") << ""
                                 << "sqlite"
                                 << "hetong.db"
                                 << ""
                                 << "sa";
        QTest::newRow("postgres") << "Driver=postgres"
                                  << "postgres"
                                  << "hetong"
                                  << "5432"
                                  << "postgres";
        QTest::newRow("sqlserver") << "driver=SQLServer\r\nuser=app"
                                   << "sqlserver"
                                   << "hetong"
                                   << "5231"
                                   << "app";
    }
    void databaseSection()
    {
        QFETCH(QString, section);
        QFETCH(QString, driver);
        QFETCH(QString, database);
        QFETCH(QString, port);
        QFETCH(QString, user);
        const QString file = path(QStringLiteral("db.ini"));
        write(file, QStringLiteral("[Database]\r\n") + section + QStringLiteral("\r\n"));
        TGlobal g(file);
        QCOMPARE(g.dbDriver, driver);
        QCOMPARE(g.dbDatabase, database);
        QCOMPARE(g.dbPort, port);
        QCOMPARE(g.dbUser, user);
        QVERIFY(g.save());
        TGlobal again(file);
        QCOMPARE(again.dbDriver, driver);
        QCOMPARE(again.dbPort, port);
        QCOMPARE(read(file).count(QStringLiteral("[Database]"), Qt::CaseInsensitive), 1);
    }

    // A value typed by hand or left by an older installation reads as it
    // stands, backslashes included, and a save writes it back the same way.
    void handWrittenBackslashes_data()
    {
        // A doubled backslash in C++ source is one in the file, so the first row's line reads
        // str_server=MYPC\new. Its \n must not be taken for a line break: without quotes around
        // the value nothing is unescaped.
        QTest::addColumn<QString>("line"); // under [Judge]
        QTest::addColumn<QString>("value");
        QTest::newRow("server") << "str_server=MYPC\\new"
                                << "MYPC\\new";
        QTest::newRow("folder") << "strcjxx=C:\\temp\\new"
                                << "C:\\temp\\new";
        QTest::newRow("share") << "strcjxx=\\\\nas\\share\\r1"
                               << "\\\\nas\\share\\r1";
        QTest::newRow("hex after u") << "strcjxx=D:\\users\\u4e2d"
                                     << "D:\\users\\u4e2d";
        QTest::newRow("doubled") << "strcjxx=a\\\\b"
                                 << "a\\\\b";
        QTest::newRow("trailing") << "strcjxx=dir\\"
                                  << "dir\\";
        // Quoting needs a quote at both ends; a lone one in front belongs to the value.
        QTest::newRow("one quote in front") << "strcjxx=\"C:\\new"
                                            << "\"C:\\new";
        QTest::newRow("quoted, as the client writes") << "strcjxx=\"第一行\\n第二行\\\\\""
                                                      << "第一行\n第二行\\";
    }
    void handWrittenBackslashes()
    {
        QFETCH(QString, line);
        QFETCH(QString, value);
        const QString key = line.section(u'=', 0, 0);
        const auto field = [&](TGlobal &g) -> QString & {
            return key == QLatin1String("str_server") ? g.str_server : g.strcjxx;
        };
        const QString file = path(QStringLiteral("hand.ini"));
        write(file, QStringLiteral("[Judge]\r\n") + line + QStringLiteral("\r\n"));
        TGlobal g(file);
        QCOMPARE(field(g), value);
        QVERIFY(g.save());
        // An unquoted line must be in the file again exactly as typed. The row with a line break
        // is judged by its value alone, below.
        if (!value.contains(u'\n'))
            QVERIFY2(read(file).contains(line + QStringLiteral("\r\n")), qPrintable(read(file)));
        TGlobal again(file);
        QCOMPARE(field(again), value);
    }

    // The [Database] Driver: the spellings the admin tool's --driver takes
    // are read as their backend and written back as spelled; anything else
    // is kept as written and named by the reason the client will not start.
    void driverSpellings_data()
    {
        QTest::addColumn<QString>("written"); // "-": no Driver line
        QTest::addColumn<QString>("driver"); // empty: refused
        QTest::newRow("missing") << "-"
                                 << "sqlite";
        QTest::newRow("empty") << ""
                               << "sqlite";
        QTest::newRow("sqlite") << "sqlite"
                                << "sqlite";
        QTest::newRow("SQLite") << "SQLite"
                                << "sqlite";
        QTest::newRow("postgres") << "postgres"
                                  << "postgres";
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << "postgres";
        QTest::newRow("postgresql blanks") << "  postgresql "
                                           << "postgres";
        QTest::newRow("sqlserver") << "sqlserver"
                                   << "sqlserver";
        QTest::newRow("SQLServer") << "SQLServer"
                                   << "sqlserver";
        QTest::newRow("mssql") << "mssql"
                               << "sqlserver";
        QTest::newRow("MSSQL") << "MSSQL"
                               << "sqlserver";
        QTest::newRow("pgsql") << "pgsql"
                               << "";
        QTest::newRow("typo") << "postgers"
                              << "";
        QTest::newRow("oracle") << "oracle"
                                << "";
        QTest::newRow("sqlite3") << "sqlite3"
                                 << "";
        // A comment behind the value is not cut off: the whole text counts as the driver's name,
        // and it is refused.
        QTest::newRow("with a comment") << "postgres ; 或 sqlserver"
                                        << "";
        QTest::newRow("chinese") << "内置"
                                 << "";
    }
    void driverSpellings()
    {
        QFETCH(QString, written);
        QFETCH(QString, driver);
        const QString file = path(QStringLiteral("driver.ini"));
        const QString line = QStringLiteral("Driver=") + written;
        write(file,
              QStringLiteral("[Database]\r\n") + (written == QLatin1String("-") ? QString() : line)
                  + QStringLiteral("\r\nDatabase=hetong\r\n"));
        TGlobal g(file);
        // The static function gets the raw text, blanks included, and must agree with what the
        // object made of it. An empty name counts as sqlite; an unknown one gives an empty result.
        QCOMPARE(TGlobal::driverName(written == QLatin1String("-") ? QString() : written), driver);
        if (driver.isEmpty()) {
            QCOMPARE(g.dbDriver, written.trimmed());
            // The reason has to name the file, the section, the line as written and the accepted
            // spellings, so that a user can correct the entry from the message alone.
            const QString problem = g.databaseProblem();
            for (const QString &part :
                 { QDir::toNativeSeparators(file), QStringLiteral("[Database]"),
                   QStringLiteral("Driver=") + written.trimmed(), QStringLiteral("sqlite"),
                   QStringLiteral("postgres"), QStringLiteral("postgresql"),
                   QStringLiteral("sqlserver"), QStringLiteral("mssql") })
                QVERIFY2(problem.contains(part), qPrintable(problem + u'|' + part));
        } else {
            QCOMPARE(g.dbDriver, driver);
            QCOMPARE(g.databaseProblem(), QString());
        }
        // A save never turns the value into another driver.
        QVERIFY(g.save());
        // The spelling in the file can differ from dbDriver: with MSSQL the field holds sqlserver
        // while the file keeps Driver=MSSQL, less any blanks around it. A missing or empty entry
        // is written as sqlite. The line breaks in the searched text make it match a whole line,
        // so a longer name cannot pass for a shorter one.
        const QString text = read(file);
        if (written == QLatin1String("-") || written.isEmpty())
            QVERIFY(text.contains(QStringLiteral("\r\nDriver=sqlite\r\n")));
        else
            QVERIFY2(text.contains(QStringLiteral("\r\nDriver=") + written.trimmed()
                                   + QStringLiteral("\r\n")),
                     qPrintable(text));
        QCOMPARE(TGlobal(file).dbDriver, g.dbDriver);
    }

    // The file holds the database password: created for its owner only, in a
    // folder made for its owner only; a save keeps the mode it has.
    void fileModes()
    {
        const QString file = path(QStringLiteral("made/for/it/hetong.ini"));
        TGlobal g(file);
        g.str_pass = QStringLiteral("secret");
        QVERIFY(g.save());
        const auto owner = QFile::ReadOwner | QFile::WriteOwner;
        // Takes out the User flags, in which Qt also reports what the current user may do. What is
        // left is the plain mode, 0600 for the file and 0700 for the folders.
        const auto mode = [](const QString &name) {
            return QFileInfo(name).permissions()
                & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        };
        QCOMPARE(mode(file), owner);
        for (const char *folder : { "made", "made/for", "made/for/it" })
            QCOMPARE(mode(path(QString::fromLatin1(folder))), owner | QFile::ExeOwner);

        QVERIFY(g.save()); // the second save changes nothing
        QCOMPARE(mode(file), owner);
        // 0640 is unlike the mode of a new file, so it shows whether a save keeps what it finds. A
        // field is changed before that save so that there is something new to write.
        const auto shared = owner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(file, shared));
        g.strcjxx = QStringLiteral("卖方");
        QVERIFY(g.save());
        QCOMPARE(mode(file), shared);
        QCOMPARE(TGlobal(file).strcjxx, QStringLiteral("卖方"));
    }

    // Every settings example the help document and the README give loads as
    // meant: a driver the client knows, no comment taken into a value.
    void documentedExamplesLoad_data()
    {
        // The rows are taken from the documents themselves, so an example edited there is tested
        // without a change here. The source folder comes from the environment; if it is not set,
        // the test fails instead of running with no rows.
        QTest::addColumn<QString>("example");
        const QString source = qEnvironmentVariable("HETONG_TEST_SRC");
        QVERIFY2(!source.isEmpty(), "HETONG_TEST_SRC names the source folder");
        int found = 0;
        // Takes only blocks that begin with a section header, passing over commands and other
        // samples. found counts through both documents, which keeps the row names distinct.
        const auto add = [&](const QString &document, const QString &text) {
            if (!text.trimmed().startsWith(u'['))
                return;
            QTest::addRow("%s #%d", qPrintable(document), ++found) << text;
        };
        QFile help(source + QStringLiteral("/doc/help.html"));
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(help.readAll());
        // The lazy .*? ends at the first closing tag, so two examples do not merge into one; the
        // option lets the dot match line breaks.
        static const QRegularExpression pre(QStringLiteral("<pre><code>(.*?)</code></pre>"),
                                            QRegularExpression::DotMatchesEverythingOption);
        for (auto it = pre.globalMatch(html); it.hasNext();) {
            QString text = it.next().captured(1);
            // The ampersand is decoded last. Done first, an entity written out as text would turn
            // into a real one and be decoded a second time, ending as an angle bracket.
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            add(QStringLiteral("help.html"), text);
        }
        QFile readme(source + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        static const QRegularExpression ini(QStringLiteral("```ini\\n(.*?)```"),
                                            QRegularExpression::DotMatchesEverythingOption);
        const QString markdown = QString::fromUtf8(readme.readAll());
        for (auto it = ini.globalMatch(markdown); it.hasNext();)
            add(QStringLiteral("README.md"), it.next().captured(1));
        // Fails when a change in a document's markup leaves the patterns with nothing to find.
        QVERIFY(found >= 2);
    }
    void documentedExamplesLoad()
    {
        QFETCH(QString, example);
        const QString file = path(QStringLiteral("example.ini"));
        write(file, example);
        TGlobal g(file);
        QCOMPARE(g.databaseProblem(), QString());
        QVERIFY(g.dbDriver != QLatin1String("sqlite")); // each example is about a server
        QVERIFY2(!g.dbPort.isEmpty() && TextFormat::parseInt32(g.dbPort), qPrintable(g.dbPort));
        // A blank or semicolon would show that a comment behind the value was read as part of it.
        // An ODBC driver name with a blank in it would fail here too, so the examples must do
        // without one.
        for (const QString &value : { g.dbDatabase, g.dbPort, g.dbUser, g.dbOdbcDriver })
            QVERIFY2(!value.contains(u';') && !value.contains(u' '), qPrintable(value));
        // Every key the example sets reads as the text after its "=".
        for (QString line : example.split(u'\n')) {
            line = line.trimmed();
            if (!line.contains(u'=') || line.startsWith(u';'))
                continue;
            const QString key = line.section(u'=', 0, 0).trimmed();
            const QString value = line.section(u'=', 1).trimmed();
            // Compared through driverName(), since the field holds the backend's name and not the
            // spelling of the example. Keys beyond these four are not compared.
            if (key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
                QCOMPARE(g.dbDriver, TGlobal::driverName(value));
            else if (key.compare(QLatin1String("Port"), Qt::CaseInsensitive) == 0)
                QCOMPARE(g.dbPort, value);
            else if (key.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0)
                QCOMPARE(g.dbDatabase, value);
            else if (key.compare(QLatin1String("User"), Qt::CaseInsensitive) == 0)
                QCOMPARE(g.dbUser, value);
        }
    }
};

QTEST_GUILESS_MAIN(TestTGlobal)
#include "tst_tglobal.moc"
