/*
 * Turns the query's change signals into the begin and end calls that Qt's model protocol demands,
 * and answers views straight from the query's rows without copying them. A map from shown columns
 * to result columns stands between the two and is rebuilt whenever the result or the choice of
 * columns changes. A view's request for more rows goes to the fetcher if one is set, otherwise to
 * the query, and the rows come back through the append signals.
 */
#include "querymodel.h"

#include "dberror.h"
#include "pagefetcher.h"
#include "query.h"

QueryModel::QueryModel(Query *query, QObject *parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    connect(m_query, &Query::aboutToReset, this, &QueryModel::beginResetModel);
    connect(m_query, &Query::reset, this, [this] {
        // The map must fit the new result before endResetModel(), because views read cells again
        // as soon as that signal arrives.
        remap();
        endResetModel();
    });
    connect(m_query, &Query::rowsAboutToBeAppended, this, [this](int first, int last) {
        // Set before beginInsertRows(), whose signal can make a view ask for more rows; a second
        // insertion begun inside this one would break the model protocol.
        m_changing = true;
        beginInsertRows(QModelIndex(), first, last);
    });
    connect(m_query, &Query::rowsAppended, this, [this] {
        endInsertRows();
        m_changing = false;
    });
    connect(m_query, &Query::rowsChanged, this, [this](int first, int last) {
        if (columnCount() > 0)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
    connect(m_query, &Query::rowsAboutToBeRemoved, this, [this](int first, int last) {
        m_changing = true;
        beginRemoveRows(QModelIndex(), first, last);
    });
    connect(m_query, &Query::rowsRemoved, this, [this] {
        endRemoveRows();
        m_changing = false;
    });
}

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_changing && m_query->canFetchMore();
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    // Views asked while rows are being added or removed wait for the next
    // call.
    if (parent.isValid() || m_changing)
        return;
    if (m_fetcher) {
        m_fetcher->fetch();
        return;
    }
    try {
        m_query->fetchMore();
    } catch (const DbError &e) {
        Q_EMIT fetchFailed(e.message());
    }
}

void QueryModel::setFetcher(PageFetcher *fetcher)
{
    // Without this, a replaced fetcher would go on reporting its failures here, and setting the
    // same one twice would report each failure twice.
    if (m_fetcher)
        disconnect(m_fetcher, nullptr, this, nullptr);
    m_fetcher = fetcher;
    if (fetcher)
        connect(fetcher, &PageFetcher::failed, this, &QueryModel::fetchFailed);
}

void QueryModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    remap();
    endResetModel();
}

void QueryModel::remap()
{
    m_map.clear();
    if (m_columns.isEmpty()) {
        for (int c = 0; c < m_query->columnCount(); ++c)
            m_map << c;
        return;
    }
    // With fields b and x over a result of columns a and b, the map becomes 1, -1: x keeps its
    // header but its cells stay blank.
    for (const Column &gc : std::as_const(m_columns))
        m_map << m_query->columnIndex(gc.field);
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_query->rowCount();
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_columns.isEmpty() ? m_query->columnCount() : int(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_query->rowCount() || index.column() >= m_map.size())
        return QVariant();
    const int c = m_map[index.column()];
    if (c < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_query->textAt(index.row(), c);
    case Qt::EditRole:
        return m_query->valueAt(index.row(), c);
    case Qt::TextAlignmentRole: {
        const Query::Kind k = m_query->columnKind(c);
        if (k == Query::Kind::Number || k == Query::Kind::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Chosen titles don't depend on the result, so these headers show even while the query is
    // closed.
    if (!m_columns.isEmpty())
        return section < m_columns.size() ? m_columns[section].title : QVariant();
    if (section < m_query->columnCount())
        return m_query->columnName(section);
    return QVariant();
}
