#pragma once

// What the master-data tests share: a fresh database per test on the backend
// being run, a way to make the database refuse a value, and helpers to find
// controls and drive the modal dialogs.

#include "modaldriver.h"
#include "query.h"
#include "tdbhouse.h"
#include "testdb.h"

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

class MasterFixture
{
public:
    MasterFixture()
        : m_tdb(std::make_unique<TestDatabase>(TestDatabase::current()))
        , m_db(std::make_unique<Tdbhouse>(QStringLiteral("adoacccon")))
    {
        QString error;
        if (!m_db->open(m_tdb->settings(), &error))
            qFatal("cannot open the test database: %s", qPrintable(error));
    }

    Tdbhouse *db() const { return m_db.get(); }

    bool sql(const QString &statement, const QVariantList &values = {}) const
    {
        QSqlQuery q(m_db->connection());
        bool ok;
        if (values.isEmpty()) {
            ok = q.exec(statement);
        } else {
            q.prepare(statement);
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (!ok) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    }

    // From now on the database refuses to insert a row of table whose column
    // holds value, as a constraint would.
    bool refuseInserts(const QString &table, const QString &column, const QString &value) const
    {
        if (m_db->backend() == Backend::Sqlite) {
            return sql(
                QStringLiteral("create trigger refuse_%1 before insert on %1 when new.%2 = '%3' "
                               "begin select raise(abort, 'refused by the test'); end")
                    .arg(table, column, value));
        }
        return sql(
            QStringLiteral("alter table %1 add constraint refuse_%1 check (%2 <> '%3') not valid")
                .arg(table, column, value));
    }

    // The rows of a statement, the named columns joined by "|", in its order.
    QStringList rows(const QString &statement, const QStringList &columns) const
    {
        Query *q = m_db->qcx;
        q->prepare(statement);
        q->open();
        QStringList out;
        for (q->first(); !q->eof(); q->next()) {
            QStringList cells;
            for (const QString &c : columns)
                cells << q->text(c);
            out << cells.join(u'|');
        }
        q->close();
        return out;
    }

    int count(const QString &table) const
    {
        return int(rows(QStringLiteral("select count(*) as expr1001 from ") + table,
                        { QStringLiteral("expr1001") })
                       .value(0)
                       .toInt());
    }

private:
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Tdbhouse> m_db;
};

// The button of w (inside the group box titled group, when given) with text.
inline QPushButton *button(QWidget *w, const QString &text, const QString &group = QString())
{
    QWidget *in = w;
    if (!group.isEmpty()) {
        const auto boxes = w->findChildren<QGroupBox *>();
        for (QGroupBox *b : boxes) {
            if (b->title() == group)
                in = b;
        }
    }
    const auto buttons = in->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    qFatal("no button %s", qPrintable(text));
}

// Runs action on the next modal dialog of type D and ends the dialog
// afterwards if the action left it open, so that no test ever blocks.
template<typename D> void onDialog(std::function<void(D *)> action)
{
    ModalDriver::onNextModal([action](QWidget *w) {
        if (auto *d = qobject_cast<D *>(w))
            action(d);
        else
            qWarning("unexpected modal window %s", qPrintable(w->objectName()));
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            dialog->reject();
    });
}
