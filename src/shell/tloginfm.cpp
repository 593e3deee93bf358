#include "tloginfm.h"

#include "connectionsettings.h"
#include "databasesetup.h"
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

    m_loginButton = new QPushButton(QStringLiteral("登录"), this);
    m_quitButton = new QPushButton(QStringLiteral("退出"), this);
    // Enter acts only as the fields say, never through a default button.
    for (QPushButton *b : { m_loginButton, m_quitButton }) {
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
    layout->addWidget(noteLabel(hint, QStringLiteral("#0000c0"), this));
    layout->addWidget(noteLabel(QStringLiteral("请及时更改密码"), QStringLiteral("#c00000"), this));
    layout->addWidget(
        noteLabel(QStringLiteral("提示:软件默认IP是127.0.0.1是本机电脑，请先开启数据库程序"),
                  QString(), this));
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(m_loginButton, &QPushButton::clicked, this, &Tloginfm::login);
    connect(m_quitButton, &QPushButton::clicked, this, &Tloginfm::reject);
    connect(m_server, &QLineEdit::returnPressed, this, &Tloginfm::serverEntered);
    connect(m_code, &QLineEdit::returnPressed, this, &Tloginfm::codeEntered);
    connect(m_password, &QLineEdit::returnPressed, this, &Tloginfm::passwordEntered);

    m_server->setText(m_settings->str_server);
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
    QTimer::singleShot(500, m_code, qOverload<>(&QWidget::setFocus));
}

void Tloginfm::showEvent(QShowEvent *event)
{
    m_server->setText(m_settings->str_server);
    QDialog::showEvent(event);
    m_code->setFocus();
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

void Tloginfm::attempt()
{
    Prompter *prompter = Prompter::instance();
    const QString server = m_server->text();
    if (server.isEmpty()) {
        prompter->warn(QStringLiteral("服务器名称或IP不能为空！"), this);
        m_server->setFocus();
        return;
    }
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

    if (!TextFormat::parseInt32(password)) {
        wait.restore();
        prompter->message(this, QStringLiteral("密码必须为数字值！"), QStringLiteral("提示"),
                          Prompter::Icon::Information);
        m_password->setFocus();
        return;
    }
    session().loginOk = false;

    const bool succeeded = checkOperator(server, code, password, wait);
    if (succeeded) {
        session().loginOk = true;
        OperatorLogin::fillGoodsInitials(m_db);
        accept();
    } else if (m_failures > 2) {
        reject();
    }
    wait.restore();
    takeDistricts(code);
    Q_EMIT operatorChecked();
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
    session().operatorCode = op->code;
    session().userId = op->userId;
    m_settings->str_server = server;
    if (!PasswordHash::verify(op->password, password)) {
        wait.restore();
        Prompter::instance()->warn(QStringLiteral("口令错误!,请核对后重新输入！"), this);
        ++m_failures;
        return false;
    }
    // A plain text left by an older database is replaced on its first use.
    if (!PasswordHash::isHash(op->password))
        OperatorLogin::storeHash(m_db, op->code, password);
    return true;
}

void Tloginfm::takeDistricts(const QString &code)
{
    session().districts = OperatorLogin::districts(m_db, code);
    const QStringList pieces = OperatorLogin::firstThreeDistricts(session().districts);
    m_settings->str_xq1 = pieces.at(0);
    m_settings->str_xq2 = pieces.at(1);
    m_settings->str_xq3 = pieces.at(2);
}
