/*
 * Brings a list back onto a given row after it has been read again. Rows are found by comparing
 * the text of their key columns, and locate() fetches further pages when the row is not among
 * those read. refreshAfterChange() wraps such work and turns a database error into a warning.
 */
#include "listrefresh.h"

#include "dberror.h"
#include "prompter.h"
#include "query.h"

#include <QWidget>

#include <algorithm>

namespace ListRefresh {

namespace {

int rowFrom(const Query *list, const RowKey &key, int from)
{
    if (key.isEmpty() || !list->isOpen())
        return -1;
    QList<int> columns;
    for (const KeyValue &k : key) {
        const int c = list->columnIndex(k.column);
        if (c < 0)
            return -1;
        columns.append(c);
    }
    // Starting at from lets locate() search just the newly fetched rows instead of the whole list
    // again.
    for (int r = from; r < list->rowCount(); ++r) {
        bool same = true;
        for (int i = 0; same && i < key.size(); ++i)
            same = list->textAt(r, columns.at(i)) == key.at(i).value;
        if (same)
            return r;
    }
    return -1;
}

} // namespace

int rowOf(const Query *list, const RowKey &key)
{
    return rowFrom(list, key, 0);
}

bool locate(Query *list, const RowKey &key)
{
    int row = rowOf(list, key);
    // A paged list reads on, in pages of growing size, until the row is
    // among those read.
    int stride = list->pageSize();
    while (row < 0 && list->canFetchMore()) {
        const int from = list->rowCount();
        if (list->fetchMore(stride) == 0)
            break;
        // With a page size of 100 the fetches ask for 100, 200, 400 rows and so on, up to 65536,
        // so a distant row takes few rounds.
        stride = std::min(stride * 2, 1 << 16);
        row = rowFrom(list, key, from);
    }
    if (row < 0)
        return false;
    list->setRow(row);
    return true;
}

bool reopen(Query *list)
{
    if (!list->isOpen())
        return false;
    list->close();
    list->open();
    return true;
}

} // namespace ListRefresh

QString refreshFailedText(const QString &reason)
{
    return QStringLiteral("数据已保存，但刷新列表时出错：%1\n请稍后点击“查询”重新显示列表。")
        .arg(reason);
}

bool refreshAfterChange(QWidget *window, const std::function<void()> &refresh)
{
    try {
        refresh();
        return true;
    } catch (const DbError &e) {
        Prompter::instance()->warn(refreshFailedText(e.message()), window);
    }
    return false;
}
