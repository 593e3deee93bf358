/*
 * Shows a prepared report page by page in a dialog and prints, saves, reopens and exports it.
 * Template, data and page number are the shared state: a page change goes through showPage(),
 * which hands the page to the view and refreshes the toolbar, and a zoom change through
 * applyZoom(), which turns the chosen mode into a factor for the view. Whatever replaces the
 * template or the data must call both. The toolbar has to be built before the first showPage(), as
 * that writes to its label and actions.
 */
#include "reportpreview.h"

#include "modaldialog.h"
#include "preparedreport.h"
#include "prompter.h"
#include "reportoutput.h"
#include "reportpageview.h"
#include "reportrenderer.h"
#include "screenfit.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>

#include <memory>
#include <vector>

namespace {

// Ascending order matters: zoomStep() walks the table and picks the nearest neighbour by position.
const int zoomPercents[] = { 25, 50, 75, 100, 125, 150, 200, 300, 400 };
// Negative, so that the combo box data of the fitting modes cannot equal a percentage.
constexpr int fitPageData = -1;
constexpr int fitWidthData = -2;

} // namespace

ReportPreview::ReportPreview(const ReportTemplate &tmpl, const ReportData &data, QWidget *parent)
    : QDialog(parent)
    , m_template(tmpl)
    , m_data(data)
    , m_name(tmpl.title)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , m_view(new ReportPageView)
    , m_scroll(new QScrollArea(this))
    , m_status(new QLabel(this))
{
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinMaxButtonsHint);
    setModal(true);
    m_printer->setPageLayout(m_template.pageLayout());
    // A page layout brings its own mode, so full page is set after it.
    m_printer->setFullPage(true);

    auto *bar = new QToolBar(this);
    buildToolBar(bar);
    // The scroll area becomes the parent of the view and deletes it.
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(8, 0, 8, 0);
    statusRow->addWidget(m_status, 1);
    layout->addLayout(statusRow);

    // Lets eventFilter() see the viewport's resizes, including those from scroll bars coming and
    // going.
    m_scroll->viewport()->installEventFilter(this);
    fitToScreen(this, QSize(980, 760));
    showPage();
    applyZoom();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildToolBar(QToolBar *bar)
{
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *print = bar->addAction(QStringLiteral("打印(&P)..."), this, &ReportPreview::print);
    print->setShortcut(QKeySequence::Print);
    bar->addAction(QStringLiteral("页面设置..."), this, &ReportPreview::pageSetup);
    bar->addAction(QStringLiteral("保存..."), this, &ReportPreview::saveReport);
    bar->addAction(QStringLiteral("打开..."), this, &ReportPreview::openReport);
    bar->addAction(QStringLiteral("导出PDF..."), this, &ReportPreview::exportPdf);
    bar->addAction(QStringLiteral("导出图片..."), this, &ReportPreview::exportImages);
    bar->addSeparator();

    m_first = bar->addAction(QStringLiteral("首页"), this, [this] { setCurrentPage(0); });
    m_previous
        = bar->addAction(QStringLiteral("上一页"), this, [this] { setCurrentPage(m_page - 1); });
    m_previous->setShortcut(QKeySequence(Qt::Key_PageUp));
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_pageLabel);
    m_next = bar->addAction(QStringLiteral("下一页"), this, [this] { setCurrentPage(m_page + 1); });
    m_next->setShortcut(QKeySequence(Qt::Key_PageDown));
    m_last
        = bar->addAction(QStringLiteral("末页"), this, [this] { setCurrentPage(pageCount() - 1); });
    bar->addSeparator();

    QAction *zoomOut = bar->addAction(QStringLiteral("缩小"), this, [this] { zoomStep(-1); });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->addItem(QStringLiteral("适合页面"), fitPageData);
    m_zoomBox->addItem(QStringLiteral("适合宽度"), fitWidthData);
    for (int p : zoomPercents)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(p), p);
    // Entry 1 is the fit to width. Setting the index from code does not emit activated(), so
    // zoomChosen() runs only on the operator's choice.
    m_zoomBox->setCurrentIndex(1);
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    bar->addWidget(m_zoomBox);
    QAction *zoomIn = bar->addAction(QStringLiteral("放大"), this, [this] { zoomStep(1); });
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    bar->addSeparator();

    m_findEdit = new QLineEdit(bar);
    m_findEdit->setPlaceholderText(QStringLiteral("查找内容"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(160);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::findNext);
    bar->addWidget(m_findEdit);
    QAction *find = bar->addAction(QStringLiteral("查找下一处"), this, &ReportPreview::findNext);
    find->setShortcut(QKeySequence::FindNext);
    // No button for this one: the action is added to the dialog itself, so its shortcut works
    // without a place in the toolbar.
    auto *focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, this, [this] {
        m_findEdit->setFocus();
        m_findEdit->selectAll();
    });
    addAction(focusFind);
    bar->addSeparator();
    bar->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
}

void ReportPreview::setDocumentName(const QString &name)
{
    m_name = name;
}

void ReportPreview::setCurrentPage(int page)
{
    // The buttons pass m_page - 1 and m_page + 1 unchecked and rely on this limit: with 3 pages, 3
    // becomes 2 and -1 becomes 0.
    const int target = std::clamp(page, 0, pageCount() - 1);
    if (target == m_page)
        return;
    m_page = target;
    showPage();
}

void ReportPreview::showPage()
{
    m_view->setPage(m_template, m_data.record(m_page));
    // setPage() has cleared the highlights, so the hit is marked again when its page comes back
    // into view.
    if (m_hitPage == m_page && m_hitItem >= 0)
        m_view->setHighlights({ m_hitItem });
    m_view->resize(m_view->sizeHint());
    updateActions();
}

void ReportPreview::updateActions()
{
    m_pageLabel->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(m_page + 1).arg(pageCount()));
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    // m_page counts from 0: on the last of 3 pages, 2 + 1 < 3 is false and both forward buttons go
    // grey.
    m_next->setEnabled(m_page + 1 < pageCount());
    m_last->setEnabled(m_page + 1 < pageCount());
}

void ReportPreview::setZoom(Zoom mode, int percent)
{
    m_zoomMode = mode;
    // The same limits as in ReportPageView::setZoom(), 0.1 to 8.0, in percent.
    m_percent = std::clamp(percent, 10, 800);
    int index = -1;
    if (mode == Zoom::FitPage)
        index = m_zoomBox->findData(fitPageData);
    else if (mode == Zoom::FitWidth)
        index = m_zoomBox->findData(fitWidthData);
    else
        index = m_zoomBox->findData(m_percent);
    // Only a percentage can be missing from the box; 110, say, is appended once at the end and
    // found there from then on.
    if (index < 0) {
        m_zoomBox->addItem(QStringLiteral("%1%").arg(m_percent), m_percent);
        index = m_zoomBox->count() - 1;
    }
    m_zoomBox->setCurrentIndex(index);
    applyZoom();
}

double ReportPreview::zoomFactor() const
{
    return m_view->zoom();
}

void ReportPreview::zoomChosen(int index)
{
    const int value = m_zoomBox->itemData(index).toInt();
    if (value == fitPageData)
        setZoom(Zoom::FitPage);
    else if (value == fitWidthData)
        setZoom(Zoom::FitWidth);
    else
        setZoom(Zoom::Percent, value);
}

void ReportPreview::zoomStep(int direction)
{
    // The view's real factor counts, also a fitted one: 1.2196 is rounded to 122, so zooming in
    // gives 125 and zooming out 100.
    const int now = int(std::lround(zoomFactor() * 100));
    int next = direction > 0 ? zoomPercents[std::size(zoomPercents) - 1] : zoomPercents[0];
    for (int p : zoomPercents) {
        // Going up, the first larger entry ends the search; going down, each smaller one replaces
        // the one before, and the last stays. With none beyond, the end of the table set above
        // holds.
        if (direction > 0 && p > now) {
            next = p;
            break;
        }
        if (direction < 0 && p < now)
            next = p;
    }
    setZoom(Zoom::Percent, next);
}

void ReportPreview::applyZoom()
{
    const QSize room = m_scroll->viewport()->size();
    QSize available = room;
    // Keeps room for the vertical scroll bar, so that its appearing does not push the paper out of
    // the width.
    if (m_zoomMode == Zoom::FitWidth)
        available.rwidth() -= m_scroll->verticalScrollBar()->sizeHint().width();
    switch (m_zoomMode) {
    case Zoom::FitPage:
        m_view->setZoom(m_view->fitZoom(room, true));
        break;
    case Zoom::FitWidth:
        m_view->setZoom(m_view->fitZoom(available, false));
        break;
    case Zoom::Percent:
        m_view->setZoom(m_percent / 100.0);
        break;
    }
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The fitting zooms follow the room the page has.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize
        && m_zoomMode != Zoom::Percent)
        applyZoom();
    // The event is passed on, as the viewport still has to handle its resize.
    return QDialog::eventFilter(watched, event);
}

// Searches, ignoring case, the text each item has with the page's record, item by item and then
// page by page, going on at the first page after the last. A hit turns to its page, marks the item
// and scrolls to it; without one the old mark is removed. Empty text changes nothing.
bool ReportPreview::find(const QString &text)
{
    if (text.isEmpty())
        return false;
    // The search goes on after the last hit, even when another page has been turned to or the text
    // has changed; without a hit to go on from, it begins at the page shown.
    int page = m_hitPage >= 0 ? m_hitPage : m_page;
    int item = m_hitPage >= 0 ? m_hitItem + 1 : 0;
    // Every item of every page once, starting after the last hit.
    const int pages = pageCount();
    const int items = int(m_template.items.size());
    // One step more than there are items in all, so the round comes back to the last hit and a
    // sole match is found again: 2 pages of 3 items make at most 7 steps.
    for (int n = 0; n <= pages * items; ++n) {
        if (item >= items) {
            item = 0;
            page = (page + 1) % pages;
        }
        if (items == 0)
            break;
        const ReportItem &candidate = m_template.items[item];
        if (ReportRenderer::itemText(candidate, m_data.record(page))
                .contains(text, Qt::CaseInsensitive)) {
            // Hit and page are set before showPage(), which reads them to mark the item.
            m_hitPage = page;
            m_hitItem = item;
            m_page = page;
            showPage();
            // The same scale and origin as in ReportPageView::paintEvent(), so the box comes out
            // in the view's coordinates.
            ReportPaint paint;
            paint.scale = m_view->scale();
            paint.origin = QPointF(ReportPageView::desk, ReportPageView::desk);
            const QRectF box = ReportRenderer::itemRect(m_template, candidate, paint);
            // Half the box plus 40 pixels as margin around its centre asks for the whole box with
            // some space around it.
            m_scroll->ensureVisible(int(box.center().x()), int(box.center().y()),
                                    int(box.width() / 2) + 40, int(box.height() / 2) + 40);
            m_status->setText(QStringLiteral("第 %1 页找到“%2”").arg(page + 1).arg(text));
            return true;
        }
        ++item;
    }
    m_hitPage = m_hitItem = -1;
    m_view->setHighlights({});
    m_status->setText(QStringLiteral("找不到“%1”").arg(text));
    return false;
}

void ReportPreview::findNext()
{
    find(m_findEdit->text().trimmed());
}

QString ReportPreview::suggestedFile(const QString &suffix) const
{
    QString base = m_name.isEmpty() ? QStringLiteral("报表") : m_name;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // Characters that Windows refuses in file names, and control characters, become underscores:
    // A/B:C gives A_B_C.pdf.
    for (QChar &c : base) {
        if (forbidden.contains(c) || c.unicode() < 32)
            c = u'_';
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QDir(dir).filePath(base + u'.' + suffix);
}

bool ReportPreview::exportPdf()
{
    QString filter = QStringLiteral("PDF 文件 (*.pdf)");
    QString path = Prompter::instance()->saveFileName(
        this, QStringLiteral("导出PDF"), suggestedFile(QStringLiteral("pdf")), filter, &filter);
    if (path.isEmpty())
        return false;
    // The ending is added before mayReplace(), so the question concerns the file that is really
    // written.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    if (!Prompter::instance()->mayReplace(path, this))
        return false;
    QString error;
    if (!ReportOutput::exportPdf(m_template, m_data, path, m_name, &error)) {
        Prompter::instance()->error(error, this);
        return false;
    }
    m_status->setText(QStringLiteral("已导出：%1").arg(QDir::toNativeSeparators(path)));
    Prompter::instance()->info(
        QStringLiteral("已导出PDF文件：%1").arg(QDir::toNativeSeparators(path)), this);
    return true;
}

bool ReportPreview::saveReport()
{
    QString filter = QStringLiteral("报表文件 (*.hrp)");
    QString path = Prompter::instance()->saveFileName(
        this, QStringLiteral("保存报表"),
        suggestedFile(QString::fromLatin1(PreparedReport::fileSuffix)), filter, &filter);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + QString::fromLatin1(PreparedReport::fileSuffix);
    if (!Prompter::instance()->mayReplace(path, this))
        return false;
    QString error;
    // Template, data and name go together, the three that openReport() takes back; a layout
    // changed in pageSetup() is part of the template.
    if (!PreparedReport::save(path, { m_template, m_data, m_name }, &error)) {
        Prompter::instance()->error(error, this);
        return false;
    }
    m_status->setText(QStringLiteral("已保存：%1").arg(QDir::toNativeSeparators(path)));
    return true;
}

bool ReportPreview::openReport()
{
    const QString path = Prompter::instance()->openFileName(
        this, QStringLiteral("打开报表"), QString(), QStringLiteral("报表文件 (*.hrp)"));
    if (path.isEmpty())
        return false;
    QString error;
    auto contents = PreparedReport::load(path, &error);
    // The present report is left untouched until the load has succeeded.
    if (!contents) {
        Prompter::instance()->error(error, this);
        return false;
    }
    m_template = contents->reportTemplate;
    m_data = contents->data;
    m_name = contents->title;
    // Set directly, since setCurrentPage() returns early when the number stays the same and the
    // new contents would not be shown.
    m_page = 0;
    // The old hit indexes the former report; cleared before showPage(), it cannot be marked in the
    // new one.
    m_hitPage = -1;
    m_hitItem = -1;
    m_view->setHighlights({});
    showPage();
    applyZoom();
    m_status->setText(QStringLiteral("已打开：%1").arg(QDir::toNativeSeparators(path)));
    return true;
}

bool ReportPreview::exportImages()
{
    QString filter = QStringLiteral("PNG 图片 (*.png)");
    QString path = Prompter::instance()->saveFileName(
        this, QStringLiteral("导出图片"), suggestedFile(QStringLiteral("png")), filter, &filter);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    // One file per page: the first under the chosen name, then name-2.png, ...
    const QFileInfo info(path);
    // completeBaseName() drops only the last ending: a.b.png continues with a.b-2.png.
    QStringList files;
    for (int page = 0; page < pageCount(); ++page) {
        files << (page == 0 ? path
                            : info.dir().filePath(QStringLiteral("%1-%2.%3")
                                                      .arg(info.completeBaseName())
                                                      .arg(page + 1)
                                                      .arg(info.suffix())));
    }
    QStringList existing;
    for (const QString &file : std::as_const(files)) {
        if (QFileInfo::exists(file))
            existing << QDir::toNativeSeparators(file);
    }
    // When just the chosen file exists, the usual question is enough; any other existing page file
    // leads to one question that lists them all.
    if (existing == QStringList { QDir::toNativeSeparators(path) }) {
        if (!Prompter::instance()->mayReplace(path, this))
            return false;
    } else if (!existing.isEmpty()
               && !Prompter::instance()->ask(
                   QStringLiteral("以下文件已经存在，要覆盖吗？\n%1").arg(existing.join(u'\n')),
                   this, QStringLiteral("询问"))) {
        return false;
    }
    // Every page is written beside its file first; the files are replaced
    // only when all pages are written, so a failure leaves the old ones whole.
    std::vector<std::unique_ptr<QSaveFile>> outputs;
    // QSaveFile can be neither copied nor moved, hence the pointers. An early return from this
    // loop destroys them uncommitted, which discards what was written.
    for (int page = 0; page < pageCount(); ++page) {
        auto out = std::make_unique<QSaveFile>(files.at(page));
        const QImage image = ReportOutput::pageImage(m_template, m_data.record(page), 200);
        if (!out->open(QIODevice::WriteOnly) || !image.save(out.get(), "PNG")) {
            Prompter::instance()->error(QStringLiteral("无法写入图片文件：%1")
                                            .arg(QDir::toNativeSeparators(files.at(page))),
                                        this);
            return false;
        }
        outputs.push_back(std::move(out));
    }
    QStringList written;
    for (auto &out : outputs) {
        if (!out->commit()) {
            Prompter::instance()->error(
                QStringLiteral("无法写入图片文件：%1\n%2")
                    .arg(QDir::toNativeSeparators(out->fileName()), out->errorString()),
                this);
            return false;
        }
        written << QDir::toNativeSeparators(out->fileName());
    }
    m_status->setText(QStringLiteral("已导出：%1").arg(written.join(QStringLiteral("，"))));
    Prompter::instance()->info(
        QStringLiteral("已导出图片文件：%1").arg(written.join(QStringLiteral("\n"))), this);
    return true;
}

bool ReportPreview::print()
{
    m_printer->setDocName(m_name);
    // Set again because pageSetup() may have given the printer a layout with another mode.
    m_printer->setFullPage(true);
    ModalDialog dialog(new QPrintDialog(m_printer.get(), this));
    dialog->setWindowTitle(QStringLiteral("打印"));
    // Pages count from 1 in the dialog. It stores the chosen range in m_printer, where
    // ReportOutput::print() reads it.
    dialog->setMinMax(1, pageCount());
    dialog->setFromTo(1, pageCount());
    if (!dialog.exec())
        return false;
    ReportOutput::print(m_printer.get(), m_template, m_data);
    m_status->setText(QStringLiteral("已送往打印机：%1").arg(m_printer->printerName()));
    return true;
}

void ReportPreview::pageSetup()
{
    // The dialog starts from the report's own layout, whatever a print dialog has changed on the
    // printer in the meantime.
    m_printer->setPageLayout(m_template.pageLayout());
    ModalDialog dialog(new QPageSetupDialog(m_printer.get(), this));
    dialog->setWindowTitle(QStringLiteral("页面设置"));
    if (!dialog.exec())
        return;
    // Only an accepted dialog reaches the template. Paper and margins may be new, so the page is
    // shown and the zoom worked out again.
    m_template.setPageLayout(m_printer->pageLayout());
    showPage();
    applyZoom();
}
