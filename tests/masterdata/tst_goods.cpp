// Goods: the list's and the picker's searches, the editor's replace-by-pair
// saves and their messages (a failure keeps the stored row), deleting from
// the list, and the picker's choice.

#include "goodsimport.h"
#include "goodsstore.h"
#include "gridexport.h"
#include "masterfixture.h"
#include "recordcountbar.h"
#include "scriptedprompter.h"
#include "tformcpcx.h"
#include "tformdcsp.h"
#include "tformxzcp.h"
#include "workbookreader.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

// Drives the goods list, the picker and the editor through their own buttons and fields, then
// checks what the table h_spmcb holds. Goods enter by the import, by GoodsStore::save, by plain
// SQL or by the editor; results come back through the fixture's SQL or from db()'s queries qcpcx
// (list) and qdcsp (picker), which the windows share with the tests. Each test works on the
// fixture and prompter that init() makes. Answers and file names must be queued in the prompter
// before the click that needs them, and onDialog must get its function before the dialog is run.
class TestGoods : public QObject
{
    Q_OBJECT

    std::unique_ptr<MasterFixture> m_fx;
    // Stands in for the user at questions, file dialogs and messages: tests queue answers and
    // files, and read back questions and messages. Declared after m_fx, so it is also destroyed
    // before it.
    std::unique_ptr<ScriptedPrompter> m_prompter;

    // Usable only between init() and cleanup(); outside them m_fx is null.
    Tdbhouse *db() const { return m_fx->db(); }

    // Goods as the import stores them, with initials: 离心水泵 lxsb,
    // 深沟球轴承 sgqzc, 无缝钢管 wfgg.
    void addImported()
    {
        QList<GoodsImport::Row> rows;
        // The first field is the row in the sheet. Titles take row 1, so goods begin at 2.
        rows << GoodsImport::Row { 2, QStringLiteral("离心水泵"), QStringLiteral("IS80-65"),
                                   QStringLiteral("台"), 1680 }
             << GoodsImport::Row { 3, QStringLiteral("深沟球轴承"), QStringLiteral("6205-2RS"),
                                   QStringLiteral("套"), 38.5 }
             << GoodsImport::Row { 4, QStringLiteral("无缝钢管"), QStringLiteral("Φ108*5"),
                                   QStringLiteral("吨"), 5600 };
        GoodsImport::run(db(), rows);
    }

    // One text per row, its columns joined by "|", such as "深沟球轴承|6205-2RS|套|38.5". The order by
    // iid makes a replacement visible: the replaced goods get a new iid and move to the end.
    QStringList stored()
    {
        return m_fx->rows(QStringLiteral("select * from h_spmcb order by iid"),
                          { QStringLiteral("spmc"), QStringLiteral("gg"), QStringLiteral("dw"),
                            QStringLiteral("dj") });
    }

    // The model is put into the SQL text as it is, so it must hold no quote. Without a match
    // value(0) is an empty string and the result is 0.
    qint64 iidOf(const QString &gg)
    {
        return m_fx
            ->rows(QStringLiteral("select iid from h_spmcb where gg='%1'").arg(gg),
                   { QStringLiteral("iid") })
            .value(0)
            .toLongLong();
    }

    // Reads the rows the query holds at the moment, in its own order, so call it after the search
    // to be checked.
    static QStringList column(Query *q, const QString &name)
    {
        QStringList out;
        for (int r = 0; r < q->rowCount(); ++r)
            out << q->textAt(r, q->columnIndex(name));
        return out;
    }

    // The editor's line edits carry the names of the table's columns, which is how they are found.
    // Values go in the order name, model, unit, price; a list that is too short leaves the
    // remaining fields empty.
    static void fill(QWidget *editor, const QStringList &values)
    {
        const QStringList names = { QStringLiteral("spmc"), QStringLiteral("gg"),
                                    QStringLiteral("dw"), QStringLiteral("dj") };
        for (int i = 0; i < names.size(); ++i)
            editor->findChild<QLineEdit *>(names[i])->setText(values.value(i));
    }

    // The counterpart of fill(), in the same order, so that its result compares directly with the
    // values filled in.
    static QStringList fields(QWidget *editor)
    {
        QStringList out;
        for (const char *n : { "spmc", "gg", "dw", "dj" })
            out << editor->findChild<QLineEdit *>(QLatin1String(n))->text();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<MasterFixture>();
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        // The reverse of the order in init(): the prompter goes while the fixture still exists.
        m_prompter.reset();
        m_fx.reset();
    }

    void searches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("picker");
        // Ordered by model, letter case left out; the list also looks at
        // names, the picker does not. Letter case never counts.
        QTest::newRow("everything")
            << QString() << QStringList { "6205-2RS", "A-1", "b-2", "IS80-65", "Φ108*5" }
            << QStringList { "6205-2RS", "A-1", "b-2", "IS80-65", "Φ108*5" };
        // Initials match anywhere, not just at the start: "qzc" lies inside sgqzc.
        QTest::newRow("initials") << "qzc" << QStringList { "6205-2RS" }
                                  << QStringList { "6205-2RS" };
        QTest::newRow("initials in capitals")
            << "LXSB" << QStringList { "IS80-65" } << QStringList { "IS80-65" };
        QTest::newRow("part of a model")
            << "80-6" << QStringList { "IS80-65" } << QStringList { "IS80-65" };
        QTest::newRow("model in lower case")
            << "is80" << QStringList { "IS80-65" } << QStringList { "IS80-65" };
        QTest::newRow("model in capitals")
            << "B-2" << QStringList { "b-2" } << QStringList { "b-2" };
        QTest::newRow("part of a name") << "钢管" << QStringList { "Φ108*5" } << QStringList {};
        // "sb" ends lxsb, sdsb and bxgsb, but is not in sgqzc or wfgg, so both imported and
        // entered goods must turn up.
        QTest::newRow("editor's goods found by initials")
            << "sb" << QStringList { "A-1", "b-2", "IS80-65" }
            << QStringList { "A-1", "b-2", "IS80-65" };
        QTest::newRow("editor's goods by initials in capitals")
            << "SB" << QStringList { "A-1", "b-2", "IS80-65" }
            << QStringList { "A-1", "b-2", "IS80-65" };
    }
    void searches()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, list);
        QFETCH(QStringList, picker);
        addImported();
        // 手动水泵 (sdsb) and 不锈钢水泵 (bxgsb) entered in the editor get
        // their initials as imported goods do.
        QCOMPARE(
            GoodsStore::save(db(), { QStringLiteral("手动水泵"), QStringLiteral("A-1"), {}, {} }),
            GoodsStore::Saved::Added);
        QCOMPARE(
            GoodsStore::save(db(), { QStringLiteral("不锈钢水泵"), QStringLiteral("b-2"), {}, {} }),
            GoodsStore::Saved::Added);

        TFormcpcx window;
        window.show();
        // Before any search the list already shows all five goods, sorted by model.
        QCOMPARE(column(db()->qcpcx, QStringLiteral("gg")),
                 (QStringList { "6205-2RS", "A-1", "b-2", "IS80-65", "Φ108*5" }));
        window.findChild<QLineEdit *>(QStringLiteral("searchText"))->setText(text);
        button(&window, QStringLiteral("查询"))->click();
        QCOMPARE(column(db()->qcpcx, QStringLiteral("gg")), list);
        QCOMPARE(window.findChild<RecordCountBar *>()->countText(), QString::number(list.size()));

        // Starts the picker from the full list, whatever qdcsp held before.
        GoodsStore::pickerSearch(db()->qdcsp, QString());
        TFormdcsp dialog;
        QStringList found;
        // exec() does not return until the dialog ends, so the search runs in this function,
        // handed over beforehand. The models are copied to found while the dialog is still open
        // and compared afterwards.
        onDialog<TFormdcsp>([&](TFormdcsp *p) {
            p->findChild<QLineEdit *>()->setText(text);
            button(p, QStringLiteral("查询"))->click();
            found = column(db()->qdcsp, QStringLiteral("gg"));
        });
        dialog.exec();
        QCOMPARE(found, picker);
    }

    void grids()
    {
        TFormcpcx window;
        window.show();
        TFormdcsp picker;
        // Title and width are joined into one text per column, such as "单位 75", so a single
        // comparison covers titles, widths, order and number of columns.
        const QList<std::pair<QTableView *, QStringList>> grids
            = { { window.grid(), { "产品名称 211", "型号规格 249", "单位 75", "单价 118" } },
                { picker.grid(), { "产品名称 130", "规格 257", "单位 80", "单价 116" } } };
        for (const auto &[grid, expected] : grids) {
            QStringList columns;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                columns << grid->model()->headerData(c, Qt::Horizontal).toString() + u' '
                        + QString::number(grid->columnWidth(c));
            QCOMPARE(columns, expected);
        }
    }

    void editorSaves()
    {
        addImported();
        TFormcpcx window;
        window.show();
        // Taken before the save, since the replacement is recognised by its changed iid.
        const qint64 oldIid = iidOf(QStringLiteral("IS80-65"));

        // New goods: added, the editor stays open and empty; an empty price
        // is 0. The same name and model again: the row is
        // replaced, with a new identity, and the editor closes.
        QStringList afterAdd;
        // This flag and the next start with the opposite of what is expected, so the test also
        // fails if the function given to onDialog never runs.
        bool openAfterAdd = false;
        bool openAfterReplace = true;
        onDialog<TFormxzcp>([&](TFormxzcp *editor) {
            fill(editor, { "闸阀", "Z41H-16C", "个", "" });
            button(editor, QStringLiteral("保存"))->click();
            afterAdd = fields(editor);
            openAfterAdd = editor->isVisible();
            // Name and model are those of a stored row while unit and price differ, so this save
            // must replace and not add.
            fill(editor, { "离心水泵", "IS80-65", "套", "1700.5" });
            button(editor, QStringLiteral("保存"))->click();
            openAfterReplace = editor->isVisible();
        });
        button(&window, QStringLiteral("新增"))->click();
        QCOMPARE(m_prompter->messages, (QStringList { "新增成功！", "修改成功！" }));
        QCOMPARE(afterAdd, (QStringList { "", "", "", "" }));
        QVERIFY(openAfterAdd);
        QVERIFY(!openAfterReplace);
        // Three imported goods plus one added; the replacement leaves the number at four. The pump
        // comes after the valve because it was stored last and so has the highest iid.
        QCOMPARE(stored(),
                 (QStringList { "深沟球轴承|6205-2RS|套|38.5", "无缝钢管|Φ108*5|吨|5600",
                                "闸阀|Z41H-16C|个|0", "离心水泵|IS80-65|套|1700.5" }));
        QVERIFY(iidOf(QStringLiteral("IS80-65")) != oldIid);
        // The list shows every save.
        QCOMPARE(db()->qcpcx->rowCount(), 4);
    }

    // The editor stores the initials of the name, as the import does: NULL
    // for a name that has none. The goods are then found by them.
    void editorStoresInitials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials"); // "NULL" for NULL
        QTest::newRow("Chinese") << "不锈钢水泵"
                                 << "bxgsb";
        QTest::newRow("letters keep their case") << "ABC型号"
                                                 << "ABCxh";
        QTest::newRow("nothing to take") << "——"
                                         << "NULL";
        QTest::newRow("no name") << ""
                                 << "NULL";
    }
    void editorStoresInitials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        TFormcpcx window;
        window.show();
        onDialog<TFormxzcp>([&](TFormxzcp *editor) {
            fill(editor, { name, "DN50", "台", "1" });
            button(editor, QStringLiteral("保存"))->click();
        });
        button(&window, QStringLiteral("新增"))->click();
        QCOMPARE(m_prompter->messages, QStringList { "新增成功！" });
        // The CASE turns NULL into a word, so that a NULL cannot pass for an empty string. The
        // table holds just the one goods saved above.
        QCOMPARE(m_fx->rows(QStringLiteral("select case when pyzjh is null then 'NULL' else "
                                           "pyzjh end as p from h_spmcb"),
                            { QStringLiteral("p") }),
                 QStringList { initials });

        if (initials == QLatin1String("NULL"))
            return;
        // Searching in capitals checks the match without letter case as well: ABCxh is looked for
        // as ABCXH.
        window.findChild<QLineEdit *>(QStringLiteral("searchText"))->setText(initials.toUpper());
        button(&window, QStringLiteral("查询"))->click();
        QCOMPARE(column(db()->qcpcx, QStringLiteral("gg")), QStringList { "DN50" });
    }

    // Goods stored without initials (by older versions) get them once; rows
    // that have them, and names without any, are left alone. With nothing
    // left to fill the fill only reads: another client's write lock does not
    // stop it.
    void missingInitialsFilledOnce()
    {
        // Writes by SQL because GoodsStore::save would fill in the initials itself. A failing
        // QVERIFY in here records the failure but returns from the lambda only, not from the test.
        const auto add = [this](const char *name, const char *gg, const QVariant &initials) {
            QVERIFY(m_fx->sql(QStringLiteral("insert into h_spmcb(gg,dw,dj,spmc,pyzjh) "
                                             "values(?,'台',1,?,?)"),
                              { QString::fromUtf8(gg), QString::fromUtf8(name), initials }));
        };
        add("不锈钢水泵", "A-1", QVariant());
        add("离心水泵", "A-2", QStringLiteral("lxsb"));
        add("闸阀", "A-3", QVariant());
        add("——", "A-4", QVariant());
        // Initials that differ from what the name would give, so that overwriting them would show.
        add("球阀", "A-5", QStringLiteral("custom"));
        const QString read = QStringLiteral("select gg,case when pyzjh is null then 'NULL' else "
                                            "pyzjh end as p from h_spmcb order by gg");
        const QStringList columns = { QStringLiteral("gg"), QStringLiteral("p") };

        // A-1 and A-3 are filled. A-4 also has NULL, but its name yields no initials, so it is
        // neither changed nor counted.
        QCOMPARE(GoodsStore::fillMissingInitials(db()), 2);
        const QStringList filled = { "A-1|bxgsb", "A-2|lxsb", "A-3|zf", "A-4|NULL", "A-5|custom" };
        QCOMPARE(m_fx->rows(read, columns), filled);

        // Another connection holds the write lock.
        Tdbhouse other(QStringLiteral("other"));
        QString error;
        QVERIFY2(other.openConnection(db()->settings(), &error), qPrintable(error));
        QSqlQuery lock(other.connection());
        // In SQLite a plain BEGIN takes no lock until the first write; IMMEDIATE takes the write
        // lock at once.
        if (db()->backend() == Backend::Sqlite) {
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        } else {
            QVERIFY(lock.exec(QStringLiteral("BEGIN")));
            // In PostgreSQL this mode still lets plain SELECTs through but blocks every write to
            // the table.
            QVERIFY(lock.exec(QStringLiteral("LOCK TABLE h_spmcb IN EXCLUSIVE MODE")));
            // The lock is released further down by this same thread, so a write waiting for it
            // would wait forever. The timeout turns that into an error after two seconds.
            QVERIFY(m_fx->sql(QStringLiteral("SET lock_timeout = '2s'")));
        }
        QCOMPARE(GoodsStore::fillMissingInitials(db()), 0);
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(m_fx->rows(read, columns), filled);
    }

    void changeWithAnotherPairAddsARow()
    {
        addImported();
        TFormcpcx window;
        window.show();
        // The beginning of the model is enough: "IS80" finds IS80-65, whose values the editor then
        // shows.
        db()->qcpcx->locate(QStringLiteral("gg"), QStringLiteral("IS80"));
        QStringList shown;
        bool refillShown = true;
        bool open = false;
        onDialog<TFormxzcp>([&](TFormxzcp *editor) {
            shown = fields(editor);
            refillShown = button(editor, QStringLiteral("重填"))->isVisible();
            // Goods are identified by name and model together. No row has 离心水泵 with IS100-80, so
            // the save adds one and leaves the row the editor was opened on as it was.
            editor->findChild<QLineEdit *>(QStringLiteral("gg"))
                ->setText(QStringLiteral("IS100-80"));
            button(editor, QStringLiteral("保存"))->click();
            open = editor->isVisible();
        });
        button(&window, QStringLiteral("修改"))->click();
        QCOMPARE(shown, (QStringList { "离心水泵", "IS80-65", "台", "1680" }));
        QVERIFY(!refillShown);
        QVERIFY(open);
        QCOMPARE(m_prompter->messages, QStringList { "新增成功！" });
        QCOMPARE(stored().size(), 4);
        QVERIFY(stored().contains(QStringLiteral("离心水泵|IS80-65|台|1680")));
        QVERIFY(stored().contains(QStringLiteral("离心水泵|IS100-80|台|1680")));
    }

    void refusedOrFailedSaveKeepsTheRow_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("message");
        QTest::newRow("no model") << QStringList { "离心水泵", "", "台", "1" }
                                  << "规格型号不能为空！";
        QTest::newRow("price not a number") << QStringList { "离心水泵", "IS80-65", "台", "12元" }
                                            << "单价“12元”不是有效的数字，请重新输入！";
        // The unit 坏 is the value the test makes the database refuse. Name and model match a
        // stored row, so this is a replacement that fails at its insert.
        QTest::newRow("database refuses")
            << QStringList { "离心水泵", "IS80-65", "坏", "1" } << "refuse";
    }
    void refusedOrFailedSaveKeepsTheRow()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        addImported();
        // Set after the import.
        QVERIFY(m_fx->refuseInserts(QStringLiteral("h_spmcb"), QStringLiteral("dw"),
                                    QStringLiteral("坏")));
        const QStringList before = stored();
        TFormxzcp editor;
        fill(&editor, values);
        // Called directly, without the dialog being run, so nothing has to answer from inside a
        // modal loop.
        editor.save();
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY2(m_prompter->messages.first().contains(message),
                 qPrintable(m_prompter->messages.first()));
        // Compares iid order and values of all goods. A replacement that had removed the old row
        // before its insert failed, and not brought it back, would show here.
        QCOMPARE(stored(), before);
        // What was typed stays in the editor, to be corrected.
        QCOMPARE(fields(&editor), values);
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
        addImported();
        TFormcpcx window;
        window.show();
        db()->qcpcx->locate(QStringLiteral("gg"), QStringLiteral("IS80"));
        // Queued first, because the question is asked and answered while click() is running.
        m_prompter->answers << yes;
        button(&window, QStringLiteral("删除"))->click();
        QCOMPARE(m_prompter->questions, QStringList { "您确定要删除选择的这条记录吗？" });
        QCOMPARE(stored().join(u',').contains(QStringLiteral("IS80-65")), !yes);
        QCOMPARE(db()->qcpcx->rowCount(), yes ? 2 : 3);

        // On an empty list nothing is asked.
        m_prompter->reset();
        // No goods match this text, so the list is empty and has no current row for 删除 or 修改.
        window.findChild<QLineEdit *>(QStringLiteral("searchText"))
            ->setText(QStringLiteral("没有"));
        button(&window, QStringLiteral("查询"))->click();
        button(&window, QStringLiteral("删除"))->click();
        button(&window, QStringLiteral("修改"))->click();
        QVERIFY(m_prompter->questions.isEmpty());
        // 修改 has not left an editor open either.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void exportList()
    {
        QTemporaryDir dir;
        // Keeps the export from starting another program for the finished file. The opener is
        // static and would outlast this test, so it is cleared again after the export.
        GridExport::setOpener([](const QString &) { return true; });
        addImported();
        TFormcpcx window;
        window.show();
        m_prompter->files << dir.filePath(QStringLiteral("goods.xls"));
        button(&window, QStringLiteral("导出Excel"))->click();
        GridExport::setOpener({});
        WorkbookReader book;
        QVERIFY2(book.open(dir.filePath(QStringLiteral("goods.xls"))),
                 qPrintable(book.errorString()));
        QCOMPARE(book.row(0).mid(0, 4), (QStringList { "产品名称", "型号规格", "单位", "单价" }));
        // The file follows the list's order by model, so 6205-2RS comes first although it was
        // imported second.
        QCOMPARE(book.row(1).mid(0, 4), (QStringList { "深沟球轴承", "6205-2RS", "套", "38.5" }));
        // The title row and three goods.
        QCOMPARE(book.rowCount(), 4);
    }

    void pickerChoice()
    {
        addImported();
        GoodsStore::pickerSearch(db()->qdcsp, QString());
        TFormdcsp picker;
        bool focus = false;
        onDialog<TFormdcsp>([&](TFormdcsp *p) {
            focus = p->focusWidget() == p->grid();
            QTableView *grid = p->grid();
            // Row 2 counts from 0. Sorted by model the goods are 6205-2RS, IS80-65, Φ108*5, so
            // this is the steel pipe.
            const QPoint at = grid->visualRect(grid->model()->index(2, 0)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        });
        QCOMPARE(picker.exec(), int(QDialog::Accepted));
        QVERIFY(focus);
        // The choice is handed over as the current row of qdcsp, so it must be read before the
        // next search changes that query.
        const GoodsStore::Goods chosen = GoodsStore::fromCurrentRow(db()->qdcsp);
        QCOMPARE(chosen.spmc + u'|' + chosen.gg + u'|' + chosen.dw + u'|' + chosen.price,
                 QStringLiteral("无缝钢管|Φ108*5|吨|5600"));

        // "确定" on an empty result chooses nothing.
        onDialog<TFormdcsp>([](TFormdcsp *p) {
            p->findChild<QLineEdit *>()->setText(QStringLiteral("没有"));
            button(p, QStringLiteral("查询"))->click();
            button(p, QStringLiteral("确定"))->click();
        });
        QCOMPARE(picker.exec(), int(QDialog::Rejected));
    }
};

HETONG_DB_TEST_MAIN(TestGoods)
#include "tst_goods.moc"
