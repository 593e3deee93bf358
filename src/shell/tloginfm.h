#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;
class TGlobal;

// The login window: opens the database connection with the server typed and
// checks the operator. Succeeds with accept(); a failed connection, the third
// counted failure or "退出" end it with reject().
//
// On the embedded database the server field is not used: it shows the
// database file, read-only, and the hint below says so. The hint naming the
// initial password of admin shows only while admin still has it, as far as
// the window can tell: the embedded file is looked at when the window is
// made, a server once an attempt has connected.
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
    // The hint naming admin and its initial password, and the hint about the
    // server field.
    QLabel *defaultPasswordHint() const { return m_defaultHint; }
    QLabel *serverHint() const { return m_serverHint; }
    // Whether the database is the embedded one, whose server field is unused.
    bool isEmbedded() const { return m_embedded; }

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
    // The server field as the database in use wants it.
    void showServer();
    // Shows the initial-password hint unless admin's password is known to
    // have been changed.
    void updateDefaultPasswordHint();
    std::optional<bool> adminHasInitialPassword();
    // Wrong password: the text is selected, so that typing replaces it.
    void selectPassword();

    TGlobal *m_settings;
    Tdbhouse *m_db;
    QLineEdit *m_server;
    QLineEdit *m_code;
    QLineEdit *m_password;
    QPushButton *m_loginButton;
    QPushButton *m_quitButton;
    QLabel *m_defaultHint;
    QLabel *m_serverHint;
    QString m_embeddedFile;
    bool m_embedded = false;
    int m_failures = 0;
};
