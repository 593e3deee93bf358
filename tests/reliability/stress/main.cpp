// hetong-stress: one client of the concurrency test and the soak.
//
//   hetong-stress --driver sqlite --database FILE --contracts A,B [--rounds N | --seconds S]
//   hetong-stress --driver postgres --server H --port P --user U --database NAME ...
//
// Logs in as the built-in operator, then runs the windows' commands through
// their store functions and writes what happened to standard output (see
// StressWorker). The exit status is 0 when the client ran to its end, 2 when
// it could not start.

#include "connectionsettings.h"
#include "operatorlogin.h"
#include "passwordhash.h"
#include "session.h"
#include "stressworker.h"
#include "tdbhouse.h"
#include "tglobal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int fail(const QString &why)
{
    std::fprintf(stderr, "hetong-stress: %s\n", qPrintable(why));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption driver(QStringLiteral("driver"), QStringLiteral("sqlite or postgres"),
                                    QStringLiteral("name"), QStringLiteral("sqlite"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("file or name"),
                                      QStringLiteral("db"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("host"),
                                    QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("port"),
                                  QStringLiteral("port"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("database user"),
                                  QStringLiteral("user"), QStringLiteral("postgres"));
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("client number"),
                                QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption contracts(QStringLiteral("contracts"),
                                       QStringLiteral("contract numbers paid, comma-separated"),
                                       QStringLiteral("list"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("commands to run"),
                                    QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("run commands for this long instead"),
                                     QStringLiteral("s"));
    p.addOptions({ driver, database, server, port, user, id, contracts, rounds, seconds });
    p.process(app);

    bool known = false;
    ConnectionSettings s;
    s.backend = ConnectionSettings::backendFromName(p.value(driver), &known);
    if (!known)
        return fail(QStringLiteral("unknown driver %1").arg(p.value(driver)));
    s.database = p.value(database);
    s.server = p.value(server);
    s.port = p.value(port);
    s.user = p.value(user);
    const QStringList paid = p.value(contracts).split(u',', Qt::SkipEmptyParts);
    if (s.database.isEmpty() || paid.isEmpty())
        return fail(QStringLiteral("--database and --contracts are required"));

    // Contract saves keep their texts in the settings file: one of our own.
    QTemporaryDir dir;
    TGlobal settings(dir.filePath(QStringLiteral("hetong.ini")));

    Tdbhouse db;
    QString error;
    if (!db.open(s, &error))
        return fail(QStringLiteral("cannot connect: %1").arg(error));
    const auto op = OperatorLogin::find(&db, QStringLiteral("admin"));
    if (!op || !PasswordHash::verify(op->password, QStringLiteral("123456")))
        return fail(QStringLiteral("the operator admin cannot log in"));
    session().operatorCode = op->code;
    session().userId = op->userId;
    session().districts = OperatorLogin::districts(&db, op->code);
    session().loginOk = true;

    QTextStream out(stdout);
    StressWorker worker(&db, &settings, p.value(id).toInt(), paid, out);
    if (p.isSet(seconds)) {
        const QDeadlineTimer until(qint64(p.value(seconds).toDouble() * 1000));
        while (!until.hasExpired())
            worker.step();
    } else {
        for (int n = p.value(rounds).toInt(); n > 0; --n)
            worker.step();
    }
    worker.writeSummary();
    return 0;
}
