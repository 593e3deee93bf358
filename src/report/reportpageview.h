#pragma once

#include "reportdata.h"
#include "reporttemplate.h"

#include <QWidget>

// One page of a report drawn on screen at a zoom, paper on a grey desk, with
// the background image and highlighted items (the hits of a search).
class ReportPageView : public QWidget
{
    Q_OBJECT

public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setPage(const ReportTemplate &tmpl, const ReportRecord &record);
    // 1.0 shows the paper at its real size.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // The zoom at which the paper's width (and height) fits into size.
    double fitZoom(const QSize &size, bool wholePage) const;
    void setHighlights(const QList<int> &items);

    // Device pixels per millimetre at the current zoom.
    double scale() const;
    static constexpr int desk = 16; // pixels of desk around the paper

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReportTemplate m_template;
    ReportRecord m_record;
    double m_zoom = 1;
    QList<int> m_highlights;
};
