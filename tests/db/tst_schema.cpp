/*
 * Reads the CREATE TABLE statements out of the schema scripts as plain text and compares the
 * resulting maps from table to columns, with the SQLite script as the reference. A second test
 * opens a database on the backend being run and holds its tables against that same map. Both go
 * through parse(), which finds the scripts under the directory named by HETONG_TEST_SRC.
 */
#include "databasesetup.h"
#include "tdbhouse.h"
#include "testdb.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>

// The three schema scripts describe the same tables and columns, and the
// databases they make hold them.
class TestSchema : public QObject
{
    Q_OBJECT

    static QMap<QString, QStringList> parse(const QString &backend)
    {
        QFile f(qEnvironmentVariable("HETONG_TEST_SRC") + QStringLiteral("/schema/") + backend
                + QStringLiteral(".sql"));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(f.fileName()));
        const QString text = QString::fromUtf8(f.readAll());
        QMap<QString, QStringList> tables;
        // The body may hold parentheses, as in a length or a default, because only a semicolon is
        // barred from it.
        static const QRegularExpression table(QStringLiteral("CREATE TABLE (\\w+) \\(([^;]*)\\);"));
        auto it = table.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            QStringList cols;
            // One line is one column: "iid integer not null," gives "iid". A constraint on a line
            // of its own would count as a column too.
            for (const QString &line : m.captured(2).split(u'\n', Qt::SkipEmptyParts)) {
                const QString t = line.trimmed();
                if (!t.isEmpty())
                    cols << t.section(u' ', 0, 0).toLower();
            }
            tables.insert(m.captured(1).toLower(), cols);
        }
        return tables;
    }

private Q_SLOTS:
    void scriptsAgree()
    {
        const auto sqlite = parse(QStringLiteral("sqlite"));
        QCOMPARE(parse(QStringLiteral("postgres")), sqlite);
        QCOMPARE(parse(QStringLiteral("sqlserver")), sqlite);
        for (const QString &t : DatabaseSetup::requiredTables())
            QVERIFY2(sqlite.contains(t), qPrintable(t));
    }

    void databaseHoldsEveryColumn()
    {
        TestDatabase tdb(TestDatabase::current());
        Tdbhouse db(QStringLiteral("schema"));
        QString error;
        QVERIFY2(db.open(tdb.settings(), &error), qPrintable(error));
        const auto tables = parse(QStringLiteral("sqlite"));
        for (auto it = tables.begin(); it != tables.end(); ++it) {
            const QSqlRecord rec = db.connection().record(it.key());
            // A table the database lacks gives an empty record and fails here. Order is not
            // compared, unlike in scriptsAgree().
            QCOMPARE(rec.count(), it.value().size());
            for (const QString &c : it.value())
                QVERIFY2(rec.indexOf(c) >= 0, qPrintable(it.key() + u'.' + c));
        }
    }
};

HETONG_DB_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
