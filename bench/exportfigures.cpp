/*
 * Times the export command on a full sheet of contracts, once as .xls and once as .xlsx.
 * exportFigures runs the query, puts the model into a table view and writes the same cells to a
 * text file for the .xlsx peer, all before the measuring starts. The figures' functions run after
 * exportFigures has returned, so they share the view and the file name through a shared
 * ExportData. A BenchPrompter answers the save dialog during each export.
 */
#include "exportfigures.h"

#include "benchprompter.h"
#include "gridexport.h"
#include "query.h"
#include "querymodel.h"
#include "tdbhouse.h"
#include "workbookwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>

#include <memory>
#include <stdexcept>

namespace {

// With the title row this fills the 65,536 rows an .xls sheet can hold.
constexpr int records = 65535;

// The first 54 columns of the contracts, as a list shows them.
QString selectStatement()
{
    // 5 columns here, 6 x 5 = 30 numbered ones (bdmc1 to bdmc5, then gg1 and so on) and 19 more
    // make 54.
    QStringList cols = { QStringLiteral("cjmc"), QStringLiteral("khmc"), QStringLiteral("htbh"),
                         QStringLiteral("qddz"), QStringLiteral("qdrq") };
    for (const char *k : { "bdmc", "gg", "dw", "sl", "dj", "je" })
        for (int n = 1; n <= 5; ++n)
            cols << QString::fromLatin1(k) + QString::number(n);
    for (const char *c :
         { "zsl", "zje", "jhts", "zy", "jhfs", "yffs", "qtyd", "bzsm", "khmc2", "khdz", "frdb",
           "wtdlr", "khdh", "khcz", "khyh", "khkh", "khyzbm", "djje", "wfkje" })
        cols << QString::fromLatin1(c);
    // Holds the width at 54 should a name be added above.
    cols = cols.mid(0, 54);
    return QStringLiteral("select %1 from h_htb order by iid limit %2")
        .arg(cols.join(u','))
        .arg(records);
}

struct ExportData
{
    std::unique_ptr<QTableView> view;
    QString tsv;
};

// Writes the model's cells for the .xlsx peer: a tab-separated file with
// typed cells.
void dumpForPeer(QueryModel *model, const QString &tsv)
{
    QStringList tsvTitles;
    for (int c = 0; c < model->columnCount(); ++c)
        tsvTitles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QFile out(tsv);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the peer data");
    out.write(tsvTitles.join(u'\t').toUtf8() + '\n');
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QVariant v = model->data(model->index(r, c), Qt::EditRole);
            // The cell kinds come from WorkbookWriter's own conversion, so the peer gets the types
            // the export works with.
            const WorkbookWriter::Cell cell = WorkbookWriter::cell(v);
            switch (cell.kind) {
            case WorkbookWriter::Cell::Number:
            case WorkbookWriter::Cell::Boolean:
                // 17 significant digits bring a double back unchanged when it is read again.
                line << QStringLiteral("n:") + QString::number(cell.number, 'g', 17);
                break;
            case WorkbookWriter::Cell::Date:
            case WorkbookWriter::Cell::DateTime:
                line << QStringLiteral("d:") + QString::number(cell.number, 'g', 17);
                break;
            case WorkbookWriter::Cell::Text: {
                QString t = cell.text;
                // Tabs separate cells and newlines separate rows in this file, so neither may
                // remain inside a text.
                t.replace(u'\t', u' ').replace(u'\n', u'\r');
                line << QStringLiteral("s:") + t;
                break;
            }
            case WorkbookWriter::Cell::Empty:
                // An empty field without a prefix keeps the later cells in their columns.
                line << QString();
                break;
            }
        }
        out.write(line.join(u'\t').toUtf8() + '\n');
    }
}

} // namespace

QList<Figure> exportFigures(Tdbhouse *db, const QString &workDir, const QString &peerDir)
{
    auto data = std::make_shared<ExportData>();
    Query *q = db->qhtcx;
    q->prepare(selectStatement());
    q->open();
    // Fewer records would make the figures incomparable with those of a full sheet.
    if (q->rowCount() < records)
        throw std::runtime_error("the benchmark database holds too few contracts");
    data->view = std::make_unique<QTableView>();
    data->view->setModel(db->qhtcx_s);
    data->tsv = QDir(workDir).filePath(QStringLiteral("export.tsv"));
    dumpForPeer(db->qhtcx_s, data->tsv);
    // Reports success without opening anything, so no other program starts during a run.
    GridExport::setOpener([](const QString &) { return true; });

    const auto ours = [data, workDir](const QString &name, const QString &filter) {
        BenchPrompter prompter;
        prompter.file = QDir(workDir).filePath(name);
        prompter.filter = filter;
        // The previous run's file goes first, so the size xls65k reads belongs to this run.
        QFile::remove(prompter.file);
        Prompter::setInstance(&prompter);
        QElapsedTimer t;
        t.start();
        const bool ok = GridExport::exportModel(data->view->model(), data->view->horizontalHeader(),
                                                data->view.get());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // The prompter is a local object, so it is taken out again before it goes out of scope.
        Prompter::setInstance(nullptr);
        if (!ok)
            throw std::runtime_error(("export failed: " + prompter.lastError).toStdString());
        return ms;
    };

    QList<Figure> figures;
    // The .xls export judged by what it writes per second, not against a
    // peer: the only independent .xls writer at hand (xlwt) is a Python
    // library whose speed says little about what an operator can expect.
    // A full sheet (65,535 records of these 54 columns) is about 48 MB; an
    // operator should have it within 10 s, hence at least 5 MB/s. (A debug
    // build on a busy machine writes about 2.5 MB/s.)
    Figure xls;
    xls.name = QStringLiteral("xls65k");
    xls.unit = QStringLiteral("MB/s");
    xls.higherIsBetter = true;
    xls.limit = 5.0;
    xls.ours = [ours, workDir] {
        const double ms = ours(QStringLiteral("ours.xls"), GridExport::xlsFilter());
        // Read after the export has returned. 48 MB written in 8,000 ms gives 48 / 8 = 6 MB/s,
        // above the limit of 5.
        const double mb
            = double(QFile(QDir(workDir).filePath(QStringLiteral("ours.xls"))).size()) / 1048576.0;
        return ms > 0 ? mb / (ms / 1000.0) : 0;
    };
    figures << xls;

    Figure xlsx;
    xlsx.name = QStringLiteral("xlsx65k");
    xlsx.target = 1.2;
    xlsx.ours = [ours] { return ours(QStringLiteral("ours.xlsx"), GridExport::xlsxFilter()); };
    // The peer times itself and prints the milliseconds, so starting the process does not count.
    // Output that is no number becomes 0, and a median of 0 is reported as "no peer time".
    xlsx.peer = [data, workDir, peerDir] {
        return runProgram(QDir(peerDir).filePath(QStringLiteral("xlsx_peer")),
                          { data->tsv, QDir(workDir).filePath(QStringLiteral("peer.xlsx")) })
            .trimmed()
            .toDouble();
    };
    figures << xlsx;
    return figures;
}
