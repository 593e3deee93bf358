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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>

#include <memory>
#include <stdexcept>

namespace {

constexpr int records = 65535;

// The first 54 columns of the contracts, as a list shows them.
QString selectStatement()
{
    QStringList cols = { QStringLiteral("cjmc"), QStringLiteral("khmc"), QStringLiteral("htbh"),
                         QStringLiteral("qddz"), QStringLiteral("qdrq") };
    for (const char *k : { "bdmc", "gg", "dw", "sl", "dj", "je" })
        for (int n = 1; n <= 5; ++n)
            cols << QString::fromLatin1(k) + QString::number(n);
    for (const char *c :
         { "zsl", "zje", "jhts", "zy", "jhfs", "yffs", "qtyd", "bzsm", "khmc2", "khdz", "frdb",
           "wtdlr", "khdh", "khcz", "khyh", "khkh", "khyzbm", "djje", "wfkje" })
        cols << QString::fromLatin1(c);
    cols = cols.mid(0, 54);
    return QStringLiteral("select %1 from h_htb order by iid limit %2")
        .arg(cols.join(u','))
        .arg(records);
}

struct ExportData
{
    std::unique_ptr<QTableView> view;
    QString json;
    QString tsv;
};

// Writes the model's cells for the peers: JSON for xlwt, a tab-separated
// file with typed cells for the C program.
void dumpForPeers(QueryModel *model, const QString &json, const QString &tsv)
{
    QJsonArray titles;
    QStringList tsvTitles;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString t = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        titles.append(t);
        tsvTitles << t;
    }
    QJsonArray rows;
    QFile out(tsv);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the peer data");
    out.write(tsvTitles.join(u'\t').toUtf8() + '\n');
    for (int r = 0; r < model->rowCount(); ++r) {
        QJsonArray row;
        QStringList line;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QVariant v = model->data(model->index(r, c), Qt::EditRole);
            const WorkbookWriter::Cell cell = WorkbookWriter::cell(v);
            switch (cell.kind) {
            case WorkbookWriter::Cell::Number:
            case WorkbookWriter::Cell::Boolean:
                row.append(cell.number);
                line << QStringLiteral("n:") + QString::number(cell.number, 'g', 17);
                break;
            case WorkbookWriter::Cell::Date:
            case WorkbookWriter::Cell::DateTime:
                row.append(QJsonObject {
                    { QStringLiteral("d"), v.toDateTime().date().toString(Qt::ISODate) } });
                line << QStringLiteral("d:") + QString::number(cell.number, 'g', 17);
                break;
            case WorkbookWriter::Cell::Text: {
                row.append(cell.text);
                QString t = cell.text;
                t.replace(u'\t', u' ').replace(u'\n', u'\r');
                line << QStringLiteral("s:") + t;
                break;
            }
            case WorkbookWriter::Cell::Empty:
                row.append(QJsonValue());
                line << QString();
                break;
            }
        }
        rows.append(row);
        out.write(line.join(u'\t').toUtf8() + '\n');
    }
    QFile j(json);
    if (!j.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the peer data");
    j.write(QJsonDocument(QJsonObject { { QStringLiteral("titles"), titles },
                                        { QStringLiteral("rows"), rows } })
                .toJson(QJsonDocument::Compact));
}

} // namespace

QList<Figure> exportFigures(Tdbhouse *db, const QString &workDir, const QString &peerDir)
{
    auto data = std::make_shared<ExportData>();
    Query *q = db->qhtcx;
    q->prepare(selectStatement());
    q->open();
    if (q->rowCount() < records)
        throw std::runtime_error("the benchmark database holds too few contracts");
    data->view = std::make_unique<QTableView>();
    data->view->setModel(db->qhtcx_s);
    data->json = QDir(workDir).filePath(QStringLiteral("export.json"));
    data->tsv = QDir(workDir).filePath(QStringLiteral("export.tsv"));
    dumpForPeers(db->qhtcx_s, data->json, data->tsv);
    GridExport::setOpener([](const QString &) { return true; });

    const auto ours = [data, workDir](const QString &name, const QString &filter) {
        BenchPrompter prompter;
        prompter.file = QDir(workDir).filePath(name);
        prompter.filter = filter;
        QFile::remove(prompter.file);
        Prompter::setInstance(&prompter);
        QElapsedTimer t;
        t.start();
        const bool ok = GridExport::exportModel(data->view->model(), data->view->horizontalHeader(),
                                                data->view.get());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        Prompter::setInstance(nullptr);
        if (!ok)
            throw std::runtime_error(("export failed: " + prompter.lastError).toStdString());
        return ms;
    };

    QList<Figure> figures;
    Figure xls;
    xls.name = QStringLiteral("xls65k");
    xls.target = 0.1;
    xls.ours = [ours] { return ours(QStringLiteral("ours.xls"), GridExport::xlsFilter()); };
    xls.peer = [data, workDir, peerDir] {
        return runProgram(QStringLiteral("/usr/bin/python3"),
                          { QDir(peerDir).filePath(QStringLiteral("xlwt_peer.py")), data->json,
                            QDir(workDir).filePath(QStringLiteral("peer.xls")) })
            .trimmed()
            .toDouble();
    };
    figures << xls;

    Figure xlsx;
    xlsx.name = QStringLiteral("xlsx65k");
    xlsx.target = 1.2;
    xlsx.ours = [ours] { return ours(QStringLiteral("ours.xlsx"), GridExport::xlsxFilter()); };
    xlsx.peer = [data, workDir, peerDir] {
        return runProgram(QDir(peerDir).filePath(QStringLiteral("xlsx_peer")),
                          { data->tsv, QDir(workDir).filePath(QStringLiteral("peer.xlsx")) })
            .trimmed()
            .toDouble();
    };
    figures << xlsx;
    return figures;
}
