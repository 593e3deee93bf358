#pragma once

#include <QWidget>

class QBoxLayout;
class QLayout;

// A window's row of conditions and buttons in two parts: side by side where
// the window has the room for both, the second under the first where it has
// not (a small screen), so that no button ends up beyond the window's edge.
class WrappingRow : public QWidget
{
    Q_OBJECT

public:
    // Takes both layouts; the second part gets the row's spare width.
    WrappingRow(QLayout *first, QLayout *second, QWidget *parent = nullptr);

    bool isWrapped() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The least width that holds both parts side by side.
    int oneLineWidth() const;

    QWidget *m_inner;
    QBoxLayout *m_box;
    QLayout *m_first;
    QLayout *m_second;
};
