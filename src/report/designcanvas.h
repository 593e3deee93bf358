#pragma once

#include "reportdata.h"

#include <QWidget>

class ReportDocument;
struct ReportPaint;

// The designer's page: the paper to scale on a millimetre grid, the items as
// they will print, and the mouse and keys that select, move and resize them.
class DesignCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit DesignCanvas(ReportDocument *document, QWidget *parent = nullptr);

    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    double scale() const;
    void setGridVisible(bool visible);
    bool gridVisible() const { return m_grid; }
    // Moves and sizes land on whole millimetres.
    void setSnapToGrid(bool snap);
    bool snapToGrid() const { return m_snap; }
    void setBackgroundVisible(bool visible);
    // Values the fields show; a field without one shows [column].
    void setRecord(const ReportRecord &record);

    // Widget position <-> millimetres from the corner of the printable area.
    QPointF toMm(const QPointF &pos) const;
    QPointF toWidget(const QPointF &mm) const;
    QRectF itemRect(int index) const;
    // The topmost item under pos, -1 when none.
    int itemAt(const QPointF &pos) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void cursorMoved(const QPointF &mm);
    void itemActivated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Drag { None, Move, Resize, Rubber };

    ReportPaint paint() const;
    QList<QRectF> handles(int index) const;
    int handleAt(const QPointF &pos) const;
    double snap(double mm, bool enabled) const;
    void paintGrid(QPainter &painter) const;
    void paintSelection(QPainter &painter) const;
    void updateCursor(const QPointF &pos);
    void documentChanged();

    ReportDocument *m_document;
    ReportRecord m_record;
    double m_zoom = 1;
    bool m_grid = true;
    bool m_snap = true;
    bool m_background = true;

    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    int m_handle = -1;
    QList<int> m_dragItems;
    QList<QRectF> m_dragStart;
    QRectF m_rubber;
};
