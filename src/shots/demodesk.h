#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class Tdbhouse;
class TFormmain;
class TGlobal;
class Tloginfm;

// The client on a demo database in a temporary folder, for pictures and
// screen checks: its settings, the data module with sample data, and the
// main window shown maximised as the client shows it.
class DemoDesk
{
public:
    DemoDesk();
    ~DemoDesk();

    // Opens the database, fills it with sample data and shows the main
    // window; false with the reason in *error when that fails.
    bool open(QString *error);
    TFormmain &main() const { return *m_main; }

    // A login window over the main window, as the operator first sees it.
    std::unique_ptr<Tloginfm> createLogin();
    // Logs the built-in operator in through the login window.
    static bool logIn(Tloginfm *login);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<Tdbhouse> m_db;
    std::unique_ptr<TFormmain> m_main; // goes before the data module
};
