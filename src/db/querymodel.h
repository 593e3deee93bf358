#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class PageFetcher;
class Query;

// The data source of a list object: shows the object's open result, all rows.
// Display gives the text as the client writes it (numbers in the general
// decimal form, dates as yyyy-MM-dd); Edit gives the typed value (double,
// qint64, QDateTime or QString).
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // A column shown: the result's field and the title of its header.
    struct Column
    {
        QString field;
        QString title;
    };

    explicit QueryModel(Query *query, QObject *parent = nullptr);

    Query *query() const { return m_query; }

    // The columns shown; without any, every column of the result by name.
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    // The result column a model column shows; -1 when the result has none.
    int resultColumn(int column) const
    {
        return column >= 0 && column < m_map.size() ? m_map[column] : -1;
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A paged statement object hands out its rows a page at a time as the
    // grid scrolls to them. A page that cannot be read ends the list there
    // and is announced by fetchFailed (never thrown into the view).
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Has the pages read in the background by fetcher (none: read at once):
    // fetchMore() then returns before the rows are there. Its failures are
    // announced by fetchFailed as well.
    void setFetcher(PageFetcher *fetcher);

Q_SIGNALS:
    void fetchFailed(const QString &message);

private:
    void remap();

    Query *m_query;
    QList<Column> m_columns;
    QList<int> m_map; // model column -> result column, -1 when absent
    // Between the signals of rows being appended or removed: no rows are
    // fetched meanwhile.
    bool m_changing = false;
    QPointer<PageFetcher> m_fetcher;
};
