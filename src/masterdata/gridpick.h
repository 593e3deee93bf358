#pragma once

#include <QObject>

#include <functional>

class QTableView;

// Makes Enter and a double-click on a picker's grid choose, as its "确定"
// or "选择" button does.
class GridPick : public QObject
{
    Q_OBJECT

public:
    // The filter lives as long as the view.
    static void install(QTableView *view, std::function<void()> choose);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GridPick(QTableView *view, std::function<void()> choose);

    std::function<void()> m_choose;
};
