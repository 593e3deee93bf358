/*
 * Sets up the world a contract test runs in and gives it shortcuts for putting rows into the
 * tables and reading them back. Constructing the object opens the database and fills the global
 * session, after which the helpers can be called in any order. Reading goes through one shared
 * query, qcx, so a row returned by select or contract lasts only until the next read, count and
 * iidOf included. Writing goes through qup or a separate QSqlQuery and leaves an open read alone.
 * The insert helpers write table rows directly instead of going through the stores.
 */
#pragma once

#include "contractfields.h"
#include "query.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tglobal.h"

#include <QDateTime>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <memory>

// What every contracts test needs: a fresh database on the current backend,
// the data module, a settings object with its own file, a logged-in operator
// and a scripted prompter.
class ContractFixture
{
public:
    ContractFixture()
        : tdb(TestDatabase::current())
        , settings(dir.filePath(QStringLiteral("hetong.ini")))
    {
        // A test cannot go on without a database, so a failed open ends the whole program with the
        // driver's message.
        QString error;
        if (!db.open(tdb.settings(), &error))
            qFatal("cannot open the test database: %s", qPrintable(error));
        // The session is global, not part of this object. The user id 007 ends up in generated
        // document numbers, so tests that predict a number must use the same id.
        session().operatorCode = QStringLiteral("admin");
        session().userId = QStringLiteral("007");
    }

    // Members are built in this order and destroyed in reverse. The settings file path comes from
    // dir, so dir has to stay above settings, and db closes before tdb goes.
    QTemporaryDir dir;
    TestDatabase tdb;
    Tdbhouse db;
    TGlobal settings;
    ScriptedPrompter prompter;

    // A contract as the editor would hand it over after a recalculation.
    static ContractFields sample(const QString &zddjh, const QString &htbh)
    {
        // The figures agree with each other: 3 pieces at 1680 make 5040, which is also the total,
        // with a total quantity of 3. The delivery date jhrq is not set here, so a test that needs
        // one adds it.
        ContractFields f;
        f.cjmc = QStringLiteral("江南机电设备有限公司");
        f.cjdh = QStringLiteral("0571-88886666");
        f.cjcz = QStringLiteral("0571-88886667");
        f.htbh = htbh;
        f.khmc = QStringLiteral("上海宏达机械有限公司");
        f.zddjh = zddjh;
        f.qddz = QStringLiteral("杭州");
        f.qdrq = QStringLiteral("2024-03-05");
        f.lines[0]
            = { QStringLiteral("离心水泵"), QStringLiteral("IS65-50-160"), QStringLiteral("台"),
                QStringLiteral("3"),        QStringLiteral("1680"),        QStringLiteral("5040") };
        // Unused lines carry "0" rather than empty numbers, the form a recalculation leaves them
        // in.
        for (int n = 1; n < ContractFields::lineCount; ++n)
            f.lines[n] = { QString(),           QString(),           QString(),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") };
        f.jhts = QStringLiteral("15");
        f.zy = QStringLiteral("质量按国家标准执行");
        f.zje = QStringLiteral("5040");
        f.zsl = QStringLiteral("3");
        f.bx = QStringLiteral("一年");
        f.jhfs = ContractFields::deliveryWays().at(0);
        f.yffs = ContractFields::freightWays().at(0);
        f.djje = QStringLiteral("1000");
        f.djsm = QStringLiteral("（合同签订后三日内支付）");
        f.qtyd = QStringLiteral("一、质量标准\n二、验收方法");
        f.bzsm = QStringLiteral("备注一");
        f.bzsm2 = QStringLiteral("备注二");
        f.khmc2 = f.khmc;
        f.khdz = QStringLiteral("上海市人民路1号");
        f.frdb = QStringLiteral("王伟");
        f.wtdlr = QStringLiteral("李芳");
        f.khdh = QStringLiteral("021-66668888");
        f.khcz = QStringLiteral("021-66668889");
        f.khyh = QStringLiteral("中国银行上海分行");
        f.khkh = QStringLiteral("6222000011112222");
        f.khyzbm = QStringLiteral("200000");
        return f;
    }

    // Runs a statement on the data module's qcx and returns it open.
    Query *select(const QString &sql, const QVariantMap &params = {})
    {
        // The query belongs to db. The caller may close it but must not delete it.
        Query *q = db.qcx;
        q->prepare(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q->setParam(it.key(), it.value());
        q->open();
        return q;
    }

    int
    count(const QString &table, const QString &where = QString(), const QVariantMap &params = {})
    {
        // The where argument is the complete clause, including the word where. The alias gives the
        // count a column name that can be read back.
        Query *q = select(
            QStringLiteral("select count(*) as expr1001 from %1 %2").arg(table, where), params);
        const int n = int(q->whole(QStringLiteral("expr1001")));
        q->close();
        return n;
    }

    void exec(const QString &sql, const QVariantMap &params = {})
    {
        Query *q = db.qup;
        q->prepare(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q->setParam(it.key(), it.value());
        q->exec();
    }

    // A statement the database layer does not prepare (schema changes).
    void execDirect(const QString &sql)
    {
        QSqlQuery q(db.connection());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }

    // A contract row as saving leaves it, with only what the lists look at
    // filled in.
    void insertContract(const QString &zddjh,
                        const QString &khmc,
                        const QVariant &qdrq,
                        double zje,
                        const QVariant &jhrq = QVariant())
    {
        // Builds sl1 to sl5, dj1 to dj5 and je1 to je5, 15 names, matched below by ",0" repeated
        // 15 times. The two stay in step if lineCount changes.
        QStringList zeros;
        for (const char *k : { "sl", "dj", "je" })
            for (int n = 1; n <= ContractFields::lineCount; ++n)
                zeros << QString::fromLatin1(k) + QString::number(n);
        // The total is bound twice, as zje and as wfkje, because with a deposit of 0 the whole
        // amount is still unpaid.
        exec(
            QStringLiteral("insert into h_htb(cjmc,zddjh,htbh,khmc,qdrq,zje,jhrq,djje,wfkje,zsl,%1)"
                           " values('卖方',:zddjh,:htbh,:khmc,:qdrq,:zje,:jhrq,0,:zje2,0%2)")
                .arg(zeros.join(u','), QStringLiteral(",0").repeated(int(zeros.size()))),
            { { QStringLiteral("zddjh"), zddjh },
              { QStringLiteral("htbh"), QStringLiteral("HT-") + zddjh },
              { QStringLiteral("khmc"), khmc },
              { QStringLiteral("qdrq"), qdrq },
              { QStringLiteral("zje"), zje },
              { QStringLiteral("zje2"), zje },
              { QStringLiteral("jhrq"), jhrq } });
    }

    // Adds the receipt row alone. The paid and unpaid amounts in the contract row are not adjusted
    // here.
    void insertReceipt(const QString &zddh,
                       const QString &htbh,
                       double amount,
                       const QString &zy = QStringLiteral("货款"))
    {
        exec(QStringLiteral("insert into h_hkb(zddh,sddh,htbh,zy,hkje,djrq,czy,khdh,khmc,bz)"
                            " values(:zddh,'',:htbh,:zy,:hkje,:djrq,'admin','','','应收款')"),
             { { QStringLiteral("zddh"), zddh },
               { QStringLiteral("htbh"), htbh },
               { QStringLiteral("zy"), zy },
               { QStringLiteral("hkje"), amount },
               { QStringLiteral("djrq"), QDate(2024, 3, 6) } });
    }

    // The stored row of a contract, open on qcx.
    Query *contract(const QString &zddjh)
    {
        return select(QStringLiteral("select * from h_htb where zddjh= :zddjh"),
                      { { QStringLiteral("zddjh"), zddjh } });
    }

    qint64 iidOf(const QString &zddjh)
    {
        // Gives -1 when no contract has this number. It closes qcx, so read what is needed from an
        // earlier contract() call first.
        Query *q = contract(zddjh);
        const qint64 iid = q->isEmpty() ? -1 : q->whole(QStringLiteral("iid"));
        q->close();
        return iid;
    }
};
