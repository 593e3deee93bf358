/*
 * Asks for server, operator code and password, opens the database and fills the session with the
 * operator found. Enter moves from server to code to password, and from there, as the login button
 * does, leads through login() to attempt(). That checks the input, opens the database and has
 * checkOperator() judge code and password; then it ends the dialog or leaves it open for another
 * try, loads the operator's districts and emits operatorChecked(). With the embedded database the
 * server field just shows the file, whose path showServer() also keeps for the look at admin's
 * password.
 */
#include "tloginfm.h"

#include "connectionsettings.h"
#include "databasesetup.h"
#include "dberror.h"
#include "embeddedstart.h"
#include "operatorlogin.h"
#include "passwordhash.h"
#include "prompter.h"
#include "session.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tglobal.h"
#include "windowcommand.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// The wait cursor while the database works; the default cursor comes back
// however the attempt ends.
class Tloginfm::WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    // Override cursors are stacked, so each one set must be taken back exactly once. attempt()
    // calls this early, before a message box opens, and m_active keeps the destructor from taking
    // back a second one.
    void restore()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};

namespace {

QLabel *noteLabel(const QString &text, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!color.isEmpty())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return label;
}

} // namespace

// The window hints ask for a title bar without a close button; the quit button, or Esc as in any
// QDialog, ends the window through reject().
Tloginfm::Tloginfm(QWidget *parent, TGlobal *settings, Tdbhouse *db)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_settings(settings ? settings : TGlobal::instance())
    , m_db(db ? db : Tdbhouse::instance())
{
    setObjectName(QStringLiteral("Tloginfm"));
    setWindowTitle(QStringLiteral("用户登录"));
    setModal(true);

    auto *heading = new QLabel(QStringLiteral("合同管理系统"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);

    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("server"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("code"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    for (QLineEdit *field : { m_server, m_code, m_password })
        field->setMinimumWidth(220);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("服务器名称或IP："), m_server);
    form->addRow(QStringLiteral("用户代码："), m_code);
    form->addRow(QStringLiteral("口    令:"), m_password);

    const QString hint = QStringLiteral("默认用户代码：%1    口令：%2")
                             .arg(QString::fromLatin1(DatabaseSetup::adminCode),
                                  QString::fromLatin1(DatabaseSetup::adminDefaultPassword));
    m_defaultHint = noteLabel(hint, QStringLiteral("#0000c0"), this);
    m_defaultHint->setObjectName(QStringLiteral("defaultPasswordHint"));

    // An unknown driver is refused by the attempt; until then the window
    // looks as for a server.
    bool knownDriver = false;
    const Backend backend = ConnectionSettings::backendFromName(m_settings->dbDriver, &knownDriver);
    m_embedded = knownDriver && backend == Backend::Sqlite;
    const QString serverNote
        = QStringLiteral("提示:软件默认IP是127.0.0.1是本机电脑，请先开启数据库程序");
    const QString embeddedNote
        = QStringLiteral("提示:使用本机内置数据库，不需要服务器名称或IP，上面显示的是数据库文件");
    m_serverHint = noteLabel(m_embedded ? embeddedNote : serverNote, QString(), this);
    m_serverHint->setObjectName(QStringLiteral("serverHint"));
    if (m_embedded) {
        m_server->setReadOnly(true);
        QPalette unused = m_server->palette();
        unused.setColor(QPalette::Base, unused.color(QPalette::Window));
        m_server->setPalette(unused);
    }

    m_loginButton = new QPushButton(QStringLiteral("登录"), this);
    m_quitButton = new QPushButton(QStringLiteral("退出"), this);
    // Enter acts only as the fields say, never through a default button.
    for (QPushButton *b : { m_loginButton, m_quitButton }) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the code
        // field would then click the login button besides moving to the password.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(90);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_loginButton);
    buttons->addSpacing(16);
    buttons->addWidget(m_quitButton);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(heading);
    layout->addSpacing(10);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(m_defaultHint);
    layout->addWidget(noteLabel(QStringLiteral("请及时更改密码"), QStringLiteral("#c00000"), this));
    layout->addWidget(m_serverHint);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(m_loginButton, &QPushButton::clicked, this, &Tloginfm::login);
    connect(m_quitButton, &QPushButton::clicked, this, &Tloginfm::reject);
    connect(m_server, &QLineEdit::returnPressed, this, &Tloginfm::serverEntered);
    connect(m_code, &QLineEdit::returnPressed, this, &Tloginfm::codeEntered);
    connect(m_password, &QLineEdit::returnPressed, this, &Tloginfm::passwordEntered);

    // showServer() comes first, because it sets m_embeddedFile, which the look at admin's password
    // reads.
    showServer();
    updateDefaultPasswordHint();
    QTimer::singleShot(500, m_code, qOverload<>(&QWidget::setFocus));
}

void Tloginfm::showEvent(QShowEvent *event)
{
    showServer();
    QDialog::showEvent(event);
    m_code->setFocus();
}

void Tloginfm::showServer()
{
    if (!m_embedded) {
        m_server->setText(m_settings->str_server);
        return;
    }
    // The file in use: the data folder's, or where an older version kept it.
    ConnectionSettings cs = ConnectionSettings::fromSettings(*m_settings, QString());
    EmbeddedStart().settle(cs, EmbeddedStart::Legacy::UseInPlace, nullptr);
    // Kept as settled for adminHasInitialPassword(); the field gets the same path with native
    // separators, for showing alone.
    m_embeddedFile = cs.database;
    m_server->setText(QDir::toNativeSeparators(m_embeddedFile));
    m_server->setToolTip(m_server->text());
}

// Gives true or false where the database can tell, and no value where it cannot. An open
// connection is asked directly; a server not yet opened is left alone, since its name may still be
// changed in the field.
std::optional<bool> Tloginfm::adminHasInitialPassword()
{
    if (m_db->isOpen())
        return OperatorLogin::adminHasInitialPassword(m_db);
    if (!m_embedded)
        return std::nullopt;
    // A new file will get the initial password.
    const QFileInfo file(m_embeddedFile);
    if (!file.isFile() || file.size() == 0)
        return true;
    // A look that writes nothing, through a connection of its own: the
    // window's connection stays closed until an attempt opens it.
    ConnectionSettings cs = ConnectionSettings::fromSettings(*m_settings, QString());
    cs.database = m_embeddedFile;
    cs.legacyDatabase.clear();
    cs.readOnly = true;
    Tdbhouse look(QStringLiteral("loginhint"));
    if (!look.openConnection(cs, nullptr))
        return std::nullopt;
    return OperatorLogin::adminHasInitialPassword(&look);
}

void Tloginfm::updateDefaultPasswordHint()
{
    std::optional<bool> initial;
    try {
        initial = adminHasInitialPassword();
    } catch (const DbError &) {
        // Whatever keeps the database from answering shows at the attempt.
    }
    // Without an answer the hint is shown; it is hidden just when the database has said that
    // admin's password is no longer the initial one.
    m_defaultHint->setVisible(initial.value_or(true));
    // Showing or hiding the hint changes the height needed, so the fixed size is worked out again.
    // The width is at least 420: a hint of 380 by 300 becomes 420 by 300.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

void Tloginfm::selectPassword()
{
    m_password->setFocus();
    m_password->selectAll();
}

void Tloginfm::serverEntered()
{
    if (!m_server->text().isEmpty())
        m_code->setFocus();
}

void Tloginfm::codeEntered()
{
    if (!m_code->text().isEmpty())
        m_password->setFocus();
}

void Tloginfm::passwordEntered()
{
    if (!m_password->text().isEmpty() && !m_code->text().isEmpty())
        login();
}

void Tloginfm::login()
{
    runCommand(this, [this] { attempt(); });
}

// The way an attempt stops depends on the cause. Missing input or a password of the wrong form
// leaves the dialog open for correction; an unknown database or a failed connection calls
// reject(), after which TFormmain::runLogin() closes the main window.
void Tloginfm::attempt()
{
    Prompter *prompter = Prompter::instance();
    // The embedded database takes no server: the field shows its file.
    const QString server = m_embedded ? m_settings->str_server : m_server->text();
    if (!m_embedded && server.isEmpty()) {
        prompter->warn(QStringLiteral("服务器名称或IP不能为空！"), this);
        m_server->setFocus();
        return;
    }
    // Emptied before the further checks, so an attempt that stops before takeDistricts() leaves no
    // districts of an earlier one.
    m_settings->str_xq1.clear();
    m_settings->str_xq2.clear();
    m_settings->str_xq3.clear();
    const QString code = m_code->text();
    const QString password = m_password->text();
    if (password.isEmpty() || code.isEmpty()) {
        prompter->warn(QStringLiteral("请输和用户名和密码"), this);
        m_code->setFocus();
        return;
    }

    // Settings that name no known database never fall back to another one.
    const QString problem = m_settings->databaseProblem();
    if (!problem.isEmpty()) {
        prompter->error(problem, this);
        reject();
        return;
    }
    WaitCursor wait;
    QString reason;
    if (!m_db->open(ConnectionSettings::fromSettings(*m_settings, server), &reason)) {
        wait.restore();
        QString text = QStringLiteral("SQL数据库连接不对！");
        if (!reason.isEmpty())
            text += QStringLiteral("\n\n") + reason;
        prompter->error(text, this);
        reject();
        return;
    }
    OperatorLogin::ensureFeeItem(m_db);

    // This refusal does not add to m_failures. The hint is looked at again because the database is
    // open by now and can answer for itself.
    if (!TextFormat::parseInt32(password)) {
        wait.restore();
        prompter->message(this, QStringLiteral("密码必须为数字值！"), QStringLiteral("提示"),
                          Prompter::Icon::Information);
        selectPassword();
        updateDefaultPasswordHint();
        return;
    }
    // Taken back before the check, so a failed attempt cannot leave an earlier login standing.
    session().loginOk = false;

    const bool succeeded = checkOperator(server, code, password, wait);
    if (succeeded) {
        session().loginOk = true;
        OperatorLogin::fillGoodsInitials(m_db);
        // accept(), like reject() below, hides the dialog and sets its result, but this method
        // still runs to its end: the districts are loaded and operatorChecked() is sent before the
        // caller's exec() returns.
        accept();
    } else if (m_failures > 2) {
        // Unknown codes and wrong passwords share one count. Counted from 0, the first two
        // failures leave the dialog open and the third, with m_failures at 3, ends it.
        reject();
    }
    wait.restore();
    // Loaded before the signal, so its receivers find the districts already in the session.
    takeDistricts(code);
    Q_EMIT operatorChecked();
    // Now that the window has the database, it knows about admin's password.
    if (!succeeded && isVisible())
        updateDefaultPasswordHint();
}

bool Tloginfm::checkOperator(const QString &server,
                             const QString &code,
                             const QString &password,
                             WaitCursor &wait)
{
    const std::optional<OperatorLogin::Operator> op = OperatorLogin::find(m_db, code);
    if (!op) {
        wait.restore();
        Prompter::instance()->warn(QStringLiteral("用户或密码输入不对！"), this);
        ++m_failures;
        return false;
    }
    // The operator is entered in the session before the password is checked, so the status bar
    // shows a known code even after a wrong password. What marks a login as valid is loginOk,
    // which attempt() sets after this method returns true.
    session().operatorCode = op->code;
    session().userId = op->userId;
    if (!m_embedded)
        m_settings->str_server = server;
    // The password is checked before the stored form is looked at, so a plain text is replaced by
    // a hash only once it has matched.
    if (!PasswordHash::verify(op->password, password)) {
        wait.restore();
        Prompter::instance()->warn(QStringLiteral("口令错误!,请核对后重新输入！"), this);
        ++m_failures;
        selectPassword();
        return false;
    }
    // A plain text left by an older database is replaced on its first use.
    if (!PasswordHash::isHash(op->password))
        OperatorLogin::storeHash(m_db, op->code, password);
    return true;
}

void Tloginfm::takeDistricts(const QString &code)
{
    // Runs after a failed check too, with the code as it was typed. The session keeps the full
    // districts and the settings the first three pieces; firstThreeDistricts() has to return three
    // entries, as at() requires an existing index.
    session().districts = OperatorLogin::districts(m_db, code);
    const QStringList pieces = OperatorLogin::firstThreeDistricts(session().districts);
    m_settings->str_xq1 = pieces.at(0);
    m_settings->str_xq2 = pieces.at(1);
    m_settings->str_xq3 = pieces.at(2);
}
