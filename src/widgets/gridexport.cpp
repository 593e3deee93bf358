/*
 * Turns the rows of a table model into a workbook the operator names, then hands the file to a
 * program that can open it. exportModel gathers the visible columns, has the model fetch its
 * remaining rows, asks its questions, and only then creates a writer, which takes one title row
 * followed by the records. RecordCells supplies each record's cells, either from the query result
 * behind a plain QueryModel or through the model's data(). The progress window lets events run
 * during the loop, so the model and the windows are held by guarded pointers and checked again
 * there.
 */
#include "gridexport.h"

#include "prompter.h"
#include "query.h"
#include "querymodel.h"

#include <QAbstractItemModel>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QProgressDialog>
#include <QTableView>
#include <QUrl>

namespace {

GridExport::Opener &opener()
{
    // Starts out empty, and empty means the default: exportModel then falls back to
    // openWithDesktop.
    static GridExport::Opener o;
    return o;
}

bool openWithDesktop(const QString &fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

// The busy cursor for as long as the workbook is being written.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { restore(); }
    void restore()
    {
        // Override cursors form a stack in Qt. The flag keeps the destructor from popping a second
        // one after an explicit restore(), which would take away a cursor set by someone else.
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// The cells of one record. A list model's values are read straight from its
// result, as its Edit role gives them, without going through data(), for as
// long as the model is not reset; a model derived from it may show other
// values, and is read through data().
class RecordCells
{
    Q_DISABLE_COPY_MOVE(RecordCells)

public:
    RecordCells(const QAbstractItemModel *model, const QList<int> &columns)
        : m_model(model)
        , m_columns(columns)
        , m_cells(size_t(columns.size()))
    {
        const auto *list = qobject_cast<const QueryModel *>(model);
        // qobject_cast accepts derived classes as well, so the meta-object comparison narrows this
        // down to QueryModel itself.
        if (list && list->metaObject() == &QueryModel::staticMetaObject) {
            m_query = list->query();
            for (int column : columns) {
                const int c = list->resultColumn(column);
                // Both lists run parallel to m_columns. A column with no result column is kept as
                // a negative number with Text as a filler kind; fromResult returns an empty cell
                // for it before it looks at the kind.
                m_resultColumns.append(c);
                m_kinds.append(c >= 0 ? m_query->columnKind(c) : Query::Kind::Text);
            }
            // After a reset the result columns noted above may no longer fit, so read() goes
            // through the model from then on. The lambda holds a bare this, which is why the
            // destructor has to disconnect it.
            m_reset = QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset,
                                       [this] { m_query = nullptr; });
        }
    }
    ~RecordCells() { QObject::disconnect(m_reset); }

    // The same array is filled again on each call, so a record has to be written before the next
    // one is read.
    const WorkbookWriter::Cell *read(int row)
    {
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            m_cells[size_t(i)] = m_query ? fromResult(row, i) : fromModel(row, m_columns.at(i));
        return m_cells.data();
    }
    int count() const { return int(m_cells.size()); }

private:
    WorkbookWriter::Cell fromModel(int row, int column) const
    {
        const QModelIndex index = m_model->index(row, column);
        QVariant value = index.data(Qt::EditRole);
        if (!value.isValid())
            value = index.data(Qt::DisplayRole);
        return WorkbookWriter::cell(value);
    }

    WorkbookWriter::Cell fromResult(int row, qsizetype i) const
    {
        const int c = m_resultColumns.at(i);
        if (c < 0 || m_query->isNullAt(row, c))
            return {};
        switch (m_kinds.at(i)) {
        case Query::Kind::Text:
            return WorkbookWriter::textCell(m_query->textViewAt(row, c));
        case Query::Kind::Number:
        case Query::Kind::Integer:
        case Query::Kind::DateTime:
            break;
        }
        return WorkbookWriter::cell(m_query->valueAt(row, c));
    }

    const QAbstractItemModel *m_model;
    // A reference, not a copy: the caller's list has to outlive this object and stay unchanged,
    // since the parallel lists are indexed by its positions.
    const QList<int> &m_columns;
    const Query *m_query = nullptr;
    QList<int> m_resultColumns;
    QList<Query::Kind> m_kinds;
    std::vector<WorkbookWriter::Cell> m_cells;
    QMetaObject::Connection m_reset;
};

} // namespace

void GridExport::setOpener(Opener o)
{
    opener() = std::move(o);
}

QString GridExport::xlsFilter()
{
    return QStringLiteral("Excel文件(*.xls)");
}

QString GridExport::xlsxFilter()
{
    return QStringLiteral("Excel 2007工作簿(*.xlsx)");
}

WorkbookWriter::Format GridExport::formatFor(const QString &name, const QString &filter)
{
    // The ending outranks the filter: "a.xlsx" chosen under the .xls filter is still written as
    // .xlsx. The comparison is case-sensitive, so "a.XLSX" matches neither ending and the filter
    // decides.
    if (name.endsWith(QLatin1String(".xls")))
        return WorkbookWriter::Format::Xls;
    if (name.endsWith(QLatin1String(".xlsx")))
        return WorkbookWriter::Format::Xlsx;
    return filter == xlsxFilter() ? WorkbookWriter::Format::Xlsx : WorkbookWriter::Format::Xls;
}

QString GridExport::completeFileName(const QString &name, WorkbookWriter::Format format)
{
    const QString suffix = WorkbookWriter::suffix(format);
    return name.endsWith(suffix) ? name : name + suffix;
}

bool GridExport::exportGrid(QTableView *view)
{
    if (!view)
        return false;
    return exportModel(view->model(), view->horizontalHeader(), view);
}

bool GridExport::exportModel(QAbstractItemModel *model, const QHeaderView *header, QWidget *parent)
{
    if (!model || !header)
        return false;
    Prompter *prompter = Prompter::instance();

    // Visible columns in the order the grid shows them.
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Model columns are logical indexes, while the loop counts positions on screen. If column
        // 2 was dragged to the front of three, the list becomes 2, 0, 1.
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical))
            columns.append(logical);
    }
    // A model that hands out its rows in portions gives them all first; a
    // list that cannot read its rest fails the export (thrown, not ended
    // short).
    if (const auto *list = qobject_cast<const QueryModel *>(model))
        list->query()->fetchAll();
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    const int rows = model->rowCount();
    if (columns.isEmpty() || rows == 0)
        return false;

    // Proposes the .xls filter going in; whatever it holds after the dialog decides the format of
    // a name without a known ending.
    QString filter = xlsFilter();
    const QString typed
        = prompter->saveFileName(parent, QStringLiteral("导出到Excel"), QString(),
                                 xlsFilter() + QStringLiteral(";;") + xlsxFilter(), &filter);
    if (typed.isEmpty())
        return false;
    const WorkbookWriter::Format format = formatFor(typed, filter);
    const QString fileName = completeFileName(typed, format);

    // The title takes the first sheet row.
    const int sheetRows = WorkbookWriter::maxRows(format);
    if (rows > sheetRows
        && !prompter->ask(QStringLiteral("需要导出的数据过大，Excel最大只能容纳%1行,是否还要继续？")
                              .arg(sheetRows),
                          parent, QStringLiteral("询问")))
        return false;
    const int records = std::min(rows, sheetRows - 1);

    // Asks about the completed name, which can differ from the typed one by an appended suffix and
    // so meet another existing file.
    if (!prompter->mayReplace(fileName, parent))
        return false;

    BusyCursor busy;
    // The window is a child of parent and may be deleted along with it while events run. The
    // pointer is then null, and the deletes below do nothing.
    QPointer<QProgressDialog> progress;
    const auto writer = WorkbookWriter::create(format);
    // Common exit for writer errors. The text is taken first so that it does not depend on what
    // cancel() leaves behind, and the progress window and busy cursor go before the message
    // appears.
    auto fail = [&] {
        const QString text = writer->errorString();
        writer->cancel();
        delete progress;
        busy.restore();
        prompter->error(text, parent);
        return false;
    };
    if (!writer->open(fileName, int(columns.size())))
        return fail();

    QVariantList values;
    values.reserve(columns.size());
    for (int column : std::as_const(columns))
        values.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    if (!writer->addRow(values))
        return fail();

    // Progress for long lists. Its event processing keeps the window
    // responsive; being window-modal, it keeps the grid from being used
    // meanwhile. It belongs to the grid's window and goes with it.
    if (records >= progressThreshold) {
        progress = new QProgressDialog(QStringLiteral("正在导出到Excel……"), QStringLiteral("取消"),
                                       0, records, parent);
        progress->setWindowTitle(QStringLiteral("导出Excel"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
    }
    // Remembers that a progress window was made. Testing the pointer itself in the loop would skip
    // the checks exactly when the window has been deleted.
    const bool withProgress = progress;
    const QPointer<QAbstractItemModel> modelGuard(model);
    const QPointer<QWidget> parentGuard(parent);
    RecordCells cells(model, columns);
    for (int row = 0; row < records; ++row) {
        if (!writer->addCells(cells.read(row), cells.count()))
            return fail();
        // Rows 0, 256, 512 and so on: setValue() on a modal progress dialog processes events,
        // which would be costly for each record.
        if (withProgress && row % 256 == 0) {
            progress->setValue(row);
            // Events ran: the window may have gone, the list been refreshed.
            if (!progress || !modelGuard || (parent && !parentGuard) || progress->wasCanceled()) {
                // Ends without a message: either the operator cancelled, or there may be no window
                // left to own one.
                writer->cancel();
                delete progress;
                return false;
            }
            // The loop still means to read rows up to records, so a list that has become shorter
            // cannot supply them.
            if (model->rowCount() < records) {
                writer->cancel();
                delete progress;
                busy.restore();
                prompter->warn(QStringLiteral("导出时列表发生了变化，没有导出。"), parent);
                return false;
            }
        }
    }
    delete progress;
    if (!writer->finish())
        return fail();
    busy.restore();

    const Opener &open = opener() ? opener() : Opener(openWithDesktop);
    if (!open(fileName))
        prompter->info(QStringLiteral("已导出到文件“%1”，但系统中没有能打开它的程序。")
                           .arg(QDir::toNativeSeparators(fileName)),
                       parent);
    // The file exists even when no program could open it, so the export still counts as done.
    return true;
}
