/*
 * Shows an HTML file either through the desktop's handler or in a window of the program's own.
 * open tries the desktop first and falls back to showWindow, which reads the file before it
 * touches a window, makes the window on first use and reuses it while it stays open. The shared
 * state is g_window together with the window's helpFile property: the property holds the absolute
 * path last loaded and decides whether the content is set again.
 */
#include "helpdocument.h"

#include "prompter.h"
#include "shippedfiles.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace HelpDocument {

namespace {

// Turns null by itself when the window is deleted on closing, so the next showWindow makes a new
// one instead of using a dangling pointer.
QPointer<QWidget> g_window;

// A top-level window with a browser: links inside the document move within
// it, links to the web go to the desktop's browser.
QWidget *makeWindow(QWidget *parent)
{
    auto *w = new QWidget(parent ? parent->window() : nullptr, Qt::Window);
    w->setObjectName(QStringLiteral("helpWindow"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    auto *browser = new QTextBrowser(w);
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setOpenExternalLinks(true);
    browser->document()->setDocumentMargin(12);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), w);
    QObject::connect(close, &QShortcut::activated, w, &QWidget::close);

    QSize size(960, 720);
    // At most nine tenths of the free screen area, width and height apart: with 1000 x 700
    // available, 960 x 720 becomes 900 x 630.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    w->resize(size);
    return w;
}

// Puts the document into the window, titled with the document's own title.
void load(QWidget *w, const QString &file, const QString &html)
{
    auto *browser = w->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"));
    // Set before the HTML, so that relative image and link names are already looked up in the
    // file's own folder when the text is laid out.
    browser->setSearchPaths({ QFileInfo(file).absolutePath() });
    browser->setHtml(html);
    const QString title = browser->documentTitle().trimmed();
    w->setWindowTitle(title.isEmpty() ? QStringLiteral("帮助") : title);
    w->setProperty("helpFile", QFileInfo(file).absoluteFilePath());
}

} // namespace

QString defaultPath()
{
    return ShippedFiles::path(QString::fromLatin1(fileName));
}

bool open(const QString &path, QWidget *parent)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        return true;
    return showWindow(path, parent) != nullptr;
}

QWidget *showWindow(const QString &path, QWidget *parent)
{
    // Opened ahead of the window work: when this fails, a help window already open keeps its
    // document.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompter::instance()->warn(
            QStringLiteral("无法打开帮助文档：%1").arg(QDir::toNativeSeparators(path)), parent);
        return nullptr;
    }
    if (!g_window)
        g_window = makeWindow(parent);
    // The window open already keeps its place in the same document.
    if (g_window->property("helpFile").toString() != QFileInfo(path).absoluteFilePath())
        load(g_window, path, QString::fromUtf8(file.readAll()));
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

QWidget *window()
{
    return g_window;
}

} // namespace HelpDocument
