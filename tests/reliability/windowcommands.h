/*
 * Prepares windows on known records so that a test can break the database between the preparation
 * and the write. seed() comes first and needs the session's operator set, since most windows are
 * opened on the contract, customer, goods and operator it stores. command() then does the opening,
 * reading and filling in at once and returns a closure that carries out the final action, such as
 * pressing the save button. The closure keeps its window alive through a shared pointer, so
 * closures have to be dropped before the database object the windows work on.
 */
#pragma once

// The windows' commands that write more than one statement, each ready in
// its window on a small set of records, for the tests that make them fail.

#include "contractfields.h"
#include "contractform.h"
#include "contractprint.h"
#include "contractprinting.h"
#include "contractstore.h"
#include "customerstore.h"
#include "datefield.h"
#include "docnumber.h"
#include "goodsstore.h"
#include "modaldriver.h"
#include "operatorcursor.h"
#include "operatorstore.h"
#include "otherparams.h"
#include "passwordbox.h"
#include "query.h"
#include "receiptstore.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "tdialogfm.h"
#include "tformdyzl.h"
#include "tformhtskgl.h"
#include "tformqtcs.h"
#include "tformxzcp.h"
#include "tformxzhk.h"
#include "tformxzhtr.h"
#include "tformxzkh.h"
#include "tglobal.h"
#include "tuserfm.h"
#include "workbookwriter.h"

#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

class WindowCommands
{
public:
    // A window's command; it can be run again on the same window.
    using Command = std::function<void()>;

    WindowCommands(Tdbhouse *db,
                   TGlobal *settings,
                   ScriptedPrompter *prompter,
                   const QString &folder)
        : m_db(db)
        , m_settings(settings)
        , m_prompter(prompter)
        , m_folder(folder)
    {
    }

    // The commands, by the names command() knows.
    static QStringList names()
    {
        // Each name needs a branch in command(), which ends the program on a name it does not
        // know. Callers go through this list, so its order is the order in which the commands run.
        return { "contract save",       "contract change",  "customer change", "goods change",
                 "receipt entry",       "receipt deletion", "goods import",    "print row",
                 "seller contact save", "operator save" };
    }

    // The tables the commands write.
    static QStringList tables()
    {
        // The server loss test compares the rows of these tables before and after the outage. A
        // table that a command writes but that is not listed here could be left half-written
        // unnoticed.
        return { "h_htb", "h_hkb",  "h_khxxb", "h_spmcb", "x_jyb",
                 "x_zyb", "h_cjxx", "h_htbdy", "userk",   "h_xgjl" };
    }

    // Reads a contract by its number and, on request, its iid, which the window for changing a
    // contract needs as well. The contract must be stored already, as seed() does for HT-001.
    ContractFields storedContract(const QString &htbh, qint64 *iid = nullptr)
    {
        // This query object belongs to the database object and is shared, so whatever result it
        // held is replaced.
        Query *q = m_db->qsj;
        q->prepare(QStringLiteral("select * from h_htb where htbh= :htbh"));
        q->setParam(QStringLiteral("htbh"), htbh);
        q->open();
        const ContractFields f = ContractFields::fromRow(*q);
        // Read before close(), while the query still stands on the row.
        if (iid)
            *iid = q->whole(QStringLiteral("iid"));
        q->close();
        return f;
    }

    // One contract with its deposit and a receipt, a customer, goods, the
    // seller's contacts, a print row and a second operator.
    void seed()
    {
        // The amounts agree with each other: 3 pumps at 1680 make 5040, with a deposit of 1000.
        // The receipt entry command below repeats these figures, so change them together.
        ContractStore::SaveRequest r;
        ContractFields &f = r.fields;
        f.cjmc = QStringLiteral("江南机电设备有限公司");
        f.khmc = QStringLiteral("上海宏达机械有限公司");
        f.htbh = QStringLiteral("HT-001");
        f.zddjh = QStringLiteral("2024030500700001");
        f.qdrq = QStringLiteral("2024-03-05");
        f.lines[0] = { QStringLiteral("离心水泵"), QStringLiteral("IS65"), QStringLiteral("台"),
                       QStringLiteral("3"),        QStringLiteral("1680"), QStringLiteral("5040") };
        // The unused lines get empty texts but the number "0" for quantity, price and amount.
        for (int n = 1; n < ContractFields::lineCount; ++n)
            f.lines[n]
                = { {}, {}, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") };
        f.zsl = QStringLiteral("3");
        f.zje = QStringLiteral("5040");
        f.djje = QStringLiteral("1000");
        r.operatorCode = session().operatorCode;
        r.userId = session().userId;
        // A failed QVERIFY returns from seed() only. The test that called it goes on, with the
        // later records not stored.
        QVERIFY(ContractStore::save(m_db, r, *m_settings).saved);

        NewReceipt receipt;
        receipt.contractNumber = f.htbh;
        // With the deposit this makes 1200 paid and 3840 still owed.
        receipt.amount = 200;
        receipt.date = QDate(2024, 3, 6);
        receipt.operatorCode = session().operatorCode;
        receipt.buyer = f.khmc;
        ReceiptStore::record(m_db, receipt);

        CustomerStore::Customer c;
        c.khmc = f.khmc;
        c.khdz = QStringLiteral("上海市人民路1号");
        c.djh = QStringLiteral("2024030500700001");
        QCOMPARE(CustomerStore::save(m_db, c, CustomerStore::Mode::New, session().userId),
                 CustomerStore::Saved::Added);
        QCOMPARE(GoodsStore::save(m_db,
                                  { QStringLiteral("离心水泵"), QStringLiteral("IS65"),
                                    QStringLiteral("台"), QStringLiteral("1680") }),
                 GoodsStore::Saved::Added);
        OtherParams::saveSellerContact(
            m_db,
            { QStringLiteral("张伟"), QStringLiteral("陈志强"), QStringLiteral("13800001234") });
        QString error;
        // The print row is built from the contacts read back from the database, so this has to
        // follow saveSellerContact().
        const auto row = ContractPrint::printRow(f, ContractPrint::sellerContacts(m_db), &error);
        QVERIFY2(row, qPrintable(error));
        ContractPrint::store(m_db, *row);
        // The operator save command looks for bob in its grid, so this record must exist before
        // that window is prepared.
        QCOMPARE(OperatorStore::addOperator(
                     m_db, QStringLiteral("admin"),
                     { QStringLiteral("bob"), QStringLiteral("鲍勃"), QStringLiteral("002") },
                     QStringLiteral("7")),
                 OperatorStore::Outcome::Done);
    }

    // The window of a command, opened and filled in, and its command.
    Command command(const QString &name)
    {
        if (name == QLatin1String("contract save")) {
            auto e = std::make_shared<TFormxzhtr>();
            e->prepareNew();
            const auto set = [e](const char *column, const QString &text) {
                e->form()->edit(QString::fromLatin1(column))->setText(text);
            };
            for (int n = 1; n <= ContractFields::lineCount; ++n) {
                for (const char *column : { "sl", "dj", "je" })
                    e->form()
                        ->edit(QLatin1String(column) + QString::number(n))
                        ->setText(QStringLiteral("0"));
            }
            set("sl1", QStringLiteral("1"));
            set("dj1", QStringLiteral("800"));
            set("je1", QStringLiteral("800"));
            set("zsl", QStringLiteral("1"));
            set("cjmc", QStringLiteral("江南机电设备有限公司"));
            set("khmc", QStringLiteral("北京乙公司"));
            set("htbh", QStringLiteral("HT-002"));
            set("qdrq", QStringLiteral("2024-03-07"));
            set("zje", QStringLiteral("800"));
            set("djje", QStringLiteral("300"));
            // Capturing the shared pointer by value keeps the window alive as long as the command
            // exists.
            return [e] { e->saveButton()->click(); };
        }
        if (name == QLatin1String("contract change")) {
            qint64 iid = 0;
            // The stored contract is read here, not in the closure, so the server has to be
            // reachable while the window is prepared.
            ContractFields f = storedContract(QStringLiteral("HT-001"), &iid);
            auto e = std::make_shared<TFormxzhtr>();
            e->loadForChange(f, iid);
            e->form()->edit(QStringLiteral("qddz"))->setText(QStringLiteral("宁波"));
            return [e] { e->saveButton()->click(); };
        }
        if (name == QLatin1String("customer change")) {
            auto e = std::make_shared<TFormxzkh>();
            CustomerStore::Customer c;
            // The name and the number are those of the seeded customer; only the address changes,
            // from 1号 to 2号.
            c.khmc = QStringLiteral("上海宏达机械有限公司");
            c.khdz = QStringLiteral("上海市人民路2号");
            c.djh = QStringLiteral("2024030500700001");
            e->edit(c);
            return [e] { e->save(); };
        }
        if (name == QLatin1String("goods change")) {
            auto e = std::make_shared<TFormxzcp>();
            e->edit({ QStringLiteral("离心水泵"), QStringLiteral("IS65"), QStringLiteral("台"),
                      QStringLiteral("1680") });
            // The window is opened on the seeded goods, and then only the price changes, from 1680
            // to 1700.
            e->findChild<QLineEdit *>(QStringLiteral("dj"))->setText(QStringLiteral("1700"));
            return [e] { e->save(); };
        }
        if (name == QLatin1String("receipt entry")) {
            auto e = std::make_shared<TFormxzhk>();
            ReceiptContract c;
            c.number = QStringLiteral("HT-001");
            c.buyer = QStringLiteral("上海宏达机械有限公司");
            c.total = 5040;
            // 5040 less the deposit of 1000 and the receipt of 200; the entry of 50 below stays
            // within it.
            c.owed = 3840;
            c.paid = 1200;
            e->setContract(c);
            // The number is drawn during the preparation, so running the command starts directly
            // with the save.
            e->setReceiptNumber(DocNumber::nextReceiptNumber(m_db));
            e->amountField()->setText(QStringLiteral("50"));
            return [e] { e->save(); };
        }
        if (name == QLatin1String("receipt deletion")) {
            auto w = std::make_shared<TFormhtskgl>();
            w->show();
            w->numberField()->setText(QStringLiteral("HT-001"));
            // The seeded contract is dated 2024-03-05 and its receipt 2024-03-06, both after this
            // date. Together with the number filter this puts HT-001 in row 0, which is selected
            // next.
            w->fromField()->setText(QStringLiteral("2024-03-01"));
            w->runQuery();
            QTableView *g = w->contractGrid();
            g->selectionModel()->setCurrentIndex(g->model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect
                                                     | QItemSelectionModel::Rows);
            return [w] { w->button(QStringLiteral("删除应收款"))->click(); };
        }
        if (name == QLatin1String("goods import")) {
            const QString file = m_folder + QStringLiteral("/goods.xlsx");
            // One row matches the seeded pump with another price, 1750 instead of 1680, and one is
            // new, so the import meets both known and unknown goods.
            WorkbookWriter::writeTable(
                file, { "商品名称", "规格型号", "单位", "单价" },
                { { "离心水泵", "IS65", "台", 1750 }, { "闸阀", "DN50", "个", 420 } });
            auto w = std::make_shared<TFormdyzl>();
            ScriptedPrompter *p = m_prompter;
            return [w, p, file] {
                // The path is queued on every run, just before the import, so a run does not
                // depend on what an earlier one left in the prompter.
                p->files << file;
                w->importGoods();
            };
        }
        if (name == QLatin1String("print row")) {
            const ContractFields f = storedContract(QStringLiteral("HT-001"));
            // Copied to a local so that the closure holds the pointer itself and does not refer
            // back to this object.
            Tdbhouse *db = m_db;
            return [f, db] {
                // Set up before the call, because a modal preview would hold up printPreview()
                // until something closes it.
                ModalDriver::onNextModal([](QWidget *w) { w->close(); }, 3000);
                ContractPrinting::printPreview(f, nullptr, db);
                // A failed print opens no preview; its action must not close
                // the next command's dialog.
                ModalDriver::cancelPending();
            };
        }
        if (name == QLatin1String("seller contact save")) {
            auto w = std::make_shared<TFormqtcs>();
            w->show();
            w->findChild<QLineEdit *>(QStringLiteral("wtdbr"))->setText(QStringLiteral("李四"));
            QPushButton *save = nullptr;
            // The button is found by the title of its group and its own text, so a 保存 in another
            // group cannot be taken for it.
            for (QGroupBox *box : w->findChildren<QGroupBox *>()) {
                if (box->title() != QStringLiteral("卖方信息设置"))
                    continue;
                for (QPushButton *b : box->findChildren<QPushButton *>()) {
                    if (b->text() == QStringLiteral("保存"))
                        save = b;
                }
            }
            if (!save)
                qFatal("no save button for the seller's contacts");
            // The button is a child of the window, so its plain pointer stays valid while the
            // closure holds the window.
            return [w, save] { save->click(); };
        }
        if (name == QLatin1String("operator save")) {
            auto w = std::make_shared<Tuserfm>();
            // The shared pointer owns the window. If closing also deleted it, the pointer would
            // delete it a second time.
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->show();
            // The rows are read only once the cursor is in Browse. If the wait runs out there is
            // just a warning, and the preparation goes on.
            if (!QTest::qWaitFor(
                    [w] { return w->cursor()->state() == OperatorCursor::State::Browse; }))
                qWarning("the operator window did not settle");
            const Query *q = w->cursor()->query();
            int row = 0;
            // The position found in the query is used as the row of the grid, which holds as long
            // as the grid shows the records in the query's order.
            while (row < q->rowCount()
                   && q->textAt(row, q->columnIndex(QStringLiteral("dm"))) != QLatin1String("bob"))
                ++row;
            QTableView *g = w->grid();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                              g->visualRect(g->model()->index(row, 0)).center());
            return [w] {
                // If an earlier run's save failed and left the record in editing, 修改 is not
                // pressed again and the run goes straight on to the name and the save.
                if (w->cursor()->state() == OperatorCursor::State::Browse)
                    w->button(QStringLiteral("修改"))->click();
                w->nameEdit()->setText(QStringLiteral("鲍勃二"));
                // Registered before the click, since the password dialog blocks the code that
                // opens it. A modal window of another type is simply closed, so that the run does
                // not hang on it.
                ModalDriver::onNextModal([](QWidget *m) {
                    auto *d = qobject_cast<TDialogfm *>(m);
                    if (!d) {
                        m->close();
                        return;
                    }
                    QTest::keyClicks(d->passwordBox(), QStringLiteral("8"));
                    for (QPushButton *b : d->findChildren<QPushButton *>()) {
                        if (b->text() == QStringLiteral("确定"))
                            b->click();
                    }
                });
                // A click as the operator makes it: through the event loop.
                QPushButton *save = w->button(QStringLiteral("保存"));
                QTest::mouseClick(save, Qt::LeftButton);
            };
        }
        // qFatal() does not return, so this path needs no return value.
        qFatal("unknown command %s", qPrintable(name));
    }

private:
    // None of these pointers is owned. The objects must outlive this one and the windows and
    // commands made from it.
    Tdbhouse *m_db;
    TGlobal *m_settings;
    ScriptedPrompter *m_prompter;
    QString m_folder;
};
