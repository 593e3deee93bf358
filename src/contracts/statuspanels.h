#pragma once

#include <QStatusBar>

class QLabel;

// The status bar of a contract list: four panels of 150 pixels,
// "总记录数：", the count, "总金额", the total.
class StatusPanels : public QStatusBar
{
    Q_OBJECT

public:
    explicit StatusPanels(QWidget *parent = nullptr);

    void setFigures(int count, double total);
    // Blank panels: the figures are still being read.
    void clearFigures();
    QString countText() const;
    QString totalText() const;

private:
    QLabel *m_count;
    QLabel *m_total;
};
