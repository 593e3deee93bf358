#pragma once

#include <QDialog>

class PasswordBox;

// The password change dialog: the old password, the new one and its
// confirmation. "确定" checks the boxes and closes it; oldPassword() and
// newPassword() are the answer when exec() returned Accepted.
class Tmmlr1_fm : public QDialog
{
    Q_OBJECT

public:
    explicit Tmmlr1_fm(const QString &code, QWidget *parent = nullptr);

    QString oldPassword() const { return m_oldPassword; }
    QString newPassword() const { return m_newPassword; }

    PasswordBox *oldBox() const { return m_old; }
    PasswordBox *newBox() const { return m_new; }
    PasswordBox *confirmBox() const { return m_confirm; }

    // "确定": each failed check names its box and keeps the dialog open.
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refuse(const QString &text, PasswordBox *box);

    PasswordBox *m_old;
    PasswordBox *m_new;
    PasswordBox *m_confirm;
    QString m_oldPassword;
    QString m_newPassword;
    bool m_placed = false;
};
