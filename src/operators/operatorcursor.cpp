/*
 * Keeps one unsaved operator row on top of the result set of the query quserk. append(), edit()
 * and setField() fill m_pending and set m_state, row() shows that copy instead of the stored row,
 * and post() or remove() pass the work to OperatorStore and on success read the table again. A row
 * change reported by the query throws the copy away through rowMoved(), except while m_moving is
 * set, which the cursor does around its own opening, closing and positioning.
 */
#include "operatorcursor.h"

#include "listrefresh.h"
#include "query.h"
#include "querymodel.h"
#include "tdbhouse.h"

#include <algorithm>

OperatorCursor::OperatorCursor(Tdbhouse *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    connect(query(), &Query::currentRowChanged, this, &OperatorCursor::rowMoved);
}

Query *OperatorCursor::query() const
{
    return m_db->quserk;
}

QueryModel *OperatorCursor::model() const
{
    return m_db->quserk_s;
}

void OperatorCursor::open()
{
    m_moving = true;
    Query *q = query();
    // The passwords stay in the database; the grid only learns which
    // operators have none.
    q->prepare(QStringLiteral("select dm,loginuser,userid,grant1,"
                              " case when pd is null or pd='' then 1 else 0 end as mmwsz"
                              " from userk"));
    dropPending();
    try {
        q->open();
    } catch (...) {
        // Has to be reset before rethrowing, or rowMoved() would ignore row changes from then on.
        m_moving = false;
        Q_EMIT changed();
        throw;
    }
    m_moving = false;
    Q_EMIT changed();
}

void OperatorCursor::close()
{
    m_moving = true;
    query()->close();
    m_moving = false;
    dropPending();
    Q_EMIT changed();
}

bool OperatorCursor::isOpen() const
{
    return query()->isOpen();
}

bool OperatorCursor::isEmpty() const
{
    return !isOpen() || query()->isEmpty();
}

OperatorRow OperatorCursor::storedRow() const
{
    const Query *q = query();
    if (!q->isOpen() || q->eof())
        return {};
    return { q->text(QStringLiteral("dm")), q->text(QStringLiteral("loginuser")),
             q->text(QStringLiteral("userid")) };
}

OperatorRow OperatorCursor::row() const
{
    return m_state == State::Browse ? storedRow() : m_pending;
}

QString OperatorCursor::currentCode() const
{
    return storedRow().code;
}

void OperatorCursor::dropPending()
{
    m_pending = {};
    m_key.clear();
    m_state = State::Browse;
}

void OperatorCursor::append()
{
    dropPending();
    m_state = State::Insert;
    Q_EMIT changed();
}

void OperatorCursor::edit()
{
    if (m_state != State::Browse || isEmpty() || query()->eof())
        return;
    m_pending = storedRow();
    // Kept apart because setField() may alter the code: after changing 01 to 02, m_key is still 01
    // and finds the row to update.
    m_key = m_pending.code;
    m_state = State::Edit;
    Q_EMIT changed();
}

void OperatorCursor::setField(Field field, const QString &text)
{
    if (m_state == State::Browse)
        edit();
    // edit() does nothing without a current row, so there may still be no row to write into.
    if (m_state == State::Browse)
        return;
    switch (field) {
    case Field::Code:
        m_pending.code = text;
        break;
    case Field::Name:
        m_pending.name = text;
        break;
    case Field::UserId:
        m_pending.userId = text;
        break;
    }
    Q_EMIT changed();
}

void OperatorCursor::cancel()
{
    const bool was = m_state != State::Browse;
    dropPending();
    if (was)
        Q_EMIT changed();
}

void OperatorCursor::rowMoved()
{
    if (m_moving)
        return;
    // Moving to another row drops a pending row instead of storing it
    // unchecked.
    dropPending();
    Q_EMIT changed();
}

OperatorStore::Outcome OperatorCursor::post(const QString &actor, const QString &password)
{
    using OperatorStore::Outcome;
    if (m_state == State::Browse)
        edit();
    // Copied first, since reopenOn() reads the table again and that clears m_pending.
    const QString code = m_pending.code;
    Outcome result;
    if (m_state == State::Insert)
        result = OperatorStore::addOperator(m_db, actor, m_pending, password);
    else if (m_state == State::Edit)
        result = OperatorStore::changeOperator(m_db, actor, m_key, m_pending, password);
    else
        return Outcome::NotFound; // nothing to store
    // Outcomes other than these two keep the pending row, so the input can be corrected and posted
    // again.
    if (result == Outcome::Done)
        reopenOn(code);
    else if (result == Outcome::DuplicateCode)
        cancel();
    return result;
}

OperatorStore::Outcome OperatorCursor::remove(const QString &actor)
{
    using OperatorStore::Outcome;
    if (isEmpty() || query()->eof())
        return Outcome::NotFound;
    const int at = query()->row();
    cancel();
    const Outcome result = OperatorStore::deleteOperator(m_db, actor, currentCode());
    // A row that is already gone also calls for a fresh read, since the list shown is out of date.
    if (result == Outcome::Done || result == Outcome::NotFound)
        reopenAt(at);
    return result;
}

void OperatorCursor::reopenAt(int row)
{
    open();
    if (!isEmpty()) {
        m_moving = true;
        // Rows count from 0: after deleting row 4 of five, four are left and min(4, 3) selects row
        // 3, the new last one.
        query()->setRow(std::min(row, query()->rowCount() - 1));
        m_moving = false;
        Q_EMIT changed();
    }
}

void OperatorCursor::reopenOn(const QString &code)
{
    open();
    const int row = ListRefresh::rowOf(query(), { { QStringLiteral("dm"), code } });
    // Row 0 needs no move, as open() already stands on it.
    if (row > 0) {
        m_moving = true;
        query()->setRow(row);
        m_moving = false;
        Q_EMIT changed();
    }
}

bool OperatorCursor::locateName(const QString &prefix)
{
    if (isEmpty())
        return false;
    return query()->locate(QStringLiteral("loginuser"), prefix);
}
