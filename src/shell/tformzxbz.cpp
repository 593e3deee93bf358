/*
 * Shows a support page that tells what the program is for, how to get help, and a block of running
 * facts to pass on to the administrator. runningInfo() gathers the facts when the constructor
 * fills the read-only box, so the box does not follow later changes, and copyInfo() puts that same
 * text on the clipboard. The other buttons open the help document and close the window.
 */
#include "tformzxbz.h"

#include "connectionsettings.h"
#include "helpdocument.h"
#include "session.h"
#include "tdbhouse.h"
#include "tglobal.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#ifndef HETONG_VERSION
// Used when the build sets no version. A version given by the build has to be a quoted string,
// because QStringLiteral below takes nothing but a literal.
#define HETONG_VERSION "0"
#endif

namespace {

constexpr int preferredWidth = 640;

QString backendText(Backend backend)
{
    // Sqlite leaves the switch for the return below, which also serves any value outside the
    // enumerators. Without a default case the compiler can warn when a new backend is not handled
    // here.
    switch (backend) {
    case Backend::Postgres:
        return QStringLiteral("PostgreSQL 服务器");
    case Backend::SqlServer:
        return QStringLiteral("SQL Server 服务器");
    case Backend::Sqlite:
        break;
    }
    return QStringLiteral("本机内置数据库（SQLite）");
}

QLabel *paragraph(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Set outright rather than left to Qt's guess, so the bold marks in the texts are read as
    // markup. A plain text passed in here would need its special characters escaped.
    label->setTextFormat(Qt::RichText);
    return label;
}

} // namespace

TFormzxbz::TFormzxbz(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TFormzxbz"));
    setWindowTitle(QStringLiteral("在线技术支持"));

    auto *heading = new QLabel(QStringLiteral("合同管理系统"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto *version = new QLabel(QStringLiteral("版本 %1").arg(QStringLiteral(HETONG_VERSION)), this);
    version->setObjectName(QStringLiteral("version"));

    auto *about = paragraph(
        QStringLiteral("本程序供销售部门管理销售合同：录入、修改、打印和查询合同，登记收款，"
                       "统计买方的应收款，提醒临近交货日期的合同，并维护客户、商品、合同备注"
                       "和操作员资料。所有资料保存在同一个数据库中，几台电脑可以同时使用。"),
        this);

    auto *howTo = new QGroupBox(QStringLiteral("需要帮助时"), this);
    auto *howToLayout = new QVBoxLayout(howTo);
    howToLayout->addWidget(paragraph(
        QStringLiteral("1. 按 <b>F1</b> 打开帮助文档，里面有每个窗口的用法和常见提示的处理方法。"),
        howTo));
    howToLayout->addWidget(paragraph(
        QStringLiteral("2. 仍不能解决时，请联系本单位的<b>系统管理员</b>（使用操作员代码 admin "
                       "的同事）。管理员负责新增操作员、重设口令、数据库服务器和数据备份。"),
        howTo));
    howToLayout->addWidget(paragraph(
        QStringLiteral("3. 联系时请说明在哪个窗口、做了什么、出现了什么提示，并附上下面的运行"
                       "信息（可用“复制运行信息”复制）。"),
        howTo));

    auto *infoBox = new QGroupBox(QStringLiteral("运行信息"), this);
    m_info = new QPlainTextEdit(runningInfo(), infoBox);
    m_info->setObjectName(QStringLiteral("info"));
    m_info->setReadOnly(true);
    m_info->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Eight lines and 12 pixels over: a line spacing of 16 gives 16 * 8 + 12 = 140. runningInfo()
    // writes at most seven lines, the case of an open server database, so they fit without
    // scrolling down.
    m_info->setFixedHeight(m_info->fontMetrics().lineSpacing() * 8 + 12);
    auto *infoLayout = new QVBoxLayout(infoBox);
    infoLayout->addWidget(m_info);

    auto *openHelp = new QPushButton(QStringLiteral("打开帮助文档"), this);
    const QString helpPath = HelpDocument::defaultPath();
    // Looked up once, as the window is made; a help file that appears later does not enable the
    // button of this window.
    openHelp->setEnabled(QFileInfo(helpPath).isFile());
    auto *copy = new QPushButton(QStringLiteral("复制运行信息"), this);
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(openHelp);
    buttons->addWidget(copy);
    buttons->addStretch();
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(version);
    layout->addWidget(about);
    layout->addWidget(howTo);
    layout->addWidget(infoBox);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(openHelp, &QPushButton::clicked, this,
            [this, helpPath] { HelpDocument::open(helpPath, this); });
    connect(copy, &QPushButton::clicked, this, &TFormzxbz::copyInfo);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    setMinimumWidth(preferredWidth);
}

// TFormmain::openTask() sizes the sub-window by this hint. The width equals the minimum set in the
// constructor, and the layout works out the height because the labels wrap.
QSize TFormzxbz::sizeHint() const
{
    // The wrapped paragraphs decide the height at the width the window wants.
    return { preferredWidth, heightForWidth(preferredWidth) };
}

QString TFormzxbz::runningInfo()
{
    QStringList lines;
    lines << QStringLiteral("程序版本：%1").arg(QStringLiteral(HETONG_VERSION));
    lines << QStringLiteral("当前操作员：%1").arg(session().operatorCode);
    const Tdbhouse *db = Tdbhouse::instance();
    const TGlobal *settings = TGlobal::instance();
    // An open database is described by the settings of its connection. Without one, the driver
    // named in the program's settings is shown and marked as not connected; with neither, the
    // database lines are left out.
    if (db && db->isOpen()) {
        const ConnectionSettings &cs = db->settings();
        lines << QStringLiteral("数据库类型：%1").arg(backendText(cs.backend));
        if (cs.backend == Backend::Sqlite) {
            lines << QStringLiteral("数据库文件：%1").arg(QDir::toNativeSeparators(cs.database));
        } else {
            // A port follows the server after a comma, so db1 with port 5000 reads "db1,5000"; an
            // empty port leaves the name alone.
            lines << QStringLiteral("服务器：%1")
                         .arg(cs.port.isEmpty() ? cs.server : cs.server + u',' + cs.port);
            lines << QStringLiteral("数据库：%1").arg(cs.database);
        }
    } else if (settings) {
        const Backend backend = ConnectionSettings::backendFromName(settings->dbDriver);
        lines << QStringLiteral("数据库类型：%1（未连接）").arg(backendText(backend));
    }
    if (settings)
        lines << QStringLiteral("设置文件：%1").arg(QDir::toNativeSeparators(settings->filePath()));
    lines << QStringLiteral("程序目录：%1")
                 .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    return lines.join(u'\n');
}

void TFormzxbz::copyInfo()
{
    QGuiApplication::clipboard()->setText(m_info->toPlainText());
}
