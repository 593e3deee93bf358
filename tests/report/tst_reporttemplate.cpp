/*
 * Checks that a report template survives the way to a file and back, and that bad input is turned
 * down with a message naming the cause. sample() supplies a template with five kinds of item,
 * which the tests save, load and compare. The refusal rows go straight to fromJson() as bytes,
 * while the file tests use save() and load() in a temporary folder. A successful save also ties
 * the template to its file, and the relative background path is worked out from there.
 */
#include "reporttemplate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The template file: what is saved is read back the same, and what is not a
// template of this program is refused with a reason.
class TestReportTemplate : public QObject
{
    Q_OBJECT

    // Every kind of item, every property away from its default.
    static ReportTemplate sample()
    {
        ReportTemplate t;
        // Quotes and backslashes, like the line break and tab in the memo below, must be escaped
        // in JSON and come back unchanged.
        t.title = QStringLiteral("样张 \"引号\" \\ 斜杠");
        t.paper = QStringLiteral("Custom");
        t.customSize = QSizeF(140, 241); // as the paper lies in portrait
        t.orientation = QPageLayout::Landscape;
        t.margins = QMarginsF(10.5, 8, 12.25, 6);
        t.printOffset = QPointF(-1.5, 2.25);
        t.background = QStringLiteral("scan.png");

        ReportItem text;
        text.type = ReportItem::Type::Text;
        text.box = QRectF(1, 2, 30.5, 7);
        text.text = QStringLiteral("购销合同");
        text.fontFamily = QStringLiteral("SimSun");
        text.fontSize = 18;
        text.bold = true;
        text.alignment = Qt::AlignHCenter | Qt::AlignBottom;
        ReportItem field;
        field.type = ReportItem::Type::Field;
        field.box = QRectF(40, 2, 25, 6);
        field.field = QStringLiteral("zjex");
        field.prefix = QStringLiteral("￥");
        field.suffix = QStringLiteral(" 元");
        field.alignment = Qt::AlignRight | Qt::AlignTop;
        field.shrinkToFit = true;
        ReportItem memo;
        memo.type = ReportItem::Type::Memo;
        memo.box = QRectF(0, 12, 120, 30);
        memo.text = QStringLiteral("第一行 [khmc]\n第二行\t制表符");
        memo.wordWrap = true;
        memo.fontSize = 9;
        ReportItem line;
        line.type = ReportItem::Type::Line;
        // A height of zero is valid, here for a horizontal line; refused_data() shows that a
        // negative size is not.
        line.box = QRectF(0, 45, 100, 0);
        line.lineWidth = 0.5;
        ReportItem rect;
        rect.type = ReportItem::Type::Rect;
        rect.box = QRectF(0, 50, 60, 20);
        // Zero must come back as zero and not be taken for a missing value that gets the default.
        rect.lineWidth = 0;
        t.items = { text, field, memo, line, rect };
        return t;
    }

private Q_SLOTS:
    void savedIsLoadedTheSame()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("样张.hrt"));
        ReportTemplate t = sample();
        QString error;
        QVERIFY2(t.save(path, &error), qPrintable(error));
        const std::optional<ReportTemplate> loaded = ReportTemplate::load(path, &error);
        QVERIFY2(loaded, qPrintable(error));
        // The comparison is with a fresh sample(), since save() changes t. The loaded template has
        // a file path and the sample has none, so equality leaves filePath out.
        QVERIFY(*loaded == sample());
        // The stored size is 140 x 241 for portrait; landscape swaps the sides.
        QCOMPARE(loaded->paperSize(), QSizeF(241, 140));
        QCOMPARE(loaded->items.size(), 5);
        QCOMPARE(loaded->filePath, QFileInfo(path).absoluteFilePath());
        // A second save writes the very same text.
        QCOMPARE(loaded->toJson(), t.toJson());
    }

    void namedPaperFollowsOrientation()
    {
        ReportTemplate t;
        t.paper = QStringLiteral("A5");
        t.orientation = QPageLayout::Landscape;
        // toSize() rounds to whole millimetres. A5 is 148 x 210 upright, so landscape gives 210 x
        // 148.
        QCOMPARE(t.paperSize().toSize(), QSize(210, 148));
        t.margins = QMarginsF(10, 5, 10, 5);
        // 210 - 10 - 10 = 190 wide and 148 - 5 - 5 = 138 high, measured from the paper's corner.
        QCOMPARE(t.contentRect(), QRectF(10, 5, 190, 138));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        // A valid start that ends in a comma: each row adds its own members and the closing brace,
        // so that only the part under test is wrong.
        const QByteArray head = R"({"format": "hetong-report", "version": 1, )";
        QTest::newRow("not json") << QByteArray("合同") << "不是本系统的报表模板文件";
        QTest::newRow("other format")
            << QByteArray(R"({"format": "other", "version": 1})") << "不是本系统的报表模板文件";
        QTest::newRow("no version") << QByteArray(R"({"format": "hetong-report"})") << "版本号";
        QTest::newRow("newer version")
            << QByteArray(R"({"format": "hetong-report", "version": 2, "items": []})")
            << "版本为 2";
        QTest::newRow("unknown item") << head + R"("items": [{"type": "barcode"}]})"
                                      << "第 1 个项目：项目类型“barcode”无法识别";
        // Items count from 1 in the message. The text item before passes, so the error must name
        // the second.
        QTest::newRow("negative width")
            << head + R"("items": [{"type": "text"}, {"type": "rect", "w": -1, "h": 3}]})"
            << "第 2 个项目";
        QTest::newRow("size not a number")
            << head + R"("items": [{"type": "text", "size": "big"}]})"
            << "字号";
        QTest::newRow("unknown alignment")
            << head + R"("items": [{"type": "text", "align": "justify"}]})"
            << "对齐方式";
        // A4 is 210 mm wide, and the side margins together take 220.
        QTest::newRow("margins eat the page")
            << head + R"("page": {"paper": "A4", "margins": [110, 10, 110, 10]}, "items": []})"
            << "页边距";
        QTest::newRow("unknown paper") << head + R"("page": {"paper": "A9"}, "items": []})"
                                       << "纸张“A9”";
    }
    void refused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!ReportTemplate::fromJson(json, &error));
        // Only a part of the message is compared, so the wording around it may change.
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void missingFileIsNamed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report/sttz.hrt"));
        QString error;
        QVERIFY(!ReportTemplate::load(path, &error));
        QVERIFY2(error.contains(QStringLiteral("找不到")), qPrintable(error));
        // The message shows the path with the separators of the platform, so the expected path is
        // converted too.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    }

    void failedSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.hrt"));
        ReportTemplate t = sample();
        QString error;
        QVERIFY(t.save(path, &error));
        ReportTemplate other;
        QVERIFY(!other.save(dir.filePath(QStringLiteral("no/such/dir/a.hrt")), &error));
        QVERIFY2(error.contains(QStringLiteral("无法保存")), qPrintable(error));
        // filePath is set only by a save that succeeds, so a failed one does not tie the template
        // to a file that is not there.
        QVERIFY(other.filePath.isEmpty());
        QVERIFY(*ReportTemplate::load(path, &error) == sample());
    }

    void backgroundFollowsSaveAs()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("b/c")));
        ReportTemplate t;
        t.background = QStringLiteral("scan.png");
        QString error;
        QVERIFY(t.save(dir.filePath(QStringLiteral("a/t.hrt")), &error));
        const QString image = dir.filePath(QStringLiteral("a/scan.png"));
        // The relative name is resolved against the folder of the file just saved. No image is
        // ever created, as only paths are compared.
        QCOMPARE(t.backgroundFile(), image);
        QVERIFY(t.save(dir.filePath(QStringLiteral("b/c/t.hrt")), &error));
        // Saving elsewhere rewrites the relative path so that it still leads to the same image:
        // from b/c two folders up, then into a.
        QCOMPARE(t.background, QStringLiteral("../../a/scan.png"));
        QCOMPARE(QFileInfo(t.backgroundFile()).canonicalPath(), QFileInfo(image).canonicalPath());
        const std::optional<ReportTemplate> loaded
            = ReportTemplate::load(dir.filePath(QStringLiteral("b/c/t.hrt")), &error);
        // cleanPath() folds the steps upwards, so that b/c/../../a/scan.png and a/scan.png compare
        // equal.
        QCOMPARE(QDir::cleanPath(loaded->backgroundFile()), QDir::cleanPath(image));
    }

    void memoAndFieldColumns()
    {
        ReportTemplate t = sample();
        // zjex comes from the field item and khmc from the placeholder in the memo, in the order
        // of the items. Text, line and rectangle items add nothing.
        QCOMPARE(t.fields(), QStringList({ QStringLiteral("zjex"), QStringLiteral("khmc") }));
    }
};

// Provides main(), which creates the application object and runs the slots.
QTEST_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
