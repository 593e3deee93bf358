#pragma once

#include <QString>

// Values set by the login and kept until the program ends.
struct Session
{
    bool loginOk = false;
    QString operatorCode; // userk.dm, stored as czy of contracts and receipts
    QString userId; // userk.userid, part of customer and contract numbers
    QString districts; // userk.grant1
    // Wrong old passwords given in a row to the password change; the third
    // ends the session as the login's third failure does.
    int wrongOldPasswords = 0;
};

Session &session();
