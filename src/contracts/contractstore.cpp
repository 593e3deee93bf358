#include "contractstore.h"

#include "contractamounts.h"
#include "dberror.h"
#include "decimal.h"
#include "docnumber.h"
#include "query.h"
#include "sqltext.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tglobal.h"
#include "transaction.h"

#include <QDateTime>

#include <optional>
#include <variant>

namespace ContractStore {

namespace {

// The numbers and dates of a contract, converted once every check has passed.
struct Converted
{
    std::array<double, ContractFields::lineCount> sl {};
    std::array<double, ContractFields::lineCount> dj {};
    std::array<double, ContractFields::lineCount> je {};
    double zsl = 0;
    double zje = 0;
    double djje = 0;
    QDateTime qdrq;
    QVariant jhrq; // NULL when no delivery date was given
};

QString depositNote()
{
    return QStringLiteral("定金");
}

QString receiptRemark()
{
    return QStringLiteral("应收款");
}

SaveResult refused(const QString &message, const QString &field = QString())
{
    SaveResult r;
    r.message = message;
    r.field = field;
    return r;
}

std::optional<SaveResult> checkRequired(const ContractFields &f)
{
    const struct
    {
        const QString &text;
        const char *field;
        const char *message;
    } required[] = {
        { f.cjmc, "cjmc", "卖方不能为空" },
        { f.khmc, "khmc", "买方不能为空" },
        { f.htbh, "htbh", "合同编号不能为空" },
        { f.qdrq, "qdrq", "签订日期不能为空" },
    };
    for (const auto &r : required) {
        if (r.text.trimmed().isEmpty())
            return refused(QString::fromUtf8(r.message), QString::fromLatin1(r.field));
    }
    return std::nullopt;
}

void keepDefaults(const ContractFields &f, TGlobal &settings)
{
    settings.strcjxx = f.cjmc;
    settings.strbxsm = f.bx;
    settings.strdjsm = f.djsm;
    settings.strqtyd = f.qtyd;
    settings.strbzsm9 = f.bzsm;
    settings.strbzsm10 = f.bzsm2;
    settings.strcjdh = f.cjdh;
    settings.strcjcz = f.cjcz;
    // A settings file that cannot be written is reported by save(); the
    // contract is saved all the same.
    settings.save();
}

// Converts the texts, or names the first one that is no number or date.
class Converter
{
public:
    std::optional<SaveResult> failure;

    double number(const QString &text, const QString &label, const QString &field)
    {
        if (failure)
            return 0;
        const auto v = TextFormat::parseDecimal(text);
        if (!v) {
            failure = refused(
                QStringLiteral("%1的内容“%2”不是有效的数字，不能保存！").arg(label, text), field);
            return 0;
        }
        return *v;
    }

    QDateTime date(const QString &text, const QString &label, const QString &field)
    {
        if (failure)
            return QDateTime();
        const auto v = TextFormat::parseStorableDateTime(text);
        if (!v) {
            failure = refused(QStringLiteral("%1“%2”不是有效的日期，不能保存！").arg(label, text),
                              field);
            return QDateTime();
        }
        return *v;
    }
};

std::variant<Converted, SaveResult> convert(const ContractFields &f)
{
    Converter c;
    Converted v;
    for (int n = 0; n < ContractFields::lineCount; ++n) {
        const QString k = QString::number(n + 1);
        const ContractLine &l = f.lines[n];
        v.sl[n] = c.number(l.sl, QStringLiteral("第%1行数量").arg(k), QStringLiteral("sl") + k);
        v.dj[n] = c.number(l.dj, QStringLiteral("第%1行单价").arg(k), QStringLiteral("dj") + k);
        v.je[n] = c.number(l.je, QStringLiteral("第%1行小计").arg(k), QStringLiteral("je") + k);
    }
    v.zsl = c.number(f.zsl, QStringLiteral("总数量"), QStringLiteral("zsl"));
    v.zje = c.number(f.zje, QStringLiteral("合计金额"), QStringLiteral("zje"));
    v.djje = c.number(f.djje, QStringLiteral("付款金额(定金)"), QStringLiteral("djje"));
    v.qdrq = c.date(f.qdrq, QStringLiteral("签订日期"), QStringLiteral("qdrq"));
    if (!f.jhrq.trimmed().isEmpty())
        v.jhrq = c.date(f.jhrq, QStringLiteral("交货日期"), QStringLiteral("jhrq"));
    else
        v.jhrq = QVariant(QMetaType::fromType<QDateTime>());
    if (c.failure)
        return *c.failure;
    return v;
}

int count(Query *q)
{
    q->open();
    const int n = int(q->whole(QStringLiteral("expr1001")));
    q->close();
    return n;
}

void start(Query *q, const QString &line)
{
    q->close();
    q->clear();
    q->add(line);
}

// One save inside its transaction. Refusals return before anything is
// written; the transaction is committed only when everything is stored.
class Saver
{
public:
    Saver(Tdbhouse *db, const SaveRequest &request, TGlobal &settings)
        : m_db(db)
        , m_request(request)
        , m_f(request.fields)
        , m_priceMemory(settings.strjyjg == QStringLiteral("是"))
    {
    }

    SaveResult run()
    {
        Transaction tx(m_db);

        QString storedNumber; // of the contract being changed
        if (m_request.mode == Mode::Change) {
            if (!loadedRowStored(&storedNumber))
                return refused(changedElsewhereMessage());
        } else {
            redrawWhenTaken();
        }
        if (numberHeldByAnother())
            return refused(QStringLiteral("存在相同的合同编号，不能保存！"),
                           QStringLiteral("htbh"));

        auto converted = convert(m_f);
        if (auto *r = std::get_if<SaveResult>(&converted))
            return *r;
        const Converted &v = std::get<Converted>(converted);

        if (m_request.mode == Mode::Change) {
            // Deleting the row holds the contract: a receipt another client
            // is storing for it is committed before its receipts are read
            // below, and one that comes later waits for this save.
            if (!deleteLoadedRow())
                return refused(changedElsewhereMessage());
            if (storedNumber != m_f.htbh)
                moveReceipts(storedNumber);
            if (auto r = keepDeposit(v))
                return *r;
            insertContract(v, m_f.zddjh, m_f.htbh);
        } else {
            const QString drawn = m_f.zddjh;
            const QString typed = m_f.htbh;
            m_f.zddjh = DocNumber::insertWithNumber(
                m_db, DocNumber::Kind::Contract, m_request.userId,
                [&](const QString &number) {
                    // Another client took the number meanwhile: the contract
                    // number follows the automatic number it was drawn with.
                    m_f.htbh = typed == drawn ? number : typed;
                    insertContract(v, number, m_f.htbh);
                },
                m_f.zddjh);
            // Under the number the contract is stored with, which a redraw
            // may have changed.
            if (v.djje != 0)
                insertDeposit(v);
        }
        if (m_priceMemory)
            keepPrices(v);
        ContractAmounts::settle(m_db, m_f.htbh);
        tx.commit();

        SaveResult r;
        r.saved = true;
        r.created = m_request.mode == Mode::New;
        r.zddjh = m_f.zddjh;
        r.htbh = m_f.htbh;
        return r;
    }

    // After a failure: whether the contract number was taken by another
    // contract meanwhile.
    bool numberHeldByAnother()
    {
        Query *q = m_db->qcx;
        start(q, QStringLiteral("select count(*) as expr1001 from h_htb where htbh= :htbh "));
        q->setParam(QStringLiteral("htbh"), sqlText(m_f.htbh));
        if (m_request.mode == Mode::Change) {
            q->add(QStringLiteral(" and iid<> :iid "));
            q->setParam(QStringLiteral("iid"), m_request.loadedIid);
        }
        return count(q) > 0;
    }

    const QString &htbh() const { return m_f.htbh; }

private:
    // Whether the row that was loaded is still stored; *htbh its number.
    bool loadedRowStored(QString *htbh)
    {
        Query *q = m_db->qcx;
        start(q, QStringLiteral("select htbh from h_htb where iid= :iid and zddjh= :zddjh "));
        q->setParam(QStringLiteral("iid"), m_request.loadedIid);
        q->setParam(QStringLiteral("zddjh"), sqlText(m_f.zddjh));
        q->open();
        const bool stored = q->rowCount() == 1;
        if (stored)
            *htbh = q->text(QStringLiteral("htbh"));
        q->close();
        return stored;
    }

    void redrawWhenTaken()
    {
        Query *q = m_db->qcx;
        start(q, QStringLiteral("select count(*) as expr1001 from h_htb where zddjh= :zddjh "));
        q->setParam(QStringLiteral("zddjh"), sqlText(m_f.zddjh));
        if (count(q) == 0)
            return;
        const QString fresh = DocNumber::nextContractNumber(m_db, m_request.userId);
        if (m_f.htbh == m_f.zddjh)
            m_f.htbh = fresh;
        m_f.zddjh = fresh;
    }

    bool deleteLoadedRow()
    {
        Query *q = m_db->qup;
        start(q, QStringLiteral("delete from h_htb where zddjh= :zddjh and iid= :iid "));
        q->setParam(QStringLiteral("zddjh"), sqlText(m_f.zddjh));
        q->setParam(QStringLiteral("iid"), m_request.loadedIid);
        return q->exec() == 1;
    }

    void insertContract(const Converted &v, const QString &zddjh, const QString &htbh)
    {
        Query *q = m_db->qin;
        q->close();
        q->clear();
        q->add(QStringLiteral(
            "insert into "
            "h_htb(cjmc,khmc,htbh,qddz,qdrq,bdmc1,gg1,dw1,sl1,dj1,je1,bdmc2,gg2,dw2,sl2,dj2,je2 "));
        q->add(QStringLiteral(" ,bdmc3,gg3,dw3,sl3,dj3,je3,bdmc4,gg4,dw4,sl4,dj4,je4 "));
        q->add(QStringLiteral(" ,bdmc5,gg5,dw5,sl5,dj5,je5 "));
        q->add(QStringLiteral(
            " ,zsl,zje,jhts,zy,jhfs,yffs,jsfs,qtyd,bzsm,khmc2,khdz,frdb,wtdlr,khdh,khcz,khyh,khkh,"
            "khyzbm,nf,yf,rr,czy,bx,djje,zddjh,tqts,djsm,jhrq,wfkje,bzsm2,cjdh,cjcz )"));
        q->add(QStringLiteral(" values(:cjmc,:khmc,:htbh,:qddz,:qdrq,:bdmc1,:gg1,:dw1,:sl1,:dj1,:"
                              "je1,:bdmc2,:gg2,:dw2,:sl2,:dj2,:je2  "));
        q->add(
            QStringLiteral("  ,:bdmc3,:gg3,:dw3,:sl3,:dj3,:je3,:bdmc4,:gg4,:dw4,:sl4,:dj4,:je4 "));
        q->add(QStringLiteral(",:bdmc5,:gg5,:dw5,:sl5,:dj5,:je5 "));
        q->add(QStringLiteral(" ,:zsl,:zje,:jhts,:zy,:jhfs,:yffs,:jsfs,:qtyd,:bzsm,:khmc2,:khdz,:"
                              "frdb,:wtdlr,:khdh,:khcz,:khyh,:khkh,:khyzbm,:nf,:yf,:rr,:czy,:bx,:"
                              "djje,:zddjh,:tqts,:djsm,:jhrq,:wfkje,:bzsm2,:cjdh,:cjcz )"));

        const auto set = [q](const char *name, const QVariant &value) {
            q->setParam(QString::fromLatin1(name), value);
        };
        set("cjmc", sqlText(m_f.cjmc));
        set("khmc", sqlText(m_f.khmc));
        set("htbh", sqlText(htbh));
        set("qddz", sqlText(m_f.qddz));
        set("qdrq", v.qdrq);
        for (int n = 0; n < ContractFields::lineCount; ++n) {
            const QString k = QString::number(n + 1);
            const ContractLine &l = m_f.lines[n];
            q->setParam(QStringLiteral("bdmc") + k, sqlText(l.bdmc));
            q->setParam(QStringLiteral("gg") + k, sqlText(l.gg));
            q->setParam(QStringLiteral("dw") + k, sqlText(l.dw));
            q->setParam(QStringLiteral("sl") + k, v.sl[n]);
            q->setParam(QStringLiteral("dj") + k, v.dj[n]);
            q->setParam(QStringLiteral("je") + k, v.je[n]);
        }
        set("zsl", v.zsl);
        set("zje", v.zje);
        set("jhts", sqlText(m_f.jhts));
        set("zy", sqlText(m_f.zy));
        set("jhfs", sqlText(m_f.jhfs));
        set("yffs", sqlText(m_f.yffs));
        set("jsfs", QVariant());
        set("qtyd", sqlText(m_f.qtyd));
        set("bzsm", sqlText(m_f.bzsm));
        set("khmc2", sqlText(m_f.khmc2));
        set("khdz", sqlText(m_f.khdz));
        set("frdb", sqlText(m_f.frdb));
        set("wtdlr", sqlText(m_f.wtdlr));
        set("khdh", sqlText(m_f.khdh));
        set("khcz", sqlText(m_f.khcz));
        set("khyh", sqlText(m_f.khyh));
        set("khkh", sqlText(m_f.khkh));
        set("khyzbm", sqlText(m_f.khyzbm));
        const QDate d = v.qdrq.date();
        set("nf", d.toString(QStringLiteral("yyyy")));
        set("yf", d.toString(QStringLiteral("MM")));
        set("rr", d.toString(QStringLiteral("dd")));
        set("czy", sqlText(m_request.operatorCode));
        set("bx", sqlText(m_f.bx));
        // Both are settled from the receipts before the save commits.
        set("djje", 0.0);
        set("zddjh", sqlText(zddjh));
        set("tqts", sqlText(m_f.jhts));
        set("djsm", sqlText(m_f.djsm));
        set("jhrq", v.jhrq);
        set("wfkje", v.zje);
        set("bzsm2", sqlText(m_f.bzsm2));
        set("cjdh", sqlText(m_f.cjdh));
        set("cjcz", sqlText(m_f.cjcz));
        q->exec();
    }

    void keepPrices(const Converted &v)
    {
        for (int n = 0; n < ContractFields::lineCount; ++n) {
            const ContractLine &l = m_f.lines[n];
            if (l.bdmc.isEmpty() || v.dj[n] == 0)
                continue;
            Query *del = m_db->qup;
            start(del,
                  QStringLiteral(
                      "delete from x_jyb where khmc= :khmc and cpmc= :cpmc and xhgg= :xhgg "));
            del->setParam(QStringLiteral("khmc"), sqlText(m_f.khmc));
            del->setParam(QStringLiteral("cpmc"), sqlText(l.bdmc));
            del->setParam(QStringLiteral("xhgg"), sqlText(l.gg));
            del->exec();

            Query *ins = m_db->qin;
            start(ins,
                  QStringLiteral(
                      "insert into x_jyb(khmc,cpmc,xhgg,dj) values(:khmc,:cpmc,:xhgg,:dj)"));
            ins->setParam(QStringLiteral("khmc"), sqlText(m_f.khmc));
            ins->setParam(QStringLiteral("cpmc"), sqlText(l.bdmc));
            ins->setParam(QStringLiteral("xhgg"), sqlText(l.gg));
            ins->setParam(QStringLiteral("dj"), v.dj[n]);
            ins->exec();
        }
    }

    // The receipts of a renumbered contract go with it.
    void moveReceipts(const QString &from)
    {
        Query *q = m_db->qup;
        start(q, QStringLiteral("update h_hkb set htbh= :htbh where htbh= :old "));
        q->setParam(QStringLiteral("htbh"), sqlText(m_f.htbh));
        q->setParam(QStringLiteral("old"), sqlText(from));
        q->exec();
    }

    // The amount 付款金额(定金) held when the contract was loaded.
    std::optional<double> loadedDeposit() const
    {
        if (m_request.loadedDeposit.trimmed().isEmpty())
            return 0.0;
        return TextFormat::parseDecimal(m_request.loadedDeposit);
    }

    // A changed 付款金额(定金) of a stored contract: written to its deposit
    // receipt while that is its only receipt, refused otherwise.
    std::optional<SaveResult> keepDeposit(const Converted &v)
    {
        const Decimal deposit = Decimal::fromDouble(v.djje);
        const std::optional<double> loaded = loadedDeposit();
        if (loaded && Decimal::fromDouble(*loaded) == deposit)
            return std::nullopt;
        const Receipts receipts = receiptsOf(m_db, m_f.htbh);
        if (receipts.others > 0) {
            const QString shown = m_request.loadedDeposit.trimmed().isEmpty()
                ? QStringLiteral("0")
                : m_request.loadedDeposit.trimmed();
            return refused(
                QStringLiteral("这份合同除定金外已有其他收款，“付款金额(定金)”显示的是已付款合计"
                               "（打开时为%1），不能在合同中修改。收款请在“合同收款情况管理”中"
                               "登记或删除；保存合同的其他修改，请把付款金额(定金)改回%1。")
                    .arg(shown),
                QStringLiteral("djje"));
        }
        if (receipts.depositNumber.isEmpty()) {
            if (!deposit.isZero())
                insertDeposit(v);
        } else if (deposit.isZero()) {
            Query *q = m_db->qup;
            start(q, QStringLiteral("delete from h_hkb where zddh= :zddh "));
            q->setParam(QStringLiteral("zddh"), receipts.depositNumber);
            q->exec();
        } else {
            Query *q = m_db->qup;
            start(q,
                  QStringLiteral("update h_hkb set hkje= :hkje,djrq= :djrq,czy= :czy,"
                                 "khdh= :lxdh,khmc= :khmc where zddh= :zddh "));
            setDepositValues(q, v);
            q->setParam(QStringLiteral("zddh"), receipts.depositNumber);
            q->exec();
        }
        return std::nullopt;
    }

    // The values a deposit receipt takes from the contract.
    void setDepositValues(Query *q, const Converted &v)
    {
        q->setParam(QStringLiteral("hkje"), v.djje);
        q->setParam(QStringLiteral("djrq"), v.qdrq);
        q->setParam(QStringLiteral("czy"), sqlText(m_request.operatorCode));
        q->setParam(QStringLiteral("lxdh"), sqlText(m_f.khdh));
        q->setParam(QStringLiteral("khmc"), sqlText(m_f.khmc));
    }

    void insertDeposit(const Converted &v)
    {
        DocNumber::insertWithNumber(m_db, DocNumber::Kind::Receipt, {}, [&](const QString &number) {
            Query *q = m_db->qin;
            q->close();
            q->clear();
            q->add(QStringLiteral(
                "insert into h_hkb(zddh,sddh,htbh,zy,hkje,djrq,czy,khdh,khmc,bz,xcrq )"));
            q->add(QStringLiteral(
                " values(:zddh,:sddh,:htbh,:zy,:hkje,:djrq,:czy,:lxdh,:khmc,:bz,:xcrq)"));
            q->setParam(QStringLiteral("zddh"), number);
            q->setParam(QStringLiteral("sddh"), sqlText(QString()));
            q->setParam(QStringLiteral("htbh"), sqlText(m_f.htbh));
            q->setParam(QStringLiteral("zy"), depositNote());
            setDepositValues(q, v);
            q->setParam(QStringLiteral("bz"), receiptRemark());
            q->setParam(QStringLiteral("xcrq"), QVariant(QMetaType::fromType<QDateTime>()));
            q->exec();
        });
    }

    Tdbhouse *m_db;
    const SaveRequest &m_request;
    ContractFields m_f;
    bool m_priceMemory;
};

} // namespace

Receipts receiptsOf(Tdbhouse *db, const QString &htbh)
{
    Query *q = db->qsj;
    start(q, QStringLiteral("select zddh,sddh,zy,bz,hkje from h_hkb where htbh= :htbh "));
    q->add(QStringLiteral(" order by djrq,zddh "));
    q->setParam(QStringLiteral("htbh"), sqlText(htbh));
    q->open();
    Receipts r;
    for (q->first(); !q->eof(); q->next()) {
        const bool deposit = r.depositNumber.isEmpty()
            && q->text(QStringLiteral("zy")) == depositNote()
            && q->text(QStringLiteral("bz")) == receiptRemark()
            && q->text(QStringLiteral("sddh")).isEmpty();
        if (deposit) {
            r.depositNumber = q->text(QStringLiteral("zddh"));
            r.deposit = q->number(QStringLiteral("hkje"));
        } else {
            ++r.others;
        }
    }
    q->close();
    return r;
}

std::optional<double> storedDeposit(Tdbhouse *db, const QString &zddjh)
{
    Query *q = db->qcx;
    start(q, QStringLiteral("select htbh from h_htb where zddjh= :zddjh "));
    q->setParam(QStringLiteral("zddjh"), sqlText(zddjh));
    q->open();
    if (q->isEmpty()) {
        q->close();
        return std::nullopt;
    }
    const QString htbh = q->text(QStringLiteral("htbh"));
    q->close();
    return receiptsOf(db, htbh).deposit;
}

QString changedElsewhereMessage()
{
    return QStringLiteral("这份合同在打开之后已被其他操作员修改或删除，不能保存！"
                          "请关闭编辑窗口，重新查询后再修改。");
}

SaveResult save(Tdbhouse *db, const SaveRequest &request, TGlobal &settings)
{
    if (auto r = checkRequired(request.fields))
        return *r;
    keepDefaults(request.fields, settings);

    Saver saver(db, request, settings);
    try {
        return saver.run();
    } catch (const DocNumberExhausted &) {
        throw;
    } catch (const DbError &) {
        // Rolled back. A contract number that another client stored between
        // the check and the insert is a refusal like any other duplicate.
        if (saver.numberHeldByAnother())
            return refused(QStringLiteral("存在相同的合同编号，不能保存！"),
                           QStringLiteral("htbh"));
        throw;
    }
}

} // namespace ContractStore
