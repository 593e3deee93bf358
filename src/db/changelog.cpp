/*
 * Turns two readings of a record into a history row in h_xgjl and reads such rows back. On a
 * write, compare() drops equal values and labels the rest, toText() packs them into the one text
 * column nr, and write() inserts the row in the caller's open transaction; fromText() undoes the
 * packing for display. Readings come from read() or valuesAt() with lower-case column names, on
 * which valueOf() and the password check rely. The page and the count of a search share
 * addConditions(), so both filter alike. The only changeable state is the process operator, used
 * when a write names none.
 */
#include "changelog.h"

#include "dberror.h"
#include "query.h"
#include "readsnapshot.h"
#include "session.h"
#include "tdbhouse.h"

#include <QHash>
#include <QSysInfo>

namespace ChangeLog {

namespace {

// Empty until setProcessOperator() gives a code; while it is empty, processOperator() asks the
// session instead.
QString g_processOperator;

// The spaces are part of both marks: fromText() looks for the whole mark and skips its full
// length, so writing and reading must use the same constants. Changing them would make rows
// already stored unreadable as fields.
const QString arrow = QStringLiteral(" → ");
const QString separator = QStringLiteral(": ");

// Goes character by character, so a backslash from the value is doubled and never confused with
// one added here. The value "a → b" becomes "a \→ b", which no longer contains the arrow mark, and
// a line break cannot split a field over two lines.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'→')
            out += QStringLiteral("\\→");
        else
            out += c;
    }
    return out;
}

QString unescaped(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            // Apart from n and r, an escaped character stands for itself, which covers the
            // backslash and the arrow. The index has already moved past it, so an escaped
            // backslash followed by n gives a backslash and an n, not a line break.
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            out += c;
        }
    }
    return out;
}

using Labels = QHash<QString, QString>;
using Pairs = std::initializer_list<std::pair<const char *, const char *>>;

// Column names are plain ASCII; the labels are Chinese and have to be decoded as UTF-8.
Labels labelsOf(Pairs pairs)
{
    Labels l;
    for (const auto &[column, text] : pairs)
        l.insert(QString::fromLatin1(column), QString::fromUtf8(text));
    return l;
}

Labels contractLabels()
{
    Labels l = labelsOf({
        { "cjmc", "卖方名称" },
        { "khmc", "买方名称" },
        { "htbh", "合同编号" },
        { "qddz", "签订地点" },
        { "qdrq", "签订日期" },
        { "zsl", "总数量" },
        { "zje", "合计金额" },
        { "jhts", "交货天数" },
        { "zy", "注意事项" },
        { "jhfs", "交货方式" },
        { "yffs", "运费负担" },
        { "jsfs", "结算方式" },
        { "qtyd", "其他约定" },
        { "bzsm", "备注说明" },
        { "khmc2", "买方单位名称" },
        { "khdz", "买方地址" },
        { "frdb", "法定代表人" },
        { "wtdlr", "委托代理人" },
        { "khdh", "买方电话" },
        { "khcz", "买方传真" },
        { "khyh", "开户银行" },
        { "khkh", "银行账号" },
        { "khyzbm", "邮政编码" },
        { "nf", "年" },
        { "yf", "月" },
        { "rr", "日" },
        { "czy", "操作员" },
        { "bx", "保修" },
        { "djje", "已付款" },
        { "zddjh", "自动单据号" },
        { "tqts", "提前提醒天数" },
        { "djsm", "定金说明" },
        { "jhrq", "交货日期" },
        { "wfkje", "未付款金额" },
        { "bzsm2", "备注说明2" },
        { "cjdh", "卖方电话" },
        { "cjcz", "卖方传真" },
        { "sfwc", "是否完成" },
    });
    // The item lines of a contract lie in numbered columns of one row, so sl3 gets the label
    // 第3行数量.
    for (int n = 1; n <= 5; ++n) {
        const QString k = QString::number(n);
        const QString row = QStringLiteral("第%1行").arg(n);
        l.insert(QStringLiteral("bdmc") + k, row + QStringLiteral("标的名称"));
        l.insert(QStringLiteral("gg") + k, row + QStringLiteral("规格型号"));
        l.insert(QStringLiteral("dw") + k, row + QStringLiteral("单位"));
        l.insert(QStringLiteral("sl") + k, row + QStringLiteral("数量"));
        l.insert(QStringLiteral("dj") + k, row + QStringLiteral("单价"));
        l.insert(QStringLiteral("je") + k, row + QStringLiteral("金额"));
    }
    return l;
}

// Built on the first call and kept for the life of the process. Tables and columns are keyed in
// lower case because label() lowers both names before looking them up.
const QHash<QString, Labels> &allLabels()
{
    static const QHash<QString, Labels> labels {
        { QStringLiteral("h_htb"), contractLabels() },
        { QStringLiteral("h_hkb"),
          labelsOf({ { "zddh", "收款单号" },
                     { "sddh", "手工单号" },
                     { "htbh", "合同编号" },
                     { "zy", "摘要" },
                     { "hkje", "收款金额" },
                     { "djrq", "收款日期" },
                     { "czy", "操作员" },
                     { "khdh", "客户电话" },
                     { "khmc", "客户名称" },
                     { "bz", "备注" },
                     { "xcrq", "下次收款日期" } }) },
        { QStringLiteral("h_khxxb"),
          labelsOf({ { "khmc", "客户名称" },
                     { "khdz", "客户地址" },
                     { "frdb", "法定代表人" },
                     { "wtdbr", "委托代理人" },
                     { "khdh", "电话" },
                     { "khcz", "传真" },
                     { "khyh", "开户银行" },
                     { "yhkh", "银行账号" },
                     { "yzbm", "邮政编码" },
                     { "djh", "客户编号" } }) },
        { QStringLiteral("h_spmcb"),
          labelsOf({ { "spmc", "商品名称" },
                     { "gg", "规格型号" },
                     { "dw", "单位" },
                     { "dj", "单价" },
                     { "pyzjh", "拼音助记码" } }) },
        { QStringLiteral("h_zyb"), labelsOf({ { "zy", "注意事项" } }) },
        { QStringLiteral("x_zyb"), labelsOf({ { "zymc", "摘要短语" } }) },
        { QStringLiteral("h_cjxx"),
          labelsOf(
              { { "wtdbr", "委托代理人" }, { "qyfzr", "区域负责人" }, { "lxdh", "联系电话" } }) },
        { QStringLiteral("userk"),
          labelsOf({ { "dm", "操作员代码" },
                     { "loginuser", "操作员名称" },
                     { "userid", "用户编号" },
                     { "pd", "密码" },
                     { "grant1", "权限" } }) },
    };
    return labels;
}

// The column that holds the password: its values never reach the history.
bool isPassword(const QString &table, const QString &column)
{
    // An exact comparison: the column arrives lower-cased from valuesAt(), and the caller has to
    // name the table in lower case as well.
    return table == QLatin1String("userk") && column == QLatin1String("pd");
}

QList<Entry> entries(Query &q)
{
    q.open();
    // A search statement is paged, so without this the loop would see no more than the first page.
    q.fetchAll();
    QList<Entry> out;
    out.reserve(q.rowCount());
    for (q.first(); !q.eof(); q.next())
        out << entryAt(q);
    q.close();
    return out;
}

} // namespace

// Reads by column name, so the statement has to select all eight columns under these names, as
// prepareSearch() and history() do.
Entry entryAt(const Query &q)
{
    Entry e;
    e.id = q.whole(QStringLiteral("id"));
    e.when = q.dateTime(QStringLiteral("sj"));
    e.operatorCode = q.text(QStringLiteral("czy"));
    e.machine = q.text(QStringLiteral("jqm"));
    e.table = q.text(QStringLiteral("bm"));
    e.key = q.text(QStringLiteral("jlh"));
    e.action = q.text(QStringLiteral("dz"));
    e.text = q.text(QStringLiteral("nr"));
    return e;
}

// These words are stored in dz, not just displayed: after a change to one, older rows would still
// carry the former word.
QString actionText(Action action)
{
    switch (action) {
    case Action::Add:
        return QStringLiteral("新增");
    case Action::Change:
        return QStringLiteral("修改");
    case Action::Delete:
        return QStringLiteral("删除");
    case Action::Import:
        return QStringLiteral("导入");
    }
    return QString();
}

// An unknown table gives an empty set of labels, so its columns come back as their own lower-case
// names, just like an unknown column of a known table: ZJE of h_htb gives 合计金额, while XYZ gives
// xyz.
QString label(const QString &table, const QString &column)
{
    const QString c = column.toLower();
    return allLabels().value(table.toLower()).value(c, c);
}

Values read(Tdbhouse *db, const QString &table, const QString &where, const QVariantHash &params)
{
    Query q(db, QStringLiteral("changelog_read"));
    // The table and the condition become part of the statement's text, so they must be the
    // caller's own SQL; values belong in params.
    q.prepare(QStringLiteral("select * from %1 where %2 ").arg(table, where));
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    // No row gives empty Values, which writeChange() takes to mean that the record is not stored.
    const Values v = q.isEmpty() ? Values() : valuesAt(q, 0);
    q.close();
    return v;
}

Values valuesAt(const Query &q, int row)
{
    Values v;
    for (int c = 0; c < q.columnCount(); ++c) {
        // Lowered so that two readings match by name whatever case the database reports.
        const QString name = q.columnName(c).toLower();
        if (name == QLatin1String("iid"))
            continue;
        v.append({ name, q.textAt(row, c) });
    }
    return v;
}

// The column has to be given in lower case, as valuesAt() stores it. An empty result may also be a
// stored empty value.
QString valueOf(const Values &values, const QString &column)
{
    for (const auto &[name, value] : values) {
        if (name == column)
            return value;
    }
    return QString();
}

// Follows the column order of after and finds each old value by name, so the two readings need not
// share an order. A column that only before has is reported only when after is empty.
Fields compare(const QString &table, const Values &before, const Values &after)
{
    QHash<QString, QString> old;
    for (const auto &[column, value] : before)
        old.insert(column, value);
    Fields out;
    const auto add = [&](const QString &column, const QString &was, const QString &now) {
        // Compared as text, and a column missing from before counts as empty, so a new record
        // lists just the columns that hold something.
        if (was == now)
            return;
        // The real values have been compared by now, so a changed password is noticed while
        // neither its old nor its new value gets into the field.
        if (isPassword(table, column))
            out.append({ label(table, column), QString(), QStringLiteral("已修改"), true });
        else
            out.append({ label(table, column), was, now });
    };
    // A deleted record has no columns in after to go through, so those of before are used and each
    // non-empty value is shown turning into nothing.
    if (after.isEmpty()) {
        for (const auto &[column, value] : before)
            add(column, value, QString());
        return out;
    }
    for (const auto &[column, value] : after)
        add(column, old.value(column), value);
    return out;
}

// A zje going from 100 to 120 gives "合计金额: 100 → 120"; a single field gives "行数: 12". Names are
// not escaped, so a label must not contain the separator or a line break.
QString toText(const Fields &fields)
{
    QStringList lines;
    for (const Field &f : fields) {
        if (f.single)
            lines << f.name + separator + escaped(f.after);
        else
            lines << f.name + separator + escaped(f.before) + arrow + escaped(f.after);
    }
    return lines.join(u'\n');
}

Fields fromText(const QString &text)
{
    Fields out;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        Field f;
        // The first separator ends the name, so a value may itself contain ": ".
        const qsizetype colon = line.indexOf(separator);
        // A line without a separator is kept as a single value with no name rather than dropped.
        if (colon < 0) {
            f.after = unescaped(line);
            f.single = true;
            out << f;
            continue;
        }
        f.name = line.left(colon);
        const QStringView rest = QStringView(line).mid(colon + separator.size());
        // Searched before unescaping: an arrow inside a value still has its backslash here and
        // does not match the mark.
        const qsizetype to = rest.indexOf(arrow);
        if (to < 0) {
            f.after = unescaped(rest);
            f.single = true;
        } else {
            f.before = unescaped(rest.left(to));
            f.after = unescaped(rest.mid(to + arrow.size()));
        }
        out << f;
    }
    return out;
}

void setProcessOperator(const QString &code)
{
    g_processOperator = code;
}

// A code set for the process goes before the session's operator; setting an empty one returns to
// the session.
QString processOperator()
{
    return g_processOperator.isEmpty() ? session().operatorCode : g_processOperator;
}

QString missingTableMessage()
{
    return QStringLiteral("数据库中没有修改记录表（h_xgjl），修改不能保存。请系统管理员运行"
                          "“hetong-admin upgrade”升级数据库后再操作。");
}

void requireTable(Tdbhouse *db)
{
    if (!db->hasHistoryTable())
        throw DbError(missingTableMessage());
}

void write(Tdbhouse *db,
           const QString &table,
           const QString &key,
           Action action,
           const Fields &fields,
           const QString &operatorCode)
{
    // Checked before the insert, so the operator is told to upgrade the database instead of
    // getting the error of a failed statement.
    requireTable(db);
    Query q(db, QStringLiteral("changelog_write"));
    // The id and the time sj are not given, so the database has to fill them in.
    q.prepare(QStringLiteral("insert into h_xgjl(czy,jqm,bm,jlh,dz,nr)"
                             " values(:czy,:jqm,:bm,:jlh,:dz,:nr)"));
    q.setParam(QStringLiteral("czy"), operatorCode.isEmpty() ? processOperator() : operatorCode);
    q.setParam(QStringLiteral("jqm"), QSysInfo::machineHostName());
    q.setParam(QStringLiteral("bm"), table);
    q.setParam(QStringLiteral("jlh"), key);
    q.setParam(QStringLiteral("dz"), actionText(action));
    q.setParam(QStringLiteral("nr"), toText(fields));
    q.exec();
}

// One row stands for the whole import, however many rows came in: 250 of them are stored as "行数:
// 250".
void writeImport(Tdbhouse *db, const QString &table, const QString &key, qint64 rows)
{
    write(db, table, key, Action::Import,
          { { QStringLiteral("行数"), QString(), QString::number(rows), true } });
}

void writeChange(Tdbhouse *db,
                 const QString &table,
                 const QString &key,
                 const Values &before,
                 const Values &after,
                 const QString &operatorCode)
{
    // The record was stored neither before nor after, so there is nothing to tell.
    if (before.isEmpty() && after.isEmpty())
        return;
    const Fields fields = compare(table, before, after);
    const Action action = before.isEmpty() ? Action::Add
        : after.isEmpty()                  ? Action::Delete
                                           : Action::Change;
    // Only a change can be dropped for lack of differing fields; an added or deleted record gets
    // its row even when its values are all empty.
    if (action == Action::Change && fields.isEmpty())
        return;
    write(db, table, key, action, fields, operatorCode);
}

namespace {

// Adds the conditions of a search to a statement that ends in its WHERE clause.
void addConditions(Query *q, const Filter &filter)
{
    if (filter.from.isValid()) {
        q->add(QStringLiteral(" and sj>= :sj1 "));
        q->setParam(QStringLiteral("sj1"), QDateTime(filter.from, QTime(0, 0)));
    }
    // The limit is midnight after the last day and is itself excluded: a search to 5 March asks
    // for sj before 6 March 00:00, which keeps 23:59:59.5 of the 5th.
    if (filter.to.isValid()) {
        q->add(QStringLiteral(" and sj< :sj2 "));
        q->setParam(QStringLiteral("sj2"), QDateTime(filter.to.addDays(1), QTime(0, 0)));
    }
    if (!filter.operatorCode.isEmpty()) {
        q->add(QStringLiteral(" and czy= :czy "));
        q->setParam(QStringLiteral("czy"), filter.operatorCode);
    }
    if (!filter.table.isEmpty()) {
        q->add(QStringLiteral(" and bm= :bm "));
        q->setParam(QStringLiteral("bm"), filter.table);
    }
    if (!filter.keyText.isEmpty()) {
        // The key text is no pattern: its wildcards are escaped with "!".
        QString literal;
        for (const QChar c : filter.keyText) {
            // Besides the usual wildcards, "[" opens a character set in SQL Server's LIKE, and "!"
            // must be escaped because it is the escape character. The text "50%_a" becomes
            // "50!%!_a".
            if (c == u'%' || c == u'_' || c == u'!' || c == u'[')
                literal += u'!';
            literal += c;
        }
        q->add(QStringLiteral(" and jlh %1 :jlh escape '!' ").arg(q->database()->dialect().like()));
        q->setParam(QStringLiteral("jlh"), QLatin1Char('%') + literal + QLatin1Char('%'));
    }
}

} // namespace

// The id settles the order of rows with the same time, so a page can end between two of them and
// the next one go on without repeating or skipping a row.
void prepareSearch(Query *q, const Filter &filter)
{
    // A server keeps fractions of a second in the time, finer than the
    // result holds it: the pages go on from its exact text (sjk).
    QString exactTime;
    switch (q->database()->backend()) {
    // No extra column is selected here, and the paging goes on from sj itself.
    case Backend::Sqlite:
        break;
    case Backend::Postgres:
        exactTime = QStringLiteral(",to_char(sj,'YYYY-MM-DD HH24:MI:SS.US') as sjk");
        break;
    case Backend::SqlServer:
        // Style 126 writes 2024-03-05T10:20:30.123, which is exactly 23 characters.
        exactTime = QStringLiteral(",convert(varchar(23),sj,126) as sjk");
        break;
    }
    // The condition 1=1 is true for every row; it lets each filter begin with "and" and keeps the
    // statement valid when there is none.
    q->prepare(QStringLiteral("select id,sj,czy,jqm,bm,jlh,dz,nr%1 from h_xgjl where 1=1 ")
                   .arg(exactTime));
    addConditions(q, filter);
    // Newest first, along the index of the time.
    q->setPaging({ { QStringLiteral("sj"), QStringLiteral("sj"), true,
                     exactTime.isEmpty() ? QString() : QStringLiteral("sjk") },
                   { QStringLiteral("id"), QStringLiteral("id"), true } },
                 searchPageSize);
}

int openSearch(Query *q, const Filter &filter)
{
    prepareSearch(q, filter);
    // Counted by a statement of its own, since q holds just one page after opening.
    Query count(q->database(), QStringLiteral("changelog_count"));
    count.prepare(QStringLiteral("select count(*) from h_xgjl where 1=1 "));
    addConditions(&count, filter);
    // Has to be there before either statement runs and lasts until the count has been read;
    // otherwise a row written in between could make the page and the count disagree.
    ReadSnapshot snapshot(q->database());
    q->open();
    return count.scalar().toInt();
}

// Unlike openSearch(), this loads every matching row into memory through entries(), so a wide
// filter on a long history is costly.
QList<Entry> search(Tdbhouse *db, const Filter &filter)
{
    Query q(db, QStringLiteral("changelog_search"));
    prepareSearch(&q, filter);
    return entries(q);
}

// The key must match exactly and nothing is paged; the id orders rows with the same time.
QList<Entry> history(Tdbhouse *db, const QString &table, const QString &key)
{
    Query q(db, QStringLiteral("changelog_history"));
    q.prepare(QStringLiteral("select id,sj,czy,jqm,bm,jlh,dz,nr from h_xgjl"
                             " where bm= :bm and jlh= :jlh  order by sj desc,id desc "));
    q.setParam(QStringLiteral("bm"), table);
    q.setParam(QStringLiteral("jlh"), key);
    return entries(q);
}

QList<QPair<QString, QString>> tables()
{
    return { { QStringLiteral("h_htb"), QStringLiteral("合同") },
             { QStringLiteral("h_hkb"), QStringLiteral("收款") },
             { QStringLiteral("h_khxxb"), QStringLiteral("客户") },
             { QStringLiteral("h_spmcb"), QStringLiteral("商品") },
             { QStringLiteral("h_zyb"), QStringLiteral("注意事项") },
             { QStringLiteral("x_zyb"), QStringLiteral("摘要短语") },
             { QStringLiteral("h_cjxx"), QStringLiteral("卖方联系人") },
             { QStringLiteral("userk"), QStringLiteral("操作员") } };
}

// Compared exactly, unlike in label(), which lowers the name first; a table not listed comes back
// under its own name.
QString tableLabel(const QString &table)
{
    for (const auto &[name, text] : tables()) {
        if (name == table)
            return text;
    }
    return table;
}

} // namespace ChangeLog
