#include "tformdyzl.h"

#include "application.h"
#include "goodsimport.h"
#include "goodsstore.h"
#include "prompter.h"
#include "screencentre.h"
#include "shippedfiles.h"
#include "tdbhouse.h"
#include "windowcommand.h"
#include "workbookreader.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

TFormdyzl::Opener &customOpener()
{
    static TFormdyzl::Opener opener;
    return opener;
}

QLabel *redLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

} // namespace

TFormdyzl::TFormdyzl(QWidget *parent)
    : QDialog(parent)
    , m_import(new QPushButton(QStringLiteral("导入商品信息"), this))
    , m_back(new QPushButton(QStringLiteral("返回"), this))
    , m_link(new QLabel(this))
    , m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TFormdyzl"));
    setWindowTitle(QStringLiteral("导入资料信息"));
    // No caption buttons: "返回" closes the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_link->setText(QStringLiteral("<a href=\"sample\" style=\"color: blue; font-weight: bold;\">"
                                   "导入商品信息格式</a>"));
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_link->setCursor(Qt::PointingHandCursor);
    connect(m_link, &QLabel::linkActivated, this, &TFormdyzl::openSample);

    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_import->setAutoDefault(false);
    m_back->setAutoDefault(false);
    connect(m_import, &QPushButton::clicked, this, &TFormdyzl::importGoods);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_import);
    buttons->addSpacing(16);
    buttons->addWidget(m_link);
    buttons->addStretch(1);
    buttons->addWidget(m_back);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addSpacing(12);
    layout->addWidget(redLine(QStringLiteral("提示：基础资料导入的主要功能是：将事先以Excel编辑好的"
                                             "固定格式导入到软件相应的资料档案中，请严格参照"),
                              this));
    layout->addWidget(redLine(
        QStringLiteral("上方的样例格式进行编辑后再导入,如格式不同，则会发生数据导入借误！"), this));
    layout->addStretch(1);
    layout->addWidget(m_progress);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TFormdyzl::sampleWorkbookPath()
{
    return ShippedFiles::path(QStringLiteral("产品信息.xls"));
}

void TFormdyzl::setOpener(Opener opener)
{
    customOpener() = std::move(opener);
}

void TFormdyzl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

void TFormdyzl::openSample()
{
    // Nothing is said when the file cannot be opened.
    const QString file = sampleWorkbookPath();
    if (customOpener())
        customOpener()(file);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TFormdyzl::importGoods()
{
    Prompter *p = Prompter::instance();
    if (!p->question(this, QStringLiteral("您确定要导入产品信息吗)"), QStringLiteral("询问")))
        return;
    const QString file
        = p->openFileName(this, QStringLiteral("打开"), ShippedFiles::folder(),
                          QStringLiteral("excel (*.xls *.xlsx);;Excel 97-2003 (*.xls);;"
                                         "Excel 工作簿 (*.xlsx)"));
    if (file.isEmpty())
        return;
    setBusy(true);
    importFile(file);
    setBusy(false);
}

void TFormdyzl::importFile(const QString &fileName)
{
    WorkbookReader book;
    if (!book.open(fileName)) {
        Prompter::instance()->error(book.errorString(), this);
        return;
    }
    m_progress->setRange(0, book.rowCount());
    m_progress->setValue(0);
    const QList<GoodsImport::Row> rows = GoodsImport::rowsOf(book);
    book.clear();

    Tdbhouse *db = Tdbhouse::instance();
    const bool imported = runCommand(this, [this, db, &rows] {
        GoodsImport::run(db, rows, [this](int sheetRow) {
            m_progress->setValue(sheetRow);
            // Keeps the window painted; clicks wait until the import is done.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    if (!imported) {
        m_progress->setValue(0);
        return;
    }
    m_progress->setValue(m_progress->maximum());
    try {
        GoodsStore::listInEntryOrder(db->qcpcx);
    } catch (const DbError &e) {
        // The goods are stored; only the list could not be shown again.
        Application::reportError(e.message(), this);
    }
    Prompter::instance()->info(QStringLiteral("导入成功！"), this);
    m_progress->setValue(0);
}

void TFormdyzl::setBusy(bool busy)
{
    m_import->setEnabled(!busy);
    m_back->setEnabled(!busy);
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
