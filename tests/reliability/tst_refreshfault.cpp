// A change the editor stored stays reported as stored when the list that
// shows it cannot be read again: the operator sees the success and a
// warning about the list, the editor carries on as after any save, and a
// second click on 保存 never stores the record twice.

#include "contractform.h"
#include "contractstore.h"
#include "customerstore.h"
#include "goodsstore.h"
#include "listwindow.h"
#include "modaldriver.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "testdb.h"
#include "tformcpcx.h"
#include "tformhtcx.h"
#include "tformkhcx.h"
#include "tformxzcp.h"
#include "tformxzhtr.h"
#include "tformxzkh.h"
#include "tglobal.h"
#include "windowcommand.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

namespace {

// The column the list reads and the save never does; reading it is refused
// once the fault is switched on.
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
    if (*d->on && action == SQLITE_READ && table && column && qstrcmp(table, d->table) == 0
        && qstrcmp(column, d->column) == 0)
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
        const QVariant handle = m_db->connection().driver()->handle();
        sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_set_authorizer(h, authorize, &m_denied);
    }

private Q_SLOTS:
    void init()
    {
        if (TestDatabase::current() != QLatin1String("sqlite"))
            QSKIP("the fault is made with SQLite's authorizer");
        m_tdb = std::make_unique<TestDatabase>(TestDatabase::current());
        m_db = std::make_unique<Tdbhouse>(QStringLiteral("adoacccon"));
        QString error;
        QVERIFY2(m_db->open(m_tdb->settings(), &error), qPrintable(error));
        m_settings = std::make_unique<TGlobal>(m_dir.filePath(QStringLiteral("hetong.ini")));
        m_settings->strcjxx = QStringLiteral("江南机电");
        m_prompter = std::make_unique<ScriptedPrompter>();
        session().operatorCode = QStringLiteral("admin");
        session().userId = QStringLiteral("007");
        selectedRowKey().clear();
    }

    void cleanup()
    {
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
    }

    void savedDespiteFailedRefresh()
    {
        QFETCH(QString, record);
        QFETCH(bool, change);
        QFETCH(QString, success);

        std::unique_ptr<ListWindow> list;
        QString table;
        // Fills the editor; the contract editor's fields are found by column.
        std::function<void(QDialog *)> fill;
        if (record == QLatin1String("contract")) {
            table = QStringLiteral("h_htb");
            if (change) {
                ContractStore::SaveRequest r;
                r.fields.cjmc = QStringLiteral("江南机电");
                r.fields.khmc = QStringLiteral("上海宏达");
                r.fields.htbh = QStringLiteral("HT-1");
                r.fields.zddjh = QStringLiteral("Z1");
                r.fields.qdrq = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
                for (auto &l : r.fields.lines)
                    l.sl = l.dj = l.je = QStringLiteral("0");
                r.fields.zsl = r.fields.zje = r.fields.djje = QStringLiteral("0");
                QVERIFY(ContractStore::save(m_db.get(), r, *m_settings).saved);
            }
            list = std::make_unique<TFormhtcx>();
            breakListReading("h_htb", "zy");
            fill = [](QDialog *d) {
                ContractForm *f = static_cast<TFormxzhtr *>(d)->form();
                f->edit(QStringLiteral("khmc"))->setText(QStringLiteral("北京新客户"));
                f->edit(QStringLiteral("sl1"))->setText(QStringLiteral("4"));
                f->edit(QStringLiteral("dj1"))->setText(QStringLiteral("25"));
            };
        } else if (record == QLatin1String("customer")) {
            table = QStringLiteral("h_khxxb");
            if (change) {
                CustomerStore::Customer c;
                c.khmc = QStringLiteral("上海宏达");
                c.djh = QStringLiteral("C1");
                QCOMPARE(CustomerStore::save(m_db.get(), c, CustomerStore::Mode::Change, QString()),
                         CustomerStore::Saved::Added);
            }
            list = std::make_unique<TFormkhcx>();
            breakListReading("h_khxxb", "khyh");
            fill = [](QDialog *d) {
                fieldOf(d, QStringLiteral("khmc"))->setText(QStringLiteral("恒通五金"));
            };
        } else {
            table = QStringLiteral("h_spmcb");
            if (change) {
                QCOMPARE(GoodsStore::save(m_db.get(),
                                          { QStringLiteral("水泵"), QStringLiteral("IS65"),
                                            QStringLiteral("台"), QStringLiteral("100") }),
                         GoodsStore::Saved::Added);
            }
            list = std::make_unique<TFormcpcx>();
            breakListReading("h_spmcb", "pyzjh");
            fill = [](QDialog *d) {
                fieldOf(d, QStringLiteral("spmc"))->setText(QStringLiteral("水泵"));
                fieldOf(d, QStringLiteral("gg"))->setText(QStringLiteral("IS65"));
                fieldOf(d, QStringLiteral("dj"))->setText(QStringLiteral("120"));
            };
        }

        // The list was read when it showed; from the save on, it cannot be.
        m_denyOn = false;
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        m_denyOn = true;
        bool reported = false;
        ModalDriver::onNextModal([&](QWidget *m) {
            auto *d = qobject_cast<QDialog *>(m);
            if (!d) {
                m->close();
                return;
            }
            fill(d);
            buttonOf(d, QStringLiteral("保存"))->click();
            reported = m_prompter->messages.contains(success);
            // An operator who was told of a failure would save again.
            if (d->isVisible())
                buttonOf(d, QStringLiteral("保存"))->click();
            if (d->isVisible())
                d->reject();
        });
        list->button(change ? QStringLiteral("修改") : QStringLiteral("新增"))->click();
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
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table)), 1);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestRefreshFault t;
    return runOnEveryBackend(&t, argc, argv);
}

#include "tst_refreshfault.moc"
