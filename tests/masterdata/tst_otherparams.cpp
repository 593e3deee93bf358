// The other-parameters window (seller's particulars and contact, contract
// notes, print mode, price memory) and the note phrase picker.

#include "masterfixture.h"
#include "otherparams.h"
#include "scriptedprompter.h"
#include "tformdczyxx.h"
#include "tformqtcs.h"
#include "tglobal.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

// Checks the window's effects in up to three places: its own boxes and grids, the settings object
// in memory, and the settings file or database table. TFormqtcs is built without arguments yet
// shows and changes m_settings, so the objects made in init must exist before a window does.
class TestOtherParams : public QObject
{
    Q_OBJECT

    std::unique_ptr<MasterFixture> m_fx;
    // Records messages and questions. Tests mostly compare the whole list or its size, so an extra
    // message fails them as well.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Holds the settings file, and the folder that stands in its place in the tests of failed
    // writing; removed from disk with its contents when reset.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TGlobal> m_settings;

    Tdbhouse *db() const { return m_fx->db(); }

    QString iniFile() const { return m_dir->filePath(QStringLiteral("hetong.ini")); }

    // The value of a key as the settings file holds it now.
    QString onFile(QString TGlobal::*key) const { return TGlobal(iniFile()).*key; }

    // Gives one string for each stored row, its columns joined by "|", such as "王伟|李强|1"; a row of
    // three empty values reads "||".
    QStringList contacts()
    {
        return m_fx->rows(
            QStringLiteral("select * from h_cjxx"),
            { QStringLiteral("wtdbr"), QStringLiteral("qyfzr"), QStringLiteral("lxdh") });
    }

    // Reads the table itself in order of iid, which is the order of entry, so the result does not
    // depend on how a grid sorts or filters. The defaults read the contract notes; the picker test
    // passes the phrase table instead.
    QStringList notes(const QString &table = QStringLiteral("h_zyb"),
                      const QString &column = QStringLiteral("zy"))
    {
        return m_fx->rows(QStringLiteral("select * from %1 order by iid").arg(table), { column });
    }

    // Reads the rows a statement holds at the moment, without running it again. This shows what a
    // window lists, where notes() shows what is stored.
    static QStringList column(Query *q, const QString &name)
    {
        QStringList out;
        for (int r = 0; r < q->rowCount(); ++r)
            out << q->textAt(r, q->columnIndex(name));
        return out;
    }

    // Looks a box up by object name, so the names passed here must match those the window sets.
    static QLineEdit *field(QWidget *w, const char *name)
    {
        return w->findChild<QLineEdit *>(QLatin1String(name));
    }

private Q_SLOTS:
    // The folder comes before the settings, because iniFile() builds its path from m_dir.
    void init()
    {
        m_fx = std::make_unique<MasterFixture>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<TGlobal>(iniFile());
    }
    // Releases in the reverse order of init, so the settings object goes before the folder of its
    // file, and the database last.
    void cleanup()
    {
        m_settings.reset();
        m_dir.reset();
        m_prompter.reset();
        m_fx.reset();
    }

    // The column "before" is a flat list with three values to a stored row; "shown" and "typed"
    // hold one value for each of the three boxes.
    void sellerContact_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("typed");
        QTest::newRow("none stored, empty boxes saved")
            << QStringList {} << QStringList { "", "", "" } << QStringList { "", "", "" };
        // Six values make two stored rows. The window shows the first, and after the save one row
        // with the typed values has replaced both.
        QTest::newRow("several stored, the first shown, one left")
            << QStringList { "王伟", "李强", "13800000001", "赵敏", "周杰", "13800000002" }
            << QStringList { "王伟", "李强", "13800000001" }
            << QStringList { "王伟", "陈涛", "0571-8888" };
    }
    void sellerContact()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, typed);
        // Takes three values at a time: i is 0 and 3 for a list of six, and the loop does not run
        // for an empty list.
        for (int i = 0; i + 2 < before.size(); i += 3)
            QVERIFY(m_fx->sql(QStringLiteral("insert into h_cjxx(wtdbr,qyfzr,lxdh) values(?,?,?)"),
                              { before[i], before[i + 1], before[i + 2] }));
        TFormqtcs window;
        window.show();
        QCOMPARE((QStringList { field(&window, "wtdbr")->text(), field(&window, "qyfzr")->text(),
                                field(&window, "lxdh")->text() }),
                 shown);
        field(&window, "wtdbr")->setText(typed[0]);
        field(&window, "qyfzr")->setText(typed[1]);
        field(&window, "lxdh")->setText(typed[2]);
        // "保存" occurs in more than one group of the window, so the group's title is needed to pick
        // the right button.
        button(&window, QStringLiteral("保存"), QStringLiteral("卖方信息设置"))->click();
        QCOMPARE(m_prompter->messages, QStringList { "保存成功！" });
        // Boxes left empty are stored as well: with nothing typed the table holds the single row
        // "||", not no row.
        QCOMPARE(contacts(), QStringList { typed.join(u'|') });
    }

    // The seller's name, telephone and fax: shown from the settings, saved
    // into them (and the file) with the group's "保存", beside the contact row.
    void sellerDetails_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("typed");
        QTest::newRow("none stored")
            << QStringList { "", "", "" } << QStringList { "上海宏达机电", "021-58881234", "" };
        QTest::newRow("stored, replaced")
            << QStringList { "宏达", "021-1", "021-2" }
            << QStringList { "上海宏达机电设备有限公司", "021-58881234", "021-58881235" };
        QTest::newRow("emptied") << QStringList { "宏达", "021-1", "021-2" }
                                 << QStringList { "", "", "" };
    }
    void sellerDetails()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, typed);
        m_settings->strcjxx = before[0];
        m_settings->strcjdh = before[1];
        m_settings->strcjcz = before[2];
        // Puts the old values on file too. In the "emptied" row this shows that the save
        // overwrites them; with no earlier file the empty result would prove nothing.
        QVERIFY(m_settings->save());
        TFormqtcs window;
        window.show();
        // In the same order as the lists in the data rows, since one index serves all three.
        const char *names[] = { "strcjxx", "strcjdh", "strcjcz" };
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            // The box is read before it is overwritten, so "shown" holds what the window displayed
            // on opening.
            shown << field(&window, names[i])->text();
            field(&window, names[i])->setText(typed[i]);
        }
        QCOMPARE(shown, before);
        field(&window, "wtdbr")->setText(QStringLiteral("王伟"));
        button(&window, QStringLiteral("保存"), QStringLiteral("卖方信息设置"))->click();
        QCOMPARE(m_prompter->messages, QStringList { "保存成功！" });
        QCOMPARE((QStringList { m_settings->strcjxx, m_settings->strcjdh, m_settings->strcjcz }),
                 typed);
        // Read through a fresh TGlobal on the same path, so these values come from the file and
        // not from the object the window changed.
        QCOMPARE((QStringList { onFile(&TGlobal::strcjxx), onFile(&TGlobal::strcjdh),
                                onFile(&TGlobal::strcjcz) }),
                 typed);
        // The same button stores the contact row; only the first of its boxes was filled.
        QCOMPARE(contacts(), QStringList { "王伟||" });

        // Shown again as saved.
        TFormqtcs again;
        again.show();
        QCOMPARE((QStringList { field(&again, "strcjxx")->text(), field(&again, "strcjdh")->text(),
                                field(&again, "strcjcz")->text() }),
                 typed);
    }

    // Calls the saving function directly with a settings object of its own, so m_settings and its
    // file play no part.
    void sellerDetailsNotWrittenKeepTheOldValues()
    {
        // A folder where the settings file should be: it cannot be written.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("blocked.ini"))));
        TGlobal blocked(m_dir->filePath(QStringLiteral("blocked.ini")));
        blocked.strcjxx = QStringLiteral("宏达");
        QVERIFY(!OtherParams::saveSellerDetails(
            &blocked, { QStringLiteral("新名称"), QStringLiteral("1"), QStringLiteral("2") }));
        // All three values must be as before, not just the name: the telephone and fax are empty
        // again although "1" and "2" were passed.
        QCOMPARE((QStringList { blocked.strcjxx, blocked.strcjdh, blocked.strcjcz }),
                 (QStringList { "宏达", "", "" }));
        QCOMPARE(m_prompter->messages.size(), 1); // the settings object's own message
    }

    // A save puts one row in place of those stored before, so a refused insert must not leave the
    // table without the old row.
    void failedContactSaveKeepsTheRows()
    {
        QVERIFY(m_fx->sql(
            QStringLiteral("insert into h_cjxx(wtdbr,qyfzr,lxdh) values('王伟','李强','1')")));
        // Makes the database refuse an insert whose wtdbr is "坏", the value typed below, so the
        // save fails at its insert.
        QVERIFY(m_fx->refuseInserts(QStringLiteral("h_cjxx"), QStringLiteral("wtdbr"),
                                    QStringLiteral("坏")));
        TFormqtcs window;
        window.show();
        field(&window, "wtdbr")->setText(QStringLiteral("坏"));
        button(&window, QStringLiteral("保存"), QStringLiteral("卖方信息设置"))->click();
        // Exactly one message: the failure is reported and no success message follows it.
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->messages.first().contains(QStringLiteral("refuse")));
        QCOMPARE(contacts(), QStringList { "王伟|李强|1" });
    }

    // Follows the notes through adding and deleting, comparing the table in order of entry with
    // the grid in order of text.
    void contractNotes()
    {
        TFormqtcs window;
        window.show();
        QPushButton *save = button(&window, QStringLiteral("保存"), QStringLiteral("注意事项设置"));
        QPushButton *remove
            = button(&window, QStringLiteral("删除"), QStringLiteral("注意事项设置"));

        // Nothing to delete: nothing happens.
        remove->click();
        save->click();
        // One message after both clicks: it comes from saving the empty box, and the delete click
        // added none.
        QCOMPARE(m_prompter->messages, QStringList { "注意事项名称不能为空！" });
        QCOMPARE(notes(), QStringList {});

        // Stored as typed, blanks and duplicates included; the box keeps
        // its text; the grid lists the notes ordered by text.
        for (const char *text : { "货到付款", "  ", "款到发货", "货到付款" }) {
            // Only an empty box is refused. Two blanks count as text and are stored untrimmed.
            field(&window, "zy")->setText(QString::fromUtf8(text));
            save->click();
        }
        QCOMPARE(field(&window, "zy")->text(), QStringLiteral("货到付款"));
        // Still the refusal from above; a note that is saved gives no message.
        QCOMPARE(m_prompter->messages.size(), 1);
        QCOMPARE(notes(), (QStringList { "货到付款", "  ", "款到发货", "货到付款" }));
        // In pinyin order: 货 huo before 款 kuan.
        QCOMPARE(column(db()->qzzy, QStringLiteral("zy")),
                 (QStringList { "  ", "货到付款", "货到付款", "款到发货" }));
        QCOMPARE(window.notesGrid()->columnWidth(0), 260);
        QCOMPARE(window.notesGrid()->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("注意事项"));

        // The current row goes, without a question.
        db()->qzzy->setRow(3);
        // Rows count from 0, so row 3 is the fourth in the grid, "款到发货", though it was the third
        // one entered. A delete that went by order of entry would remove a "货到付款" instead.
        remove->click();
        QCOMPARE(notes(), (QStringList { "货到付款", "  ", "货到付款" }));
        // The list is up to date after the deletion without a search by the test.
        QCOMPARE(column(db()->qzzy, QStringLiteral("zy")),
                 (QStringList { "  ", "货到付款", "货到付款" }));
        QVERIFY(m_prompter->questions.isEmpty());
        QCOMPARE(m_prompter->messages.size(), 1);
    }

    // Keeps apart the value in memory, which a click changes at once, and the value on file, which
    // changes only with a save.
    void printMode()
    {
        // A stored value other than 是 or 否 shows the whole form chosen and
        // stays until a button is clicked.
        m_settings->strtdf = QStringLiteral("x");
        QVERIFY(m_settings->save());
        TFormqtcs window;
        window.show();
        auto radios = window.findChildren<QRadioButton *>();
        QCOMPARE(radios.size(), 2);
        // Told apart by caption, so the test does not depend on the order in which findChildren
        // returns them.
        QRadioButton *whole
            = radios[0]->text() == QStringLiteral("打印全部表格") ? radios[0] : radios[1];
        QRadioButton *fillIn = whole == radios[0] ? radios[1] : radios[0];
        QCOMPARE(fillIn->text(), QStringLiteral("只套打"));
        QVERIFY(whole->isChecked());
        // Opening the window shows a choice but must not write it back over the stored value.
        QCOMPARE(m_settings->strtdf, QStringLiteral("x"));

        // A click changes the value in memory only.
        fillIn->click();
        QCOMPARE(m_settings->strtdf, QStringLiteral("是"));
        QCOMPARE(onFile(&TGlobal::strtdf), QStringLiteral("x"));
        whole->click();
        QCOMPARE(m_settings->strtdf, QStringLiteral("否"));
        // Leaves "是" in memory, which differs from the "x" still on file, so the check after the
        // save can tell that it was written.
        fillIn->click();

        // The next settings save writes it, with the price memory.
        button(&window, QStringLiteral("保存"),
               QStringLiteral("是否启用记忆每个客户销售产品单价功能"))
            ->click();
        QCOMPARE(onFile(&TGlobal::strtdf), QStringLiteral("是"));

        TFormqtcs again;
        again.show();
        // Exactly the button for "是" must be checked in a new window, and the other one not.
        for (QRadioButton *r : again.findChildren<QRadioButton *>())
            QCOMPARE(r->isChecked(), r->text() == QStringLiteral("只套打"));
    }

    // "stored" is the value expected both in memory and on file after the click.
    void priceMemory_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("no") << "否"
                            << "否"
                            << "保存成功！";
        QTest::newRow("yes") << "是"
                             << "是"
                             << "保存成功！";
        // The text is not trimmed: "是" with a blank after it is refused like any other text.
        QTest::newRow("yes and a blank") << "是 "
                                         << "否"
                                         << "启用否，填写是或否";
        QTest::newRow("empty") << ""
                               << "否"
                               << "启用否，填写是或否";
        QTest::newRow("other text") << "yes"
                                    << "否"
                                    << "启用否，填写是或否";
    }
    void priceMemory()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        // Every row starts from "否" in memory and on file, so "否" after a refused text means that
        // the old value was kept.
        m_settings->strjyjg = QStringLiteral("否");
        QVERIFY(m_settings->save());
        TFormqtcs window;
        window.show();
        auto *combo = window.findChild<QComboBox *>();
        QCOMPARE(combo->currentText(), QStringLiteral("否"));
        // Sets the edit text rather than choosing an item, so that texts the list may not offer
        // can be tried.
        combo->setEditText(typed);
        button(&window, QStringLiteral("保存"),
               QStringLiteral("是否启用记忆每个客户销售产品单价功能"))
            ->click();
        QCOMPARE(m_prompter->messages, QStringList { message });
        QCOMPARE(m_settings->strjyjg, stored);
        QCOMPARE(onFile(&TGlobal::strjyjg), stored);
    }

    // The new value is put back when the file cannot be written, so memory does not run ahead of
    // the file.
    void priceMemoryNotWrittenKeepsTheOldValue()
    {
        // A folder where the settings file should be: it cannot be written.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("blocked.ini"))));
        TGlobal blocked(m_dir->filePath(QStringLiteral("blocked.ini")));
        blocked.strjyjg = QStringLiteral("是");
        QString refusal;
        QVERIFY(!OtherParams::savePriceMemory(&blocked, QStringLiteral("否"), &refusal));
        QCOMPARE(blocked.strjyjg, QStringLiteral("是"));
        // "否" is an acceptable value, so the call fails at the writing and not at the check of the
        // text; refusal therefore stays empty.
        QVERIFY(refusal.isEmpty());
        QCOMPARE(m_prompter->messages.size(), 1); // the settings object's own message
        QVERIFY(!m_prompter->messages.contains(QStringLiteral("保存成功！")));
    }

    // The phrases that begin with the text, letter case left out, in
    // pinyin order with phrases in letters after the Chinese ones.
    void phraseSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // A null text sets no limit and lists every phrase.
        QTest::newRow("all") << QString() << QStringList { "定金", "货款", "pos机", "POS刷卡" };
        // Finds "pos机" and "POS刷卡" alike, as letter case does not count.
        QTest::newRow("lower case") << "pos" << QStringList { "pos机", "POS刷卡" };
        QTest::newRow("capitals") << "POS刷" << QStringList { "POS刷卡" };
        QTest::newRow("Chinese") << "货" << QStringList { "货款" };
        // "款" occurs in "货款" but not at its start, so there is no match.
        QTest::newRow("inside finds nothing") << "款" << QStringList {};
    }
    void phraseSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        // Entered in an order that differs from the expected one, so the order found must come
        // from the search.
        for (const char *p : { "POS刷卡", "货款", "pos机", "定金" })
            QVERIFY(m_fx->sql(QStringLiteral("insert into x_zyb(zymc) values(?)"),
                              { QString::fromUtf8(p) }));
        OtherParams::searchPhrases(db()->qzy, text);
        QCOMPARE(column(db()->qzy, QStringLiteral("zymc")), found);
    }

    // Runs one picker twice: first through an empty search, a full list, a deletion and a choice,
    // then only to leave it with "返回".
    void phrasePicker()
    {
        for (const char *p : { "货款", "定金", "货款余额", "运费" })
            QVERIFY(m_fx->sql(QStringLiteral("insert into x_zyb(zymc) values(?)"),
                              { QString::fromUtf8(p) }));
        // The caller fills the list before showing the picker.
        OtherParams::searchPhrases(db()->qzy, QStringLiteral("货"));
        TFormdczyxx picker;
        QCOMPARE(picker.grid()->columnWidth(0), 500);
        // The handler only records into these, and the checks come after exec(). A failed check
        // inside the lambda would return from the lambda alone and skip the click that ends the
        // dialog.
        QStringList all;
        QStringList afterDelete;
        bool openOnEmpty = false;
        bool focus = false;
        onDialog<TFormdczyxx>([&](TFormdczyxx *p) {
            focus = p->focusWidget() == p->grid();
            QLineEdit *text = p->findChild<QLineEdit *>();
            // A prefix that nothing has: Enter and a double-click choose
            // nothing.
            text->setText(QStringLiteral("款"));
            button(p, QStringLiteral("查询"))->click();
            QTest::keyClick(p->grid(), Qt::Key_Return);
            QTest::mouseDClick(p->grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
            // Choosing a phrase would have ended the picker, so its being visible shows that Enter
            // and the double-click chose nothing.
            openOnEmpty = p->isVisible();
            // An empty box lists every phrase.
            text->clear();
            button(p, QStringLiteral("查询"))->click();
            all = column(db()->qzy, QStringLiteral("zymc"));
            // The current phrase is deleted without a question.
            db()->qzy->locate(QStringLiteral("zymc"), QStringLiteral("定金"));
            // Acts on the current row, which is why the phrase is located first.
            button(p, QStringLiteral("删除"))->click();
            afterDelete = column(db()->qzy, QStringLiteral("zymc"));
            // The deletion changed the list, so the current row is set again before "选择" takes its
            // phrase.
            db()->qzy->locate(QStringLiteral("zymc"), QStringLiteral("运费"));
            button(p, QStringLiteral("选择"))->click();
        });
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QVERIFY(focus);
        QVERIFY(openOnEmpty);
        QCOMPARE(all, (QStringList { "定金", "货款", "货款余额", "运费" }));
        // Read before the picker closed, so the list was refreshed by the deletion itself.
        QCOMPARE(afterDelete, (QStringList { "货款", "货款余额", "运费" }));
        // The phrase is gone from the table too, not only from the picker's list.
        QCOMPARE(notes(QStringLiteral("x_zyb"), QStringLiteral("zymc")),
                 (QStringList { "货款", "货款余额", "运费" }));
        QCOMPARE(picker.chosenPhrase(), QStringLiteral("运费"));
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY(m_prompter->questions.isEmpty());

        // The second exec() needs a handler of its own, set before the call blocks.
        onDialog<TFormdczyxx>([](TFormdczyxx *p) { button(p, QStringLiteral("返回"))->click(); });
        QCOMPARE(picker.exec(), int(QDialog::Rejected));
    }
};

HETONG_DB_TEST_MAIN(TestOtherParams)
#include "tst_otherparams.moc"
