#pragma once

#include "reportdata.h"
#include "reporttemplate.h"

#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QToolBar;
class ReportPageView;

// The modal preview of a prepared report: zoom, paging, search, page set-up,
// printing through the system's print dialog, and export to PDF and images.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    enum class Zoom { FitPage, FitWidth, Percent };

    ReportPreview(const ReportTemplate &tmpl, const ReportData &data, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // The name the exported files and the printed job are given.
    void setDocumentName(const QString &name);
    QString documentName() const { return m_name; }

    const ReportTemplate &reportTemplate() const { return m_template; }
    const ReportData &data() const { return m_data; }
    ReportPageView *pageView() const { return m_view; }

    int pageCount() const { return m_data.pageCount(); }
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);

    void setZoom(Zoom mode, int percent = 100);
    Zoom zoomMode() const { return m_zoomMode; }
    double zoomFactor() const;

    // Moves to the next item (from the current hit on) whose text holds
    // text, on this page or a later one; false when there is none.
    bool find(const QString &text);

    // Each asks what it needs through the prompter or the system's dialog;
    // true when the output was written.
    bool exportPdf();
    bool exportImages();
    // "保存...": the prepared report as a file that "打开..." shows again.
    bool saveReport();
    bool openReport();
    bool print();
    void pageSetup();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolBar(QToolBar *bar);
    void showPage();
    void applyZoom();
    void zoomChosen(int index);
    void zoomStep(int direction);
    void updateActions();
    void findNext();
    QString suggestedFile(const QString &suffix) const;

    ReportTemplate m_template;
    ReportData m_data;
    QString m_name;
    int m_page = 0;
    Zoom m_zoomMode = Zoom::FitWidth;
    int m_percent = 100;
    int m_hitPage = -1;
    int m_hitItem = -1;
    std::unique_ptr<QPrinter> m_printer;

    ReportPageView *m_view;
    QScrollArea *m_scroll;
    QComboBox *m_zoomBox = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_status;
    QAction *m_first = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
};
