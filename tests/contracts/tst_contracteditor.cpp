/*
 * Drives the real editor dialog against a real database and checks both what its fields show and
 * what reaches the tables. Each test builds its own editor, opens it with prepareNew or
 * prepareChange, and then types or clicks through the small helpers at the top. Messages are read
 * from the fixture's scripted prompter, and modal dialogs are answered by a handler that has to be
 * registered before the click that opens them. Tests on changing a contract first store one
 * through ContractStore and hand the editor the current row of the list query qhtcx.
 */
#include "contractfixture.h"
#include "contractform.h"
#include "contractprinter.h"
#include "contractstore.h"
#include "datefield.h"
#include "docnumber.h"
#include "modaldriver.h"
#include "receiptstore.h"
#include "textformat.h"
#include "tformdckhxx.h"
#include "tformdcsp.h"
#include "tformxzhtr.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

// The contract editor as the operator uses it: the blank contract, the
// running computation, loading a stored contract, the lookups with the price
// memory, saving in the mode it was opened in, and the print buttons.
class TestContractEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<ContractFixture> m_fx;

    // Fields are looked up by their column name, so the tests use the same short names as the
    // table.
    static QString text(const TFormxzhtr &e, const char *column)
    {
        return e.form()->edit(QString::fromLatin1(column))->text();
    }
    // Replaces the content as an operator would, one key at a time, so the editor reacts to the
    // clearing and to each intermediate value, not just to the final text. An empty value only
    // clears the field.
    static void type(TFormxzhtr &e, const char *column, const QString &value)
    {
        QLineEdit *edit = e.form()->edit(QString::fromLatin1(column));
        edit->clear();
        // Key events carry Latin-1 only; other text goes in as the input
        // method would put it.
        bool latin1 = true;
        // The limit is 0x80, so only plain ASCII takes the key path. A single Chinese character
        // sends the whole value through insert.
        for (QChar c : value)
            latin1 = latin1 && c.unicode() < 0x80;
        if (latin1)
            QTest::keyClicks(edit, value);
        else
            edit->insert(value);
    }
    // The line amounts je1 to je5 in order, as text, so a test can tell a blank amount from a
    // computed "0".
    static QStringList amounts(const TFormxzhtr &e)
    {
        QStringList a;
        for (int n = 1; n <= ContractFields::lineCount; ++n)
            a << e.form()->edit(QStringLiteral("je%1").arg(n))->text();
        return a;
    }

    // Only the values the lookup test compares vary; the rest are fixed texts. The djh value is
    // made from the account, so customers with different accounts get different ones.
    void addCustomer(const QString &name, const QString &agent, const QString &account)
    {
        m_fx->exec(
            QStringLiteral(
                "insert into h_khxxb(khmc,khdz,frdb,wtdbr,khdh,khcz,khyh,yhkh,yzbm,djh)"
                " values(:khmc,'地址','法人',:wtdbr,'电话','传真','银行',:yhkh,'100000',:djh)"),
            { { QStringLiteral("khmc"), name },
              { QStringLiteral("wtdbr"), agent },
              { QStringLiteral("yhkh"), account },
              { QStringLiteral("djh"), QStringLiteral("D-") + account } });
    }

    // The initials are stored beside the name because the goods lookup also finds an article by
    // them, as LXSB finds 离心水泵.
    void addGoods(const QString &name,
                  const QString &spec,
                  const QString &unit,
                  double price,
                  const QString &initials)
    {
        m_fx->exec(QStringLiteral(
                       "insert into h_spmcb(spmc,gg,dw,dj,pyzjh) values(:spmc,:gg,:dw,:dj,:pyzjh)"),
                   { { QStringLiteral("spmc"), name },
                     { QStringLiteral("gg"), spec },
                     { QStringLiteral("dw"), unit },
                     { QStringLiteral("dj"), price },
                     { QStringLiteral("pyzjh"), initials } });
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so no test sees
    // rows, settings or messages left by another.
    void init() { m_fx = std::make_unique<ContractFixture>(); }
    void cleanup() { m_fx.reset(); }

    void resetGivesABlankContract()
    {
        // The standard texts have to be in the settings before prepareNew, which copies them into
        // the fields.
        TGlobal &s = m_fx->settings;
        s.strcjxx = QStringLiteral("江南机电");
        s.strbxsm = QStringLiteral("一年");
        s.strdjsm = QStringLiteral("元整");
        s.strqtyd = QStringLiteral("第一条\n第二条");
        s.strbzsm9 = QStringLiteral("备注甲");
        s.strbzsm10 = QStringLiteral("备注乙");
        s.strcjdh = QStringLiteral("0571-1");
        s.strcjcz = QStringLiteral("0571-2");
        // Inserted in the order B, A, so finding A at index 0 below shows that the list is sorted
        // and not just in insertion order.
        m_fx->exec(QStringLiteral("insert into h_zyb(zy) values('B 货到付款')"));
        m_fx->exec(QStringLiteral("insert into h_zyb(zy) values('A 质量三包')"));

        TFormxzhtr e;
        e.prepareNew();
        // The expected number is today's contract prefix for user 007 followed by 00001, because
        // the database holds no contract yet. The contract number htbh starts out equal to it.
        const QString first = DocNumber::prefix(DocNumber::Kind::Contract, QDate::currentDate(),
                                                QStringLiteral("007"))
            + QStringLiteral("00001");
        QCOMPARE(text(e, "zddjh"), first);
        QCOMPARE(text(e, "htbh"), first);
        QCOMPARE(text(e, "cjmc"), s.strcjxx);
        QCOMPARE(text(e, "bx"), s.strbxsm);
        QCOMPARE(text(e, "djsm"), s.strdjsm);
        QCOMPARE(e.form()->termsEdit()->toPlainText(), s.strqtyd);
        QCOMPARE(text(e, "bzsm"), s.strbzsm9);
        QCOMPARE(text(e, "bzsm2"), s.strbzsm10);
        QCOMPARE(text(e, "cjdh"), s.strcjdh);
        QCOMPARE(text(e, "cjcz"), s.strcjcz);
        QCOMPARE(text(e, "qdrq"), TextFormat::date(QDate::currentDate()));
        QCOMPARE(text(e, "khmc"), QString());
        // Joining the five amounts gives an empty string only if every one is blank. A computed
        // "0" in any line would show up here.
        QCOMPARE(amounts(e).join(QString()), QString());
        QComboBox *notes = e.form()->noteBox();
        QCOMPARE(notes->count(), 2);
        QCOMPARE(notes->itemText(0), QStringLiteral("A 质量三包"));
        QCOMPARE(notes->currentText(), QString());
        // The dialog has not been shown, so isVisible would be false for any button. isVisibleTo
        // asks whether it would appear once the editor does.
        QVERIFY(e.resetButton()->isVisibleTo(&e));

        // What was typed goes, the delivery and freight choices stay.
        e.form()->setDeliveryWay(2);
        e.form()->setFreightWay(1);
        notes->setEditText(QStringLiteral("自己写的注"));
        type(e, "khmc", QStringLiteral("某买方"));
        type(e, "sl1", QStringLiteral("5"));
        type(e, "khdz", QStringLiteral("某地址"));
        // Added while the editor is open. The count of 3 after the reset shows that the note list
        // is read again from the table.
        m_fx->exec(QStringLiteral("insert into h_zyb(zy) values('C 新的注')"));
        e.resetButton()->click();
        QCOMPARE(text(e, "khmc"), QString());
        QCOMPARE(text(e, "sl1"), QString());
        QCOMPARE(text(e, "je1"), QString());
        // Typing a quantity with a buyer present runs the computation, which turns empty number
        // fields into "0". Blank here means the reset cleared them without setting it off again.
        QCOMPARE(text(e, "djje"), QString());
        QCOMPARE(text(e, "khdz"), QString());
        QCOMPARE(notes->count(), 3);
        QCOMPARE(notes->currentText(), QString());
        QCOMPARE(e.form()->deliveryWay(), 2);
        QCOMPARE(e.form()->freightWay(), 1);
    }

    // The steps build on each other: the computation waits for a buyer, then runs on changes to
    // the number fields, and the last part shows how far it gets when one of them is not a number.
    void recalculationFollowsTheFields()
    {
        TFormxzhtr e;
        e.prepareNew();
        type(e, "sl1", QStringLiteral("3"));
        QCOMPARE(text(e, "je1"), QString()); // no buyer yet
        // Set in one go, with the quantity already there, to show that a change of buyer does not
        // start the computation.
        e.form()->edit(QStringLiteral("khmc"))->setText(QStringLiteral("买方"));
        QCOMPARE(text(e, "je1"), QString()); // the buyer alone computes nothing

        type(e, "dj1", QStringLiteral("3.333"));
        // 3 times 3.333 gives 9.999, with no rounding to two places. The same pass fills the blank
        // lines and the deposit with "0".
        QCOMPARE(amounts(e), QStringList({ "9.999", "0", "0", "0", "0" }));
        QCOMPARE(text(e, "zje"), QStringLiteral("9.999"));
        QCOMPARE(text(e, "zsl"), QStringLiteral("3"));
        QCOMPARE(text(e, "djje"), QStringLiteral("0"));
        QCOMPARE(text(e, "sl5"), QStringLiteral("0"));

        // A cleared field is 0 at once; a typed total is replaced.
        type(e, "zje", QStringLiteral("1"));
        e.form()->edit(QStringLiteral("dj1"))->clear();
        QCOMPARE(text(e, "dj1"), QStringLiteral("0"));
        QCOMPARE(text(e, "je1"), QStringLiteral("0"));
        QCOMPARE(text(e, "zje"), QStringLiteral("0"));

        type(e, "dj2", QStringLiteral("2"));
        type(e, "sl2", QStringLiteral("1.5"));
        QCOMPARE(text(e, "zje"), QStringLiteral("3"));
        // Not a number: it stops there, silently.
        type(e, "sl3", QStringLiteral("x"));
        type(e, "dj2", QStringLiteral("4"));
        QCOMPARE(text(e, "je2"), QStringLiteral("6"));
        QCOMPARE(text(e, "zje"), QStringLiteral("3"));
        QVERIFY(m_fx->prompter.messages.isEmpty());
    }

    void loadForChange()
    {
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        for (int n = 0; n < ContractFields::lineCount; ++n) {
            // Computed, the lines would give 10, 20, 30, 40 and 50. Every stored amount is 1, so
            // each value shown after loading reveals whether it was recomputed or taken from the
            // row.
            f.lines[n].sl = QString::number(n + 1);
            f.lines[n].dj = QStringLiteral("10");
            f.lines[n].je = QStringLiteral("1"); // stored amounts that do not agree
        }
        f.zje = QStringLiteral("999");
        f.zsl = QStringLiteral("77");
        f.jhfs = QStringLiteral("其它方式");
        f.yffs = QStringLiteral("卖方负担");
        f.jhrq = QStringLiteral("2024-04-01");
        ContractStore::SaveRequest r;
        r.fields = f;
        // The store keeps the fields as given, disagreeing amounts and totals included, which is
        // what lets the loading below be checked.
        QVERIFY(ContractStore::save(&m_fx->db, r, m_fx->settings).saved);

        Query *list = m_fx->db.qhtcx;
        list->prepare(QStringLiteral("select * from h_htb"));
        list->open();
        TFormxzhtr e;
        // The editor loads the row the list query stands on, here the only one, and keeps its iid
        // to know which contract it is changing.
        e.prepareChange(*list);
        QCOMPARE(e.mode(), TFormxzhtr::Mode::Change);
        QCOMPARE(e.loadedIid(), list->whole(QStringLiteral("iid")));
        QVERIFY(!e.resetButton()->isVisibleTo(&e));
        // Lines 1 to 4 recomputed by the loading of the later lines; line 5
        // and the totals as stored.
        QCOMPARE(amounts(e), QStringList({ "10", "20", "30", "40", "1" }));
        QCOMPARE(text(e, "zje"), QStringLiteral("999"));
        QCOMPARE(text(e, "zsl"), QStringLiteral("77"));
        QCOMPARE(e.form()->deliveryWay(), 0);
        QCOMPARE(e.form()->freightWay(), 1);
        QCOMPARE(text(e, "zddjh"), f.zddjh);
        QCOMPARE(text(e, "htbh"), f.htbh);
        QCOMPARE(text(e, "qdrq"), QStringLiteral("2024-03-05"));
        QCOMPARE(text(e, "jhrq"), QStringLiteral("2024-04-01"));
        QCOMPARE(text(e, "jhts"), f.jhts);
        QCOMPARE(e.form()->noteBox()->currentText(), f.zy);
        QCOMPARE(e.form()->termsEdit()->toPlainText(), f.qtyd);
        QCOMPARE(text(e, "khyzbm"), f.khyzbm);
        QCOMPARE(text(e, "djje"), f.djje);
    }

    // Every field the editor holds comes back from the stored row as it was
    // saved, the choices and the delivery days included.
    void storedContractLoadsBackWhole()
    {
        ContractFields f
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-9"));
        // Choices other than the first, so that an editor that ignored the stored values and
        // stayed at index 0 would fail.
        f.jhfs = ContractFields::deliveryWays().at(2);
        f.yffs = ContractFields::freightWays().at(1);
        f.jhrq = QStringLiteral("2024-04-01");
        // Differs from khmc on purpose: filling in the buyer while loading must not overwrite the
        // separately stored second name.
        f.khmc2 = QStringLiteral("上海宏达（盖章）");
        ContractStore::SaveRequest r;
        r.fields = f;
        QVERIFY(ContractStore::save(&m_fx->db, r, m_fx->settings).saved);

        Query *list = m_fx->db.qhtcx;
        list->prepare(QStringLiteral("select * from h_htb"));
        list->open();
        TFormxzhtr e;
        e.prepareChange(*list);
        // Compares texts, so a number that came back in another format would fail as well. The
        // sample's amounts agree, so the recomputation during loading changes nothing.
        QCOMPARE(e.fields(), f);
    }

    // Three searches on one editor: no match gives a message, a cancelled pick leaves the fields
    // alone, and a chosen customer fills them.
    void customerLookup()
    {
        addCustomer(QStringLiteral("上海甲公司"), QStringLiteral("代理甲"), QStringLiteral("111"));
        addCustomer(QStringLiteral("北京乙公司"), QStringLiteral("代理乙"), QStringLiteral("222"));
        TFormxzhtr e;
        e.prepareNew();

        type(e, "khmc", QStringLiteral("没有这家"));
        e.form()->customerButton()->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("没有您需要查询的数据"));
        QCOMPARE(text(e, "khmc"), QStringLiteral("没有这家"));

        // Cancelled: nothing changes.
        type(e, "khmc", QStringLiteral("公司"));
        // Registered before the click, because the click does not return until the picker is
        // closed.
        ModalDriver::onNextModal([](QWidget *m) { static_cast<QDialog *>(m)->reject(); });
        e.form()->customerButton()->click();
        QCOMPARE(text(e, "khmc"), QStringLiteral("公司"));

        // Every customer that holds the text, by name; the chosen one is
        // copied into the buyer and the particulars.
        e.form()->edit(QStringLiteral("khmc"))->clear();
        // A quantity is in place before the buyer is chosen. If choosing started the computation,
        // je1 would no longer be blank at the end.
        e.form()->edit(QStringLiteral("sl1"))->setText(QStringLiteral("2"));
        QStringList offered;
        ModalDriver::onNextModal([&offered](QWidget *m) {
            auto *picker = qobject_cast<TFormdckhxx *>(m);
            QVERIFY(picker);
            // The picker works on this same query, so walking through it lists what the operator
            // is offered, and its current row is the one choose takes. After the loop the query is
            // past the end, so locate has to put it on a row first; the start of the name is
            // enough.
            Query *q = Tdbhouse::instance()->qdckhxx;
            for (q->first(); !q->eof(); q->next())
                offered << q->text(QStringLiteral("khmc"));
            q->locate(QStringLiteral("khmc"), QStringLiteral("北京"));
            picker->choose();
        });
        e.form()->customerButton()->click();
        // In pinyin order: 北 bei before 上 shang.
        QCOMPARE(offered, (QStringList { "北京乙公司", "上海甲公司" }));
        QCOMPARE(text(e, "khmc"), QStringLiteral("北京乙公司"));
        QCOMPARE(text(e, "khmc2"), QStringLiteral("北京乙公司"));
        QCOMPARE(text(e, "wtdlr"), QStringLiteral("代理乙"));
        QCOMPARE(text(e, "khkh"), QStringLiteral("222"));
        QCOMPARE(text(e, "khyzbm"), QStringLiteral("100000"));
        QCOMPARE(text(e, "khdz"), QStringLiteral("地址"));
        QCOMPARE(text(e, "je1"), QString()); // choosing the buyer computes nothing
    }

    // The list price is 1680 and the price remembered for this buyer is 1500. With the memory on,
    // 1500 wins even if the picker is cancelled. With it off, a chosen article brings 1680 and a
    // cancelled pick leaves the price blank.
    void goodsLookupAndPriceMemory_data()
    {
        QTest::addColumn<QString>("memorySwitch");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("price");
        QTest::newRow("chosen, memory on") << "是" << true << "1500";
        QTest::newRow("chosen, memory off") << "否" << true << "1680";
        QTest::newRow("cancelled, memory on") << "是" << false << "1500";
        QTest::newRow("cancelled, memory off") << "否" << false << "";
    }
    void goodsLookupAndPriceMemory()
    {
        QFETCH(QString, memorySwitch);
        QFETCH(bool, choose);
        QFETCH(QString, price);
        m_fx->settings.strjyjg = memorySwitch;
        addGoods(QStringLiteral("离心水泵"), QStringLiteral("IS65"), QStringLiteral("台"), 1680,
                 QStringLiteral("LXSB"));
        addGoods(QStringLiteral("闸阀"), QStringLiteral("DN50"), QStringLiteral("个"), 420,
                 QStringLiteral("ZF"));
        // The remembered price goes by buyer, article and specification, so all three have to
        // match what the editor holds after the lookup.
        m_fx->exec(QStringLiteral(
            "insert into x_jyb(khmc,cpmc,xhgg,dj) values('某买方','离心水泵','IS65',1500)"));

        TFormxzhtr e;
        e.prepareNew();
        e.form()->edit(QStringLiteral("khmc"))->setText(QStringLiteral("某买方"));
        // When choosing, the initials are enough because the picker supplies the name and
        // specification. When cancelling, nothing is supplied, so both are typed in full for the
        // price memory to match on.
        if (choose) {
            type(e, "bdmc2", QStringLiteral("LXSB"));
        } else {
            type(e, "bdmc2", QStringLiteral("离心水泵"));
            type(e, "gg2", QStringLiteral("IS65"));
        }
        QStringList offered;
        ModalDriver::onNextModal([choose, &offered](QWidget *m) {
            auto *picker = qobject_cast<TFormdcsp *>(m);
            QVERIFY(picker);
            Query *q = Tdbhouse::instance()->qdcsp;
            for (q->first(); !q->eof(); q->next())
                offered << q->text(QStringLiteral("spmc"));
            // The loop has run off the end, and choose needs a current row.
            q->first();
            if (choose)
                picker->choose();
            else
                picker->reject();
        });
        e.form()->goodsButton(2)->click();
        // Only the pump is offered. The gate valve matches neither the initials nor the typed
        // name.
        QCOMPARE(offered, QStringList { QStringLiteral("离心水泵") });
        QCOMPARE(text(e, "bdmc2"), QStringLiteral("离心水泵"));
        QCOMPARE(text(e, "gg2"), QStringLiteral("IS65"));
        // The unit comes only from a chosen article; the price memory does not supply it.
        QCOMPARE(text(e, "dw2"), choose ? QStringLiteral("台") : QString());
        QCOMPARE(text(e, "dj2"), price);

        // Nothing found.
        type(e, "bdmc3", QStringLiteral("没有的货"));
        e.form()->goodsButton(3)->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("没有您需要查询的记录！"));
    }

    void pickerButtonsFollowTheFocus()
    {
        TFormxzhtr e;
        e.prepareNew();
        e.show();
        // The buttons react to focus changes, which a widget only gets in an active window, so the
        // test waits for activation before moving the focus.
        QApplication::setActiveWindow(&e);
        QVERIFY(QTest::qWaitForWindowActive(&e));
        QPushButton *goods = e.form()->goodsButton(3);
        QVERIFY(!goods->isVisible());
        e.form()->edit(QStringLiteral("bdmc3"))->setFocus();
        QVERIFY(goods->isVisible());
        e.form()->edit(QStringLiteral("gg3"))->setFocus();
        QVERIFY(!goods->isVisible());

        // The signing date's picker moves on to the delivery date.
        ModalDriver::onNextModal([](QWidget *m) { static_cast<QDialog *>(m)->accept(); });
        // The handler accepts the calendar without picking a day, which leaves today's date. The
        // focus then has to be on jhrq without any further key.
        e.form()->signingDate()->button()->click();
        QCOMPARE(text(e, "qdrq"), TextFormat::date(QDate::currentDate()));
        QCOMPARE(e.focusWidget(), e.form()->edit(QStringLiteral("jhrq")));
    }

    // A number field reached by Tab or by a click has its text selected, so
    // that typing 1000 over a "0" gives 1000, not 10000.
    void typingReplacesANumber_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("byClick");
        QTest::newRow("quantity by Tab") << "sl1" << false;
        QTest::newRow("price by click") << "dj2" << true;
        QTest::newRow("deposit by Tab") << "djje" << false;
        QTest::newRow("deposit by click") << "djje" << true;
        QTest::newRow("days by click") << "jhts" << true;
    }
    void typingReplacesANumber()
    {
        QFETCH(QString, field);
        QFETCH(bool, byClick);
        TFormxzhtr e;
        e.prepareNew();
        e.show();
        QApplication::setActiveWindow(&e);
        QVERIFY(QTest::qWaitForWindowActive(&e));
        QLineEdit *edit = e.form()->edit(field);
        // Set before the field gets the focus, so the selection can only come from entering it.
        edit->setText(QStringLiteral("0"));
        if (byClick) {
            QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        } else {
            // The reason is passed explicitly, because a plain setFocus reports a different one
            // and would not stand for the Tab key.
            edit->setFocus(Qt::TabFocusReason);
        }
        // Polls instead of checking once, since the selection may be made only after the event
        // that brought the focus has been handled.
        QTRY_VERIFY(edit->hasSelectedText());
        QTest::keyClicks(edit, QStringLiteral("1000"));
        QCOMPARE(edit->text(), QStringLiteral("1000"));

        // A second click into the focused field places the cursor as usual
        // (later than a double click would be).
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        // Lets pending events run, so that a selection made with a delay would be noticed.
        QTest::qWait(10);
        QVERIFY(!edit->hasSelectedText());
    }

    // A new contract leaves the editor open and blank for the next one, while a saved change
    // closes it. Both are checked against the same database, so the second half edits the contract
    // the first half stored.
    void saveKeepsTheModeItWasOpenedIn()
    {
        m_fx->settings.strcjxx = QStringLiteral("江南机电");
        TFormxzhtr e;
        e.prepareNew();
        e.show();
        // Connected before the first click, so the refused save can be shown to emit nothing.
        QSignalSpy saved(&e, &TFormxzhtr::saved);
        // Kept now, because a successful save replaces the number in the field with the next one.
        const QString first = text(e, "zddjh");

        // Refused: the message and the focus on the field.
        e.saveButton()->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("买方不能为空"));
        QCOMPARE(e.focusWidget(), e.form()->edit(QStringLiteral("khmc")));
        QCOMPARE(saved.count(), 0);

        // The buyer goes in first, since the line amounts are not computed without one. Then 2
        // times 50 makes a total of 100, and a deposit of 30 leaves 70 unpaid.
        type(e, "khmc", QStringLiteral("某买方"));
        type(e, "sl1", QStringLiteral("2"));
        type(e, "dj1", QStringLiteral("50"));
        type(e, "djje", QStringLiteral("30"));
        e.saveButton()->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("新增成功！"));
        QCOMPARE(saved.count(), 1);
        // The signal carries the number of the contract just saved, not the new one already shown
        // in the field.
        QCOMPARE(saved.at(0).at(0).toString(), first);
        // Open for the next contract, with a fresh number.
        QCOMPARE(e.mode(), TFormxzhtr::Mode::New);
        QCOMPARE(text(e, "khmc"), QString());
        QVERIFY(text(e, "zddjh") != first);
        Query *q = m_fx->contract(first);
        QCOMPARE(q->number(QStringLiteral("wfkje")), 70.0);
        q->close();

        // A change saved closes the editor.
        q = m_fx->db.qhtcx;
        q->prepare(QStringLiteral("select * from h_htb"));
        q->open();
        TFormxzhtr change;
        change.prepareChange(*q);
        type(change, "khdz", QStringLiteral("新地址"));
        change.show();
        change.saveButton()->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("修改成功！"));
        QCOMPARE(change.result(), int(QDialog::Accepted));
        QVERIFY(!change.isVisible());
        // Still one row, so the change updated the stored contract instead of adding another.
        QCOMPARE(m_fx->count(QStringLiteral("h_htb")), 1);
    }

    // Another operator records or deletes a receipt while this editor has
    // the contract open: the change saved afterwards keeps what the receipts
    // make, under the contract's new number when it was renumbered.
    void staleEditorKeepsReceipts_data()
    {
        QTest::addColumn<bool>("deleteDeposit"); // else a payment of 500
        QTest::addColumn<QString>("newNumber"); // empty: unchanged
        QTest::addColumn<double>("paid");
        QTest::addColumn<int>("receipts");
        // Saving the contract records its deposit of 1000 as a receipt. A payment of 500 makes
        // that 1500 paid in two receipts; deleting the deposit leaves 0 paid and none.
        QTest::newRow("payment recorded meanwhile") << false << "" << 1500.0 << 2;
        QTest::newRow("deposit deleted meanwhile") << true << "" << 0.0 << 0;
        QTest::newRow("payment recorded, then renumbered") << false << "HT-9" << 1500.0 << 2;
    }
    void staleEditorKeepsReceipts()
    {
        QFETCH(bool, deleteDeposit);
        QFETCH(QString, newNumber);
        QFETCH(double, paid);
        QFETCH(int, receipts);
        ContractStore::SaveRequest stored;
        stored.fields
            = ContractFixture::sample(QStringLiteral("2024030500700001"), QStringLiteral("HT-1"));
        QVERIFY(ContractStore::save(&m_fx->db, stored, m_fx->settings).saved);
        Query *list = m_fx->db.qhtcx;
        list->prepare(QStringLiteral("select * from h_htb"));
        list->open();
        TFormxzhtr e;
        e.prepareChange(*list);
        // This is the figure that goes stale: the editor goes on showing 1000 whatever the other
        // operator does next.
        QCOMPARE(text(e, "djje"), QStringLiteral("1000"));

        // A second data module with its own named connection plays the other operator, so its work
        // reaches the editor only through the database.
        Tdbhouse other(QStringLiteral("other-operator"));
        QString error;
        QVERIFY2(other.openConnection(m_fx->tdb.settings(), &error), qPrintable(error));
        if (deleteDeposit) {
            // The deposit is the only receipt at this point, so the first row is the one to
            // remove.
            Query *q = other.qcx;
            q->prepare(QStringLiteral("select * from h_hkb"));
            q->open();
            QVERIFY(ReceiptStore::remove(&other, ListedReceipt::fromCurrentRow(*q)));
        } else {
            NewReceipt r;
            r.contractNumber = QStringLiteral("HT-1");
            r.note = QStringLiteral("货款");
            r.amount = 500;
            r.date = QDate(2024, 3, 6);
            ReceiptStore::record(&other, r);
        }

        // An unrelated field is changed, so the save has something to write without the operator
        // touching the deposit.
        type(e, "khdz", QStringLiteral("新地址"));
        if (!newNumber.isEmpty())
            type(e, "htbh", newNumber);
        e.show();
        e.saveButton()->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("修改成功！"));
        const QString number = newNumber.isEmpty() ? QStringLiteral("HT-1") : newNumber;
        Query *q = m_fx->contract(stored.fields.zddjh);
        QCOMPARE(q->text(QStringLiteral("htbh")), number);
        QCOMPARE(q->number(QStringLiteral("djje")), paid);
        // The unpaid part follows the receipts, not the 1000 in the editor: 5040 less 1500 is
        // 3540, and with the deposit gone it is the full 5040.
        QCOMPARE(q->number(QStringLiteral("wfkje")), 5040 - paid);
        q->close();
        const QString where = QStringLiteral("where htbh= :htbh");
        // Counted under the current number and then over the whole table. Equal counts mean that
        // no receipt was left behind under HT-1 after renumbering.
        QCOMPARE(
            m_fx->count(QStringLiteral("h_hkb"), where, { { QStringLiteral("htbh"), number } }),
            receipts);
        QCOMPARE(m_fx->count(QStringLiteral("h_hkb")), receipts);
    }

    void printButtonsCallTheirPrinter()
    {
        TFormxzhtr e;
        e.prepareNew();
        e.printButton()->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("打印功能尚未安装"));
        // Clears the first message, so the same text seen again must come from the design button.
        m_fx->prompter.reset();
        e.designButton()->click();
        QCOMPARE(m_fx->prompter.lastMessage(), QStringLiteral("打印功能尚未安装"));

        // Stands in for a real printer and notes which editor each call was given. One entry in
        // each list shows that the two buttons are not mixed up and that each fires once.
        struct Recorder : ContractPrinter
        {
            QList<TFormxzhtr *> previews, designs;
            void printPreview(TFormxzhtr *editor) override { previews << editor; }
            void designReport(TFormxzhtr *editor) override { designs << editor; }
        } printer;
        e.setPrinter(&printer);
        m_fx->prompter.reset();
        e.printButton()->click();
        e.designButton()->click();
        QCOMPARE(printer.previews, QList<TFormxzhtr *> { &e });
        QCOMPARE(printer.designs, QList<TFormxzhtr *> { &e });
        QVERIFY(m_fx->prompter.messages.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output is included below;
// without it the test slots could not be found or linked.
HETONG_DB_TEST_MAIN(TestContractEditor)
#include "tst_contracteditor.moc"
