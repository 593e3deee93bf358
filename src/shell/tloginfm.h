#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class Tdbhouse;
class TGlobal;

// The login window: opens the database connection with the server typed and
// checks the operator. Succeeds with accept(); a failed connection, the third
// counted failure or "退出" end it with reject().
class Tloginfm : public QDialog
{
    Q_OBJECT

public:
    // Works on the process-wide settings object and data module unless given.
    explicit Tloginfm(QWidget *parent = nullptr,
                      TGlobal *settings = nullptr,
                      Tdbhouse *db = nullptr);

    QLineEdit *serverField() const { return m_server; }
    QLineEdit *codeField() const { return m_code; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *quitButton() const { return m_quitButton; }

    // Failed attempts counted so far.
    int failures() const { return m_failures; }

    // One login attempt with the fields as they are ("登录").
    void login();

Q_SIGNALS:
    // After every attempt that got past the password's numeric check: the
    // session's operator code and the districts are as this attempt left them.
    void operatorChecked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    class WaitCursor;

    void serverEntered();
    void codeEntered();
    void passwordEntered();
    // The work of login(), which runs it as a window command: a database
    // failure is reported and the window stays.
    void attempt();
    // The operator lookup and the password check of an attempt.
    bool checkOperator(const QString &server,
                       const QString &code,
                       const QString &password,
                       WaitCursor &wait);
    void takeDistricts(const QString &code);

    TGlobal *m_settings;
    Tdbhouse *m_db;
    QLineEdit *m_server;
    QLineEdit *m_code;
    QLineEdit *m_password;
    QPushButton *m_loginButton;
    QPushButton *m_quitButton;
    int m_failures = 0;
};
