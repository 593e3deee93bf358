#pragma once

#include "changelog.h"

#include <QDialog>

class QTableWidget;
class Tdbhouse;

// 修改记录: the change history of one record, newest first, one line per
// changed field with its old and new value. Read only.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(Tdbhouse *db, const QString &table, const QString &key, QWidget *parent);
    // The rows given, under the title given (one row of the 操作日志).
    HistoryDialog(const QList<ChangeLog::Entry> &entries, const QString &title, QWidget *parent);

    QTableWidget *grid() const { return m_grid; }

    // Shows the history of the record modally (through ModalDialog). A
    // database without the history says so instead. Throws DbError when the
    // history cannot be read.
    static void show(Tdbhouse *db, const QString &table, const QString &key, QWidget *parent);

private:
    void fill(const QList<ChangeLog::Entry> &entries);

    QTableWidget *m_grid;
};
