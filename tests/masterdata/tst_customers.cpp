// Customers: the list's and the picker's searches, the editor's new and
// change saves (a failure keeps the stored customer, a number taken by
// another client gives the next one), and deleting from the list.

#include "customerstore.h"
#include "docnumber.h"
#include "gridexport.h"
#include "masterfixture.h"
#include "recordcountbar.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tformdckhxx.h"
#include "tformkhcx.h"
#include "tformxzkh.h"
#include "workbookreader.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

using CustomerStore::Customer;

// The windows fill the queries of the fixture's Tdbhouse, so a test reads what the list shows from
// qkhcx and what the picker shows from qdckhxx. What is really in the table comes from stored(),
// which runs its own select, and many tests compare both.
class TestCustomers : public QObject
{
    Q_OBJECT

    std::unique_ptr<MasterFixture> m_fx;
    // Stands in for the message, question and file dialogs. Answers and file names are queued
    // before the click that asks for them, and what was shown is read from its lists afterwards.
    std::unique_ptr<ScriptedPrompter> m_prompter;

    Tdbhouse *db() const { return m_fx->db(); }

    // The address is derived from the name, which lets changeThroughTheList() check a field it
    // never sets itself. The fields not set here stay empty.
    Customer customer(const QString &name, const QString &phone, const QString &djh)
    {
        Customer c;
        c.khmc = name;
        c.khdz = name + QStringLiteral("路1号");
        c.khdh = phone;
        c.djh = djh;
        return c;
    }

    // Three customers: two share a phone, two share a part of the name.
    void addThree()
    {
        // Saving in Change mode under a number not yet stored adds the customer with that very
        // number, so tests can rely on C1 to C3. A comparison that fails here leaves only this
        // helper: the test is marked as failed but its caller runs on.
        for (Customer c : { customer(QStringLiteral("上海宏达机械"), QStringLiteral("021-5555"),
                                     QStringLiteral("C1")),
                            customer(QStringLiteral("北京宏达贸易"), QStringLiteral("010-1234"),
                                     QStringLiteral("C2")),
                            customer(QStringLiteral("广州华信"), QStringLiteral("021-5555"),
                                     QStringLiteral("C3")) })
            QCOMPARE(CustomerStore::save(db(), c, CustomerStore::Mode::Change, QString()),
                     CustomerStore::Saved::Added);
    }

    QStringList stored()
    {
        // Sorted by number, so the expected rows keep their places when a name changes. A row
        // reads "C1|上海宏达机械|021-5555". The fixture reads through qcx, which leaves the list's qkhcx
        // alone.
        return m_fx->rows(
            QStringLiteral("select * from h_khxxb order by djh"),
            { QStringLiteral("djh"), QStringLiteral("khmc"), QStringLiteral("khdh") });
    }

    static QStringList names(Query *q)
    {
        // Reads by row number instead of stepping with next(), since the current row is what the
        // list changes and deletes.
        QStringList out;
        for (int r = 0; r < q->rowCount(); ++r)
            out << q->textAt(r, q->columnIndex(QStringLiteral("khmc")));
        return out;
    }

    static QLineEdit *field(QWidget *w, const QString &name)
    {
        // A wrong field name ends the whole test program here, so callers use the result without
        // checking for null.
        auto *e = w->findChild<QLineEdit *>(name);
        if (!e)
            qFatal("no field %s", qPrintable(name));
        return e;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<MasterFixture>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        // The user's id is part of a new customer's number. The tests pass the same "007" to
        // DocNumber::prefix() to work out the numbers they expect.
        session().userId = QStringLiteral("007");
    }
    void cleanup()
    {
        // Taken down in the reverse order of init().
        m_prompter.reset();
        m_fx.reset();
    }

    void listSearch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("found");
        // Names in pinyin order (北 bei, 广 guang, 上 shang), names in
        // letters after them; letter case never counts.
        const QStringList all = { "北京宏达贸易", "广州华信", "上海宏达机械", "abc实业" };
        QTest::newRow("everything") << QString() << QString() << all;
        QTest::newRow("part of the name")
            << "宏达" << QString() << QStringList { "北京宏达贸易", "上海宏达机械" };
        QTest::newRow("exact phone")
            << QString() << "021-5555" << QStringList { "广州华信", "上海宏达机械" };
        // The name is searched as a part, the phone as a whole: 021-555 begins two stored numbers
        // and still finds nothing.
        QTest::newRow("part of a phone finds nothing") << QString() << "021-555" << QStringList {};
        // Both conditions must hold. 宏达 alone finds two customers and 021-5555 alone finds two,
        // but only one is in both results.
        QTest::newRow("name and phone") << "宏达"
                                        << "021-5555" << QStringList { "上海宏达机械" };
        QTest::newRow("name not stored") << "深圳" << QString() << QStringList {};
        QTest::newRow("letters in capitals") << "ABC" << QString() << QStringList { "abc实业" };
        QTest::newRow("letters in mixed case") << "bC实" << QString() << QStringList { "abc实业" };
    }
    void listSearch()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QStringList, found);
        addThree();
        // Added here and not in addThree(), because other tests count on exactly three customers.
        Customer letters
            = customer(QStringLiteral("abc实业"), QStringLiteral("0755-1"), QStringLiteral("C4"));
        QCOMPARE(CustomerStore::save(db(), letters, CustomerStore::Mode::Change, QString()),
                 CustomerStore::Saved::Added);
        TFormkhcx list;
        list.show();
        // Showing the window already fills the list, before the first search.
        QCOMPARE(names(db()->qkhcx),
                 (QStringList { "北京宏达贸易", "广州华信", "上海宏达机械", "abc实业" }));
        list.findChild<QLineEdit *>(QStringLiteral("khmc"))->setText(name);
        list.findChild<QLineEdit *>(QStringLiteral("khdh"))->setText(phone);
        button(&list, QStringLiteral("查询"))->click();
        QCOMPARE(names(db()->qkhcx), found);
        // The count follows the search, including "0" when nothing is found.
        QCOMPARE(list.findChild<RecordCountBar *>()->countText(), QString::number(found.size()));
    }

    void listGrid()
    {
        addThree();
        TFormkhcx list;
        list.show();
        const QHeaderView *h = list.grid()->horizontalHeader();
        QStringList titles;
        QList<int> wider;
        for (int c = 0; c < h->count(); ++c) {
            titles << h->model()->headerData(c, Qt::Horizontal).toString();
            // 90 pixels is the least width of a column. The columns above it are collected and
            // compared by position below.
            QVERIFY(list.grid()->columnWidth(c) >= 90);
            if (list.grid()->columnWidth(c) > 90)
                wider << c;
        }
        // Names, addresses, telephone and fax numbers, banks and accounts
        // need more than 90 pixels.
        QCOMPARE(wider, (QList<int> { 0, 1, 4, 5, 6, 7 }));
        // Measured in the grid's own font, so the check holds whatever font is in use. The sample
        // has ten characters, more than the longest stored name with its six.
        QVERIFY(list.grid()->columnWidth(0) > list.grid()->fontMetrics().horizontalAdvance(
                    QStringLiteral("北京鑫源化工有限公司")));
        QCOMPARE(titles,
                 (QStringList { "客户名称", "住所", "法人代表", "委拖代理人", "客户电话", "传真",
                                "开户银行", "帐号", "邮政编码" }));
    }

    void newCustomersThroughTheList()
    {
        TFormkhcx list;
        list.show();
        QStringList numbers;
        QStringList shown;
        bool open = false;
        // Set up before addCustomer(), which does not return until the dialog has ended. The
        // action runs inside that call, so the local variables it refers to are still alive.
        onDialog<TFormxzkh>([&](TFormxzkh *editor) {
            for (int i = 0; i < 2; ++i) {
                numbers << editor->customer().djh;
                // Two customers of the same name are both kept.
                field(editor, QStringLiteral("khmc"))->setText(QStringLiteral("恒通五金"));
                field(editor, QStringLiteral("khdh"))->setText(QString::number(i));
                button(editor, QStringLiteral("保存"))->click();
                // The list is read while the editor is still open, so 1 and then 2 show that each
                // save refreshes it at once.
                shown << QString::number(db()->qkhcx->rowCount());
            }
            // The loop collected 00001 and 00002. After the second save the editor already offers
            // 00003, which is displayed but not stored.
            numbers << editor->customer().djh;
            // Has to be read inside the action, because onDialog() closes a dialog that is still
            // open as soon as the action returns.
            open = editor->isVisible() && field(editor, QStringLiteral("khmc"))->text().isEmpty();
        });
        list.addCustomer();

        const QString prefix = DocNumber::prefix(DocNumber::Kind::Customer, QDate::currentDate(),
                                                 QStringLiteral("007"));
        QCOMPARE(numbers, (QStringList { prefix + "00001", prefix + "00002", prefix + "00003" }));
        QCOMPARE(m_prompter->messages, (QStringList { "新增成功", "新增成功" }));
        QCOMPARE(shown, (QStringList { "1", "2" }));
        QVERIFY(open);
        QCOMPARE(stored(),
                 (QStringList { prefix + "00001|恒通五金|0", prefix + "00002|恒通五金|1" }));
    }

    void changeThroughTheList()
    {
        addThree();
        TFormkhcx list;
        list.show();
        // Clicking a row makes it the current one, which "修改" opens.
        QTableView *grid = list.grid();
        // The view gets its mouse events through the viewport, and visualRect() gives positions in
        // the viewport's coordinates. Row 0 is 北京宏达贸易, stored as C2.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        QCOMPARE(db()->qkhcx->text(QStringLiteral("djh")), QStringLiteral("C2"));

        Customer shown;
        onDialog<TFormxzkh>([&](TFormxzkh *editor) {
            // Copied before the fields are edited, to show what the editor was filled with.
            shown = editor->customer();
            // 甲 is jia, which sorts between 广 guang and 上 shang, so the save moves this customer
            // from row 0 to row 1.
            field(editor, QStringLiteral("khmc"))->setText(QStringLiteral("甲北京宏达贸易"));
            field(editor, QStringLiteral("khdh"))->setText(QStringLiteral("010-9999"));
            button(editor, QStringLiteral("保存"))->click();
        });
        button(&list, QStringLiteral("修改"))->click();

        QCOMPARE(shown.khmc, QStringLiteral("北京宏达贸易"));
        QCOMPARE(shown.khdz, QStringLiteral("北京宏达贸易路1号"));
        QCOMPARE(m_prompter->messages, QStringList { "修改成功！" });
        QCOMPARE(stored(),
                 (QStringList { "C1|上海宏达机械|021-5555", "C2|甲北京宏达贸易|010-9999",
                                "C3|广州华信|021-5555" }));
        // The list shows the change and stands on the changed customer.
        QCOMPARE(db()->qkhcx->rowCount(), 3);
        // As the customer has moved, a list that merely kept its row number would stand on C3
        // here.
        QCOMPARE(db()->qkhcx->text(QStringLiteral("djh")), QStringLiteral("C2"));
        QCOMPARE(grid->currentIndex().row(), db()->qkhcx->row());
    }

    void refusedOrFailedSaveKeepsTheCustomer()
    {
        addThree();
        // The refusal concerns inserts, so the change of C1 below has to reach an insert for
        // DbError to be thrown. Comparing with the rows read beforehand then shows that C1 was not
        // lost on the way.
        QVERIFY(m_fx->refuseInserts(QStringLiteral("h_khxxb"), QStringLiteral("khmc"),
                                    QStringLiteral("坏")));
        const QStringList before = stored();

        Customer empty = customer(QString(), QStringLiteral("1"), QStringLiteral("C1"));
        QString refusal;
        // A missing name is reported by the return value and the refusal text, whereas an error of
        // the database arrives as an exception.
        QCOMPARE(CustomerStore::save(db(), empty, CustomerStore::Mode::Change, QString(), &refusal),
                 CustomerStore::Saved::Refused);
        QCOMPARE(refusal, QStringLiteral("客户名称不能为空！"));

        Customer bad = customer(QStringLiteral("坏"), QStringLiteral("1"), QStringLiteral("C1"));
        QVERIFY_THROWS_EXCEPTION(
            DbError, CustomerStore::save(db(), bad, CustomerStore::Mode::Change, QString()));
        QCOMPARE(stored(), before);

        // Through the editor: the error is shown and the editor stays open.
        TFormkhcx list;
        list.show();
        bool open = false;
        onDialog<TFormxzkh>([&](TFormxzkh *editor) {
            field(editor, QStringLiteral("khmc"))->setText(QStringLiteral("坏"));
            button(editor, QStringLiteral("保存"))->click();
            open = editor->isVisible();
        });
        list.changeCustomer();
        QVERIFY(open);
        QCOMPARE(m_prompter->messages.size(), 1);
        // The word is common to both ways of refusing: SQLite reports the trigger's "refused by
        // the test", and PostgreSQL names the constraint, which begins with refuse_.
        QVERIFY(m_prompter->messages.first().contains(QStringLiteral("refuse")));
        QCOMPARE(stored(), before);
    }

    void numberTakenMeanwhileGetsTheNext()
    {
        const QString prefix = DocNumber::prefix(DocNumber::Kind::Customer, QDate::currentDate(),
                                                 QStringLiteral("007"));
        TFormxzkh editor;
        // Gives the editor its number without storing anything, which is why another client can
        // still take 00001.
        editor.refill();
        QCOMPARE(editor.customer().djh, prefix + "00001");
        // Another client stores a customer under the same number.
        Customer other
            = customer(QStringLiteral("别的客户"), QStringLiteral("1"), prefix + "00001");
        QCOMPARE(CustomerStore::save(db(), other, CustomerStore::Mode::New, QStringLiteral("007")),
                 CustomerStore::Saved::Added);

        editor.findChild<QLineEdit *>(QStringLiteral("khmc"))->setText(QStringLiteral("我的客户"));
        // The editor holds 00001, finds it taken and stores under 00002. The user sees the usual
        // message and nothing about the new number.
        editor.save();
        QCOMPARE(m_prompter->messages, QStringList { "新增成功" });
        // The second row ends in a bare separator because no phone was entered.
        QCOMPARE(stored(),
                 (QStringList { prefix + "00001|别的客户|1", prefix + "00002|我的客户|" }));
        // The next number is counted from the one really used, 00002, not from the one first
        // offered.
        QCOMPARE(editor.customer().djh, prefix + "00003");
    }

    void deleteFromTheList_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteFromTheList()
    {
        QFETCH(bool, yes);
        addThree();
        TFormkhcx list;
        list.show();
        // Row 1 in pinyin order: 广州华信.
        db()->qkhcx->setRow(1);
        // Queued before the click, since the question is asked while the click is being handled.
        m_prompter->answers << yes;
        button(&list, QStringLiteral("删除"))->click();
        QCOMPARE(m_prompter->questions, QStringList { "您确定要删除选中的这条记录吗？" });
        QCOMPARE(stored().size(), yes ? 2 : 3);
        // The separator belongs to the search text, so it matches the number C3 as a whole cell.
        QCOMPARE(stored().join(u',').contains(QStringLiteral("C3|")), !yes);
        QCOMPARE(db()->qkhcx->rowCount(), yes ? 2 : 3);
    }

    void exportList()
    {
        QTemporaryDir dir;
        // Keeps the export from opening the finished file in another program, and reports success
        // in its place.
        GridExport::setOpener([](const QString &) { return true; });
        TFormkhcx list;
        list.show();
        // An empty list exports nothing and asks for no file.
        button(&list, QStringLiteral("导出Excel"))->click();
        QVERIFY(m_prompter->fileCaptions.isEmpty());

        addThree();
        // The customers were stored behind the window's back, so the list stays empty until it
        // searches again.
        button(&list, QStringLiteral("查询"))->click();
        m_prompter->files << dir.filePath(QStringLiteral("customers.xls"));
        button(&list, QStringLiteral("导出Excel"))->click();
        // Put back before the workbook is checked, since a failed check would return early and
        // leave the replacement in force for later tests.
        GridExport::setOpener({});
        WorkbookReader book;
        QVERIFY2(book.open(dir.filePath(QStringLiteral("customers.xls"))),
                 qPrintable(book.errorString()));
        // One row of titles and three customers. The cells below follow the list's pinyin order,
        // not the order of storing.
        QCOMPARE(book.rowCount(), 4);
        QCOMPARE(book.row(0).value(3), QStringLiteral("委拖代理人"));
        QCOMPARE(book.cell(1, 0), QStringLiteral("北京宏达贸易"));
        QCOMPARE(book.cell(2, 0), QStringLiteral("广州华信"));
    }

    void changeAndDeleteDoNothingOnAnEmptyList()
    {
        TFormkhcx list;
        list.show();
        QCOMPARE(db()->qkhcx->rowCount(), 0);
        button(&list, QStringLiteral("修改"))->click();
        button(&list, QStringLiteral("删除"))->click();
        // A closed query is a second case beside an open one with no rows, so both buttons are
        // tried again.
        db()->qkhcx->close();
        button(&list, QStringLiteral("修改"))->click();
        button(&list, QStringLiteral("删除"))->click();
        QVERIFY(m_prompter->questions.isEmpty());
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void picker()
    {
        addThree();
        // The picker's query is filled by the caller before the picker is shown. A null name finds
        // every customer.
        CustomerStore::searchByName(db()->qdckhxx, QString());
        TFormdckhxx picker;
        QStringList afterPhone;
        bool focus = false;
        onDialog<TFormdckhxx>([&](TFormdckhxx *p) {
            // The grid must have the focus on opening, so that Enter can choose a row without a
            // click first.
            focus = p->focusWidget() == p->grid();
            // The search looks at names only, whatever its label says.
            p->findChild<QLineEdit *>()->setText(QStringLiteral("021-5555"));
            button(p, QStringLiteral("查询"))->click();
            afterPhone = names(db()->qdckhxx);
            // Enter on an empty list chooses nothing.
            QTest::keyClick(p->grid(), Qt::Key_Return);
            // If Enter did close the picker, the remaining steps have no window to work on.
            if (!p->isVisible())
                return;
            p->findChild<QLineEdit *>()->setText(QStringLiteral("宏达"));
            button(p, QStringLiteral("查询"))->click();
            // 北京宏达贸易, 上海宏达机械: in pinyin order.
            db()->qdckhxx->setRow(1);
            QTest::keyClick(p->grid(), Qt::Key_Return);
        });
        // Returns once the action's second Enter has accepted row 1. The first Enter, on the empty
        // list, must have left the picker open.
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QVERIFY(focus);
        QCOMPARE(afterPhone, QStringList {});
        // The choice is handed over as the current row of the query; the picker itself returns
        // just accepted or rejected.
        QCOMPARE(db()->qdckhxx->text(QStringLiteral("khmc")), QStringLiteral("上海宏达机械"));

        // The same picker is opened a second time, so the earlier Accepted must not survive into
        // this result.
        onDialog<TFormdckhxx>([](TFormdckhxx *p) { button(p, QStringLiteral("取消"))->click(); });
        QCOMPARE(picker.exec(), int(QDialog::Rejected));
    }
};

HETONG_DB_TEST_MAIN(TestCustomers)
#include "tst_customers.moc"
