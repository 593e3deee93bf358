#pragma once

#include <QDialog>

class PasswordBox;

// The password entry dialog of a save: asks for the password of the operator
// being saved. Both buttons close it; only "确定" (or Enter in a box that is
// not empty) gives a password, Accepted by exec().
class TDialogfm : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogfm(const QString &code, QWidget *parent = nullptr);

    // What the box holds (empty when nothing was typed); the password only
    // when the dialog was accepted.
    QString password() const;
    PasswordBox *passwordBox() const { return m_password; }

private:
    PasswordBox *m_password;
};
