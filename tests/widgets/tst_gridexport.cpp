// The grid export command, scripted through a prompter of its own; the files
// it writes are read back with the workbook reader.

#include "gridexport.h"
#include "prompter.h"
#include "textformat.h"
#include "workbookreader.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers the command's dialogs from what a test sets, and records them.
class ExportPrompter : public Prompter
{
public:
    // Registers itself as the prompter in use. The destructor clears the registration whichever
    // prompter holds it, so the old one must be gone before a new one is made; cleanup sees to
    // that.
    ExportPrompter() { Prompter::setInstance(this); }
    ~ExportPrompter() override { Prompter::setInstance(nullptr); }

    void message(QObject *, const QString &text, const QString &, Icon icon) override
    {
        messages << text;
        icons << icon;
    }
    bool question(QObject *, const QString &text, const QString &caption) override
    {
        questions << text;
        questionCaptions << caption;
        // With no answer left the reply is No, so a question the test did not foresee declines
        // instead of going on.
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    QString chooseSaveFile(QObject *,
                           const QString &,
                           const QString &,
                           const QString &filters,
                           QString *filter) override
    {
        ++dialogs;
        offeredFilters = filters;
        // The proposal is recorded before the next step overwrites it with the chosen filter.
        proposedFilter = filter ? *filter : QString();
        if (filter && !chosenFilter.isEmpty())
            *filter = chosenFilter;
        return file;
    }
    QString chooseOpenFile(QObject *, const QString &, const QString &, const QString &) override
    {
        // An empty name stands for a cancelled dialog, as in chooseSaveFile.
        return QString();
    }
    QString text(QObject *, const QString &, const QString &, const QString &, bool *ok) override
    {
        *ok = false;
        return QString();
    }

    QString file; // the name "typed" in the save dialog; empty: cancelled
    QString chosenFilter; // the filter "chosen"; empty keeps the proposed one
    QList<bool> answers; // answers to the questions, in order; then No

    int dialogs = 0;
    QString offeredFilters;
    QString proposedFilter;
    QStringList questions;
    QStringList questionCaptions;
    QStringList messages;
    QList<Icon> icons;
};

// A list as our grid models present one: display texts differ from the typed
// values the sheet is to get.
class ListModel : public QAbstractTableModel
{
public:
    // Stores just the number of records. Each cell is worked out from its row number, so a list of
    // 65,537 records takes no more memory than a short one.
    explicit ListModel(int rows)
        : m_rows(rows)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 5;
    }
    // Record 3 shows "¥4.5" in column 1 but has the number 4.5 as its edit value. An export that
    // took the display texts would not match sheetRow.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int r = index.row();
        if (role == Qt::DisplayRole) {
            if (index.column() == 1)
                return QStringLiteral("¥%1").arg(r * 1.5);
            return QStringLiteral("显示%1").arg(r);
        }
        if (role != Qt::EditRole)
            return QVariant();
        switch (index.column()) {
        case 0:
            // Padded to five digits: record 7 is HT00007.
            return QStringLiteral("HT%1").arg(r, 5, 10, QLatin1Char('0'));
        case 1:
            return r * 1.5;
        case 2:
            // The dates start over after 400 records, so record 400 has the date of record 0
            // again. The time is midnight, and the sheet is expected to show the date alone.
            return QDateTime(QDate(2024, 1, 1).addDays(r % 400), QTime(0, 0));
        case 3:
            // Records 0, 3, 6 and so on have a null text here, which must come out as an empty
            // cell without shifting its neighbours.
            return r % 3 == 0 ? QVariant(QMetaType(QMetaType::QString))
                              : QVariant(QStringLiteral("备注%1").arg(r));
        default:
            return QStringLiteral("内部%1").arg(r);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const QStringList titles = { "合同编号", "金额", "签订日期", "备注", "内部号" };
        return titles.at(section);
    }

    // The cells of record r as the sheet is to hold them, by model column.
    static QStringList sheetRow(int r)
    {
        // Repeats the formulas of the edit values in data(), with number and date in the form
        // TextFormat gives them. A change to one needs the same change in the other.
        return { QStringLiteral("HT%1").arg(r, 5, 10, QLatin1Char('0')),
                 TextFormat::decimal(r * 1.5), TextFormat::date(QDate(2024, 1, 1).addDays(r % 400)),
                 r % 3 == 0 ? QString() : QStringLiteral("备注%1").arg(r),
                 QStringLiteral("内部%1").arg(r) };
    }

private:
    int m_rows;
};

// A file that cannot be opened gives empty content, so a comparison with expected bytes fails for
// a missing file too.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void columnsAsShown();
    void fileNames_data();
    void fileNames();
    void sheetLimit_data();
    void sheetLimit();
    void existingFile_data();
    void existingFile();
    void nothingToDo_data();
    void nothingToDo();
    void writeFailure();
    void openFailure();

private:
    // A grid of rows records showing only the columns listed, in that order.
    void makeGrid(int rows, const QList<int> &shown);
    // True once the workbook is written, even if it could not be opened afterwards; false when the
    // export was cancelled, declined, had no records or failed to write.
    bool run();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ExportPrompter> m_prompter;
    std::unique_ptr<ListModel> m_model;
    // The view does not own its model. Declared after it, the view is also destroyed before it.
    std::unique_ptr<QTableView> m_view;
    // The names handed to the opener, in order; an empty list shows that the export stopped before
    // that step.
    QStringList m_opened;
    // What the opener reports back; false plays a system where nothing opens the file.
    bool m_openResult = true;
};

void TestGridExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prompter = std::make_unique<ExportPrompter>();
    m_opened.clear();
    m_openResult = true;
    // Replaces the opening of the finished file, so no outside program starts during the tests.
    GridExport::setOpener([this](const QString &fileName) {
        m_opened << fileName;
        return m_openResult;
    });
}

void TestGridExport::cleanup()
{
    // No export may leave the busy cursor behind.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The opener set in init captures this object, so it is taken away before the members it uses
    // go.
    GridExport::setOpener({});
    m_view.reset();
    m_model.reset();
    m_prompter.reset();
    m_dir.reset();
}

void TestGridExport::makeGrid(int rows, const QList<int> &shown)
{
    // The old view goes first, because it still points at the model replaced in the next step.
    m_view.reset();
    m_model = std::make_unique<ListModel>(rows);
    m_view = std::make_unique<QTableView>();
    m_view->setModel(m_model.get());
    QHeaderView *header = m_view->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_view->setColumnHidden(c, !shown.contains(c));
    // The visual index is looked up anew each time, since earlier moves shift the rest. For { 2,
    // 0, 3, 1 } the order 0 1 2 3 4 becomes 2 0 1 3 4, then 2 0 3 1 4, with hidden column 4 last.
    // Places already filled stay put, because a later column always comes from the right of them.
    for (int i = 0; i < shown.size(); ++i)
        header->moveSection(header->visualIndex(shown.at(i)), i);
}

bool TestGridExport::run()
{
    return GridExport::exportGrid(m_view.get());
}

// Hidden columns leave no gap, moved columns come in the order shown, values
// are the typed ones from the first record on, and the grid keeps its
// current row.
void TestGridExport::columnsAsShown()
{
    const QList<int> shown = { 2, 0, 3, 1 }; // the date moved to the front, column 4 hidden
    makeGrid(10, shown);
    m_view->show();
    // The current row is well below the top, so an export that began at the current row would lose
    // the first six records.
    m_view->setCurrentIndex(m_model->index(6, 3));
    m_view->scrollTo(m_model->index(6, 3));
    const QModelIndex current = m_view->currentIndex();

    // Typed without a suffix; the file is expected under the name with .xls added.
    m_prompter->file = m_dir->filePath("合同列表");
    QVERIFY(run());

    QCOMPARE(m_prompter->dialogs, 1);
    QCOMPARE(m_prompter->offeredFilters, GridExport::xlsFilter() + ";;" + GridExport::xlsxFilter());
    QCOMPARE(m_prompter->proposedFilter, GridExport::xlsFilter());
    QCOMPARE(m_prompter->questions, QStringList());
    QCOMPARE(m_prompter->messages, QStringList());
    const QString file = m_dir->filePath("合同列表.xls");
    QCOMPARE(m_opened, QStringList { file });
    QCOMPARE(m_view->currentIndex(), current);
    QCOMPARE(m_view->selectionModel()->currentIndex().row(), 6);

    WorkbookReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    // Ten records and the title row.
    QCOMPARE(reader.rowCount(), 11);
    QCOMPARE(reader.columnCount(), 4);
    QCOMPARE(reader.row(0), (QStringList { "签订日期", "合同编号", "备注", "金额" }));
    for (int r = 0; r < 10; ++r) {
        const QStringList all = ListModel::sheetRow(r);
        QStringList want;
        // Picks the expected cells in the order shown: for record 3 the date, HT00003, an empty
        // remark and the amount 4.5.
        for (int c : shown)
            want << all.at(c);
        QCOMPARE(reader.row(r + 1), want);
    }
}

void TestGridExport::fileNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("xlsxChosen");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("xlsx");
    QTest::newRow("no suffix") << "report" << false << "report.xls" << false;
    QTest::newRow(".xls") << "report.xls" << false << "report.xls" << false;
    // A typed suffix counts only in lower case. Anything else is taken as part of the name, and
    // the suffix of the chosen filter is added to it.
    QTest::newRow(".XLS is not .xls") << "report.XLS" << false << "report.XLS.xls" << false;
    QTest::newRow("another dot") << "v1.2" << false << "v1.2.xls" << false;
    QTest::newRow(".xlsx chosen") << "report" << true << "report.xlsx" << true;
    QTest::newRow(".xlsx typed") << "report.xlsx" << false << "report.xlsx" << true;
    // A suffix that was typed wins over the filter, for the format as well as for the name.
    QTest::newRow(".xls typed, .xlsx chosen") << "report.xls" << true << "report.xls" << false;
}

void TestGridExport::fileNames()
{
    QFETCH(QString, typed);
    QFETCH(bool, xlsxChosen);
    QFETCH(QString, saved);
    QFETCH(bool, xlsx);
    makeGrid(3, { 0, 1 });
    m_prompter->file = m_dir->filePath(typed);
    if (xlsxChosen)
        m_prompter->chosenFilter = GridExport::xlsxFilter();
    QVERIFY(run());
    const QString file = m_dir->filePath(saved);
    QCOMPARE(m_opened, QStringList { file });
    // Exactly one file may be left in the directory, so a leftover working file would fail here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { saved });
    // The first four bytes tell the two formats apart, which catches a file with the right name
    // but the other format's content.
    const QByteArray magic = contentOf(file).left(4);
    QCOMPARE(magic, xlsx ? QByteArray("PK\x03\x04") : QByteArray("\xD0\xCF\x11\xE0"));
}

void TestGridExport::sheetLimit_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("xlsx");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("sheetRows"); // 0: nothing written
    // The .xls sheet holds 65,536 rows and the titles take one, which leaves room for 65,535
    // records.
    QTest::newRow("65,535: all fit") << 65535 << false << false << false << 65536;
    // The question compares the number of records, not of sheet rows, with 65,536. It therefore
    // first comes at 65,537, and here the last record is dropped without one.
    QTest::newRow("65,536: no question, last left out")
        << 65536 << false << false << false << 65536;
    QTest::newRow("65,537: No") << 65537 << false << true << false << 0;
    QTest::newRow("65,537: Yes") << 65537 << false << true << true << 65536;
    QTest::newRow("65,537 to .xlsx: all fit") << 65537 << true << false << false << 65538;
}

void TestGridExport::sheetLimit()
{
    QFETCH(int, records);
    QFETCH(bool, xlsx);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    QFETCH(int, sheetRows);
    makeGrid(records, { 0 });
    m_view->setCurrentIndex(m_model->index(records - 1, 0));
    m_prompter->file = m_dir->filePath(xlsx ? "big.xlsx" : "big.xls");
    // Set in each row of the table; where no question is asked it simply stays unused.
    m_prompter->answers = { answer };

    QCOMPARE(run(), sheetRows > 0);
    QCOMPARE(m_prompter->questions,
             asked ? QStringList { "需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？" }
                   : QStringList());
    if (asked)
        QCOMPARE(m_prompter->questionCaptions, QStringList { "询问" });
    // The grid was put on its last record before the export and must still be there, whether or
    // not anything was written.
    QCOMPARE(m_view->currentIndex().row(), records - 1);
    if (sheetRows == 0) {
        QVERIFY(!QFile::exists(m_prompter->file));
        QCOMPARE(m_opened, QStringList());
        return;
    }
    WorkbookReader reader;
    QVERIFY2(reader.open(m_prompter->file), qPrintable(reader.errorString()));
    QCOMPARE(reader.rowCount(), sheetRows);
    QCOMPARE(reader.cell(1, 0), ListModel::sheetRow(0).at(0));
    // Row 0 holds the titles, so sheet row n holds record n - 1. With 65,536 sheet rows the last
    // one has index 65,535 and holds record 65,534.
    QCOMPARE(reader.cell(sheetRows - 1, 0), ListModel::sheetRow(sheetRows - 2).at(0));
}

void TestGridExport::existingFile_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("No keeps the file") << false;
    QTest::newRow("Yes replaces it") << true;
}

// The question is about the name the file gets, suffix included.
void TestGridExport::existingFile()
{
    QFETCH(bool, overwrite);
    makeGrid(4, { 0, 1, 2 });
    const QString file = m_dir->filePath("old.xls");
    {
        // The block closes the file, so its content is on disk and the handle is free before the
        // export looks at it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // No file is called just "old", so the question can come only if the suffix is added before
    // the check.
    m_prompter->file = m_dir->filePath("old");
    m_prompter->answers = { overwrite };
    QCOMPARE(run(), overwrite);
    QCOMPARE(m_prompter->questions, QStringList { "该文件已经存在，要覆盖吗？" });
    QCOMPARE(m_prompter->questionCaptions, QStringList { "询问" });
    QCOMPARE(m_prompter->messages, QStringList());
    if (!overwrite) {
        QCOMPARE(contentOf(file), QByteArray("old"));
        QCOMPARE(m_opened, QStringList());
        return;
    }
    QCOMPARE(m_opened, QStringList { file });
    WorkbookReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    // Four records and the title row: nothing of the old content is left in the way.
    QCOMPARE(reader.rowCount(), 5);
}

void TestGridExport::nothingToDo_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("dialogs");
    QTest::newRow("save dialog cancelled") << 5 << true << 1;
    // An empty list ends the export before the save dialog, while a cancelled one has shown it
    // once.
    QTest::newRow("empty list") << 0 << false << 0;
}

void TestGridExport::nothingToDo()
{
    QFETCH(int, records);
    QFETCH(bool, cancelled);
    QFETCH(int, dialogs);
    makeGrid(records, { 0, 1 });
    // The empty list gets a usable name, so a missing file there is due to the list and not to the
    // dialog.
    m_prompter->file = cancelled ? QString() : m_dir->filePath("list.xls");
    QVERIFY(!run());
    QCOMPARE(m_prompter->dialogs, dialogs);
    QCOMPARE(m_prompter->questions, QStringList());
    QCOMPARE(m_prompter->messages, QStringList());
    QCOMPARE(m_opened, QStringList());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

// A file that cannot be written is named in an error message.
void TestGridExport::writeFailure()
{
    makeGrid(5, { 0, 1 });
    // The directory does not exist, so the file cannot be created. The message must give the full
    // name with the added suffix, in the platform's own separators.
    m_prompter->file = m_dir->filePath("没有的目录/list");
    QVERIFY(!run());
    QCOMPARE(m_prompter->messages.size(), 1);
    QCOMPARE(m_prompter->icons.value(0), Prompter::Icon::Critical);
    QVERIFY2(m_prompter->messages.value(0).contains(
                 QDir::toNativeSeparators(m_dir->filePath("没有的目录/list.xls"))),
             qPrintable(m_prompter->messages.value(0)));
    QCOMPARE(m_opened, QStringList());
}

// The workbook stays written when nothing opens it; the operator is told
// where it is.
void TestGridExport::openFailure()
{
    makeGrid(2, { 0 });
    // Only the opening fails, so the export still counts as done and the file must exist.
    m_openResult = false;
    m_prompter->file = m_dir->filePath("list.xls");
    QVERIFY(run());
    QVERIFY(QFile::exists(m_prompter->file));
    QCOMPARE(m_prompter->messages.size(), 1);
    QVERIFY(m_prompter->messages.value(0).contains(QDir::toNativeSeparators(m_prompter->file)));
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
