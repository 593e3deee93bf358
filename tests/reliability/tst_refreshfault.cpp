// The lists after an editor's save. The list runs again and stands on the
// row saved. A change the editor stored stays reported as stored when the
// list that shows it cannot be read again: the operator sees the success
// and a warning about the list, the editor carries on as after any save,
// and a second click on 保存 never stores the record twice.

#include "contractform.h"
#include "contractstore.h"
#include "customerstore.h"
#include "goodsstore.h"
#include "listwindow.h"
#include "modaldriver.h"
#include "query.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tformcpcx.h"
#include "tformhtcx.h"
#include "tformhtskgl.h"
#include "tformkhcx.h"
#include "tformxzcp.h"
#include "tformxzhk.h"
#include "tformxzhtr.h"
#include "tformxzkh.h"
#include "tglobal.h"
#include "windowcommand.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

namespace {

// A save reads the whole record it changes for the change history, in
// statements of the form "select * from <table> where <key>= :<key> " (and
// "iid= :iid"); the lists read ordered results. The statement being prepared
// is told by the query observer, which passes it on to the one before.
bool g_recordRead = false;
Query::StatementObserver g_nextObserver = nullptr;

void observe(Backend backend, const QString &sql)
{
    static const QRegularExpression recordRead(
        QStringLiteral("^select \\* from \\w+ where \\w+= :\\w+( and \\w+= :\\w+)? $"));
    g_recordRead = recordRead.match(sql).hasMatch();
    if (g_nextObserver)
        g_nextObserver(backend, sql);
}

// The column the list reads and the save reads only for its history; reading
// it anywhere else is refused once the fault is switched on.
struct Denied
{
    const char *table = nullptr;
    const char *column = nullptr;
    const bool *on = nullptr;
};

int authorize(
    void *data, int action, const char *table, const char *column, const char *, const char *)
{
    const auto *d = static_cast<const Denied *>(data);
    if (*d->on && !g_recordRead && action == SQLITE_READ && table && column
        && qstrcmp(table, d->table) == 0 && qstrcmp(column, d->column) == 0)
        return SQLITE_DENY;
    return SQLITE_OK;
}

QPushButton *buttonOf(QWidget *w, const QString &text)
{
    const auto buttons = w->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    qFatal("no button %s", qPrintable(text));
}

QLineEdit *fieldOf(QWidget *w, const QString &name)
{
    auto *e = w->findChild<QLineEdit *>(name);
    if (!e)
        qFatal("no field %s", qPrintable(name));
    return e;
}

} // namespace

class TestRefreshFault : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    Denied m_denied;
    bool m_denyOn = false;

    int count(const QString &sql)
    {
        QSqlQuery q(m_db->connection());
        if (!q.exec(sql) || !q.next())
            qFatal("%s failed", qPrintable(sql));
        return q.value(0).toInt();
    }

    // From now on every statement that reads table.column fails to prepare.
    void breakListReading(const char *table, const char *column)
    {
        m_denied = { table, column, &m_denyOn };
        static const bool observing = [] {
            g_nextObserver = Query::setStatementObserver(observe);
            return true;
        }();
        Q_UNUSED(observing);
        const QVariant handle = m_db->connection().driver()->handle();
        sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_set_authorizer(h, authorize, &m_denied);
    }

    // A contract as the editor would store it: signed today, every line and
    // amount 0.
    ContractStore::SaveRequest
    contract(const QString &khmc, const QString &htbh, const QString &zddjh) const
    {
        ContractStore::SaveRequest r;
        r.fields.cjmc = QStringLiteral("江南机电");
        r.fields.khmc = khmc;
        r.fields.htbh = htbh;
        r.fields.zddjh = zddjh;
        r.fields.qdrq = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        for (auto &l : r.fields.lines)
            l.sl = l.dj = l.je = QStringLiteral("0");
        r.fields.zsl = r.fields.zje = r.fields.djje = QStringLiteral("0");
        return r;
    }

    // The record of a case in the database, by the column the list is
    // ordered by: what the change edits, the others around it.
    void store(const QString &record, const QString &name, const QString &key)
    {
        if (record == QLatin1String("contract")) {
            QVERIFY(ContractStore::save(
                        m_db.get(), contract(name, QStringLiteral("HT-") + key, key), *m_settings)
                        .saved);
        } else if (record == QLatin1String("customer")) {
            CustomerStore::Customer c;
            c.khmc = name;
            c.djh = key;
            QCOMPARE(CustomerStore::save(m_db.get(), c, CustomerStore::Mode::Change, QString()),
                     CustomerStore::Saved::Added);
        } else {
            QCOMPARE(GoodsStore::save(m_db.get(),
                                      { name, key, QStringLiteral("台"), QStringLiteral("100") }),
                     GoodsStore::Saved::Added);
        }
    }

    // The window that lists a record, the table it lists, the command that
    // opens the editor and how the editor is filled; the editor's fields are
    // found by column.
    struct ListCase
    {
        std::unique_ptr<QWidget> window;
        Query *list = nullptr;
        QString table;
        QString newCommand = QStringLiteral("新增");
        std::function<void(QDialog *)> fill;
        // The column and value that tell the saved row in the list.
        QString column;
        QString value;
    };

    ListCase listCase(const QString &record)
    {
        ListCase c;
        if (record == QLatin1String("receipt")) {
            c.window = std::make_unique<TFormhtskgl>();
            c.table = QStringLiteral("h_hkb");
            c.newCommand = QStringLiteral("新增应收款");
            c.fill = [](QDialog *d) {
                static_cast<TFormxzhk *>(d)->amountField()->setText(QStringLiteral("10"));
            };
            return c;
        }
        std::unique_ptr<ListWindow> list;
        if (record == QLatin1String("contract")) {
            list = std::make_unique<TFormhtcx>();
            c.table = QStringLiteral("h_htb");
            c.fill = [](QDialog *d) {
                ContractForm *f = static_cast<TFormxzhtr *>(d)->form();
                f->edit(QStringLiteral("khmc"))->setText(QStringLiteral("北京新客户"));
                f->edit(QStringLiteral("sl1"))->setText(QStringLiteral("4"));
                f->edit(QStringLiteral("dj1"))->setText(QStringLiteral("25"));
            };
            c.column = QStringLiteral("khmc");
            c.value = QStringLiteral("北京新客户");
        } else if (record == QLatin1String("customer")) {
            list = std::make_unique<TFormkhcx>();
            c.table = QStringLiteral("h_khxxb");
            c.fill = [](QDialog *d) {
                fieldOf(d, QStringLiteral("khmc"))->setText(QStringLiteral("恒通五金"));
            };
            c.column = QStringLiteral("khmc");
            c.value = QStringLiteral("恒通五金");
        } else {
            list = std::make_unique<TFormcpcx>();
            c.table = QStringLiteral("h_spmcb");
            c.fill = [](QDialog *d) {
                fieldOf(d, QStringLiteral("spmc"))->setText(QStringLiteral("水泵"));
                fieldOf(d, QStringLiteral("gg"))->setText(QStringLiteral("IS65"));
                fieldOf(d, QStringLiteral("dj"))->setText(QStringLiteral("120"));
            };
            c.column = QStringLiteral("dj");
            c.value = QStringLiteral("120");
        }
        c.list = list->list();
        c.window = std::move(list);
        return c;
    }

    // The record a change edits: the first of its list.
    void storeChanged(const QString &record)
    {
        if (record == QLatin1String("contract"))
            store(record, QStringLiteral("上海宏达"), QStringLiteral("Z1"));
        else if (record == QLatin1String("customer"))
            store(record, QStringLiteral("上海宏达"), QStringLiteral("C1"));
        else
            store(record, QStringLiteral("水泵"), QStringLiteral("IS65"));
    }

private Q_SLOTS:
    void init()
    {
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("adoacccon"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        m_settings = std::make_unique<TGlobal>(m_dir.filePath(QStringLiteral("hetong.ini")));
        m_settings->strcjxx = QStringLiteral("江南机电");
        m_prompter = std::make_unique<ScriptedPrompter>();
        session().operatorCode = QStringLiteral("admin");
        session().userId = QStringLiteral("007");
    }

    void cleanup()
    {
        ModalDriver::cancelPending();
        m_prompter.reset();
        m_settings.reset();
        m_db.reset();
        m_tdb.reset();
    }

    void savedDespiteFailedRefresh_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("success");
        QTest::newRow("new contract") << "contract" << false << "新增成功！";
        QTest::newRow("changed contract") << "contract" << true << "修改成功！";
        QTest::newRow("new customer") << "customer" << false << "新增成功";
        QTest::newRow("changed customer") << "customer" << true << "修改成功！";
        QTest::newRow("new goods") << "goods" << false << "新增成功！";
        QTest::newRow("changed goods") << "goods" << true << "修改成功！";
        QTest::newRow("receipt") << "receipt" << false << "数据保存成功！";
    }

    void savedDespiteFailedRefresh()
    {
        QFETCH(QString, record);
        QFETCH(bool, change);
        QFETCH(QString, success);
        if (TestDatabase::current() != QLatin1String("sqlite"))
            QSKIP("the fault is made with SQLite's authorizer");

        if (change)
            storeChanged(record);
        // The contract paid.
        if (record == QLatin1String("receipt"))
            storeChanged(QStringLiteral("contract"));
        ListCase c = listCase(record);
        if (record == QLatin1String("receipt"))
            breakListReading("h_hkb", "zy");
        else if (record == QLatin1String("contract"))
            breakListReading("h_htb", "zy");
        else if (record == QLatin1String("customer"))
            breakListReading("h_khxxb", "khyh");
        else
            breakListReading("h_spmcb", "pyzjh");

        // The list was read when it showed; from the save on, it cannot be.
        m_denyOn = false;
        c.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window.get()));
        m_denyOn = true;
        bool reported = false;
        ModalDriver::onNextModal([&](QWidget *m) {
            auto *d = qobject_cast<QDialog *>(m);
            if (!d) {
                m->close();
                return;
            }
            c.fill(d);
            buttonOf(d, QStringLiteral("保存"))->click();
            reported = m_prompter->messages.contains(success);
            // An operator who was told of a failure would save again.
            if (d->isVisible())
                buttonOf(d, QStringLiteral("保存"))->click();
            if (d->isVisible())
                d->reject();
        });
        buttonOf(c.window.get(), change ? QStringLiteral("修改") : c.newCommand)->click();
        QVERIFY2(reported, qPrintable(m_prompter->messages.join(u'|')));

        QVERIFY2(m_prompter->messages.contains(success),
                 qPrintable(m_prompter->messages.join(u'|')));
        QVERIFY2(m_prompter->messages.filter(QStringLiteral("刷新列表时出错")).size() >= 1,
                 qPrintable(m_prompter->messages.join(u'|')));
        // No message calls the stored change a failure.
        for (const QString &m : std::as_const(m_prompter->messages))
            QVERIFY2(m == success || m.startsWith(QStringLiteral("数据已保存"))
                         || m.contains(QStringLiteral("不能为空")),
                     qPrintable(m));
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(c.table)), 1);
    }

    // After a save the list runs again and stands on the row saved, found
    // by its key: also when another operator added a row before it while
    // the editor was open, so that the row the list stood on is another.
    void savedRowFound_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("change");
        QTest::newRow("new contract") << "contract" << false;
        QTest::newRow("changed contract") << "contract" << true;
        QTest::newRow("new customer") << "customer" << false;
        QTest::newRow("changed customer") << "customer" << true;
        QTest::newRow("new goods") << "goods" << false;
        QTest::newRow("changed goods") << "goods" << true;
    }

    void savedRowFound()
    {
        QFETCH(QString, record);
        QFETCH(bool, change);

        // The list shows the record changed first, another one after it.
        if (change)
            storeChanged(record);
        if (record == QLatin1String("goods"))
            store(record, QStringLiteral("闸阀"), QStringLiteral("Z41H"));
        else
            store(record, QStringLiteral("北京宏达"), QStringLiteral("K2"));
        ListCase c = listCase(record);
        c.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window.get()));
        Query *q = c.list;
        QCOMPARE(q->row(), 0);

        int rowsBefore = 0;
        ModalDriver::onNextModal([&](QWidget *m) {
            auto *d = qobject_cast<QDialog *>(m);
            if (!d) {
                m->close();
                return;
            }
            c.fill(d);
            // Listed first from now on (安 an before 北 bei in pinyin order).
            if (record == QLatin1String("goods"))
                store(record, QStringLiteral("垫片"), QStringLiteral("0-1"));
            else
                store(record, QStringLiteral("安达公司"), QStringLiteral("K3"));
            rowsBefore = q->rowCount();
            buttonOf(d, QStringLiteral("保存"))->click();
            if (d->isVisible())
                d->reject();
        });
        buttonOf(c.window.get(), change ? QStringLiteral("修改") : c.newCommand)->click();
        QVERIFY2(m_prompter->messages.filter(QStringLiteral("刷新列表时出错")).isEmpty(),
                 qPrintable(m_prompter->messages.join(u'|')));

        QCOMPARE(q->rowCount(), rowsBefore + (change ? 1 : 2));
        QVERIFY(q->row() > 0);
        QCOMPARE(q->text(c.column), c.value);
        QCOMPARE(c.window->findChild<QTableView *>()->currentIndex().row(), q->row());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestRefreshFault t;
    return runOnEveryBackend(&t, argc, argv);
}

#include "tst_refreshfault.moc"
