/*
 * Lays an ageing result out as report pages, one record per page, under the field names a template
 * refers to. fields() lists these names for a designer and data() fills them through putRow(); the
 * two build the names separately, so a change to one needs the same change in the other.
 * printedBuckets and rowsPerPage fix the size of the form: surplus buckets are merged into the
 * last one, surplus buyers go on to further pages.
 */
#include "ageingreport.h"

#include "reporttemplate.h"
#include "textformat.h"

#include <QCoreApplication>
#include <QDir>

namespace AgeingReport {

namespace {

QString &folderSetting()
{
    // Handed out by reference, so the setter and the getter work on the same string.
    static QString folder;
    return folder;
}

QString rowKey(const char *column, int line)
{
    return QString::fromLatin1(column) + QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0'));
}

QString amount(double value)
{
    // Zero prints as a blank, which keeps empty ages from filling the page with zeros.
    return value == 0 ? QString() : TextFormat::decimal(value);
}

// The five printed age amounts: buckets beyond the fifth are added to it.
QList<double> printedAmounts(const AgeingRow &row)
{
    QList<double> amounts(printedBuckets, 0.0);
    // With seven buckets, indexes 4, 5 and 6 all land in the fifth amount, so nothing owed is
    // lost. With fewer, the rest stay 0 and print blank.
    for (int i = 0; i < row.buckets.size(); ++i)
        amounts[qMin(i, printedBuckets - 1)] += row.buckets.at(i);
    return amounts;
}

void putRow(ReportRecord &record, const char *prefix, int line, const AgeingRow &row)
{
    // A negative line marks the total: prefix and column are joined without a number, as in hjqk.
    // For a buyer's line the prefix is not used.
    const auto key = [&](const char *column) {
        return line < 0 ? QString::fromLatin1(prefix) + QString::fromLatin1(column)
                        : rowKey(column, line);
    };
    record.insert(key("khmc"), row.buyer);
    record.insert(key("hts"), QString::number(row.contracts));
    record.insert(key("qk"), TextFormat::decimal(row.owed));
    const QList<double> amounts = printedAmounts(row);
    for (int b = 0; b < printedBuckets; ++b)
        record.insert(key(QStringLiteral("zl%1_").arg(b + 1).toLatin1().constData()),
                      amount(amounts.at(b)));
    record.insert(key("dsk"), amount(row.credit));
}

} // namespace

QString templateName()
{
    return QStringLiteral("zlfx");
}

QString templateFolder()
{
    // An empty folder means the default beside the program, so setting an empty one brings that
    // back.
    if (!folderSetting().isEmpty())
        return folderSetting();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("report"));
}

void setTemplateFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString templateFile()
{
    return QDir(templateFolder())
        .filePath(templateName() + u'.' + QLatin1String(ReportTemplate::fileSuffix));
}

QList<ReportField> fields()
{
    QList<ReportField> list = {
        { QStringLiteral("tj"), QStringLiteral("统计条件") },
        { QStringLiteral("dyrq"), QStringLiteral("打印日期") },
        { QStringLiteral("ym"), QStringLiteral("页码") },
    };
    for (int b = 1; b <= printedBuckets; ++b)
        list << ReportField { QStringLiteral("bt%1").arg(b), QStringLiteral("账龄标题%1").arg(b) };
    // Lines count from 1, as data() passes line + 1 to putRow().
    for (int line = 1; line <= rowsPerPage; ++line) {
        list << ReportField { rowKey("khmc", line), QStringLiteral("第%1行买方").arg(line) }
             << ReportField { rowKey("hts", line), QStringLiteral("第%1行合同数").arg(line) }
             << ReportField { rowKey("qk", line), QStringLiteral("第%1行欠款合计").arg(line) };
        for (int b = 1; b <= printedBuckets; ++b)
            list << ReportField { rowKey(QStringLiteral("zl%1_").arg(b).toLatin1().constData(),
                                         line),
                                  QStringLiteral("第%1行账龄%2").arg(line).arg(b) };
        list << ReportField { rowKey("dsk", line), QStringLiteral("第%1行多收款").arg(line) };
    }
    list << ReportField { QStringLiteral("hjkhmc"), QStringLiteral("合计标题") }
         << ReportField { QStringLiteral("hjhts"), QStringLiteral("合计合同数") }
         << ReportField { QStringLiteral("hjqk"), QStringLiteral("合计欠款") };
    // These names keep the underscore at the end although no line number follows, because putRow()
    // builds them that way.
    for (int b = 1; b <= printedBuckets; ++b)
        list << ReportField { QStringLiteral("hjzl%1_").arg(b),
                              QStringLiteral("合计账龄%1").arg(b) };
    list << ReportField { QStringLiteral("hjdsk"), QStringLiteral("合计多收款") };
    return list;
}

ReportData data(const AgeingResult &result,
                const AgeingSettings &settings,
                const QString &conditions,
                const QDate &printed)
{
    QStringList titles = settings.bucketTitles();
    // Makes the headings match the merged amounts. Edges 30, 60, 90, 120, 150 give six titles for
    // five columns: the first four stay and the fifth becomes 120天以上. Having more titles than
    // columns also means there are enough edges for this index.
    if (titles.size() > printedBuckets) {
        titles = titles.mid(0, printedBuckets - 1);
        titles << QStringLiteral("%1天以上").arg(settings.edges.at(printedBuckets - 2));
    }

    ReportData report;
    // Rounds up, so one buyer more than fits starts a new page. At least one page is made, and a
    // result without buyers still prints its conditions and total.
    const int pages = qMax(1, int((result.rows.size() + rowsPerPage - 1) / rowsPerPage));
    for (int page = 0; page < pages; ++page) {
        ReportRecord record;
        record.insert(QStringLiteral("tj"), conditions);
        record.insert(QStringLiteral("dyrq"), TextFormat::date(printed));
        record.insert(QStringLiteral("ym"),
                      QStringLiteral("第 %1 页 共 %2 页").arg(page + 1).arg(pages));
        // With fewer buckets than columns, value() gives an empty heading for the rest.
        for (int b = 0; b < printedBuckets; ++b)
            record.insert(QStringLiteral("bt%1").arg(b + 1), titles.value(b));
        for (int line = 0; line < rowsPerPage; ++line) {
            const int index = page * rowsPerPage + line;
            if (index < result.rows.size())
                putRow(record, "", line + 1, result.rows.at(index));
        }
        // The total covers all pages and goes on the last one only.
        if (page == pages - 1)
            putRow(record, "hj", -1, result.total);
        report.records << record;
    }
    // Pages differ in their keys: the total's are on the last page alone, and a page that is not
    // full lacks those of its unused lines. The columns are therefore gathered from every record,
    // each name once, then sorted into a fixed order.
    for (const ReportRecord &record : std::as_const(report.records)) {
        for (auto it = record.cbegin(); it != record.cend(); ++it) {
            if (!report.columns.contains(it.key()))
                report.columns << it.key();
        }
    }
    report.columns.sort();
    return report;
}

} // namespace AgeingReport
