#pragma once

#include <QStatusBar>

class QLabel;
class Query;

// The status bar of a list window: "总记录数：" and the number of rows of
// the list, kept up to date whenever the list is run again. A list read a
// page at a time holds only some of its rows: its window counts them and
// shows the count.
class RecordCountBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit RecordCountBar(Query *list, QWidget *parent = nullptr);

    QString countText() const;
    // The number of rows of the list as it was read, for a paged list.
    void showCount(int count);

private:
    void update();

    Query *m_list;
    QLabel *m_count;
};
