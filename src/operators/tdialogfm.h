#pragma once

#include <QDialog>

class PasswordBox;

// The password entry dialog of a save: asks for the password of the operator
// being saved. Both buttons close it; what the box holds then is the password.
class TDialogfm : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogfm(const QString &code, QWidget *parent = nullptr);

    // What the box holds, however the dialog was closed (empty when nothing
    // was typed).
    QString password() const;
    PasswordBox *passwordBox() const { return m_password; }

private:
    PasswordBox *m_password;
};
