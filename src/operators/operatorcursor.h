#pragma once

#include "operatorstore.h"

#include <QObject>

class Query;
class QueryModel;
class Tdbhouse;

// An updatable cursor over the operator table: the rows of quserk with a
// current row, and one pending row that is being added or changed. Posting
// and deleting go through OperatorStore, by operator code.
class OperatorCursor : public QObject
{
    Q_OBJECT

public:
    enum class State { Browse, Insert, Edit };
    enum class Field { Code, Name, UserId };

    explicit OperatorCursor(Tdbhouse *db, QObject *parent = nullptr);

    Tdbhouse *database() const { return m_db; }
    Query *query() const;
    QueryModel *model() const;

    // Reads the whole table (never the passwords), on its first row.
    void open();
    void close();
    bool isOpen() const;
    bool isEmpty() const;

    State state() const { return m_state; }
    // The values shown: the pending row while adding or changing, else the
    // current row (empty when there is none).
    OperatorRow row() const;
    // The current row as stored, whatever is pending; empty when there is none.
    OperatorRow storedRow() const;
    // The code of the current stored row; empty when there is none.
    QString currentCode() const;

    // Starts a new empty row.
    void append();
    // Starts changing the current row; does nothing unless browsing a row.
    void edit();
    // Sets a value of the row shown; in browse state this starts a change.
    void setField(Field field, const QString &text);
    // Drops the pending row.
    void cancel();
    // Stores the row shown: the new row, the changed row, or in browse state
    // the current row again. On success the table is read afresh, on the
    // row stored; a duplicate code drops the pending row.
    OperatorStore::Outcome post(const QString &actor, const QString &password);
    // Deletes the current stored row (a pending change is dropped); on
    // success the table is read afresh, near the row deleted.
    OperatorStore::Outcome remove(const QString &actor);
    // Moves to the first operator whose name begins with prefix, ignoring
    // letter case; the row stays when none does.
    bool locateName(const QString &prefix);

Q_SIGNALS:
    // The state, the current row or a value shown changed.
    void changed();

private:
    void dropPending();
    void rowMoved();
    void reopenAt(int row);
    void reopenOn(const QString &code);

    Tdbhouse *m_db;
    State m_state = State::Browse;
    OperatorRow m_pending;
    QString m_key; // stored code of the row being changed
    bool m_moving = false;
};
