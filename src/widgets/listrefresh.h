#pragma once

#include <QList>
#include <QString>

#include <functional>

class Query;
class QWidget;

// Lists after a change that is stored. An editor announces the row it saved
// by the row's key (a signal "saved"); the window that lists such rows reads
// its list again and stands on that row. A list that cannot be read again
// never turns the stored change into a failed one.

// One column of a row's key and the value it holds.
struct KeyValue
{
    QString column;
    QString value;
};

// The columns that identify a stored row, with their values: a contract by
// zddjh, a customer by djh, goods by name and model, an operator by dm.
using RowKey = QList<KeyValue>;

namespace ListRefresh {

// The first row read of an open list whose key columns hold exactly the key's
// values; -1 when none does, when the key is empty or the list is closed.
int rowOf(const Query *list, const RowKey &key);

// Puts the list on the row of key, reading the pages of a paged list until
// it is read; returns whether there is one (the row stays when not).
bool locate(Query *list, const RowKey &key);

// Reads an open list again with its last statement and values; a closed
// list stays closed. Returns whether the list was read.
bool reopen(Query *list);

} // namespace ListRefresh

// The text shown when a list cannot be shown again after a change that is
// already stored.
QString refreshFailedText(const QString &reason);

// Runs the refresh that follows a stored change. The change is stored
// whatever happens here, so a failure is reported as a list that could not
// be shown again, never as a failed command, and never escapes into the
// caller (which would report the stored change as failed and invite the
// operator to store it a second time). Returns whether the list was shown.
bool refreshAfterChange(QWidget *window, const std::function<void()> &refresh);
