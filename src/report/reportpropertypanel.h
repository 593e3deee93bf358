/*
 * Declares the widget that edits a ReportDocument through two pages of controls, one shown at a
 * time. Outside code supplies the field list and moves the focus; the panel follows the document's
 * signals by itself. The build functions run once in the constructor, the refresh functions copy
 * from the document to the controls, and the edit functions carry changes back.
 */
#pragma once

#include "reportdata.h"
#include "reporttemplate.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class ReportDocument;

// The designer's property panel: the selected items' text, field, font,
// alignment, wrapping and box, or the page's settings when nothing is
// selected. Each change is an undo step of the document.
class ReportPropertyPanel : public QWidget
{
    Q_OBJECT

public:
    // The document must not be null and must outlive the panel's use of it, since only the pointer
    // is kept.
    explicit ReportPropertyPanel(ReportDocument *document, QWidget *parent = nullptr);

    // Can be called again at any time; the field of the current item is shown again afterwards.
    void setFields(const QList<ReportField> &fields);
    // Puts the focus into the text or field of the current item.
    void focusContent();
    void focusPage();

private:
    QWidget *buildItemPage();
    QWidget *buildPagePage();
    QDoubleSpinBox *mmBox(double minimum, double maximum);
    void refresh();
    void refreshItem();
    void refreshPage();
    QString key(const char *property) const;
    void editItems(const char *property, const std::function<void(ReportItem &)> &edit);
    void editPage(const char *property, const std::function<void(ReportTemplate &)> &edit);
    void chooseBackground();
    void fieldEdited(const QString &text);

    ReportDocument *m_document;
    QList<ReportField> m_fields;
    // Set while the code itself writes the controls, so that their signals are not passed on as
    // edits.
    bool m_updating = false;
    QStackedWidget *m_stack;
    QFormLayout *m_itemForm = nullptr;
    // Rows with two controls each, kept as layouts because the form shows and hides them by that.
    QLayout *m_sizeRow = nullptr;
    QLayout *m_alignRow = nullptr;
    QLayout *m_flowRow = nullptr;
    QFormLayout *m_pageForm = nullptr;
    QPushButton *m_backgroundClear = nullptr;

    // Item page.
    QLabel *m_kind = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QComboBox *m_insertField = nullptr;
    // Shows labels; the name stored in an item is the entry's data.
    QComboBox *m_field = nullptr;
    QLineEdit *m_prefix = nullptr;
    QLineEdit *m_suffix = nullptr;
    QComboBox *m_font = nullptr;
    QDoubleSpinBox *m_size = nullptr;
    QCheckBox *m_bold = nullptr;
    QComboBox *m_hAlign = nullptr;
    QComboBox *m_vAlign = nullptr;
    QCheckBox *m_wrap = nullptr;
    QCheckBox *m_shrink = nullptr;
    QDoubleSpinBox *m_lineWidth = nullptr;
    QDoubleSpinBox *m_x = nullptr;
    QDoubleSpinBox *m_y = nullptr;
    QDoubleSpinBox *m_w = nullptr;
    QDoubleSpinBox *m_h = nullptr;

    // Page settings.
    QLineEdit *m_title = nullptr;
    QComboBox *m_paper = nullptr;
    // In millimetres and as the sheet lies, so landscape swaps the stored custom size.
    QDoubleSpinBox *m_paperWidth = nullptr;
    QDoubleSpinBox *m_paperHeight = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_marginLeft = nullptr;
    QDoubleSpinBox *m_marginTop = nullptr;
    QDoubleSpinBox *m_marginRight = nullptr;
    QDoubleSpinBox *m_marginBottom = nullptr;
    QDoubleSpinBox *m_offsetX = nullptr;
    QDoubleSpinBox *m_offsetY = nullptr;
    QLineEdit *m_background = nullptr;
};
