#pragma once

#include <QStatusBar>

class QLabel;
class Query;

// The status bar of a list window: "总记录数：" and the number of rows of
// the list, kept up to date whenever the list is run again.
class RecordCountBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit RecordCountBar(Query *list, QWidget *parent = nullptr);

    QString countText() const;

private:
    void update();

    Query *m_list;
    QLabel *m_count;
};
