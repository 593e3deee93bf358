/*
 * Turns a contract into the single row that the report prints, stores it, and picks the template
 * file. plainRow() fills the columns that need no parsing; printRow() and sampleRow() add the
 * total and the date, the first refusing bad values and the second showing what it can. store()
 * then replaces the contents of h_htbdy with that row. The template functions derive one file name
 * from the setting and look for it first in the operator's folder, then in the shipped one.
 */
#include "contractprint.h"

#include "amountcapitals.h"
#include "query.h"
#include "reporttemplate.h"
#include "shippedfiles.h"
#include "tdbhouse.h"
#include "textformat.h"
#include "tglobal.h"
#include "transaction.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace ContractPrint {

namespace {

// An empty field is stored as an empty text, never as NULL.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

QString tick(bool chosen)
{
    return chosen ? QStringLiteral("√") : QStringLiteral("");
}

// Everything but the columns that need a conversion (zje, czy, qdrq and
// the parts of the date): a column with a field prints its text, unless
// below.
PrintRow plainRow(const ContractFields &c, const SellerContacts &seller)
{
    PrintRow row;
    for (const ContractColumn &column : ContractColumn::all()) {
        if (column.printCaption.isEmpty() || !column.hasField())
            continue;
        // Lines 2 to 5 are printed when they hold a name or a model: a line
        // whose amount is in the total is never left off the paper.
        const bool printed = column.line <= 1 || !c.lines[column.line - 1].bdmc.isEmpty()
            || !c.lines[column.line - 1].gg.isEmpty();
        row.set(column.name, text(printed ? column.text(c) : QString()));
    }
    // Runs after the loop, so these values replace any the loop has put in the same columns.
    auto set = [&row](const char *column, const QString &value) {
        row.set(QString::fromLatin1(column), text(value));
    };
    // One choice is spread over three tick columns: a contract with the second way gets an empty
    // jhfs, "√" in jhfs2 and an empty jhfs3. The comparison is exact, so a text outside the list
    // ticks none of the listed ways.
    const QStringList &ways = ContractFields::deliveryWays();
    set("jhfs", tick(c.jhfs == ways.value(0)));
    set("jhfs2", tick(c.jhfs == ways.value(1)));
    set("jhfs3", tick(c.jhfs == ways.value(2)));
    const QStringList &freights = ContractFields::freightWays();
    set("yffs", tick(c.yffs == freights.value(0)));
    set("yffs2", tick(c.yffs == freights.value(1)));
    // A null value, unlike the empty texts used for the other columns here.
    row.set(QStringLiteral("jsfs"), QVariant());
    // No deposit, no deposit in capitals (not a lone "整").
    set("djjedx", c.djje.trimmed().isEmpty() ? QString() : amountInCapitals(c.djje));
    set("cjdbr", seller.wtdbr);
    set("cjfzr", seller.qyfzr);
    set("cjlxdh", seller.lxdh);
    return row;
}

// The capitals are made from the formatted figures and not from the raw number, so both columns
// state the same amount.
void setTotal(PrintRow &row, double total)
{
    const QString figures = TextFormat::decimal(total);
    row.set(QStringLiteral("zje"), figures);
    row.set(QStringLiteral("czy"), text(amountInCapitals(figures)));
}

// The date goes in whole and in parts: 5 March 2024 gives "2024", "03" and "05", with leading
// zeros kept.
void setDate(PrintRow &row, const QDate &date)
{
    row.set(QStringLiteral("qdrq"), date);
    row.set(QStringLiteral("nf"), date.toString(QStringLiteral("yyyy")));
    row.set(QStringLiteral("yf"), date.toString(QStringLiteral("MM")));
    row.set(QStringLiteral("rr"), date.toString(QStringLiteral("dd")));
}

} // namespace

// The order of ContractColumn::all() decides which of several empty fields is reported. The
// message itself is the column's required text.
QString missingField(const ContractFields &c)
{
    for (const ContractColumn &column : ContractColumn::all()) {
        if (!column.required.isEmpty() && column.text(c).isEmpty())
            return column.required;
    }
    return QString();
}

SellerContacts sellerContacts(Tdbhouse *db)
{
    Query *q = db->qcx;
    q->prepare(QStringLiteral("select * from h_cjxx "));
    q->open();
    SellerContacts seller;
    if (!q->isEmpty()) {
        seller.wtdbr = q->text(QStringLiteral("wtdbr"));
        seller.qyfzr = q->text(QStringLiteral("qyfzr"));
        seller.lxdh = q->text(QStringLiteral("lxdh"));
    }
    // qcx is a query shared through the database object, so it is closed as soon as the values are
    // copied out.
    q->close();
    return seller;
}

// The error pointer must be valid; it is written only on failure. The total is checked before the
// date, so a contract with both wrong reports the total first.
std::optional<PrintRow>
printRow(const ContractFields &c, const SellerContacts &seller, QString *error)
{
    const std::optional<double> total = TextFormat::parseDecimal(c.zje);
    if (!total) {
        *error = c.zje.trimmed().isEmpty()
            ? QStringLiteral("合计金额为空，不是有效的数字，不能打印")
            : QStringLiteral("合计金额“%1”不是有效的数字，不能打印").arg(c.zje);
        return std::nullopt;
    }
    const std::optional<QDate> date = TextFormat::parseStorableDate(c.qdrq);
    if (!date) {
        *error
            = QStringLiteral("签订日期“%1”不是有效的日期（应为 yyyy-MM-dd），不能打印").arg(c.qdrq);
        return std::nullopt;
    }
    PrintRow row = plainRow(c, seller);
    setTotal(row, *total);
    setDate(row, *date);
    return row;
}

PrintRow sampleRow(const ContractFields &c, const SellerContacts &seller)
{
    PrintRow row = plainRow(c, seller);
    if (const std::optional<double> total = TextFormat::parseDecimal(c.zje)) {
        setTotal(row, *total);
    } else {
        row.set(QStringLiteral("zje"), text(c.zje));
        // The typed text cannot be spelled out as an amount, so the capitals stay empty.
        row.set(QStringLiteral("czy"), QStringLiteral(""));
    }
    if (const std::optional<QDate> date = TextFormat::parseDate(c.qdrq)) {
        setDate(row, *date);
    } else {
        // The date column becomes null, while its three parts become empty texts.
        row.set(QStringLiteral("qdrq"), QVariant());
        for (const char *part : { "nf", "yf", "rr" })
            row.set(QString::fromLatin1(part), QStringLiteral(""));
    }
    return row;
}

void store(Tdbhouse *db, const PrintRow &row)
{
    // The delete and the insert belong together: if the insert throws, commit() is not reached and
    // the previous row is kept.
    Transaction transaction(db);
    Query *del = db->qup;
    del->prepare(QStringLiteral("delete from h_htbdy   "));
    del->exec();

    const QStringList &columns = PrintRow::columns();
    Query *q = db->qin;
    // The pattern supplies the first colon and the join the others: columns a and b give "(a,b)
    // values(:a,:b)". Parameter names therefore equal column names, which the loop below relies
    // on.
    q->prepare(QStringLiteral("insert into h_htbdy(%1) values(:%2)")
                   .arg(columns.join(u','), columns.join(QStringLiteral(",:"))));
    for (const QString &column : columns)
        q->setParam(column, row.value(column));
    q->exec();
    transaction.commit();
    // The data set of the print row reads the new row when it is next opened.
    db->qkdst->close();
}

QString templateName(const QString &strtdf)
{
    return strtdf == QStringLiteral("否") ? QStringLiteral("sttz") : QStringLiteral("sttzr");
}

namespace {

// Holds the folder in a function-local static, created on first use. Returning a reference lets
// setTemplateFolder() assign through it; an empty text means that no folder was set.
QString &folderSetting()
{
    static QString folder;
    return folder;
}

QString fileName(const QString &strtdf)
{
    return templateName(strtdf) + u'.' + QLatin1String(ReportTemplate::fileSuffix);
}

} // namespace

QString templateFolder()
{
    if (!folderSetting().isEmpty())
        return folderSetting();
    return ShippedFiles::path(QStringLiteral("report"));
}

void setTemplateFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString userTemplateFolder()
{
    const TGlobal *settings = TGlobal::instance();
    if (!settings || settings->dataFolder().isEmpty())
        return QString();
    return QDir(settings->dataFolder()).filePath(QStringLiteral("report"));
}

QString shippedTemplateFile(const QString &strtdf)
{
    return QDir(templateFolder()).filePath(fileName(strtdf));
}

QString userTemplateFile(const QString &strtdf)
{
    const QString folder = userTemplateFolder();
    // The empty folder must be caught here, because QDir takes an empty path as the current
    // directory and would yield a usable-looking file name.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(fileName(strtdf));
}

// The check is made on each call, so a copy saved or removed by the operator counts from the next
// call on. The shipped path is returned without testing that the file exists.
QString templateFile(const QString &strtdf)
{
    const QString own = userTemplateFile(strtdf);
    if (!own.isEmpty() && QFileInfo::exists(own))
        return own;
    return shippedTemplateFile(strtdf);
}

} // namespace ContractPrint
