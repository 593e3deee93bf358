/*
 * Puts the template editor together: menus and toolbars, the page canvas in a scroll area, the
 * property panel beside it and a status row. The document object keeps the template, the selection
 * and the undo history; menu entries call it, and its signals come back to refresh the title, the
 * enabled actions and the status text. Opening, starting anew and closing first settle unsaved
 * changes. Both save commands end in one routine that diverts a save of the shipped template to
 * the operator's copy.
 */
#include "reportdesigner.h"

#include "designcanvas.h"
#include "modaldialog.h"
#include "privatefolder.h"
#include "prompter.h"
#include "reportdocument.h"
#include "reportpreview.h"
#include "reportpropertypanel.h"
#include "screenfit.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QUndoStack>

#include <cmath>

namespace {

const int zoomPercents[] = { 50, 75, 100, 125, 150, 200, 300 };

// Strips an action's text down to what action() compares: "打开(&O)..." becomes "打开(O)", of which
// the part before the bracket is then matched.
QString plain(QString text)
{
    text.remove(u'&');
    text.remove(QStringLiteral("..."));
    return text.trimmed();
}

QString templateFilter()
{
    return QStringLiteral("报表模板 (*.%1)").arg(QLatin1String(ReportTemplate::fileSuffix));
}

} // namespace

// The canvas and the panel start without a parent; the scroll areas take them over through
// setWidget, and the splitter takes the scroll areas, so the dialog ends up owning them all.
ReportDesigner::ReportDesigner(const ReportTemplate &tmpl, QWidget *parent)
    : QDialog(parent)
    , m_document(new ReportDocument(tmpl, this))
    , m_canvas(new DesignCanvas(m_document))
    , m_panel(new ReportPropertyPanel(m_document))
    , m_scroll(new QScrollArea)
    , m_status(new QLabel(this))
    , m_position(new QLabel(this))
{
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinMaxButtonsHint);

    auto *menuBar = new QMenuBar(this);
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *arrangeTools = new QToolBar(this);
    arrangeTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Must come before setZoom and updateActions below: it creates the zoom box and the actions
    // they work on, and neither tests for null.
    buildMenus(menuBar, tools, arrangeTools);

    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    auto *panelScroll = new QScrollArea;
    panelScroll->setWidget(m_panel);
    panelScroll->setWidgetResizable(true);
    panelScroll->setMinimumWidth(300);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_scroll);
    splitter->addWidget(panelScroll);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({ 900, 320 });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    layout->setMenuBar(menuBar);
    layout->addWidget(tools);
    layout->addWidget(arrangeTools);
    layout->addWidget(splitter, 1);
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(8, 0, 8, 0);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_position);
    layout->addLayout(statusRow);

    // The clean state flips on the first change after a save and again when undo returns to the
    // saved step, so the mark in the title follows both ways.
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this, &ReportDesigner::updateTitle);
    connect(m_document, &ReportDocument::selectionChanged, this, &ReportDesigner::updateActions);
    connect(m_document, &ReportDocument::changed, this, &ReportDesigner::updateActions);
    connect(m_canvas, &DesignCanvas::cursorMoved, this, &ReportDesigner::showStatus);
    connect(m_canvas, &DesignCanvas::itemActivated, m_panel, &ReportPropertyPanel::focusContent);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &ReportDesigner::updateActions);

    fitToScreen(this, QSize(1240, 860));
    setZoom(1.0);
    updateTitle();
    updateActions();
}

ReportDesigner::~ReportDesigner() = default;

// An empty key sequence leaves the entry without a shortcut. The dialog is the connection's
// context, so a slot that captures it is not called once it is destroyed.
QAction *ReportDesigner::menuAction(QMenu *menu,
                                    const QString &text,
                                    const QKeySequence &keys,
                                    const std::function<void()> &slot)
{
    QAction *action = menu->addAction(text);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

// The toolbars reuse the menus' QAction objects instead of making their own, so enabling or
// disabling one shows in both places.
void ReportDesigner::buildMenus(QMenuBar *bar, QToolBar *tools, QToolBar *arrangeTools)
{
    QMenu *file = bar->addMenu(QStringLiteral("文件(&F)"));
    QAction *create = menuAction(file, QStringLiteral("新建(&N)"), QKeySequence::New,
                                 [this] { newTemplate(); });
    QAction *open = menuAction(file, QStringLiteral("打开(&O)..."), QKeySequence::Open,
                               [this] { openTemplate(); });
    QAction *saveAction
        = menuAction(file, QStringLiteral("保存(&S)"), QKeySequence::Save, [this] { save(); });
    menuAction(file, QStringLiteral("另存为(&A)..."), QKeySequence::SaveAs, [this] { saveAs(); });
    m_restoreAction = menuAction(file, QStringLiteral("恢复默认模板(&R)..."), QKeySequence(),
                                 [this] { restoreDefault(); });
    file->addSeparator();
    QAction *page = menuAction(file, QStringLiteral("页面设置(&U)"), QKeySequence(), [this] {
        m_document->setSelection({});
        m_panel->focusPage();
    });
    QAction *previewAction = menuAction(file, QStringLiteral("预览(&V)"),
                                        QKeySequence(Qt::CTRL | Qt::Key_F2), [this] { preview(); });
    file->addSeparator();
    menuAction(file, QStringLiteral("关闭(&C)"), QKeySequence(), [this] { reject(); });

    QMenu *edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    // The undo stack itself enables these two and adds the step's name to their text, for example
    // "撤销 移动", so updateActions leaves them alone.
    QAction *undo = m_document->undoStack()->createUndoAction(this, QStringLiteral("撤销"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_document->undoStack()->createRedoAction(this, QStringLiteral("重做"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    QAction *cutAction
        = menuAction(edit, QStringLiteral("剪切(&T)"), QKeySequence::Cut, [this] { cut(); });
    QAction *copyAction
        = menuAction(edit, QStringLiteral("复制(&C)"), QKeySequence::Copy, [this] { copy(); });
    m_pasteAction
        = menuAction(edit, QStringLiteral("粘贴(&P)"), QKeySequence::Paste, [this] { paste(); });
    QAction *remove = menuAction(edit, QStringLiteral("删除(&D)"), QKeySequence::Delete,
                                 [this] { m_document->removeSelected(); });
    menuAction(edit, QStringLiteral("全选(&A)"), QKeySequence::SelectAll,
               [this] { m_document->selectAll(); });
    m_selectionActions = { cutAction, copyAction, remove };

    QMenu *insert = bar->addMenu(QStringLiteral("插入(&I)"));
    QList<QAction *> inserts;
    for (ReportItem::Type type :
         { ReportItem::Type::Text, ReportItem::Type::Field, ReportItem::Type::Memo,
           ReportItem::Type::Line, ReportItem::Type::Rect }) {
        inserts << menuAction(insert, ReportItem::typeCaption(type), QKeySequence(),
                              [this, type] { addItem(type); });
    }

    QMenu *arrange = bar->addMenu(QStringLiteral("排列(&A)"));
    const struct
    {
        const char *text;
        ReportDocument::Align how;
    } aligns[] = { { "左对齐", ReportDocument::Align::Left },
                   { "水平居中", ReportDocument::Align::HCenter },
                   { "右对齐", ReportDocument::Align::Right },
                   { "顶端对齐", ReportDocument::Align::Top },
                   { "垂直居中", ReportDocument::Align::VCenter },
                   { "底端对齐", ReportDocument::Align::Bottom },
                   { "同宽", ReportDocument::Align::SameWidth },
                   { "同高", ReportDocument::Align::SameHeight } };
    for (const auto &a : aligns) {
        // The lambda outlives this function and its table, so it captures a copy of the value, not
        // a reference to the entry.
        const ReportDocument::Align how = a.how;
        m_alignActions << menuAction(arrange, QString::fromUtf8(a.text), QKeySequence(),
                                     [this, how] { m_document->align(how); });
        if (how == ReportDocument::Align::Right || how == ReportDocument::Align::Bottom)
            arrange->addSeparator();
    }
    arrange->addSeparator();
    m_selectionActions << menuAction(arrange, QStringLiteral("移到最前"), QKeySequence(),
                                     [this] { m_document->bringToFront(); });
    m_selectionActions << menuAction(arrange, QStringLiteral("移到最后"), QKeySequence(),
                                     [this] { m_document->sendToBack(); });

    QMenu *view = bar->addMenu(QStringLiteral("视图(&V)"));
    menuAction(view, QStringLiteral("放大"), QKeySequence::ZoomIn,
               [this] { setZoom(m_canvas->zoom() * 1.25); });
    menuAction(view, QStringLiteral("缩小"), QKeySequence::ZoomOut,
               [this] { setZoom(m_canvas->zoom() / 1.25); });
    view->addSeparator();
    // The slot is empty because the three check entries act through toggled. They are checked
    // before that signal is connected, so setting them up does not call the canvas.
    QAction *grid = menuAction(view, QStringLiteral("显示网格"), QKeySequence(), [] {});
    grid->setCheckable(true);
    grid->setChecked(true);
    connect(grid, &QAction::toggled, m_canvas, &DesignCanvas::setGridVisible);
    QAction *snap = menuAction(view, QStringLiteral("对齐到网格"), QKeySequence(), [] {});
    snap->setCheckable(true);
    snap->setChecked(true);
    snap->setToolTip(QStringLiteral("拖动时按住 Alt 可临时不对齐"));
    connect(snap, &QAction::toggled, m_canvas, &DesignCanvas::setSnapToGrid);
    QAction *background = menuAction(view, QStringLiteral("显示底图"), QKeySequence(), [] {});
    background->setCheckable(true);
    background->setChecked(true);
    connect(background, &QAction::toggled, m_canvas, &DesignCanvas::setBackgroundVisible);

    tools->addAction(create);
    tools->addAction(open);
    tools->addAction(saveAction);
    tools->addSeparator();
    tools->addAction(undo);
    tools->addAction(redo);
    tools->addSeparator();
    tools->addAction(cutAction);
    tools->addAction(copyAction);
    tools->addAction(m_pasteAction);
    tools->addAction(remove);
    tools->addSeparator();
    tools->addAction(page);
    tools->addAction(previewAction);

    auto *insertLabel = new QLabel(QStringLiteral(" 插入："), arrangeTools);
    arrangeTools->addWidget(insertLabel);
    for (QAction *a : std::as_const(inserts))
        arrangeTools->addAction(a);
    arrangeTools->addSeparator();
    for (QAction *a : std::as_const(m_alignActions))
        arrangeTools->addAction(a);
    arrangeTools->addSeparator();
    arrangeTools->addWidget(new QLabel(QStringLiteral(" 显示比例："), arrangeTools));
    m_zoomBox = new QComboBox(arrangeTools);
    for (int p : zoomPercents)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(p), p);
    // activated is sent for the user's choice and not for the setCurrentIndex in setZoom, so the
    // two do not call each other in a loop.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { setZoom(m_zoomBox->itemData(index).toInt() / 100.0); });
    arrangeTools->addWidget(m_zoomBox);
}

// Gives the first match among the dialog's child actions, or null. A text matches up to its
// bracket, or when a space follows, as in undo and redo once they name a step.
QAction *ReportDesigner::action(const QString &text) const
{
    for (QAction *a : findChildren<QAction *>()) {
        const QString name = plain(a->text());
        if (name.section(u'(', 0, 0) == text || name.startsWith(text + u' '))
            return a;
    }
    return nullptr;
}

void ReportDesigner::setFields(const QList<ReportField> &fields)
{
    m_fields = fields;
    m_panel->setFields(fields);
}

// The page shows the first record, which is an empty one when there are no records; the preview
// later gets all the data.
void ReportDesigner::setPreviewData(const ReportData &data)
{
    m_previewData = data;
    m_canvas->setRecord(data.record(0));
}

// Reads the zoom back from the canvas, so the box shows what the canvas settled on. Zooming in
// from 125% asks for 1.25 * 1.25 = 1.5625; if the canvas takes it, that rounds to 156%, which is
// not in the list and is appended as a new entry.
void ReportDesigner::setZoom(double zoom)
{
    m_canvas->setZoom(zoom);
    const int percent = int(std::lround(m_canvas->zoom() * 100));
    int index = m_zoomBox->findData(percent);
    if (index < 0) {
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
        index = m_zoomBox->count() - 1;
    }
    m_zoomBox->setCurrentIndex(index);
}

// Gives each type its starting size in millimetres and its defaults, places it and hands it to the
// document, which selects it and returns its index.
int ReportDesigner::addItem(ReportItem::Type type)
{
    ReportItem item;
    item.type = type;
    QSizeF size(30, 6);
    switch (type) {
    case ReportItem::Type::Text:
        item.text = QStringLiteral("文本");
        break;
    case ReportItem::Type::Field:
        item.field = m_fields.isEmpty() ? QString() : m_fields.first().name;
        item.shrinkToFit = true;
        size = QSizeF(40, 6);
        break;
    case ReportItem::Type::Memo:
        item.text = QStringLiteral("多行文本");
        item.wordWrap = true;
        item.alignment = Qt::AlignLeft | Qt::AlignTop;
        size = QSizeF(60, 16);
        break;
    case ReportItem::Type::Line:
        size = QSizeF(50, 0);
        break;
    case ReportItem::Type::Rect:
        size = QSizeF(40, 20);
        break;
    }
    // In the middle of what the scroll area shows, on whole millimetres,
    // inside the printable area.
    const QRect visible(m_scroll->horizontalScrollBar()->value(),
                        m_scroll->verticalScrollBar()->value(), m_scroll->viewport()->width(),
                        m_scroll->viewport()->height());
    const QPointF centre = m_canvas->toMm(QPointF(visible.center()));
    const QSizeF area = m_document->reportTemplate().contentRect().size();
    // For a text item 30 wide on an area 190 wide, a centre at x = 187.4 gives round(172.4) = 172,
    // cut back to 190 - 30 = 160. The inner max holds the upper bound at 0 when the item is larger
    // than the area, as std::clamp needs a bound not below the lower one.
    const double x = std::clamp(std::round(centre.x() - size.width() / 2), 0.0,
                                std::max(0.0, area.width() - size.width()));
    const double y = std::clamp(std::round(centre.y() - size.height() / 2), 0.0,
                                std::max(0.0, area.height() - size.height()));
    item.box = QRectF(QPointF(x, y), size);
    const int index = m_document->addItem(item);
    m_canvas->setFocus();
    return index;
}

void ReportDesigner::copy()
{
    // With nothing selected copySelected gives null, and the clipboard keeps what it had.
    // Otherwise setMimeData takes ownership of the object.
    if (QMimeData *data = m_document->copySelected())
        QApplication::clipboard()->setMimeData(data);
}

void ReportDesigner::cut()
{
    // The copy has to come first, since removing empties the selection it reads.
    copy();
    m_document->removeSelected();
}

void ReportDesigner::paste()
{
    m_document->paste(QApplication::clipboard()->mimeData());
    m_canvas->setFocus();
}

// Absolute paths let writeTo compare them with its target even if the caller gave relative ones.
// An empty name stays empty, which writeTo and restoreDefault take to mean that there is no such
// file.
void ReportDesigner::setDefaultTemplate(const QString &shippedFile, const QString &userFile)
{
    m_shippedFile = shippedFile.isEmpty() ? QString() : QFileInfo(shippedFile).absoluteFilePath();
    m_userFile = userFile.isEmpty() ? QString() : QFileInfo(userFile).absoluteFilePath();
    updateTitle();
}

// Works on a copy of the template and touches the document after the save has succeeded, so a
// failure at any step leaves the document as it was. The user has been told the reason when this
// returns false.
bool ReportDesigner::writeTo(const QString &target)
{
    ReportTemplate tmpl = m_document->reportTemplate();
    QString error;
    QString path = target;
    // The redirection applies whether the shipped path comes from save or was picked in saveAs.
    // Unless both paths are set, the target is written as named.
    if (!m_shippedFile.isEmpty() && !m_userFile.isEmpty()
        && QFileInfo(target).absoluteFilePath() == m_shippedFile) {
        path = m_userFile;
        const QFileInfo copy(path);
        if (!makePrivateFolder(copy.absolutePath())) {
            Prompter::instance()->error(QStringLiteral("无法创建文件夹 %1")
                                            .arg(QDir::toNativeSeparators(copy.absolutePath())),
                                        this);
            return false;
        }
        // A background image beside the shipped template goes beside the
        // copy, under the same name, so the copy does not depend on where
        // the program lies.
        const QString image = tmpl.backgroundFile();
        const QString name = tmpl.background;
        // An absolute name does not depend on the template's folder, and one starting with ".."
        // would land outside the copy's folder, so neither is copied. A missing image does not
        // stop the save.
        if (!name.isEmpty() && QDir::isRelativePath(name) && !name.startsWith(QLatin1String(".."))
            && QFileInfo(image).isFile()) {
            const QString beside = copy.absoluteDir().filePath(name);
            // An image already beside the copy is kept, not overwritten. For "img/form.png" mkpath
            // first creates the folder "img" there, as QFile::copy does not.
            if (!QFileInfo::exists(beside)
                && (!QDir().mkpath(QFileInfo(beside).absolutePath())
                    || !QFile::copy(image, beside))) {
                Prompter::instance()->error(
                    QStringLiteral("无法复制底图 %1 到 %2")
                        .arg(QDir::toNativeSeparators(image), QDir::toNativeSeparators(beside)),
                    this);
                return false;
            }
            tmpl.filePath = path;
        }
    }
    if (!tmpl.save(path, &error)) {
        Prompter::instance()->error(error, this);
        return false;
    }
    // Saving may rewrite the background's name for the new folder.
    if (tmpl.background != m_document->reportTemplate().background) {
        const QString name = tmpl.background;
        // This is an undo step of its own and must be pushed before setSaved; pushed afterwards,
        // it would leave the document modified straight after the save.
        m_document->editPage([name](ReportTemplate &t) { t.background = name; },
                             QStringLiteral("底图位置"));
    }
    m_document->setSaved(tmpl.filePath);
    // Written last, because the change made by editPage leads to updateActions, which replaces the
    // status text.
    m_status->setText(QStringLiteral("已保存：%1").arg(QDir::toNativeSeparators(tmpl.filePath)));
    updateTitle();
    return true;
}

bool ReportDesigner::save()
{
    const QString path = m_document->reportTemplate().filePath;
    return path.isEmpty() ? saveAs() : writeTo(path);
}

bool ReportDesigner::saveAs()
{
    const QString current = m_document->reportTemplate().filePath;
    QString filter = templateFilter();
    QString path = Prompter::instance()->saveFileName(
        this, QStringLiteral("模板另存为"),
        current.isEmpty() ? QDir::home().filePath(QStringLiteral("新模板.hrt")) : current,
        templateFilter(), &filter);
    if (path.isEmpty())
        return false;
    // A name without any suffix gets one: "form" does, "form.v2" stays as typed. It is added
    // before mayReplace, so that the check sees the final name.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + QLatin1String(ReportTemplate::fileSuffix);
    if (!Prompter::instance()->mayReplace(path, this))
        return false;
    return writeTo(path);
}

// True means the caller may go on and drop the present document: nothing was changed, the user
// chose not to save, or the save worked. A failed save or a cancelled file dialog gives false.
bool ReportDesigner::maybeSave()
{
    if (!m_document->isModified())
        return true;
    if (!Prompter::instance()->ask(QStringLiteral("报表模板已修改，是否保存？"), this))
        return true;
    return save();
}

bool ReportDesigner::openTemplate()
{
    if (!maybeSave())
        return false;
    const QString current = m_document->reportTemplate().filePath;
    const QString path = Prompter::instance()->openFileName(
        this, QStringLiteral("打开报表模板"),
        current.isEmpty() ? QDir::homePath() : QFileInfo(current).path(), templateFilter());
    if (path.isEmpty())
        return false;
    QString error;
    // The file is read before the document is touched, so one that cannot be loaded leaves the
    // present template open.
    const std::optional<ReportTemplate> tmpl = ReportTemplate::load(path, &error);
    if (!tmpl) {
        Prompter::instance()->error(error, this);
        return false;
    }
    m_document->load(*tmpl);
    // Needed although load clears the history: cleanChanged is not sent when the stack was already
    // clean, and the new file name must still show.
    updateTitle();
    return true;
}

bool ReportDesigner::restoreDefault()
{
    if (m_userFile.isEmpty() || !QFileInfo::exists(m_userFile))
        return false;
    Prompter *prompter = Prompter::instance();
    if (!prompter->ask(QStringLiteral("恢复默认模板将删除修改过的模板 %1，改用程序自带的模板。"
                                      "是否继续？")
                           .arg(QDir::toNativeSeparators(m_userFile)),
                       this))
        return false;
    // Once the copy is removed the method reports success, even if the shipped template then
    // cannot be read.
    QFile copy(m_userFile);
    if (!copy.remove()) {
        prompter->error(QStringLiteral("无法删除模板文件 %1：%2")
                            .arg(QDir::toNativeSeparators(m_userFile), copy.errorString()),
                        this);
        return false;
    }
    QString error;
    std::optional<ReportTemplate> shipped = ReportTemplate::load(m_shippedFile, &error);
    if (!shipped) {
        // The copy is gone; the designer starts from nothing under the
        // shipped name, as when a template is missing.
        prompter->error(error, this);
        shipped = ReportTemplate();
        // With the shipped path kept, a later save is redirected by writeTo and creates a new
        // copy.
        shipped->filePath = m_shippedFile;
    }
    m_document->load(*shipped);
    m_document->setSaved(shipped->filePath);
    // Set after load, whose signals run updateActions and would overwrite the message.
    m_status->setText(QStringLiteral("已恢复默认模板"));
    updateTitle();
    return true;
}

void ReportDesigner::newTemplate()
{
    if (!maybeSave())
        return;
    m_document->load(ReportTemplate());
    m_document->setSaved(QString());
    updateTitle();
}

// Shows the template as it stands in the designer, unsaved changes included, with all the records.
void ReportDesigner::preview()
{
    ModalDialog dialog(new ReportPreview(m_document->reportTemplate(), m_previewData, this));
    dialog.exec();
}

// QDialog sends Escape and the window's close button here too. Not calling the base class keeps
// the dialog open when the user cancels or the save fails.
void ReportDesigner::reject()
{
    if (!maybeSave())
        return;
    QDialog::reject();
}

void ReportDesigner::updateTitle()
{
    const QString path = m_document->reportTemplate().filePath;
    const QString name = path.isEmpty() ? QStringLiteral("未命名") : QFileInfo(path).fileName();
    // Qt shows the [*] as a modification mark while windowModified is set and hides it otherwise.
    setWindowTitle(QStringLiteral("报表设计 - %1[*]").arg(name));
    setWindowModified(m_document->isModified());
    // The copy is looked up on disk each time, because a save may have created it and a restore
    // removed it.
    if (m_restoreAction)
        m_restoreAction->setEnabled(!m_userFile.isEmpty() && QFileInfo::exists(m_userFile));
}

// Runs on changes of the selection, the document or the clipboard, and replaces whatever the
// status line said before. Aligning needs a reference item and one to adjust, hence more than one
// selected.
void ReportDesigner::updateActions()
{
    const int selected = int(m_document->selection().size());
    for (QAction *a : std::as_const(m_selectionActions))
        a->setEnabled(selected > 0);
    for (QAction *a : std::as_const(m_alignActions))
        a->setEnabled(selected > 1);
    m_pasteAction->setEnabled(m_document->canPaste(QApplication::clipboard()->mimeData()));
    if (selected == 1) {
        const ReportItem &item = m_document->item(m_document->current());
        m_status->setText(QStringLiteral("%1  左 %2  上 %3  宽 %4  高 %5 毫米")
                              .arg(ReportItem::typeCaption(item.type))
                              .arg(item.box.x(), 0, 'f', 1)
                              .arg(item.box.y(), 0, 'f', 1)
                              .arg(item.box.width(), 0, 'f', 1)
                              .arg(item.box.height(), 0, 'f', 1));
    } else if (selected > 1) {
        m_status->setText(QStringLiteral("选中 %1 个项目").arg(selected));
    } else {
        m_status->setText(QStringLiteral("共 %1 个项目").arg(m_document->itemCount()));
    }
}

void ReportDesigner::showStatus(const QPointF &mm)
{
    m_position->setText(
        QStringLiteral("%1, %2 毫米").arg(mm.x(), 0, 'f', 1).arg(mm.y(), 0, 'f', 1));
}
