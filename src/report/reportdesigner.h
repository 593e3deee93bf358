#pragma once

#include "reportdata.h"
#include "reportitem.h"
#include "reporttemplate.h"

#include <QDialog>

#include <functional>

class DesignCanvas;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QToolBar;
class ReportDocument;
class ReportPropertyPanel;

// The modal report designer: the page to scale with a millimetre grid,
// items added, selected, moved and resized with the mouse or the keys,
// copied and pasted, aligned, a property panel, undo and redo, the page's
// settings, a preview with the record given, and saving the template file.
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    explicit ReportDesigner(const ReportTemplate &tmpl, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // The columns offered for fields, with their captions.
    void setFields(const QList<ReportField> &fields);
    // What the page and the preview show in the fields.
    void setPreviewData(const ReportData &data);
    // The template edited comes with the program (shippedFile) and the
    // operator keeps an own copy of it (userFile, which takes precedence
    // when the caller loads it). Saving to the shipped file writes the copy
    // instead, so the shipped file is never written; "恢复默认模板" removes the
    // copy and shows the shipped template again.
    void setDefaultTemplate(const QString &shippedFile, const QString &userFile);

    ReportDocument *document() const { return m_document; }
    DesignCanvas *canvas() const { return m_canvas; }
    ReportPropertyPanel *propertyPanel() const { return m_panel; }
    // The action of a menu entry by its text without "&" and "...", for
    // tests and the shots program.
    QAction *action(const QString &text) const;

    // Adds an item of the type in the visible part of the page, selected.
    int addItem(ReportItem::Type type);
    bool save();
    bool saveAs();
    bool openTemplate();
    void newTemplate();
    // Asks, removes the operator's copy and loads the shipped template; false
    // when there is no copy, the operator declined or it could not be removed.
    bool restoreDefault();
    void preview();
    void copy();
    void cut();
    void paste();
    void setZoom(double zoom);

public Q_SLOTS:
    void reject() override;

private:
    void buildMenus(QMenuBar *bar, QToolBar *tools, QToolBar *arrangeTools);
    QAction *menuAction(QMenu *menu,
                        const QString &text,
                        const QKeySequence &keys,
                        const std::function<void()> &slot);
    bool maybeSave();
    bool writeTo(const QString &path);
    void updateTitle();
    void updateActions();
    void showStatus(const QPointF &mm);

    ReportDocument *m_document;
    DesignCanvas *m_canvas;
    ReportPropertyPanel *m_panel;
    QScrollArea *m_scroll;
    QLabel *m_status;
    QLabel *m_position;
    QComboBox *m_zoomBox = nullptr;
    QList<ReportField> m_fields;
    ReportData m_previewData;
    QList<QAction *> m_selectionActions;
    QList<QAction *> m_alignActions;
    QAction *m_pasteAction = nullptr;
    QAction *m_restoreAction = nullptr;
    QString m_shippedFile;
    QString m_userFile;
};
