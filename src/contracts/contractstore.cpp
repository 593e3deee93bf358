/*
 * Stores a contract together with its deposit receipt, its agreed prices and its change history in
 * one transaction. save() checks the required texts and keeps the defaults, then Saver::run()
 * checks the numbers, converts the texts, writes the rows, settles the amounts and commits. A
 * changed contract is not updated in place: its row is deleted and inserted again. Saver works on
 * its own copy of the fields, whose zddjh and htbh may change on the way, and later steps read
 * them from there, so the order of steps matters. Receipts belong to a contract through htbh
 * alone. A refusal comes back as a SaveResult, a database failure as an exception.
 */
#include "contractstore.h"

#include "changelog.h"
#include "contractamounts.h"
#include "dberror.h"
#include "decimal.h"
#include "docnumber.h"
#include "query.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tglobal.h"
#include "transaction.h"

#include <QDateTime>

#include <optional>
#include <variant>

namespace ContractStore {

namespace {

// The numbers and dates of a contract, converted once every check has
// passed: the value of each number and date column by its name, a blank date
// as NULL.
struct Converted
{
    QHash<QString, QVariant> values;

    // A column that was not converted reads as 0.
    double number(const QString &column) const { return values.value(column).toDouble(); }
    // Invalid when the signing date was left blank.
    QDateTime signing() const { return values.value(QStringLiteral("qdrq")).toDateTime(); }
};

// insertDeposit() writes this note and the remark below, and receiptsOf() recognises a deposit by
// them. If either text changed, deposits already stored would be counted as other receipts.
QString depositNote()
{
    return QStringLiteral("定金");
}

QString receiptRemark()
{
    return QStringLiteral("应收款");
}

// The field is the column name of the input at fault; it stays empty when the refusal concerns the
// contract as a whole.
SaveResult refused(const QString &message, const QString &field = QString())
{
    SaveResult r;
    r.message = message;
    r.field = field;
    return r;
}

// A column's required text is both the mark that it must be filled and the message shown when it
// is not. Spaces alone count as blank, and the first blank column in column order is the one
// reported.
std::optional<SaveResult> checkRequired(const ContractFields &f)
{
    for (const ContractColumn &c : ContractColumn::all()) {
        if (!c.required.isEmpty() && c.text(f).trimmed().isEmpty())
            return refused(c.required, c.name);
    }
    return std::nullopt;
}

void keepDefaults(const ContractFields &f, TGlobal &settings)
{
    for (const ContractColumn &c : ContractColumn::all()) {
        // The column's setting is a pointer to a member of TGlobal, so a column gains a remembered
        // default through its entry in the column table, without a change here.
        if (c.setting)
            settings.*c.setting = c.text(f);
    }
    // A settings file that cannot be written is reported by save(); the
    // contract is saved all the same.
    settings.save();
}

// Converts the numbers, then the dates, each in the order of the columns;
// the first text that is no number or date refuses the save.
std::variant<Converted, SaveResult> convert(const ContractFields &f)
{
    using Kind = ContractColumn::Kind;
    Converted v;
    // Two passes over the same columns: a bad number is reported ahead of a bad date even when the
    // date's column comes first.
    for (const Kind kind : { Kind::Number, Kind::Date }) {
        for (const ContractColumn &c : ContractColumn::all()) {
            if (c.kind != kind)
                continue;
            const QString &text = c.text(f);
            if (kind == Kind::Number) {
                const std::optional<double> n = TextFormat::parseDecimal(text);
                if (!n) {
                    return refused(
                        QStringLiteral("%1的内容“%2”不是有效的数字，不能保存！").arg(c.label, text),
                        c.name);
                }
                v.values.insert(c.name, *n);
            } else {
                QString message;
                const std::optional<QDateTime> d
                    = TextFormat::dateField(text, c.label, TextFormat::DateUse::Save, &message);
                // The message decides, not the missing value: a blank date also gives no value,
                // but it is accepted and stored as NULL.
                if (!message.isEmpty())
                    return refused(message, c.name);
                // The blank date keeps the type QDateTime, so it is bound as a NULL date and not
                // as a variant without a type.
                v.values.insert(c.name,
                                d ? QVariant(*d) : QVariant(QMetaType::fromType<QDateTime>()));
            }
        }
    }
    return v;
}

// One save inside its transaction. Refusals return before anything is
// written; the transaction is committed only when everything is stored.
class Saver
{
public:
    // The request is held by reference and must outlive the Saver, while its fields are copied
    // because the numbers in them may be replaced during the save.
    Saver(Tdbhouse *db, const SaveRequest &request, TGlobal &settings)
        : m_db(db)
        , m_request(request)
        , m_f(request.fields)
        , m_operator(request.operatorCode.isNull() ? QStringLiteral("") : request.operatorCode)
        , m_priceMemory(settings.strjyjg == QStringLiteral("是"))
    {
    }

    // Both modes check first, convert next and write last. Leaving before tx.commit() stores
    // nothing, so a new step that writes belongs between the conversion and the commit.
    SaveResult run()
    {
        Transaction tx(m_db);
        ChangeLog::requireTable(m_db);

        // The contract being changed as stored: its number, its values for
        // the history and its completed mark, which the editor does not hold.
        QString storedNumber;
        // Stays empty for a new contract, so the history sees values only on the side after the
        // save.
        ChangeLog::Values before;
        QVariant completed;
        if (m_request.mode == Mode::Change) {
            if (!loadedRowStored(&storedNumber, &before, &completed))
                return refused(changedElsewhereMessage());
        } else {
            // Must come before the duplicate check below, since a redraw may also replace the
            // contract number that is checked.
            redrawWhenTaken();
        }
        if (numberHeldByAnother())
            return refused(QStringLiteral("存在相同的合同编号，不能保存！"),
                           QStringLiteral("htbh"));

        // Converted before the first write, so a text that is no number or date is refused while
        // the tables are still untouched.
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
            // Has to precede keepDeposit(), which looks the receipts up under the new number.
            // After a change from A1 to A2 it would otherwise find none and could add a second
            // deposit.
            if (storedNumber != m_f.htbh)
                moveReceipts(storedNumber);
            // A refusal here comes after the delete, and perhaps after the move of the receipts.
            // Returning without a commit takes those changes back.
            if (auto r = keepDeposit(v))
                return *r;
            insertContract(v, m_f.zddjh, m_f.htbh);
            // The insert does not carry sfwc, so the mark read from the old row is written again;
            // a NULL mark needs no update.
            if (!completed.isNull())
                keepCompletedMark(completed);
        } else {
            // Copied because the callback may run more than once and overwrites m_f.htbh. With 17
            // drawn and 17 typed, a redraw to 18 stores 18 as the contract number too; with A5
            // typed, A5 stays.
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
            if (v.number(QStringLiteral("djje")) != 0)
                insertDeposit(v);
        }
        if (m_priceMemory)
            keepPrices(v);
        // Comes after every change to the receipts: the row was inserted with djje 0 and wfkje
        // equal to zje, and only now receives the figures that follow from its receipts.
        ContractAmounts::settle(m_db, m_f.htbh);
        // The row is read again after settling, so the history records the final amounts and not
        // the provisional ones.
        ChangeLog::writeChange(m_db, contractTable(), m_f.zddjh, before, stored(), m_operator);
        tx.commit();

        SaveResult r;
        r.saved = true;
        r.created = m_request.mode == Mode::New;
        // Both numbers are returned because they may differ from those in the request after a
        // redraw.
        r.zddjh = m_f.zddjh;
        r.htbh = m_f.htbh;
        return r;
    }

    // After a failure: whether the contract number was taken by another
    // contract meanwhile.
    bool numberHeldByAnother()
    {
        // Called by run() before it writes and by save() after a rollback. In both cases it asks
        // about the number in m_f, which is the one last tried.
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select count(*) as expr1001 from h_htb where htbh= :htbh "));
        q->setParam(QStringLiteral("htbh"), m_f.htbh);
        // The loaded row normally holds this number itself, so a change leaves it out of the
        // count; for a new contract any row with the number is a duplicate.
        if (m_request.mode == Mode::Change) {
            q->add(QStringLiteral(" and iid<> :iid "));
            q->setParam(QStringLiteral("iid"), m_request.loadedIid);
        }
        return q->scalar().toLongLong() > 0;
    }

    const QString &htbh() const { return m_f.htbh; }

private:
    static QString contractTable() { return QStringLiteral("h_htb"); }
    static QString receiptTable() { return QStringLiteral("h_hkb"); }

    // The contract as stored under its automatic number, for the history.
    ChangeLog::Values stored() const
    {
        // Looked up by zddjh and not by iid, because a save inserts a new row and the loaded iid
        // no longer points to it.
        return ChangeLog::read(m_db, contractTable(), QStringLiteral("zddjh= :zddjh"),
                               { { QStringLiteral("zddjh"), m_f.zddjh } });
    }

    ChangeLog::Values storedReceipt(const QString &zddh) const
    {
        return ChangeLog::read(m_db, receiptTable(), QStringLiteral("zddh= :zddh"),
                               { { QStringLiteral("zddh"), zddh } });
    }

    // Whether the row that was loaded is still stored; *htbh its number,
    // *values its values for the history, *completed its completed mark.
    bool loadedRowStored(QString *htbh, ChangeLog::Values *values, QVariant *completed)
    {
        // Both keys must match. Each save replaces the row and so gives it a new iid, which means
        // that a contract saved by someone else since it was loaded is not found here, although
        // its zddjh is still in use. The three outputs are set only when the row is found.
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select * from h_htb where iid= :iid and zddjh= :zddjh "));
        q->setParam(QStringLiteral("iid"), m_request.loadedIid);
        q->setParam(QStringLiteral("zddjh"), m_f.zddjh);
        q->open();
        const bool stored = q->rowCount() == 1;
        if (stored) {
            *htbh = q->text(QStringLiteral("htbh"));
            *values = ChangeLog::valuesAt(*q, 0);
            *completed = q->value(QStringLiteral("sfwc"));
        }
        q->close();
        return stored;
    }

    void redrawWhenTaken()
    {
        Query *q = m_db->qcx;
        q->prepare(QStringLiteral("select count(*) as expr1001 from h_htb where zddjh= :zddjh "));
        q->setParam(QStringLiteral("zddjh"), m_f.zddjh);
        if (q->scalar().toLongLong() == 0)
            return;
        const QString fresh = DocNumber::nextContractNumber(m_db, m_request.userId);
        // Compared before zddjh is overwritten. Equal numbers mean that the contract number was
        // simply the drawn one, so it moves along; a number of the operator's own is kept.
        if (m_f.htbh == m_f.zddjh)
            m_f.htbh = fresh;
        m_f.zddjh = fresh;
    }

    // Addresses the new row by zddjh, so it can run only after insertContract().
    void keepCompletedMark(const QVariant &completed)
    {
        Query *q = m_db->qup;
        q->prepare(QStringLiteral("update h_htb set sfwc= :sfwc where zddjh= :zddjh "));
        q->setParam(QStringLiteral("sfwc"), completed.toString());
        q->setParam(QStringLiteral("zddjh"), m_f.zddjh);
        q->exec();
    }

    bool deleteLoadedRow()
    {
        Query *q = m_db->qup;
        q->prepare(QStringLiteral("delete from h_htb where zddjh= :zddjh and iid= :iid "));
        q->setParam(QStringLiteral("zddjh"), m_f.zddjh);
        q->setParam(QStringLiteral("iid"), m_request.loadedIid);
        // Another client may have replaced or deleted the row since loadedRowStored() read it.
        // Then no row is deleted, and run() refuses instead of inserting the contract a second
        // time.
        return q->exec() == 1;
    }

    void insertContract(const Converted &v, const QString &zddjh, const QString &htbh)
    {
        // A copy with the numbers passed in: while a new contract is being numbered, m_f.zddjh
        // still holds the earlier draw.
        ContractFields f = m_f;
        f.zddjh = zddjh;
        f.htbh = htbh;
        QStringList columns;
        for (const ContractColumn &c : ContractColumn::all()) {
            if (c.isStored())
                columns << c.name;
        }
        Query *q = m_db->qin;
        // The column list and the parameter names come from one list, so they cannot drift apart.
        // The columns khmc and htbh would give "(khmc,htbh) values(:khmc,:htbh)"; the colon before
        // %2 serves the first name and the separator the others.
        q->prepare(QStringLiteral("insert into h_htb(%1) values(:%2)")
                       .arg(columns.join(u','), columns.join(QStringLiteral(",:"))));
        for (const ContractColumn &c : ContractColumn::all()) {
            if (c.isStored())
                q->setParam(c.name, storedValue(c, f, v));
        }
        q->exec();
    }

    // What h_htb stores in the column.
    QVariant storedValue(const ContractColumn &c, const ContractFields &f, const Converted &v) const
    {
        using Kind = ContractColumn::Kind;
        // Both are settled from the receipts before the save commits.
        if (c.name == QLatin1String("djje"))
            return 0.0;
        // The whole total starts as unpaid, to match the deposit of 0 above.
        if (c.name == QLatin1String("wfkje"))
            return v.number(QStringLiteral("zje"));
        // The tests by name must stay above this one, or the typed deposit would be stored as it
        // stands instead of being derived from the receipts.
        if (c.kind == Kind::Number || c.kind == Kind::Date)
            return v.values.value(c.name);
        if (c.hasField())
            return c.text(f);
        // The columns left have no field on the form. The date parts are texts with leading zeros:
        // 5 March gives yf "03" and rr "05". A blank signing date gives empty texts.
        const QDate d = v.signing().date();
        if (c.name == QLatin1String("nf"))
            return d.toString(QStringLiteral("yyyy"));
        if (c.name == QLatin1String("yf"))
            return d.toString(QStringLiteral("MM"));
        if (c.name == QLatin1String("rr"))
            return d.toString(QStringLiteral("dd"));
        if (c.name == QLatin1String("czy"))
            return m_operator;
        return QVariant(); // jsfs: never filled in
    }

    // Remembers the price of each goods line for this buyer, goods name and model. Deleting before
    // inserting leaves one row per combination whether or not one existed. If two lines name the
    // same goods and model, the price of the later line remains.
    void keepPrices(const Converted &v)
    {
        for (int n = 0; n < ContractFields::lineCount; ++n) {
            const ContractLine &l = m_f.lines[n];
            // Lines count from 0 but their columns from 1, so n = 2 reads dj3.
            const double price = v.number(QStringLiteral("dj") + QString::number(n + 1));
            // A line without a name or with a price of 0 leaves a price remembered earlier as it
            // is.
            if (l.bdmc.isEmpty() || price == 0)
                continue;
            Query *del = m_db->qup;
            del->prepare(QStringLiteral(
                "delete from x_jyb where khmc= :khmc and cpmc= :cpmc and xhgg= :xhgg "));
            del->setParam(QStringLiteral("khmc"), m_f.khmc);
            del->setParam(QStringLiteral("cpmc"), l.bdmc);
            del->setParam(QStringLiteral("xhgg"), l.gg);
            del->exec();

            Query *ins = m_db->qin;
            ins->prepare(QStringLiteral(
                "insert into x_jyb(khmc,cpmc,xhgg,dj) values(:khmc,:cpmc,:xhgg,:dj)"));
            ins->setParam(QStringLiteral("khmc"), m_f.khmc);
            ins->setParam(QStringLiteral("cpmc"), l.bdmc);
            ins->setParam(QStringLiteral("xhgg"), l.gg);
            ins->setParam(QStringLiteral("dj"), price);
            ins->exec();
        }
    }

    // The receipts of a renumbered contract go with it.
    void moveReceipts(const QString &from)
    {
        // The receipt numbers are collected before the update, because afterwards no row carries
        // the old contract number and the moved receipts could not be told apart for the history.
        QStringList moved;
        Query *r = m_db->qsj;
        r->prepare(QStringLiteral("select zddh from h_hkb where htbh= :htbh  order by zddh "));
        r->setParam(QStringLiteral("htbh"), from);
        r->open();
        for (r->first(); !r->eof(); r->next())
            moved << r->text(QStringLiteral("zddh"));
        r->close();

        Query *q = m_db->qup;
        q->prepare(QStringLiteral("update h_hkb set htbh= :htbh where htbh= :old "));
        q->setParam(QStringLiteral("htbh"), m_f.htbh);
        q->setParam(QStringLiteral("old"), from);
        q->exec();
        // One history entry per receipt, naming only the contract number, the one column that
        // changes.
        for (const QString &zddh : moved) {
            ChangeLog::write(
                m_db, receiptTable(), zddh, ChangeLog::Action::Change,
                { { ChangeLog::label(receiptTable(), QStringLiteral("htbh")), from, m_f.htbh } },
                m_operator);
        }
    }

    // The amount 付款金额(定金) held when the contract was loaded.
    std::optional<double> loadedDeposit() const
    {
        // A blank field counts as 0. A text that is no number gives nothing, which keepDeposit()
        // treats as a changed amount.
        if (m_request.loadedDeposit.trimmed().isEmpty())
            return 0.0;
        return TextFormat::parseDecimal(m_request.loadedDeposit);
    }

    // A changed 付款金额(定金) of a stored contract: written to its deposit
    // receipt while that is its only receipt, refused otherwise.
    std::optional<SaveResult> keepDeposit(const Converted &v)
    {
        const Decimal deposit = Decimal::fromDouble(v.number(QStringLiteral("djje")));
        const std::optional<double> loaded = loadedDeposit();
        // With the amount unchanged no receipt is touched, whatever else in the contract was
        // edited. This also lets a contract with several receipts be saved, since its field shows
        // their total.
        if (loaded && Decimal::fromDouble(*loaded) == deposit)
            return std::nullopt;
        // Relies on moveReceipts() having run, as it searches under the number the contract will
        // have.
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
        // Three cases remain: from 0 to 500 adds a deposit receipt, from 500 to 0 deletes it, and
        // from 500 to 800 updates it. A zero amount without a receipt needs nothing.
        if (receipts.depositNumber.isEmpty()) {
            if (!deposit.isZero())
                insertDeposit(v);
        } else if (deposit.isZero()) {
            // Read before the delete, as the history needs the receipt's last values.
            const ChangeLog::Values was = storedReceipt(receipts.depositNumber);
            Query *q = m_db->qup;
            q->prepare(QStringLiteral("delete from h_hkb where zddh= :zddh "));
            q->setParam(QStringLiteral("zddh"), receipts.depositNumber);
            q->exec();
            ChangeLog::writeChange(m_db, receiptTable(), receipts.depositNumber, was, {},
                                   m_operator);
        } else {
            // Read before the update, so the history can set the old values against those read
            // back after it.
            const ChangeLog::Values was = storedReceipt(receipts.depositNumber);
            Query *q = m_db->qup;
            q->prepare(QStringLiteral("update h_hkb set hkje= :hkje,djrq= :djrq,czy= :czy,"
                                      "khdh= :lxdh,khmc= :khmc where zddh= :zddh "));
            setDepositValues(q, v);
            q->setParam(QStringLiteral("zddh"), receipts.depositNumber);
            q->exec();
            ChangeLog::writeChange(m_db, receiptTable(), receipts.depositNumber, was,
                                   storedReceipt(receipts.depositNumber), m_operator);
        }
        return std::nullopt;
    }

    // The values a deposit receipt takes from the contract.
    void setDepositValues(Query *q, const Converted &v)
    {
        q->setParam(QStringLiteral("hkje"), v.number(QStringLiteral("djje")));
        q->setParam(QStringLiteral("djrq"), v.signing());
        q->setParam(QStringLiteral("czy"), m_operator);
        q->setParam(QStringLiteral("lxdh"), m_f.khdh);
        q->setParam(QStringLiteral("khmc"), m_f.khmc);
    }

    void insertDeposit(const Converted &v)
    {
        // The receipt's number is known only inside the callback, so the whole row is built there.
        // The number returned is then used to read the row back for the history.
        const QString number = DocNumber::insertWithNumber(
            m_db, DocNumber::Kind::Receipt, {}, [&](const QString &number) {
                Query *q = m_db->qin;
                q->prepare(QStringLiteral(
                    "insert into h_hkb(zddh,sddh,htbh,zy,hkje,djrq,czy,khdh,khmc,bz,xcrq )"
                    " values(:zddh,:sddh,:htbh,:zy,:hkje,:djrq,:czy,:lxdh,:khmc,:bz,:xcrq)"));
                q->setParam(QStringLiteral("zddh"), number);
                q->setParam(QStringLiteral("sddh"), QStringLiteral(""));
                // Taken from m_f, so for a new contract this must run after the contract has been
                // inserted and its number is final.
                q->setParam(QStringLiteral("htbh"), m_f.htbh);
                q->setParam(QStringLiteral("zy"), depositNote());
                setDepositValues(q, v);
                q->setParam(QStringLiteral("bz"), receiptRemark());
                q->setParam(QStringLiteral("xcrq"), QVariant(QMetaType::fromType<QDateTime>()));
                q->exec();
            });
        ChangeLog::writeChange(m_db, receiptTable(), number, {}, storedReceipt(number), m_operator);
    }

    Tdbhouse *m_db;
    const SaveRequest &m_request;
    ContractFields m_f;
    QString m_operator; // czy of the contract and its deposit receipt
    bool m_priceMemory;
};

} // namespace

// Splits a contract's receipts into its deposit and the rest. Going by date and then number, the
// first one that carries the deposit's marks is the deposit. With receipts of 500 and 200 that
// both carry them and another of 300, the deposit is 500 and others is 2.
Receipts receiptsOf(Tdbhouse *db, const QString &htbh)
{
    Query *q = db->qsj;
    q->prepare(QStringLiteral(
        "select zddh,sddh,zy,bz,hkje from h_hkb where htbh= :htbh  order by djrq,zddh "));
    q->setParam(QStringLiteral("htbh"), htbh);
    q->open();
    Receipts r;
    for (q->first(); !q->eof(); q->next()) {
        // The first test lets only one receipt qualify; a later one with the same marks counts
        // among the others, which makes keepDeposit() refuse a changed amount.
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

// Goes through the stored contract number, because receipts are kept under htbh and not zddjh. No
// value means that the contract itself is not stored, which differs from a contract without a
// deposit.
std::optional<double> storedDeposit(Tdbhouse *db, const QString &zddjh)
{
    Query *q = db->qcx;
    q->prepare(QStringLiteral("select htbh from h_htb where zddjh= :zddjh "));
    q->setParam(QStringLiteral("zddjh"), zddjh);
    q->open();
    if (q->isEmpty()) {
        q->close();
        return std::nullopt;
    }
    const QString htbh = q->text(QStringLiteral("htbh"));
    q->close();
    return receiptsOf(db, htbh).deposit;
}

// Finds the price keepPrices() stored for exactly this buyer, goods name and model; no value when
// none is remembered. It uses qcx, so a caller must not be reading from that statement at the same
// time.
std::optional<double>
agreedPrice(Tdbhouse *db, const QString &khmc, const QString &cpmc, const QString &xhgg)
{
    Query *q = db->qcx;
    q->prepare(
        QStringLiteral("select * from x_jyb where khmc= :khmc and cpmc= :cpmc and xhgg= :xhgg "));
    q->setParam(QStringLiteral("khmc"), khmc);
    q->setParam(QStringLiteral("cpmc"), cpmc);
    q->setParam(QStringLiteral("xhgg"), xhgg);
    q->open();
    std::optional<double> price;
    if (!q->isEmpty())
        price = q->number(QStringLiteral("dj"));
    q->close();
    return price;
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
    // Runs before the transaction and outside it, so the defaults stay changed even when the save
    // is refused or fails afterwards.
    keepDefaults(request.fields, settings);

    // Created outside the try block so that the handler can still ask it about the contract
    // number, which may have changed during run().
    Saver saver(db, request, settings);
    try {
        return saver.run();
    } catch (const DocNumberExhausted &) {
        // Caught ahead of DbError so that running out of numbers reaches the caller as it is and
        // is not examined as a possible duplicate.
        throw;
    } catch (const DbError &) {
        // Rolled back. A contract number that another client stored between
        // the check and the insert is a refusal like any other duplicate.
        if (saver.numberHeldByAnother())
            return refused(QStringLiteral("存在相同的合同编号，不能保存！"),
                           QStringLiteral("htbh"));
        // The contract number is free, so the failure had another cause and the caller gets the
        // original exception.
        throw;
    }
}

} // namespace ContractStore
