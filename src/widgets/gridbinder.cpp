#include "gridbinder.h"

#include "query.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

GridBinder::GridBinder(QTableView *view, QueryModel *model)
    : QObject(view)
    , m_view(view)
    , m_model(model)
{
}

GridBinder *GridBinder::bind(QTableView *view, QueryModel *model, const QList<GridColumn> &columns)
{
    auto *b = new GridBinder(view, model);
    if (!columns.isEmpty()) {
        QList<QueryModel::Column> shown;
        shown.reserve(columns.size());
        for (const GridColumn &c : columns)
            shown.append({ c.field, c.title });
        model->setColumns(shown);
        b->m_columns = columns;
    }
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights keep large lists smooth: nothing is measured per row.
    QHeaderView *rows = view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(view->fontMetrics().height() + 8);
    rows->setMinimumSectionSize(view->fontMetrics().height() + 4);
    rows->hide();
    QHeaderView *cols = view->horizontalHeader();
    cols->setSectionResizeMode(QHeaderView::Interactive);
    cols->setHighlightSections(false);
    cols->setDefaultAlignment(Qt::AlignCenter);
    b->applyWidths();

    Query *q = model->query();
    connect(model, &QAbstractItemModel::modelReset, b, [b] {
        b->applyWidths();
        b->showQueryRow(b->m_model->query()->row());
    });
    connect(q, &Query::currentRowChanged, b, &GridBinder::showQueryRow);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, b,
            [b](const QModelIndex &current) {
                if (b->m_syncing || !current.isValid())
                    return;
                b->m_syncing = true;
                b->m_model->query()->setRow(current.row());
                b->m_syncing = false;
                Q_EMIT b->rowActivated(current.row());
            });
    connect(view, &QTableView::clicked, b, [b](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT b->rowActivated(index.row());
    });
    b->showQueryRow(q->row());
    return b;
}

void GridBinder::applyWidths()
{
    for (int c = 0; c < m_columns.size(); ++c) {
        m_view->setColumnWidth(c, m_columns[c].width);
        m_view->setColumnHidden(c, !m_columns[c].visible);
    }
}

void GridBinder::showQueryRow(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex idx = m_model->index(row, 0);
        m_view->selectionModel()->setCurrentIndex(
            idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(idx);
    }
    m_syncing = false;
}
