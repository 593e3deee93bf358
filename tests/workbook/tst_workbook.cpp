// Workbook files: what our writers produce is read back by independent
// readers (xlrd for .xls, openpyxl for .xlsx) and by our own reader; our
// reader is also run on files made by independent writers (xlwt, openpyxl).

#include "textformat.h"
#include "workbookreader.h"
#include "workbookwriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

// Declared ahead of the embedded scripts, which moc does not read reliably.
class TestWorkbook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the other slots, and a failure here keeps the tests from running.
    // The slots ending in _data supply the rows that QFETCH reads in the slot of the same name.
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void sheetLimits_data();
    void sheetLimits();
    void independentFiles_data();
    void independentFiles();
    void readErrors_data();
    void readErrors();
    void writeFailures_data();
    void writeFailures();
    void readProgress_data();
    void readProgress();
    void readOnThreads();

private:
    // The two compare helpers are not slots, so Qt Test does not run them as tests. A QFAIL or
    // QVERIFY in them returns from the helper alone; a caller with more to do must ask
    // QTest::currentTestFailed().
    void compareWithIndependentReader(const QString &file, const QList<QVariantList> &sheet);
    void compareWithOurReader(const QString &file, const QList<QVariantList> &sheet);

    // Shared by the tests and removed with its content when the object is destroyed. Tests keep
    // apart by file name, so a new test needs names of its own.
    QTemporaryDir m_dir;
};

namespace {

// Debian's python modules belong to this interpreter, whatever is on PATH.
const QString python = QStringLiteral("/usr/bin/python3");

// Prints every cell of the first sheet as JSON: null, ["s", text],
// ["n", number], ["b", bool], ["d", "yyyy-mm-dd hh:mm:ss.zzz", number format].
const char dumpScript[] = R"(
import sys, json, datetime
path = sys.argv[1]
rows = []
def stamp(v):
    return v.isoformat(sep=' ', timespec='milliseconds')
if path.endswith('.xls'):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sh = book.sheet_by_index(0)
    for r in range(sh.nrows):
        row = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            t = cell.ctype
            if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                row.append(None)
            elif t == xlrd.XL_CELL_TEXT:
                row.append(['s', cell.value])
            elif t == xlrd.XL_CELL_NUMBER:
                row.append(['n', cell.value])
            elif t == xlrd.XL_CELL_BOOLEAN:
                row.append(['b', bool(cell.value)])
            elif t == xlrd.XL_CELL_DATE:
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                row.append(['d', stamp(xlrd.xldate.xldate_as_datetime(cell.value, book.datemode)), fmt])
            else:
                row.append(['?', repr(cell.value)])
        rows.append(row)
else:
    import openpyxl
    wb = openpyxl.load_workbook(path, read_only=True)
    ws = wb.worksheets[0]
    for cells in ws.iter_rows():
        row = []
        for cell in cells:
            v = cell.value
            if v is None:
                row.append(None)
            elif isinstance(v, bool):
                row.append(['b', v])
            elif isinstance(v, (int, float)):
                row.append(['n', float(v)])
            elif isinstance(v, datetime.datetime):
                row.append(['d', stamp(v), cell.number_format])
            elif isinstance(v, str):
                row.append(['s', v])
            else:
                row.append(['?', repr(v)])
        rows.append(row)
sys.stdout.write(json.dumps(rows))
)";

// The same goods sheet through xlwt and openpyxl.
const char independentScript[] = R"(
import sys, datetime
path = sys.argv[1]
long_text = '长' * 5000 + 'end'
rows = [
    ['名称', '规格', '单位', '单价'],
    ['螺栓', 'M8×30', '个', 12],
    ['  垫片 ', 'Φ10', None, 3.5],
    ['大数', -0.25, 1234567.891, 0.00001],
    ['日期', datetime.date(2024, 3, 5), datetime.datetime(2024, 3, 5, 9, 5, 7), datetime.datetime(2023, 12, 31)],
    [long_text, 'x' * 300, 0, 100000000],
    [None, None, None, None],
    [None, None, None, None, None, '末列'],
]
if path.endswith('.xls'):
    import xlwt
    book = xlwt.Workbook(encoding='utf-8')
    sh = book.add_sheet('商品')
    date = xlwt.easyxf(num_format_str='yyyy-mm-dd')
    stamp = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss')
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, datetime.datetime):
                sh.write(r, c, v, date if v.time() == datetime.time(0) else stamp)
            elif isinstance(v, datetime.date):
                sh.write(r, c, v, date)
            else:
                sh.write(r, c, v)
    book.add_sheet('第二页').write(0, 0, '不读')
    book.save(path)
else:
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = '商品'
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is None:
                continue
            cell = ws.cell(row=r + 1, column=c + 1, value=v)
            if isinstance(v, datetime.datetime) and v.time() == datetime.time(0):
                cell.number_format = 'yyyy-mm-dd'
    wb.create_sheet('第二页')['A1'] = '不读'
    wb.save(path)
)";

// The rows of independentScript as our reader gives them: an empty cell is an empty string,
// midnight drops the time, the hour has no leading zero. The empty seventh row must stay in its
// place, and the lone text in the eighth makes the sheet six columns wide.
const QList<QStringList> independentExpected = {
    { "名称", "规格", "单位", "单价" },
    { "螺栓", "M8×30", "个", "12" },
    { "  垫片 ", "Φ10", "", "3.5" },
    { "大数", "-0.25", "1234567.891", "0.00001" },
    { "日期", "2024-03-05", "2024-03-05 9:05:07", "2023-12-31" },
    { QString(5000, QChar(0x957F)) + "end", QString(300, u'x'), "0", "100000000" },
    {},
    { "", "", "", "", "", "末列" },
};

// A package written by hand with what the usual writers do not produce:
// relationships to a sheet part of another name, a chart sheet before the
// worksheet, rich text with a phonetic run, escaped characters, cells and
// rows without an address, inline and formula texts, error and logical
// values, the 1904 date system, custom and built-in date formats.
const char handmadeScript[] = R"(
import sys, zipfile
path = sys.argv[1]
parts = {
'[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/></Types>',
'_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="book/main.xml"/></Relationships>',
'book/main.xml': '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="1"/><sheets><sheet name="图表" sheetId="2" r:id="rId9"/><sheet name="货品" sheetId="1" r:id="rId7"/></sheets></workbook>',
'book/_rels/main.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/book/sheets/goods.xml"/><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="charts/c.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="../book/styles.xml"/></Relationships>',
'book/strings.xml': '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>名称</t></si><si><r><rPr><b/></rPr><t>东京</t></r><r><t xml:space="preserve"> 株式会社</t></r><rPh sb="0" eb="2"><t>トウキョウ</t></rPh></si><si><t>第一行_x000D_第二行</t></si></sst>',
'book/styles.xml': '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="170" formatCode="[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="171" formatCode="0.00&quot;d&quot;"/></numFmts><cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs><cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="170"/><xf numFmtId="171"/><xf numFmtId="22"/><xf numFmtId="21"/></cellXfs></styleSheet>',
'book/sheets/goods.xml': '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:Z99"/><sheetData>'
  '<row r="1"><c r="A1" t="s"><v>0</v></c><c t="s"><v>1</v></c><c r="D1" t="s"><v>2</v></c></row>'
  '<row><c t="inlineStr"><is><t>内联</t></is></c><c t="str"><f>A1</f><v>公式</v></c><c t="e"><v>#N/A</v></c><c t="b"><v>1</v></c></row>'
  '<row r="4"><c r="A4" s="1"><v>43894</v></c><c r="B4" s="2"><v>2.5</v></c><c r="C4" s="3"><v>43894.378553240741</v></c><c r="D4" s="4"><v>0.5</v></c><c r="E4"><v>1.0</v></c><c r="F4" s="1"/></row>'
  '</sheetData></worksheet>',
'book/charts/c.xml': '<?xml version="1.0" encoding="UTF-8"?><chartsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>',
}
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text.encode('utf-8'))
)";

// The 1904 system counts from 1462 days later than the 1900 one: 43894 + 1462 = 45356, which is
// 2024-03-05. The fraction .378553240741 of 86400 seconds is 32707, or 9:05:07. The 2.5 stays a
// number because the d in its format is quoted. Row 3 is a gap left by the addresses. The sheet is
// five columns wide, whatever the dimension element says and although F4 has a style but no value.
const QList<QStringList> handmadeExpected = {
    { "名称", "东京 株式会社", "", "第一行\r第二行" },
    { "内联", "公式", "#N/A", "TRUE" },
    {},
    { "2024-03-05", "2.5", "2024-03-05 9:05:07", "12:00:00", "1" },
};

// Input for one round trip. Titles become sheet row 0 and records follow from row 1; a record may
// be shorter than the titles, and its absent cells count as empty.
struct Table
{
    QStringList titles;
    QList<QVariantList> records;
};

// One value for each rule of expectedCell(): the several kinds of empty (invalid, null, empty
// string, invalid date-time), texts that look like numbers, the first date stored as a date and
// one before it, and numbers beyond 15 digits.
Table mixedTable()
{
    Table t;
    t.titles = { "合同编号", "客户名称", "金额", "签订日期", "交货时间", "备注", "空列" };
    // 0.1 + 0.2 must come back as 0.3. The qint64 is 2^53 + 1, which a double cannot hold; it
    // becomes 9007199254740992, and 9007199254740990 at 15 digits. "0012" must stay text and keep
    // its zeros. The short record and the one with a single last cell check that columns are not
    // shifted.
    t.records = {
        { "HT-0012", "北京某某有限公司", 12.0, QDate(2024, 3, 5),
          QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)), "含税；运费另计", QVariant() },
        { "0012", QString(), 3.5, QDateTime(QDate(2023, 12, 31), QTime(0, 0)), QDateTime(),
          QString(""), QVariant(QMetaType(QMetaType::Double)) },
        { QVariant(), "Müller & Söhne <b>", -1234.5678, QDate(1900, 3, 1),
          QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)), "多行\n文字\t制表" },
        { "  前后空格  ", "😀 表情", 0.1 + 0.2, QDate(1899, 12, 31), 1e15, 123456789012.34,
          qint64(9007199254740993) },
        { "短行", 0.0 },
        { QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), "只有末列" },
    };
    return t;
}

// Texts that go on in a second record of the .xls shared string table
// (each needs two records at most).
Table longTextTable()
{
    // A BIFF8 record holds 8224 bytes. Less 8 for the head of the table and 3 for the head of the
    // string, 4106 UTF-16 units fit. The single leading character takes one and leaves 4105, an
    // odd number, so the cut would fall inside a pair. Changing the first title or its length can
    // lose this case.
    Table t;
    // The first title is the first text of the shared string table; one of
    // its surrogate pairs straddles the end of the first record, which must
    // not split it.
    t.titles = { QStringLiteral("好") + QString::fromUtf8("𠮷").repeated(2100), "拉丁", "中文" };
    // 8000 characters come close to filling a record whether or not they are ASCII, and the
    // Chinese texts of 4000 and 3900 units take two bytes a unit, so later texts meet record ends
    // at other offsets.
    t.records = {
        { QString::fromUtf8("é").repeated(8000), QString(8000, u'a'),
          QString::fromUtf8("合同条款").repeated(1000) },
        { "短", "", QString::fromUtf8("第二条").repeated(1300) },
    };
    return t;
}

// Texts over several records, and longer than a cell holds.
Table longestTextTable()
{
    // An Excel cell holds 32767 characters. The z text is exactly that long and must survive
    // whole; the two texts of 40000 units are longer and are expected cut, see expectedCell().
    Table t;
    t.titles = { "拉丁", "中文", "最长" };
    t.records = {
        { QString::fromUtf8("é").repeated(20000), QString::fromUtf8("𠮷").repeated(9000),
          QString(32767, u'z') },
        { "短", QString::fromUtf8("超长").repeated(20000),
          QString::fromUtf8("末").repeated(40000) },
    };
    return t;
}

// A full .xls sheet; wide enough for the container to need more allocation
// table sectors than its header can list.
Table fullSheetTable()
{
    Table t;
    t.titles
        = { "序号", "名称", "日期", "客户", "备注", "金额", "数量", "交货时间", "规格", "单位" };
    // With the title row this makes 65536 rows, the most an .xls sheet can have; one more record
    // would make the write fail.
    const int records = 65535;
    t.records.reserve(records);
    // Values are derived from r with different periods, so a row or column that is shifted or
    // repeated shows up as a mismatch. Texts such as the customer recur every 50 rows while the
    // names are unique, which gives the shared strings both cases. A compound file with 512-byte
    // sectors lists 109 allocation sectors in its header, enough for 109 × 128 × 512 bytes or
    // about 7 MB.
    for (int r = 0; r < records; ++r) {
        t.records.append(
            { double(r + 1), QStringLiteral("第%1行货品").arg(r + 1),
              QDate(2000, 1, 1).addDays(r % 9000), QStringLiteral("客户%1").arg(r % 50),
              r % 7 == 0 ? QVariant() : QVariant(QStringLiteral("r%1备注").arg(r)), r * 0.01 - 100,
              double(r % 1000),
              QDateTime(QDate(2024, 1, 1).addDays(r % 366), QTime(r % 24, r % 60, r % 59)),
              QStringLiteral("Φ%1×%2").arg(r % 90).arg(r % 13),
              r % 2 ? QStringLiteral("个") : QStringLiteral("吨") });
    }
    return t;
}

// What the independent readers are to see in a cell.
QJsonValue expectedCell(const QVariant &v)
{
    // In Qt 6 a variant holding a null QString or an invalid QDateTime is not itself null, so
    // those two are caught further down.
    if (!v.isValid() || v.isNull())
        return QJsonValue();
    switch (v.typeId()) {
    // The comparison later is exact, so rounding has to happen here: 0.1 + 0.2 is formatted as 0.3
    // and parsed back to the double nearest to that. A qint64 passes through double first, as a
    // cell number does.
    case QMetaType::Double:
    case QMetaType::LongLong:
        // The number as the client shows it, 15 significant digits.
        return QJsonArray { "n", *TextFormat::parseDecimal(TextFormat::decimal(v.toDouble())) };
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // A plain date is treated as midnight of that day, so that both types share the rules
        // below.
        const QDateTime dt
            = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        // An empty QDateTime in a record means an empty cell, not an error.
        if (!dt.isValid())
            return QJsonValue();
        // Excel counts a 29 February 1900 that did not exist, so serial numbers before 61, which
        // is 1 March 1900, do not mean the same day to every reader. Earlier dates are therefore
        // expected as text: 1899-12-31 is one, while 1900-03-01 is still a date.
        if (dt.date() < QDate(1900, 3, 1))
            return QJsonArray { "s", TextFormat::dateTime(dt) };
        // The pattern must match stamp() in dumpScript, milliseconds included. The number format
        // follows the value and not its type: a QDateTime at midnight is expected with the
        // date-only format.
        return QJsonArray { "d", dt.toString("yyyy-MM-dd HH:mm:ss.zzz"),
                            dt.time() == QTime(0, 0) ? "yyyy-mm-dd" : "yyyy-mm-dd h:mm:ss" };
    }
    default:
        break;
    }
    // Types not listed above are compared by their text. Null and empty strings are alike here:
    // neither leaves anything a reader would report as text.
    const QString s = v.toString();
    if (s.isEmpty())
        return QJsonValue();
    // Longer text is expected cut to the limit, counted in UTF-16 units, and not refused.
    return QJsonArray { "s", s.left(WorkbookWriter::maxTextLength) };
}

// What our reader is to give for a cell.
QString expectedText(const QVariant &v)
{
    // Built on expectedCell() so that both comparisons follow one set of rules for what is empty,
    // rounded, cut or turned into text.
    const QJsonValue e = expectedCell(v);
    if (e.isNull())
        return QString();
    const QJsonArray a = e.toArray();
    // The number is already rounded to 15 digits here, so 0.1 + 0.2 gives the text of 0.3.
    if (a.at(0) == "n")
        return TextFormat::decimal(a.at(1).toDouble());
    // Formatted from the original value, since the JSON text carries milliseconds that our reader
    // does not give.
    if (a.at(0) == "d")
        return v.typeId() == QMetaType::QDate ? TextFormat::date(v.toDate())
                                              : TextFormat::dateTime(v.toDateTime());
    // Plain texts, and also the dates before March 1900, which were turned into text above.
    return a.at(1).toString();
}

// Puts the titles in front, so record i is found at sheet row i + 1.
QList<QVariantList> sheetOf(const Table &t)
{
    QList<QVariantList> sheet;
    QVariantList titles;
    for (const QString &s : t.titles)
        titles.append(s);
    sheet.append(titles);
    sheet.append(t.records);
    return sheet;
}

// Returns what the script prints, or an empty array if it failed. A script that prints nothing
// looks the same as a failure, so for the writer scripts the caller must check that the file
// exists.
QByteArray runPython(const char *script, const QString &argument)
{
    QProcess p;
    // With -c the next argument becomes sys.argv[1]. No shell is involved, so spaces or Chinese
    // characters in the path need no quoting.
    p.start(python, { QStringLiteral("-c"), QString::fromUtf8(script), argument });
    // Ten minutes, because reading a full sheet of 65536 rows in Python can take far longer than
    // the 30 seconds QProcess waits by default. A python that cannot be started ends up here too.
    if (!p.waitForFinished(600000)) {
        qWarning() << "python did not finish";
        return QByteArray();
    }
    // After a crash the exit code means nothing, so the exit status has to be tested as well.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << QString::fromUtf8(p.readAllStandardError());
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

QString describe(const QJsonValue &v)
{
    // A JSON document must be an array or an object at the top, hence the wrapping: a missing cell
    // prints as [null], the number 12 as [["n",12]].
    QString s = QString::fromUtf8(QJsonDocument(QJsonArray { v }).toJson(QJsonDocument::Compact));
    // Both ends are kept, 60 and 40 characters, because long texts often differ only where they
    // were cut.
    if (s.size() > 120)
        s = s.left(60) + QStringLiteral("…") + s.right(40);
    return s;
}

} // namespace

void TestWorkbook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Importing the modules once up front turns a missing package into one clear message instead
    // of a failure in each test that runs a script.
    QProcess p;
    p.start(python, { QStringLiteral("-c"), QStringLiteral("import xlrd, xlwt, openpyxl") });
    QVERIFY2(p.waitForFinished(60000) && p.exitCode() == 0,
             "/usr/bin/python3 with xlrd, xlwt and openpyxl is needed (./dev installs them)");
}

// Compares cell by cell in both directions: cells the file lacks and cells it has in excess are
// both found.
void TestWorkbook::compareWithIndependentReader(const QString &file,
                                                const QList<QVariantList> &sheet)
{
    const QByteArray out = runPython(dumpScript, file);
    // Even a sheet without rows prints [], so empty output can mean only that the script failed.
    QVERIFY2(!out.isEmpty(), "the independent reader failed on the file");
    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Going up to the longer of the two lets extra rows in the file fail as well, unless their
    // cells are empty.
    const int rowCount = std::max(int(rows.size()), int(sheet.size()));
    for (int r = 0; r < rowCount; ++r) {
        // Past the end, at() gives an undefined value and toArray() makes an empty row of it, so
        // no range check is needed.
        const QJsonArray got = rows.at(r).toArray();
        const QVariantList want = r < sheet.size() ? sheet.at(r) : QVariantList();
        const int columns = std::max(int(got.size()), int(want.size()));
        for (int c = 0; c < columns; ++c) {
            // Undefined and null are different values in Qt's JSON. Without this step, a row that
            // the reader ends early would fail against trailing empty cells.
            const QJsonValue g = got.at(c).isUndefined() ? QJsonValue() : got.at(c);
            const QJsonValue w = expectedCell(c < want.size() ? want.at(c) : QVariant());
            if (g != w)
                QFAIL(qPrintable(QStringLiteral("row %1, column %2: read %3, expected %4")
                                     .arg(r + 1)
                                     .arg(c + 1)
                                     .arg(describe(g), describe(w))));
        }
    }
}

void TestWorkbook::compareWithOurReader(const QString &file, const QList<QVariantList> &sheet)
{
    WorkbookReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    // The extent of the cells that hold something. Empty cells after it must not count in the
    // reader's size.
    int lastRow = 0;
    int lastColumn = 0;
    for (int r = 0; r < sheet.size(); ++r) {
        for (int c = 0; c < sheet.at(r).size(); ++c) {
            const QString want = expectedText(sheet.at(r).at(c));
            if (!want.isEmpty()) {
                lastRow = std::max(lastRow, r + 1);
                lastColumn = std::max(lastColumn, c + 1);
            }
            // Cells expected to be empty are asked for too, even beyond the reader's last row or
            // column, where cell() must give an empty string.
            if (reader.cell(r, c) != want)
                QFAIL(qPrintable(QStringLiteral("row %1, column %2: read \"%3\", expected \"%4\"")
                                     .arg(r + 1)
                                     .arg(c + 1)
                                     .arg(reader.cell(r, c).left(60), want.left(60))));
        }
    }
    // For mixedTable() this is 7 rows and 7 columns: the last record fills just its seventh cell,
    // and that still counts.
    QCOMPARE(reader.rowCount(), lastRow);
    QCOMPARE(reader.columnCount(), lastColumn);
}

void TestWorkbook::roundTrip_data()
{
    QTest::addColumn<QString>("suffix");
    // Number of the table that roundTrip() builds: 0 mixed, 1 long texts, 2 longest texts, and 3
    // the full sheet.
    QTest::addColumn<int>("table");
    QTest::addColumn<bool>("ourReader");
    for (const char *suffix : { ".xls", ".xlsx" }) {
        const QByteArray s(suffix);
        const bool xlsx = s == ".xlsx";
        QTest::newRow(s + " numbers, dates, texts, empty cells") << QString(suffix) << 0 << true;
        QTest::newRow(s + " texts beyond one record") << QString(suffix) << 1 << true;
        // FreeXL reads no text that runs over more than two records, so for
        // these .xls files only the independent reader has its say.
        QTest::newRow(s + " texts over many records") << QString(suffix) << 2 << xlsx;
        QTest::newRow(s + " 65,535 records") << QString(suffix) << 3 << true;
    }
}

// Writes a table, then has the file read by the independent reader first and by ours second, so
// that an error shared by our writer and reader cannot hide.
void TestWorkbook::roundTrip()
{
    QFETCH(QString, suffix);
    QFETCH(int, table);
    QFETCH(bool, ourReader);
    const Table t = table == 0 ? mixedTable()
        : table == 1           ? longTextTable()
        : table == 2           ? longestTextTable()
                               : fullSheetTable();
    // Table and suffix are both in the name, for example round2.xlsx, so the rows do not overwrite
    // each other's files.
    const QString file = m_dir.filePath(QStringLiteral("round%1%2").arg(table).arg(suffix));
    int lastProgress = 0;
    QString error;
    QVERIFY2(WorkbookWriter::writeTable(file, t.titles, t.records, &error,
                                        [&](int records) {
                                            // Returning true lets the writing go on; false would
                                            // cancel it, as writeFailures() checks.
                                            lastProgress = records;
                                            return true;
                                        }),
             qPrintable(error));
    // Progress counts records without the title row, and its last call must report the full
    // number.
    QCOMPARE(lastProgress, t.records.size());
    const QList<QVariantList> sheet = sheetOf(t);
    compareWithIndependentReader(file, sheet);
    // A failure inside the helper has returned only from the helper, so it is checked here before
    // going on.
    if (QTest::currentTestFailed() || !ourReader)
        return;
    compareWithOurReader(file, sheet);
}

void TestWorkbook::sheetLimits_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // 2^16 rows by 2^8 columns, against 2^20 by 2^14 for .xlsx.
    QTest::newRow(".xls") << ".xls" << 65536 << 256;
    QTest::newRow(".xlsx") << ".xlsx" << 1048576 << 16384;
}

// The row limit of .xls is where its 16-bit row numbers end; .xlsx goes on.
void TestWorkbook::sheetLimits()
{
    QFETCH(QString, suffix);
    QFETCH(int, rows);
    QFETCH(int, columns);
    const QString file = m_dir.filePath("limit" + suffix);
    const auto format = WorkbookWriter::formatOf(file);
    QCOMPARE(WorkbookWriter::maxRows(format), rows);

    auto writer = WorkbookWriter::create(format);
    // One column too many must be refused at open(), before a row is added, with a message that
    // names the file.
    QVERIFY(!writer->open(file, columns + 1));
    QVERIFY(writer->errorString().contains(QDir::toNativeSeparators(file)));

    // The same writer is opened again on purpose: a refused open() must leave it usable.
    QVERIFY2(writer->open(file, 1), qPrintable(writer->errorString()));
    // Fills rows 0 to 65535, which is the whole of an .xls sheet; row r holds the number r + 1.
    for (int r = 0; r < 65536; ++r)
        QVERIFY2(writer->addRow({ r + 1 }), qPrintable(writer->errorString()));
    // Row 65537 must be refused for .xls and accepted for .xlsx.
    QCOMPARE(writer->addRow({ "65537" }), format == WorkbookWriter::Format::Xlsx);
    if (format == WorkbookWriter::Format::Xls)
        QVERIFY(!writer->errorString().isEmpty());
    // A refused row must not spoil the ones before it: finish() still has to give a readable file.
    QVERIFY2(writer->finish(), qPrintable(writer->errorString()));

    WorkbookReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    // Row index 65535 is the last that fits in 16 bits. Its value 65536 shows that the row numbers
    // did not wrap around.
    QCOMPARE(reader.cell(65535, 0), QStringLiteral("65536"));
    QCOMPARE(reader.rowCount(), format == WorkbookWriter::Format::Xlsx ? 65537 : 65536);
}

void TestWorkbook::independentFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QList<QStringList>>("expected");
    QTest::addColumn<QString>("sheet");
    // The script picks xlwt or openpyxl by the suffix of the path it is given, so one script and
    // one expected list serve two rows.
    QTest::newRow("xlwt .xls") << "xlwt.xls" << QByteArray(independentScript) << independentExpected
                               << "商品";
    QTest::newRow("openpyxl .xlsx")
        << "openpyxl.xlsx" << QByteArray(independentScript) << independentExpected << "商品";
    QTest::newRow("hand-made .xlsx")
        << "handmade.xlsx" << QByteArray(handmadeScript) << handmadeExpected << "货品";
    // The format is told by the content, not by the name.
    QTest::newRow(".xlsx named .xls")
        << "renamed.xls" << QByteArray(handmadeScript) << handmadeExpected << "货品";
}

void TestWorkbook::independentFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, script);
    QFETCH(QList<QStringList>, expected);
    QFETCH(QString, sheet);
    const QString path = m_dir.filePath(file);
    // The scripts choose the format by the name; the renamed file is moved after.
    const QString made = path.endsWith("renamed.xls") ? path + "x" : path;
    // The output is ignored because these scripts print nothing when they succeed; the file itself
    // is the evidence.
    runPython(script.constData(), made);
    QVERIFY2(QFile::exists(made), "the independent writer failed");
    if (made != path)
        QVERIFY(QFile::rename(made, path));

    WorkbookReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    // The sheet read must be the first worksheet. In the hand-made file a chart sheet stands
    // before it and has to be skipped.
    QCOMPARE(reader.sheetName(), sheet);
    int columns = 0;
    for (const QStringList &row : expected)
        columns = std::max(columns, int(row.size()));
    QCOMPARE(reader.rowCount(), expected.size());
    QCOMPARE(reader.columnCount(), columns);
    for (int r = 0; r < expected.size(); ++r) {
        QStringList want = expected.at(r);
        // row() gives as many cells as the sheet has columns, so shorter expected rows are filled
        // up; {} becomes a row of empty strings.
        while (want.size() < columns)
            want.append(QString());
        QCOMPARE(reader.row(r), want);
    }
    // One row and one column past the end must read as empty, without an error.
    QCOMPARE(reader.cell(expected.size(), 0), QString());
    QCOMPARE(reader.cell(0, columns), QString());
}

void TestWorkbook::readErrors_data()
{
    QTest::addColumn<QString>("file");
    // A null array means that no file is written at all, an empty one that an empty file is.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.xls" << QByteArray() << "不存在";
    QTest::newRow("text file") << "notes.xls" << QByteArray("名称,规格\n螺栓,M8\n")
                               << "不是Excel工作簿";
    // QByteArray("") is empty but not null, so the file does get created.
    QTest::newRow("empty file") << "empty.xlsx" << QByteArray("") << "不是Excel工作簿";
    // A compound document header with nothing behind it.
    QTest::newRow("cut .xls") << "cut.xls"
                              << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
            + QByteArray(504, '\0')
                              << "无法读取";
    // Starts with the signature of a zip entry, so it passes for an .xlsx and fails later. The
    // reason is therefore "cannot be read" and not "no workbook".
    QTest::newRow("cut .xlsx") << "cut.xlsx" << QByteArray("PK\x03\x04garbage", 11) << "无法读取";
}

void TestWorkbook::readErrors()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(file);
    // isNull() and not isEmpty(): the latter would leave the empty file out and turn that case
    // into a missing file.
    if (!content.isNull()) {
        // The file is closed, and so flushed, at the end of this block, before the reader opens
        // it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    WorkbookReader reader;
    QVERIFY(!reader.open(path));
    QVERIFY2(reader.errorString().contains(QDir::toNativeSeparators(path)),
             qPrintable(reader.errorString()));
    QVERIFY2(reader.errorString().contains(reason), qPrintable(reader.errorString()));
    // After a failed open() the reader must look empty and not half filled.
    QCOMPARE(reader.rowCount(), 0);
}

void TestWorkbook::writeFailures_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow(".xls") << ".xls";
    QTest::newRow(".xlsx") << ".xlsx";
}

// A folder that is not there gives a message naming the file; a workbook that
// is dropped or not finished leaves an existing file as it was.
void TestWorkbook::writeFailures()
{
    QFETCH(QString, suffix);
    // formatOf() is given the bare suffix here and a full path in sheetLimits(); both have to
    // work.
    const auto format = WorkbookWriter::formatOf(suffix);

    const QString nowhere = m_dir.filePath("no such folder/报表" + suffix);
    auto writer = WorkbookWriter::create(format);
    QVERIFY(!writer->open(nowhere, 2));
    QVERIFY2(writer->errorString().contains(QDir::toNativeSeparators(nowhere)),
             qPrintable(writer->errorString()));
    // After a failed open() there is nothing to write to, so addRow() must report failure.
    QVERIFY(!writer->addRow({ "a" }));
    QString error;
    QVERIFY(!WorkbookWriter::writeTable(nowhere, { "a" }, {}, &error));
    QVERIFY(error.contains(QDir::toNativeSeparators(nowhere)));

    const QString existing = m_dir.filePath("existing" + suffix);
    {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    // The writer whose open() failed above is used again. The row is accepted, yet the old file
    // must stay untouched until the writing is finished.
    QVERIFY(writer->open(existing, 2));
    QVERIFY(writer->addRow({ "新", 1.0 }));
    writer->cancel();
    {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old content"));
    }
    // Cancelled through the progress callback.
    QVERIFY(!WorkbookWriter::writeTable(existing, { "a" }, { { 1.0 }, { 2.0 } }, &error,
                                        [](int) { return false; }));
    // The error still held the message from the failed write above. Being empty now shows that a
    // cancel clears it, which is how a caller tells a cancel from a failure.
    QVERIFY(error.isEmpty());
    {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old content"));
    }
    // A write that completes does replace the old content; row 1 is the first record, below the
    // title.
    QVERIFY(WorkbookWriter::writeTable(existing, { "a" }, { { 1.0 } }, &error));
    WorkbookReader reader;
    QVERIFY2(reader.open(existing), qPrintable(reader.errorString()));
    QCOMPARE(reader.row(1), QStringList { "1" });
}

namespace {

// A sheet of many rows with a text of its own in each, so that the shared
// texts of .xlsx are large as well.
QString manyRows(const QString &file, int records)
{
    // Record r lands in sheet row r + 1: r = 5999 gives row 6000 with 产品5999, G-5999 and 2999.5.
    QList<QVariantList> rows;
    for (int r = 0; r < records; ++r)
        rows.append({ QStringLiteral("产品%1").arg(r), QStringLiteral("G-%1").arg(r), r * 0.5 });
    QString error;
    // QVERIFY needs a function returning void, so a failure is only logged here and surfaces when
    // the caller opens the file.
    if (!WorkbookWriter::writeTable(file, { "名称", "型号", "单价" }, rows, &error))
        qWarning("%s", qPrintable(error));
    return file;
}

} // namespace

void TestWorkbook::readProgress_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("stopAt"); // the call that returns false; 0: none does
    QTest::newRow(".xls read through") << ".xls" << 0;
    // Stopping at the third call is partway through, since the full read is checked to make more
    // than three calls.
    QTest::newRow(".xls stopped") << ".xls" << 3;
    QTest::newRow(".xlsx read through") << ".xlsx" << 0;
    QTest::newRow(".xlsx stopped") << ".xlsx" << 3;
}

// Progress moves forward to its total while the sheet is read; a stop ends
// the reading with nothing kept, and the next open() reads as usual.
void TestWorkbook::readProgress()
{
    QFETCH(QString, suffix);
    QFETCH(int, stopAt);
    const QString file = manyRows(m_dir.filePath(QStringLiteral("progress") + suffix), 6000);

    QList<std::pair<qint64, qint64>> calls;
    WorkbookReader reader;
    const bool read = reader.open(file, [&](qint64 done, qint64 total) {
        calls.append({ done, total });
        // The call is recorded before the comparison, so the size is the number of this call. With
        // stopAt 0 it is at least 1 and the callback does not stop the reading.
        return calls.size() != stopAt;
    });
    QVERIFY(!calls.isEmpty());
    // The total must be known at the first call and stay the same, or a progress bar would jump.
    const qint64 total = calls.first().second;
    QVERIFY(total > 0);
    for (qsizetype i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].second, total);
        QVERIFY(calls[i].first >= 0 && calls[i].first <= total);
        // Equal steps are allowed; going backwards is not.
        if (i > 0)
            QVERIFY(calls[i].first >= calls[i - 1].first);
    }
    if (stopAt == 0) {
        QVERIFY2(read, qPrintable(reader.errorString()));
        QVERIFY(!reader.stopped());
        QVERIFY(calls.size() > 3);
        QCOMPARE(calls.last().first, total);
        QCOMPARE(reader.rowCount(), 6001);
        QCOMPARE(reader.row(6000), (QStringList { "产品5999", "G-5999", "2999.5" }));
        return;
    }
    QVERIFY(!read);
    QVERIFY(reader.stopped());
    // Once the callback has returned false it must not be called again.
    QCOMPARE(calls.size(), stopAt);
    QCOMPARE(reader.rowCount(), 0);
    QVERIFY(reader.cell(1, 0).isEmpty());
    // A stop sets an error text as well, so stopped() and not the text tells it apart from a
    // failed read.
    QVERIFY(!reader.errorString().isEmpty());

    // The same reader without a callback: the earlier stop must leave no trace.
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    QVERIFY(!reader.stopped());
    QCOMPARE(reader.rowCount(), 6001);
}

// Readers on threads of their own, both formats at once, read what one
// reader reads on the main thread.
void TestWorkbook::readOnThreads()
{
    QStringList files;
    QList<QList<QStringList>> expected;
    for (const char *suffix : { ".xls", ".xlsx" }) {
        files << manyRows(m_dir.filePath(QStringLiteral("threads") + QLatin1String(suffix)), 3000);
        // The rows read here on the main thread, one file after the other, are the reference for
        // the threads below.
        WorkbookReader reader;
        QVERIFY(reader.open(files.last()));
        QList<QStringList> rows;
        for (int r = 0; r < reader.rowCount(); ++r)
            rows << reader.row(r);
        expected << rows;
    }
    // Sized before the threads start, so that the outer list does not grow while they run and each
    // thread appends to its own element without a lock.
    QList<QList<QStringList>> got(4);
    {
        // Leaving this block destroys the vector, and a jthread joins on destruction. The
        // comparison must stay below the block, when the threads have ended.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            // The index is captured by value because the loop changes it while the threads run.
            threads.emplace_back([&got, &files, t] {
                WorkbookReader reader;
                // Threads 0 and 2 read the .xls file, 1 and 3 the .xlsx, so two readers share each
                // file. If open() fails, the list stays empty and the comparison on the main
                // thread reports it.
                if (!reader.open(files[t % 2], [](qint64, qint64) { return true; }))
                    return;
                for (int r = 0; r < reader.rowCount(); ++r)
                    got[t] << reader.row(r);
            });
        }
    }
    for (int t = 0; t < 4; ++t)
        QCOMPARE(got[t], expected[t % 2]);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
