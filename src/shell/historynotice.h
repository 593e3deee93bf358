#pragma once

#include <QString>

class QWidget;
class Tdbhouse;

// A database from before the change history: after the login the operator
// is told once that changes are refused until the database is upgraded. The
// built-in operator admin is told to run the upgrade, the others to ask for
// it. Reads go on as before.
namespace HistoryNotice {

// The text for the logged-in operator.
QString text(bool admin);

// Tells the logged-in operator, through the prompter, when db lacks the
// history table; returns whether it told.
bool tellAfterLogin(Tdbhouse *db, QWidget *parent);

} // namespace HistoryNotice
