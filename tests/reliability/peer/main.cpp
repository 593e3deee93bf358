// hetong-peer: another client of the embedded database, for the tests that
// run two processes on one file.
//
//   hetong-peer FILE
//
// Opens FILE as the client does at login, answers "ready", then reads one
// command a line from standard input and answers one line:
//   add NAME   saves a new customer named NAME with the customer editor's
//              store function; answers "ok NUMBER" or "error MESSAGE"
//   quit       closes the database and ends (also at the end of the input)

#include "customerstore.h"
#include "dberror.h"
#include "docnumber.h"
#include "session.h"
#include "tdbhouse.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        out << "error usage: hetong-peer FILE\n";
        return 2;
    }
    ConnectionSettings s;
    s.backend = Backend::Sqlite;
    s.database = args.at(1);
    Tdbhouse db;
    QString error;
    if (!db.open(s, &error)) {
        out << "error " << error.simplified() << '\n';
        return 2;
    }
    session().userId = QStringLiteral("001");
    out << "ready\n";
    out.flush();

    QString line;
    while (in.readLineInto(&line) && line != QLatin1String("quit")) {
        if (!line.startsWith(QLatin1String("add "))) {
            out << "error unknown command\n";
            out.flush();
            continue;
        }
        CustomerStore::Customer c;
        c.khmc = line.mid(4);
        try {
            c.djh = DocNumber::nextCustomerNumber(&db, session().userId);
            QString refusal;
            if (CustomerStore::save(&db, c, CustomerStore::Mode::New, session().userId, &refusal)
                == CustomerStore::Saved::Refused)
                out << "error " << refusal << '\n';
            else
                out << "ok " << c.djh << '\n';
        } catch (const DbError &e) {
            out << "error " << e.message().simplified() << '\n';
        }
        out.flush();
    }
    db.close();
    out << "closed\n";
    return 0;
}
