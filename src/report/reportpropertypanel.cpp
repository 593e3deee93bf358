/*
 * Connects two form pages, one for report items and one for page settings, to a ReportDocument in
 * both directions. A user's change goes from a widget's signal through editItems or editPage,
 * which hand the document a small function to apply, a caption and a key. The document's changed
 * and selectionChanged signals lead back to refresh, which picks the page and copies the stored
 * values into the widgets. The two paths meet in m_updating: while it is set the edit functions
 * return at once, so values written by a refresh are not taken for edits.
 */
#include "reportpropertypanel.h"

#include "prompter.h"
#include "reportdocument.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <cmath>

namespace {

// The order must match the captions of the two alignment boxes, because a box's index is used
// directly as an index into these lists and alignIndex gives the index back.
const Qt::Alignment horizontal[] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
const Qt::Alignment vertical[] = { Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom };

// Returns the position of the first flag in the list that the alignment contains. AlignRight |
// AlignVCenter gives 2 in the horizontal list and 1 in the vertical one. With no flag of the list
// set the result is 0, so left or top is shown.
int alignIndex(Qt::Alignment a, const Qt::Alignment (&list)[3])
{
    for (int k = 0; k < 3; ++k) {
        if (a & list[k])
            return k;
    }
    return 0;
}

// Leaves the box alone when it already holds the value to within 0.005. A larger difference is
// written and rounded by the box to its own decimals, so 12.34 shows as 12.3 in a box with one
// decimal.
void setSpin(QDoubleSpinBox *box, double value)
{
    if (std::abs(box->value() - value) > 0.005)
        box->setValue(value);
}

// setText moves the cursor to the end, so equal text is not written again. Otherwise a refresh
// caused by typing in the middle of a line would throw the cursor to its end.
void setLine(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// The caption shown for an empty font family. Filling, comparing and reading the font box all use
// this one string, and the font handler turns it back into an empty family.
QString defaultFont()
{
    return QStringLiteral("（默认字体）");
}

} // namespace

ReportPropertyPanel::ReportPropertyPanel(ReportDocument *document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
    , m_stack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // The order of the pages counts: refresh selects the item page as index 0 and the page
    // settings as index 1.
    m_stack->addWidget(buildItemPage());
    m_stack->addWidget(buildPagePage());
    layout->addWidget(m_stack);
    layout->addStretch(1);
    connect(m_document, &ReportDocument::changed, this, &ReportPropertyPanel::refresh);
    connect(m_document, &ReportDocument::selectionChanged, this, &ReportPropertyPanel::refresh);
    // The signals only report later changes, so the first state is fetched here. It has to come
    // after both pages are built, as refresh writes into their widgets.
    refresh();
}

// Makes a spin box for millimetres with one decimal. Without keyboard tracking the value is
// reported when the entry is finished, so typing 120 makes one edit and not three for 1, 12 and
// 120.
QDoubleSpinBox *ReportPropertyPanel::mmBox(double minimum, double maximum)
{
    auto *box = new QDoubleSpinBox(this);
    box->setRange(minimum, maximum);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" 毫米"));
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    return box;
}

// Creates the rows for all item types at once; refreshItem later hides those that do not suit the
// current item. Ranges and entries are set before the signals are connected, so that filling a
// widget does not count as an edit.
QWidget *ReportPropertyPanel::buildItemPage()
{
    auto *page = new QWidget(this);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    m_itemForm = new QFormLayout;
    outer->addLayout(m_itemForm);
    outer->addStretch(1);
    m_itemForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_kind = new QLabel(page);
    QFont bold = m_kind->font();
    bold.setBold(true);
    m_kind->setFont(bold);
    m_itemForm->addRow(QStringLiteral("项目："), m_kind);

    m_text = new QPlainTextEdit(page);
    m_text->setTabChangesFocus(true);
    m_text->setFixedHeight(80);
    // textChanged also comes when refreshItem calls setPlainText, and there the check in editItems
    // stops it. The edit function carries its own copy of the text and does not read the widget
    // when it is applied.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_text->toPlainText();
        editItems("text", [text](ReportItem &item) { item.text = text; });
    });
    m_itemForm->addRow(QStringLiteral("文本："), m_text);

    m_insertField = new QComboBox(page);
    // Entry 0 is the prompt and inserts nothing. The signal activated comes from the user alone,
    // so going back to entry 0 below does not call this again, and the same field can be chosen
    // twice in a row.
    connect(m_insertField, &QComboBox::activated, this, [this](int index) {
        if (index <= 0)
            return;
        // The name goes in at the cursor, in the bracket form that ReportRenderer::itemText
        // replaces: a field called code becomes [code]. The insertion fires textChanged, and that
        // handler stores the new text.
        m_text->insertPlainText(
            QStringLiteral("[%1]").arg(m_insertField->itemData(index).toString()));
        m_insertField->setCurrentIndex(0);
        m_text->setFocus();
    });
    m_itemForm->addRow(QStringLiteral("插入字段："), m_insertField);

    m_field = new QComboBox(page);
    // Editable so that a field missing from the list can be named by hand. NoInsert keeps Return
    // from adding the typed text as an entry, which would have no field name as its data.
    m_field->setEditable(true);
    m_field->setInsertPolicy(QComboBox::NoInsert);
    connect(m_field, &QComboBox::currentTextChanged, this, &ReportPropertyPanel::fieldEdited);
    m_itemForm->addRow(QStringLiteral("字段："), m_field);

    m_prefix = new QLineEdit(page);
    // textEdited is not sent for setText, so filling the line in a refresh does not reach this
    // handler at all.
    connect(m_prefix, &QLineEdit::textEdited, this, [this](const QString &text) {
        editItems("prefix", [text](ReportItem &item) { item.prefix = text; });
    });
    m_itemForm->addRow(QStringLiteral("前缀："), m_prefix);
    m_suffix = new QLineEdit(page);
    connect(m_suffix, &QLineEdit::textEdited, this, [this](const QString &text) {
        editItems("suffix", [text](ReportItem &item) { item.suffix = text; });
    });
    m_itemForm->addRow(QStringLiteral("后缀："), m_suffix);

    m_font = new QComboBox(page);
    m_font->setEditable(true);
    m_font->setInsertPolicy(QComboBox::NoInsert);
    // Filled before the connection below, because the first entry added to an empty box becomes
    // current and changes its text.
    m_font->addItem(defaultFont());
    m_font->addItems(QFontDatabase::families(QFontDatabase::SimplifiedChinese));
    connect(m_font, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // The caption for the default font is stored as an empty family, which itemFont in the
        // renderer answers with its fallback list.
        const QString family = text == defaultFont() ? QString() : text.trimmed();
        editItems("font", [family](ReportItem &item) { item.fontFamily = family; });
    });
    m_itemForm->addRow(QStringLiteral("字体："), m_font);

    m_size = new QDoubleSpinBox(page);
    // This raises the box from its initial 0 to 4. It is done before the connection, where it
    // would count as an edit.
    m_size->setRange(4, 200);
    m_size->setDecimals(1);
    m_size->setSingleStep(0.5);
    m_size->setSuffix(QStringLiteral(" 磅"));
    m_size->setKeyboardTracking(false);
    connect(m_size, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editItems("size", [v](ReportItem &item) { item.fontSize = v; }); });
    m_bold = new QCheckBox(QStringLiteral("粗体"), page);
    connect(m_bold, &QCheckBox::toggled, this,
            [this](bool on) { editItems("bold", [on](ReportItem &item) { item.bold = on; }); });
    auto *sizeRow = new QHBoxLayout;
    // The form knows this row by its layout, so the layout is kept for setRowVisible.
    m_sizeRow = sizeRow;
    sizeRow->addWidget(m_size, 1);
    sizeRow->addWidget(m_bold);
    m_itemForm->addRow(QStringLiteral("字号："), sizeRow);

    m_hAlign = new QComboBox(page);
    m_hAlign->addItems({ QStringLiteral("靠左"), QStringLiteral("居中"), QStringLiteral("靠右") });
    m_vAlign = new QComboBox(page);
    m_vAlign->addItems({ QStringLiteral("靠上"), QStringLiteral("居中"), QStringLiteral("靠下") });
    // Horizontal and vertical alignment are one value in the item, so both boxes are read
    // whichever was used: indexes 2 and 1 give AlignRight | AlignVCenter. With several items
    // selected, changing one direction therefore also sets the other to what its box shows. An
    // index of -1 counts as 0.
    auto alignEdited = [this] {
        const Qt::Alignment a = horizontal[std::max(0, m_hAlign->currentIndex())]
            | vertical[std::max(0, m_vAlign->currentIndex())];
        editItems("align", [a](ReportItem &item) { item.alignment = a; });
    };
    connect(m_hAlign, &QComboBox::activated, this, alignEdited);
    connect(m_vAlign, &QComboBox::activated, this, alignEdited);
    auto *alignRow = new QHBoxLayout;
    m_alignRow = alignRow;
    alignRow->addWidget(m_hAlign);
    alignRow->addWidget(m_vAlign);
    m_itemForm->addRow(QStringLiteral("对齐："), alignRow);

    m_wrap = new QCheckBox(QStringLiteral("自动换行"), page);
    connect(m_wrap, &QCheckBox::toggled, this,
            [this](bool on) { editItems("wrap", [on](ReportItem &item) { item.wordWrap = on; }); });
    m_shrink = new QCheckBox(QStringLiteral("缩小字体以适应"), page);
    connect(m_shrink, &QCheckBox::toggled, this, [this](bool on) {
        editItems("shrink", [on](ReportItem &item) { item.shrinkToFit = on; });
    });
    auto *flowRow = new QHBoxLayout;
    m_flowRow = flowRow;
    flowRow->addWidget(m_wrap);
    flowRow->addWidget(m_shrink);
    m_itemForm->addRow(QStringLiteral("排版："), flowRow);

    m_lineWidth = new QDoubleSpinBox(page);
    // A width of 0 is allowed and gives a hairline, since the renderer then uses a pen of width 0.
    m_lineWidth->setRange(0, 5);
    m_lineWidth->setDecimals(2);
    m_lineWidth->setSingleStep(0.05);
    m_lineWidth->setSuffix(QStringLiteral(" 毫米"));
    m_lineWidth->setKeyboardTracking(false);
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editItems("lineWidth", [v](ReportItem &item) { item.lineWidth = v; });
    });
    m_itemForm->addRow(QStringLiteral("线宽："), m_lineWidth);

    // Positions count from the corner of the content area, so negative values let an item reach
    // into the margins. Width and height cannot be negative.
    m_x = mmBox(-500, 2000);
    m_y = mmBox(-500, 2000);
    m_w = mmBox(0, 2000);
    m_h = mmBox(0, 2000);
    // The rectangle is replaced as a whole from all four boxes, so the values that were not
    // touched are written again as the boxes show them. This suits a single item only, and
    // refreshItem disables the boxes for larger selections.
    auto boxEdited = [this] {
        const QRectF box(m_x->value(), m_y->value(), m_w->value(), m_h->value());
        editItems("box", [box](ReportItem &item) { item.box = box; });
    };
    for (QDoubleSpinBox *b : { m_x, m_y, m_w, m_h })
        connect(b, &QDoubleSpinBox::valueChanged, this, boxEdited);
    m_itemForm->addRow(QStringLiteral("左："), m_x);
    m_itemForm->addRow(QStringLiteral("上："), m_y);
    m_itemForm->addRow(QStringLiteral("宽："), m_w);
    m_itemForm->addRow(QStringLiteral("高："), m_h);
    return page;
}

QWidget *ReportPropertyPanel::buildPagePage()
{
    auto *page = new QWidget(this);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pageForm = new QFormLayout;
    outer->addLayout(m_pageForm);
    outer->addStretch(1);
    m_pageForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto *heading = new QLabel(QStringLiteral("页面设置"), page);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_pageForm->addRow(heading);

    m_title = new QLineEdit(page);
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        editPage("title", [text](ReportTemplate &t) { t.title = text; });
    });
    m_pageForm->addRow(QStringLiteral("标题："), m_title);

    m_paper = new QComboBox(page);
    // The caption is what the user reads; the name is kept as the entry's data, is what the
    // template stores, and is what refreshPage looks up.
    for (const QString &name : ReportTemplate::paperNames())
        m_paper->addItem(ReportTemplate::paperCaption(name), name);
    connect(m_paper, &QComboBox::activated, this, [this](int index) {
        const QString name = m_paper->itemData(index).toString();
        editPage("paper", [name](ReportTemplate &t) {
            // Custom paper starts with the size of the paper in use, so switching does not change
            // the page. The size must be read before the new name is set, while paperSize still
            // answers for the old paper. customSize is held as for portrait, so a landscape page
            // of 297 x 210 is stored as 210 x 297.
            if (name == QLatin1String("Custom")) {
                QSizeF size = t.paperSize();
                if (t.orientation == QPageLayout::Landscape)
                    size.transpose();
                t.customSize = size;
            }
            t.paper = name;
        });
    });
    m_pageForm->addRow(QStringLiteral("纸张："), m_paper);
    m_paperWidth = mmBox(20, 2000);
    m_paperHeight = mmBox(20, 2000);
    // The boxes show the sheet as it lies, while customSize is kept as for portrait. In landscape,
    // 300 wide and 200 high is therefore stored as 200 x 300.
    auto sizeEdited = [this] {
        const QSizeF size(m_paperWidth->value(), m_paperHeight->value());
        editPage("paperSize", [size](ReportTemplate &t) {
            t.customSize = t.orientation == QPageLayout::Landscape ? size.transposed() : size;
        });
    };
    connect(m_paperWidth, &QDoubleSpinBox::valueChanged, this, sizeEdited);
    connect(m_paperHeight, &QDoubleSpinBox::valueChanged, this, sizeEdited);
    m_pageForm->addRow(QStringLiteral("纸宽："), m_paperWidth);
    m_pageForm->addRow(QStringLiteral("纸高："), m_paperHeight);

    m_orientation = new QComboBox(page);
    m_orientation->addItems({ QStringLiteral("纵向"), QStringLiteral("横向") });
    connect(m_orientation, &QComboBox::activated, this, [this](int index) {
        // Index 1 is landscape, in the order of the captions above; refreshPage relies on the same
        // order.
        const auto o = index == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
        editPage("orientation", [o](ReportTemplate &t) { t.orientation = o; });
    });
    m_pageForm->addRow(QStringLiteral("方向："), m_orientation);

    m_marginLeft = mmBox(0, 200);
    m_marginTop = mmBox(0, 200);
    m_marginRight = mmBox(0, 200);
    m_marginBottom = mmBox(0, 200);
    // The margins are replaced together from the four boxes, and the same function serves all of
    // them.
    auto marginsEdited = [this] {
        const QMarginsF m(m_marginLeft->value(), m_marginTop->value(), m_marginRight->value(),
                          m_marginBottom->value());
        editPage("margins", [m](ReportTemplate &t) { t.margins = m; });
    };
    for (QDoubleSpinBox *b : { m_marginLeft, m_marginTop, m_marginRight, m_marginBottom })
        connect(b, &QDoubleSpinBox::valueChanged, this, marginsEdited);
    m_pageForm->addRow(QStringLiteral("左边距："), m_marginLeft);
    m_pageForm->addRow(QStringLiteral("上边距："), m_marginTop);
    m_pageForm->addRow(QStringLiteral("右边距："), m_marginRight);
    m_pageForm->addRow(QStringLiteral("下边距："), m_marginBottom);

    // The offset may be negative to move the print left or up. ReportRenderer::itemRect adds it
    // only when painting on paper.
    m_offsetX = mmBox(-50, 50);
    m_offsetY = mmBox(-50, 50);
    auto offsetEdited = [this] {
        const QPointF o(m_offsetX->value(), m_offsetY->value());
        editPage("offset", [o](ReportTemplate &t) { t.printOffset = o; });
    };
    connect(m_offsetX, &QDoubleSpinBox::valueChanged, this, offsetEdited);
    connect(m_offsetY, &QDoubleSpinBox::valueChanged, this, offsetEdited);
    m_offsetX->setToolTip(QStringLiteral("打印到纸上时整体右移的距离（负数左移），用于对准套打纸"));
    m_offsetY->setToolTip(QStringLiteral("打印到纸上时整体下移的距离（负数上移），用于对准套打纸"));
    m_pageForm->addRow(QStringLiteral("打印偏移 X："), m_offsetX);
    m_pageForm->addRow(QStringLiteral("打印偏移 Y："), m_offsetY);

    m_background = new QLineEdit(page);
    // The path is not typed but set by chooseBackground or removed by the clear button; this line
    // only displays it.
    m_background->setReadOnly(true);
    m_background->setPlaceholderText(QStringLiteral("（无）"));
    m_background->setToolTip(QStringLiteral("套打纸的扫描图，只在设计和预览时显示，不会打印"));
    auto *choose = new QPushButton(QStringLiteral("选择..."), page);
    connect(choose, &QPushButton::clicked, this, &ReportPropertyPanel::chooseBackground);
    m_backgroundClear = new QPushButton(QStringLiteral("清除"), page);
    connect(m_backgroundClear, &QPushButton::clicked, this,
            [this] { editPage("background", [](ReportTemplate &t) { t.background.clear(); }); });
    auto *backgroundRow = new QHBoxLayout;
    backgroundRow->addWidget(choose);
    backgroundRow->addWidget(m_backgroundClear);
    backgroundRow->addStretch(1);
    m_pageForm->addRow(QStringLiteral("底图："), m_background);
    m_pageForm->addRow(QString(), backgroundRow);
    auto *hint = new QLabel(QStringLiteral("项目的位置从左、上边距算起。"), page);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #666;"));
    m_pageForm->addRow(hint);
    return page;
}

// Fills both field boxes anew. Clearing and refilling changes the text of m_field, which would
// assign another field to the selected items, so m_updating is set meanwhile. The refresh at the
// end brings the current item's own field back into the box.
void ReportPropertyPanel::setFields(const QList<ReportField> &fields)
{
    m_fields = fields;
    // The earlier value is put back afterwards, not simply false, so the flag survives when a
    // caller had already set it.
    const bool was = m_updating;
    m_updating = true;
    m_field->clear();
    m_insertField->clear();
    // Has to be the first entry added after clearing, because the insert handler treats index 0 as
    // the prompt.
    m_insertField->addItem(QStringLiteral("（选择要插入的字段）"));
    for (const ReportField &f : fields) {
        // A field named unit with the caption Unit price is listed as "Unit price (unit)"; without
        // a caption the bare name is the label. The name itself travels as the entry's data.
        const QString label
            = f.caption.isEmpty() ? f.name : QStringLiteral("%1 (%2)").arg(f.caption, f.name);
        m_field->addItem(label, f.name);
        m_insertField->addItem(label, f.name);
    }
    m_updating = was;
    refresh();
}

void ReportPropertyPanel::focusContent()
{
    // A negative index means that no item is current, and the focus stays where it is.
    const int index = m_document->current();
    if (index < 0)
        return;
    // The row of m_text is hidden for a field item, so that type is handled first and gets its own
    // box. An item that is neither a field nor text leaves the focus alone.
    if (m_document->item(index).type == ReportItem::Type::Field) {
        m_field->setFocus();
    } else if (m_document->item(index).isText()) {
        m_text->setFocus();
        m_text->selectAll();
    }
}

// Moves only the focus. The selection and the page shown by the stack stay as they are.
void ReportPropertyPanel::focusPage()
{
    m_paper->setFocus();
}

// Joins the property's name and the indexes of the selected items: bold with items 2 and 5
// selected gives "bold:2,5". Another property or another set of items thus gives another key.
QString ReportPropertyPanel::key(const char *property) const
{
    QStringList ids;
    for (int i : m_document->selection())
        ids << QString::number(i);
    return QString::fromLatin1(property) + u':' + ids.join(u',');
}

// The one way from the item widgets to the document. The edit applies to the whole selection, not
// just to the current item whose values are shown.
void ReportPropertyPanel::editItems(const char *property,
                                    const std::function<void(ReportItem &)> &edit)
{
    if (m_updating)
        return;
    m_document->editSelected(edit, QStringLiteral("修改属性"), key(property));
}

void ReportPropertyPanel::editPage(const char *property,
                                   const std::function<void(ReportTemplate &)> &edit)
{
    if (m_updating)
        return;
    // The prefix keeps these keys apart from those of items: margins gives "page:margins", whereas
    // an item key continues with indexes.
    m_document->editPage(edit, QStringLiteral("修改页面设置"),
                         QStringLiteral("page:") + QString::fromLatin1(property));
}

// The text is either a label picked from the list or a name typed by hand, and the item must hold
// the bare name. "Unit price (unit)" matches a label and yields unit from its data; text that
// matches no label is taken as the name, without surrounding spaces.
void ReportPropertyPanel::fieldEdited(const QString &text)
{
    if (m_updating)
        return;
    QString name = text.trimmed();
    for (int k = 0; k < m_field->count(); ++k) {
        if (m_field->itemText(k) == text)
            name = m_field->itemData(k).toString();
    }
    editItems("field", [name](ReportItem &item) { item.field = name; });
}

void ReportPropertyPanel::chooseBackground()
{
    const ReportTemplate &t = m_document->reportTemplate();
    // A template without a file path has no folder of its own, so the dialog then starts in the
    // home folder.
    const QString dir = t.filePath.isEmpty() ? QDir::homePath() : QFileInfo(t.filePath).path();
    const QString file = Prompter::instance()->openFileName(
        this, QStringLiteral("选择底图"), dir, QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
    // An empty name means that the dialog was cancelled, and the present background stays.
    if (file.isEmpty())
        return;
    // Kept relative to the template when it lies beside it or below.
    QString name = file;
    if (!t.filePath.isEmpty()) {
        // For a template in /a/b, the image /a/b/img/form.png is kept as img/form.png. The image
        // /a/c/form.png would become ../c/form.png, and so its full path is kept.
        const QString relative = QFileInfo(t.filePath).absoluteDir().relativeFilePath(file);
        if (!relative.startsWith(QLatin1String("..")))
            name = relative;
    }
    editPage("background", [name](ReportTemplate &t) { t.background = name; });
}

// Shows the page settings when no item is current and the current item otherwise. The widgets
// written here send the same signals as for a user's change, hence the flag around the whole step.
void ReportPropertyPanel::refresh()
{
    const bool was = m_updating;
    m_updating = true;
    if (m_document->current() < 0) {
        m_stack->setCurrentIndex(1);
        refreshPage();
    } else {
        m_stack->setCurrentIndex(0);
        refreshItem();
    }
    m_updating = was;
}

// Expects a current item, which refresh has checked. With several items selected, the values of
// the current one stand for all.
void ReportPropertyPanel::refreshItem()
{
    const ReportItem &item = m_document->item(m_document->current());
    const int count = int(m_document->selection().size());
    m_kind->setText(
        count > 1
            ? QStringLiteral("%1 等 %2 个项目").arg(ReportItem::typeCaption(item.type)).arg(count)
            : ReportItem::typeCaption(item.type));
    const bool isField = item.type == ReportItem::Type::Field;
    const bool hasText = item.type == ReportItem::Type::Text || item.type == ReportItem::Type::Memo;
    // What an item shows is its own; the look may be set for several at once.
    const bool single = count == 1;
    // setRowVisible hides the label together with its widget. Which rows appear goes by the type
    // of the current item alone, also when the selection mixes types.
    m_itemForm->setRowVisible(m_text, hasText && single);
    m_itemForm->setRowVisible(m_insertField, item.type == ReportItem::Type::Memo && single);
    m_itemForm->setRowVisible(m_field, isField && single);
    m_itemForm->setRowVisible(m_prefix, isField && single);
    m_itemForm->setRowVisible(m_suffix, isField && single);
    m_itemForm->setRowVisible(m_font, item.isText());
    m_itemForm->setRowVisible(m_sizeRow, item.isText());
    m_itemForm->setRowVisible(m_alignRow, item.isText());
    m_itemForm->setRowVisible(m_flowRow, item.isText());
    m_itemForm->setRowVisible(m_lineWidth, item.isShape());

    // setPlainText resets the cursor and the box's own undo history, so it is left out when the
    // text is the same, as after the user's own typing.
    if (hasText && m_text->toPlainText() != item.text)
        m_text->setPlainText(item.text);
    if (isField) {
        // The item stores the bare name while the list shows labels, so the search compares the
        // entries' data. A name that is not listed is put into the edit line as it stands and so
        // remains visible.
        int found = -1;
        for (int k = 0; k < m_field->count(); ++k) {
            if (m_field->itemData(k).toString() == item.field)
                found = k;
        }
        if (found >= 0)
            m_field->setCurrentIndex(found);
        else if (m_field->currentText() != item.field)
            m_field->setEditText(item.field);
        setLine(m_prefix, item.prefix);
        setLine(m_suffix, item.suffix);
    }
    // An empty family appears as the default caption. A family that the list does not have, such
    // as one from another machine, is shown as free text.
    const QString family = item.fontFamily.isEmpty() ? defaultFont() : item.fontFamily;
    if (m_font->currentText() != family) {
        const int k = m_font->findText(family);
        if (k >= 0)
            m_font->setCurrentIndex(k);
        else
            m_font->setEditText(family);
    }
    // These are filled for every type, also where their row is hidden. A size of 10.54 shows as
    // 10.5, but the item keeps 10.54 because the flag holds back the box's signal.
    setSpin(m_size, item.fontSize);
    m_bold->setChecked(item.bold);
    m_hAlign->setCurrentIndex(alignIndex(item.alignment, horizontal));
    m_vAlign->setCurrentIndex(alignIndex(item.alignment, vertical));
    m_wrap->setChecked(item.wordWrap);
    m_shrink->setChecked(item.shrinkToFit);
    setSpin(m_lineWidth, item.lineWidth);
    setSpin(m_x, item.box.x());
    setSpin(m_y, item.box.y());
    setSpin(m_w, item.box.width());
    setSpin(m_h, item.box.height());
    // The handler writes one rectangle to the whole selection, which would put several items on
    // the same spot.
    for (QDoubleSpinBox *b : { m_x, m_y, m_w, m_h })
        b->setEnabled(count == 1);
}

void ReportPropertyPanel::refreshPage()
{
    const ReportTemplate &t = m_document->reportTemplate();
    setLine(m_title, t.title);
    // A paper name that is not in the list gives -1 and shows the first entry; the template's own
    // name is not changed by that.
    m_paper->setCurrentIndex(std::max(0, m_paper->findData(t.paper)));
    const QSizeF size = t.paperSize();
    setSpin(m_paperWidth, size.width());
    setSpin(m_paperHeight, size.height());
    // The size is shown for each paper but can be edited for the custom one only, as the handler
    // writes nothing but customSize.
    const bool custom = t.paper == QLatin1String("Custom");
    m_paperWidth->setEnabled(custom);
    m_paperHeight->setEnabled(custom);
    m_orientation->setCurrentIndex(t.orientation == QPageLayout::Landscape ? 1 : 0);
    setSpin(m_marginLeft, t.margins.left());
    setSpin(m_marginTop, t.margins.top());
    setSpin(m_marginRight, t.margins.right());
    setSpin(m_marginBottom, t.margins.bottom());
    setSpin(m_offsetX, t.printOffset.x());
    setSpin(m_offsetY, t.printOffset.y());
    setLine(m_background, t.background);
    m_backgroundClear->setEnabled(!t.background.isEmpty());
}
