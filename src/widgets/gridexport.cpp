#include "gridexport.h"

#include "prompter.h"

#include <QAbstractItemModel>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QProgressDialog>
#include <QTableView>
#include <QUrl>

namespace {

GridExport::Opener &opener()
{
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
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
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
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical))
            columns.append(logical);
    }
    // A model that hands out its rows in portions gives them all first.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    const int rows = model->rowCount();
    if (columns.isEmpty() || rows == 0)
        return false;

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

    if (QFileInfo::exists(fileName)
        && !prompter->ask(QStringLiteral("该文件已经存在，要覆盖吗？"), parent,
                          QStringLiteral("询问")))
        return false;

    BusyCursor busy;
    QPointer<QProgressDialog> progress;
    const auto writer = WorkbookWriter::create(format);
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
    const bool withProgress = progress;
    const QPointer<QAbstractItemModel> modelGuard(model);
    const QPointer<QWidget> parentGuard(parent);
    for (int row = 0; row < records; ++row) {
        values.clear();
        for (int column : std::as_const(columns)) {
            const QModelIndex index = model->index(row, column);
            QVariant value = index.data(Qt::EditRole);
            if (!value.isValid())
                value = index.data(Qt::DisplayRole);
            values.append(value);
        }
        if (!writer->addRow(values))
            return fail();
        if (withProgress && row % 256 == 0) {
            progress->setValue(row);
            // Events ran: the window may have gone, the list been refreshed.
            if (!progress || !modelGuard || (parent && !parentGuard) || progress->wasCanceled()) {
                writer->cancel();
                delete progress;
                return false;
            }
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
    return true;
}
