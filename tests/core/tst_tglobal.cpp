#include "scriptedprompter.h"
#include "tglobal.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestTGlobal : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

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
    void settingsPath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("ini");
        QTest::newRow("exe") << "D:/app/client.exe" << "D:/app/client.ini";
        QTest::newRow("EXE") << "D:/app/CLIENT.EXE" << "D:/app/CLIENT.ini";
        QTest::newRow("no extension") << "/opt/hetong/hetong" << "/opt/hetong/hetong.ini";
        QTest::newRow("dotted name") << "/opt/a.b/hetong-1.2" << "/opt/a.b/hetong-1.2.ini";
    }
    void settingsPath()
    {
        QFETCH(QString, program);
        QFETCH(QString, ini);
        QCOMPARE(TGlobal::settingsPathFor(program), ini);
    }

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

    void lowerCaseSectionIsReadAndWrittenInPlace()
    {
        const QString file = path(QStringLiteral("lower.ini"));
        write(file, QStringLiteral("[Other]\r\na=1\r\n\r\n[judge]\r\nSTR_SERVER=10.0.0.5\r\nstrtdf=\r\n"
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

    void valuesSurviveRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("chinese") << QStringLiteral("一年免费保修，终身维护");
        QTest::newRow("multi-line") << QStringLiteral("1. 质量按国家标准\n2. 运费由买方负担\r\n3. 末行");
        QTest::newRow("backslashes") << QStringLiteral("C:\\new\\table\\");
        QTest::newRow("literal backslash-n") << QStringLiteral("a\\nb");
        QTest::newRow("equals and brackets") << QStringLiteral("a=b [c] ;d");
        QTest::newRow("blanks around") << QStringLiteral("x y");
    }
    void valuesSurviveRoundTrip()
    {
        QFETCH(QString, value);
        const QString file = path(QStringLiteral("round.ini"));
        QFile::remove(file);
        {
            TGlobal g(file);
            g.strqtyd = value;
            QVERIFY(g.save());
        }
        TGlobal g(file);
        QCOMPARE(g.strqtyd, value);
    }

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
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("no-such-dir/x.ini"));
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
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk += char((i * 7919) % 256);
        f.write(junk);
        f.close();
        TGlobal g(file);
        QCOMPARE(g.str_server, QStringLiteral("127.0.0.1"));
        QVERIFY(g.save());
        TGlobal again(file);
        QCOMPARE(again.strtdf, QStringLiteral("否"));
    }

    void databaseSection_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::newRow("missing") << "" << "sqlite" << "hetong.db" << "" << "sa";
        QTest::newRow("postgres") << "Driver=postgres" << "postgres" << "hetong" << "5432" << "postgres";
        QTest::newRow("sqlserver") << "driver=SQLServer\r\nuser=app" << "sqlserver" << "hetong"
                                   << "5231" << "app";
        QTest::newRow("unknown driver") << "Driver=oracle" << "sqlite" << "hetong.db" << "" << "sa";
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
};

QTEST_GUILESS_MAIN(TestTGlobal)
#include "tst_tglobal.moc"
