/*
 * Ties a table view to a query's model and keeps the selected row and the query's current row
 * equal. A row change on either side runs through a slot that sets the other, and a shared flag
 * stops the echo. Column widths come from the settings or, failing that, from the text to be
 * shown, and a second flag keeps widths set by code from being stored as the user's. The binder is
 * a child of the view, so it lives as long as the grid does.
 */
#include "gridbinder.h"

#include "query.h"
#include "tglobal.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiSubWindow>
#include <QTableView>

#include <algorithm>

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
        // The model gets its columns before the view is attached, so the sections exist when
        // widths are applied by position.
        model->setColumns(shown);
        b->m_columns = columns;
    }
    // Setting a model gives the view a new selection model, so this must come before the
    // connection to selectionModel() below.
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
    connect(cols, &QHeaderView::sectionResized, b,
            [b](int column, int, int width) { b->keepWidth(column, width); });

    Query *q = model->query();
    // A reset clears the view's current index and may rebuild its sections, so widths and row are
    // put back.
    connect(model, &QAbstractItemModel::modelReset, b, [b] {
        b->applyWidths();
        b->showQueryRow(b->m_model->query()->row());
    });
    connect(q, &Query::currentRowChanged, b, &GridBinder::showQueryRow);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, b,
            [b](const QModelIndex &current) {
                // While the flag is set the move came from showQueryRow, so the query already has
                // this row and rowActivated is not emitted.
                if (b->m_syncing || !current.isValid())
                    return;
                b->m_syncing = true;
                b->m_model->query()->setRow(current.row());
                b->m_syncing = false;
                // Emitted after the flag is cleared, so a listener that moves the query to another
                // row still moves the grid.
                Q_EMIT b->rowActivated(current.row());
            });
    // A click on the row that is already current changes no selection, so it is reported from
    // here.
    connect(view, &QTableView::clicked, b, [b](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT b->rowActivated(index.row());
    });
    // The query may already stand on a row, and no signal will come for it.
    b->showQueryRow(q->row());
    return b;
}

int GridBinder::naturalWidth(const QTableView *view, const GridColumn &column)
{
    // Room for the cell's and the title's margins beside the text.
    constexpr int cellPadding = 12;
    constexpr int titlePadding = 16;
    // The largest need wins: with a width of 80, a sample 90 pixels wide and a title 60 wide, the
    // candidates are 80, 102 and 76, so the result is 102.
    int width = column.width;
    if (!column.sample.isEmpty())
        width = std::max(width, view->fontMetrics().horizontalAdvance(column.sample) + cellPadding);
    if (!column.title.isEmpty())
        width = std::max(width,
                         view->horizontalHeader()->fontMetrics().horizontalAdvance(column.title)
                             + titlePadding);
    return width;
}

QString GridBinder::widthKey(const QTableView *view, const GridColumn &column)
{
    // The owner is the window the grid was built in: a top-level window, or
    // a task window shown inside the main window's work area. A grid with a
    // name of its own (a window with two grids) adds it.
    const QWidget *owner = view;
    while (owner->parentWidget() && !owner->isWindow()
           && !qobject_cast<const QMdiSubWindow *>(owner->parentWidget()))
        owner = owner->parentWidget();
    // Without a window name or a field the key would not be unique, so there is none and the width
    // is not kept.
    if (owner == view || owner->objectName().isEmpty() || column.field.isEmpty())
        return QString();
    // Window "orders", grid "lines" and field "amount" give "orders.lines.amount"; an unnamed grid
    // gives "orders.amount".
    QString key = owner->objectName() + u'.';
    if (!view->objectName().isEmpty())
        key += view->objectName() + u'.';
    return key + column.field;
}

void GridBinder::applyWidths()
{
    const TGlobal *settings = TGlobal::instance();
    // Setting or hiding a section emits sectionResized, which keepWidth must ignore until the loop
    // is done.
    m_applying = true;
    for (int c = 0; c < m_columns.size(); ++c) {
        const GridColumn &column = m_columns[c];
        const QString key = widthKey(m_view, column);
        const int kept = settings && !key.isEmpty() ? settings->columnWidth(key) : 0;
        // A kept width of zero or less counts as none. The index is both the place in m_columns
        // and the model's column, so the two must stay in the same order.
        m_view->setColumnWidth(c, kept > 0 ? kept : naturalWidth(m_view, column));
        m_view->setColumnHidden(c, !column.visible);
    }
    m_applying = false;
}

void GridBinder::keepWidth(int column, int width)
{
    // Only what the user does with the mouse is kept: not the widths this
    // binder sets, nor a column hidden (width 0).
    TGlobal *settings = TGlobal::instance();
    if (m_applying || !settings || width <= 0 || column < 0 || column >= m_columns.size())
        return;
    const QString key = widthKey(m_view, m_columns[column]);
    if (!key.isEmpty())
        settings->setColumnWidth(key, width);
}

void GridBinder::showQueryRow(int row)
{
    // Set when the change began in the grid: the row is already selected there.
    if (m_syncing)
        return;
    m_syncing = true;
    // A row outside the model, such as -1, leaves the selection as it is.
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex idx = m_model->index(row, 0);
        m_view->selectionModel()->setCurrentIndex(
            idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(idx);
    }
    m_syncing = false;
}
