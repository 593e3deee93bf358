/*
 * Sets up a complete client in a temporary folder and logs into it. open() creates the main window
 * and the data module, connects with the stored settings, adds sample data and only then shows the
 * window. logIn() fills in a login window's fields and runs a real attempt, so it needs a desk
 * that opened successfully.
 */
#include "demodesk.h"

#include "connectionsettings.h"
#include "dberror.h"
#include "demodata.h"
#include "tdbhouse.h"
#include "tformmain.h"
#include "tglobal.h"
#include "tloginfm.h"

#include <QLineEdit>

DemoDesk::DemoDesk()
    : m_settings(std::make_unique<TGlobal>(m_dir.filePath(QStringLiteral("hetong.ini"))))
{
}

DemoDesk::~DemoDesk()
{
    m_main.reset();
}

bool DemoDesk::open(QString *error)
{
    m_main = std::make_unique<TFormmain>();
    m_db = std::make_unique<Tdbhouse>();
    QString reason;
    if (!m_db->open(ConnectionSettings::fromSettings(*m_settings, m_settings->str_server),
                    &reason)) {
        *error = QStringLiteral("无法打开演示数据库：%1").arg(reason);
        return false;
    }
    try {
        DemoData::fill(m_db.get(), 300);
    } catch (const DbError &e) {
        *error = QStringLiteral("添加示例数据失败：%1").arg(e.message());
        return false;
    }
    m_main->setLoginOnShow(false);
    m_main->showMaximized();
    return true;
}

std::unique_ptr<Tloginfm> DemoDesk::createLogin()
{
    return std::unique_ptr<Tloginfm>(m_main->createLogin());
}

bool DemoDesk::logIn(Tloginfm *login)
{
    login->codeField()->setText(QStringLiteral("admin"));
    login->passwordField()->setText(QStringLiteral("123456"));
    // A dialog's result starts as Rejected, so an attempt that leaves the window open also returns
    // false here.
    login->login();
    return login->result() == QDialog::Accepted;
}
