/*
 * Renders small templates built in code and measures the result: dark pixels for images; words,
 * fonts and embedded pictures for PDF files. page() makes a 100 by 60 mm sheet without margins, so
 * an item's box in millimetres is also its place on the paper. Image tests render through
 * ReportOutput::pageImage and compare the bounds found by ink() with the box converted by
 * pixels(). PDF tests write into a temporary folder and read the file back through PdfTools, which
 * needs the poppler command line tools. The slots share only constants and helpers, so they can
 * run in any order.
 */
#include "pdftools.h"
#include "reportoutput.h"
#include "reportrenderer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The renderer and its outputs: text stays in its box where the alignment
// puts it, fields and memos show the record, the background stays on the
// screen, PDF files hold the Chinese text with the font embedded, and the
// print offset moves only what goes on paper.
class TestReportRender : public QObject
{
    Q_OBJECT

    static constexpr double dpi = 300;
    // Pixels per millimetre, about 11.81, so 1 mm of padding is about 12 pixels. It fits only
    // images rendered at dpi, not the 50 dpi ones in backgroundOnlyOnScreen().
    static constexpr double scale = dpi / 25.4;

    // The zero margins matter: pixels() converts a box without adding a margin, so a margin here
    // would shift the drawn item away from the cell it is compared with.
    // printOffsetMovesOnlyPaper() sets margins of its own and counts them in.
    static ReportTemplate page(const QList<ReportItem> &items)
    {
        ReportTemplate t;
        t.paper = QStringLiteral("Custom");
        t.customSize = QSizeF(100, 60);
        t.margins = QMarginsF(0, 0, 0, 0);
        t.items = items;
        return t;
    }

    // The smallest rectangle holding every pixel that is not (nearly) white.
    static QRect ink(const QImage &image)
    {
        // The bounds start inverted, so the first dark pixel sets all four. If right is still -1
        // after the loops, there was no ink.
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            // Reading a scan line as QRgb works only for 32-bit formats, so the image passed in
            // must have four bytes per pixel.
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Grey 200 and above counts as paper, which drops the faint rim of smoothed
                // glyphs. A red of 200 gives 200 * 11 / 32 = 68 and so counts as ink, which
                // backgroundOnlyOnScreen() relies on.
                if (qGray(line[x]) < 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // This constructor includes both corners, so right() and bottom() are the last dark pixels
        // themselves. A blank image gives a null QRect, which callers test with isNull().
        return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }

    static QRect pixels(const QRectF &mm)
    {
        // toAlignedRect() rounds outward, so the cell never cuts into the box. The box 10,10 40x8
        // spans 118.1 to 590.6 across and 118.1 to 212.6 down, and becomes x 118, y 118, 473 wide,
        // 95 high.
        return QRectF(mm.topLeft() * scale, mm.size() * scale).toAlignedRect();
    }

    // Left edges of a word on each page of a PDF, in points.
    static QList<QPointF> wordPositions(const QString &pdf, const QString &word)
    {
        bool ok = false;
        const QString xhtml = PdfTools::wordBoxes(pdf, &ok);
        QList<QPointF> found;
        // Captures 1 and 2 are the left and top edge, capture 3 is the word. The pattern depends
        // on xMin and yMin being the first two attributes, in that order.
        static const QRegularExpression re(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
        // Matches from all pages go into one list without a page number, so a caller can tell
        // pages apart only by the word it looks for.
        for (auto it = re.globalMatch(xhtml); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Only a whole word counts, so the texts searched for must be single words without
            // spaces.
            if (m.captured(3) == word)
                found << QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
        }
        return found;
    }

private Q_SLOTS:
    // The short texts test where the alignment puts the ink; the long one tests what happens on
    // overflow: cut, shrunk or wrapped. A row with shrink set must overflow at the default font
    // size, because the test then demands a smaller fitted size.
    void textStaysInItsBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("shrink");
        QTest::addColumn<QRectF>("box");
        const QString longText
            = QStringLiteral("上海宏达机电设备有限公司与杭州华信五金机械有限公司");
        const QRectF line(10, 10, 40, 8);
        QTest::newRow("left") << QStringLiteral("合同 HT-001")
                              << int(Qt::AlignLeft | Qt::AlignVCenter) << false << false << line;
        QTest::newRow("centre") << QStringLiteral("合同 HT-001")
                                << int(Qt::AlignHCenter | Qt::AlignVCenter) << false << false
                                << line;
        QTest::newRow("right") << QStringLiteral("28200.5")
                               << int(Qt::AlignRight | Qt::AlignVCenter) << false << false << line;
        // The box is 20 mm high here, so that text at the bottom is clearly apart from text in the
        // middle or at the top.
        QTest::newRow("bottom") << QStringLiteral("合同") << int(Qt::AlignLeft | Qt::AlignBottom)
                                << false << false << QRectF(10, 10, 40, 20);
        QTest::newRow("long, shrunk")
            << longText << int(Qt::AlignLeft | Qt::AlignVCenter) << false << true << line;
        QTest::newRow("long, cut at the box")
            << longText << int(Qt::AlignLeft | Qt::AlignVCenter) << false << false << line;
        // Right-aligned text that is too long would run out over the left edge, so this row tests
        // the cut on the other side.
        QTest::newRow("long, right-aligned and cut")
            << longText << int(Qt::AlignRight | Qt::AlignVCenter) << false << false << line;
        QTest::newRow("wrapped") << longText << int(Qt::AlignLeft | Qt::AlignTop) << true << false
                                 << QRectF(10, 10, 40, 20);
        // Twice the text in half the height of the row before, so that wrapping alone is not
        // enough and the font has to shrink as well.
        QTest::newRow("wrapped and shrunk")
            << longText + longText << int(Qt::AlignLeft | Qt::AlignTop) << true << true
            << QRectF(10, 10, 40, 10);
    }
    // Draws a single field whose column v holds the text, then checks that there is ink, that it
    // stays in the cell, that it lies where the flags say, and that fittedFontSize() agrees with
    // the row.
    void textStaysInItsBox()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(bool, wrap);
        QFETCH(bool, shrink);
        QFETCH(QRectF, box);
        ReportItem item;
        item.type = ReportItem::Type::Field;
        item.field = QStringLiteral("v");
        item.box = box;
        item.alignment = Qt::Alignment(alignment);
        item.wordWrap = wrap;
        item.shrinkToFit = shrink;
        const QImage image
            = ReportOutput::pageImage(page({ item }), { { QStringLiteral("v"), text } }, dpi);
        const QRect drawn = ink(image);
        const QRect cell = pixels(box);
        // This comes first because the edges of a null rectangle would make the comparisons below
        // meaningless.
        QVERIFY2(!drawn.isNull(), "nothing drawn");
        // One pixel of slack on each side, under 0.1 mm, allows for smoothing and rounding at the
        // edges.
        QVERIFY2(cell.adjusted(-1, -1, 1, 1).contains(drawn),
                 qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside the box %5,%6 %7x%8")
                                .arg(drawn.x())
                                .arg(drawn.y())
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(cell.x())
                                .arg(cell.y())
                                .arg(cell.width())
                                .arg(cell.height())));

        // Where the alignment puts it: within the padding of 1 mm and half a
        // millimetre of the glyphs' own side bearing.
        const double near = 1.6 * scale;
        if (alignment & Qt::AlignLeft)
            QVERIFY(drawn.left() - cell.left() <= near);
        if (alignment & Qt::AlignRight)
            QVERIFY(cell.right() - drawn.right() <= near);
        if (alignment & Qt::AlignHCenter)
            QVERIFY(std::abs(drawn.center().x() - cell.center().x()) <= 0.5 * scale);
        // The limit is wider here, 2 mm or about 24 pixels, because the descent of the line stays
        // empty below characters without a tail.
        if (alignment & Qt::AlignBottom)
            QVERIFY(cell.bottom() - drawn.bottom() <= 2.0 * scale);
        // The line is centred with its ascent and descent, so the ink itself may be off the
        // middle; 0.8 mm is about 9 pixels.
        if (alignment & Qt::AlignVCenter)
            QVERIFY(std::abs(drawn.center().y() - cell.center().y()) <= 0.8 * scale);

        // Asks for the size the renderer fits this item and text to, with the drawn image as the
        // device. Without shrink the item's own size must come back, even where the text is cut.
        const double fitted = ReportRenderer::fittedFontSize(item, text, &image);
        if (shrink) {
            QVERIFY(fitted < item.fontSize);
            // Shrunk text keeps all of it: it reaches the far side only as
            // the box does.
            QVERIFY(drawn.width() < cell.width());
        } else {
            QCOMPARE(fitted, item.fontSize);
        }
        // The limit is 1.6 * 0.9 = 1.44 times the font size in pixels, or 6 pixels per point: 72
        // pixels for a 12 point font, whose single line is about 50 high. Shrunk text is let off,
        // as its lines are lower than item.fontSize suggests.
        if (wrap)
            QVERIFY2(drawn.height() > 1.6 * item.fontSize * 25.4 / 72 * scale * 0.9
                         || fitted < item.fontSize,
                     "a wrapped text takes more than one line");
    }

    void itemText_data()
    {
        QTest::addColumn<int>("type");
        // A column name in field rows, the whole text with its placeholders in memo rows.
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("design");
        QTest::addColumn<QString>("shown");
        const int field = int(ReportItem::Type::Field);
        const int memo = int(ReportItem::Type::Memo);
        QTest::newRow("field with prefix and suffix") << field << "zje" << false << "￥1000.5元";
        // Prefix and suffix go with a value: an empty one shows nothing at all, not a bare ￥元.
        QTest::newRow("empty field without them") << field << "djje" << false << "";
        // In design mode the bracketed column name takes the place of the empty value, again
        // without prefix and suffix.
        QTest::newRow("empty field in the designer") << field << "djje" << true << "[djje]";
        QTest::newRow("unknown column") << field << "nosuch" << false << "";
        QTest::newRow("memo") << memo << "收到定金后[jhts]天交货" << false << "收到定金后15天交货";
        QTest::newRow("memo, empty value") << memo << "定金[djje]元" << false << "定金元";
        // A placeholder is replaced only if it is closed and names a column of the record. [注] and
        // [abc] name none, and [zje is not closed although zje exists, so the text stays as typed.
        QTest::newRow("memo, not a column")
            << memo << "[注] [abc] [zje" << false << "[注] [abc] [zje";
        QTest::newRow("memo, lines") << memo << "[jhts]\n[zje]" << false << "15\n1000.5";
    }
    void itemText()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(bool, design);
        QFETCH(QString, shown);
        ReportItem item;
        item.type = ReportItem::Type(type);
        if (item.type == ReportItem::Type::Field) {
            item.field = content;
            item.prefix = QStringLiteral("￥");
            item.suffix = QStringLiteral("元");
        } else {
            item.text = content;
        }
        // djje is there but empty, while nosuch from the rows is missing altogether; outside
        // design mode both show as nothing.
        const ReportRecord record { { QStringLiteral("zje"), QStringLiteral("1000.5") },
                                    { QStringLiteral("jhts"), QStringLiteral("15") },
                                    { QStringLiteral("djje"), QString() } };
        QCOMPARE(ReportRenderer::itemText(item, record, design), shown);
    }

    void backgroundOnlyOnScreen()
    {
        QTemporaryDir dir;
        QImage scan(20, 20, QImage::Format_RGB32);
        scan.fill(QColor(200, 0, 0));
        QVERIFY(scan.save(dir.filePath(QStringLiteral("scan.png"))));
        ReportTemplate t = page({});
        t.background = QStringLiteral("scan.png");
        // form.hrt is never written. The path is set because the relative name scan.png is looked
        // up from the template's folder.
        t.filePath = dir.filePath(QStringLiteral("form.hrt"));

        // The last argument turns the background on. At 50 dpi the sheet is about 197 by 118
        // pixels, and the middle one must show the red of the scan.
        const QImage screen = ReportOutput::pageImage(t, {}, 50, true);
        QCOMPARE(QColor(screen.pixel(screen.width() / 2, screen.height() / 2)).red(), 200);
        const QImage paper = ReportOutput::pageImage(t, {}, 50, false);
        // The template has no items, so ink could come only from the background.
        QVERIFY(ink(paper).isNull());

        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        QString error;
        // The data holds no records, and the export must succeed all the same.
        QVERIFY2(ReportOutput::exportPdf(t, {}, pdf, QString(), &error), qPrintable(error));
        bool ok = false;
        const QString images
            = PdfTools::run(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf }, &ok);
        QVERIFY2(ok, "pdfimages (poppler-utils) must be installed");
        // trimmed() removes the final line break, which would otherwise add an empty third entry.
        // Each picture in the PDF would add a line.
        QCOMPARE(images.trimmed().split(u'\n').size(), 2); // the heading lines only
    }

    void pdfHoldsTheChineseTextWithItsFont()
    {
        ReportItem title;
        title.type = ReportItem::Type::Text;
        title.text = QStringLiteral("产品购销合同");
        title.box = QRectF(10, 5, 80, 10);
        title.fontSize = 16;
        ReportItem buyer;
        buyer.type = ReportItem::Type::Field;
        buyer.field = QStringLiteral("khmc");
        buyer.box = QRectF(10, 20, 80, 8);
        ReportItem total;
        total.type = ReportItem::Type::Memo;
        total.text = QStringLiteral("合计：[zjex] 元（[czy]）");
        total.box = QRectF(10, 30, 80, 8);
        total.shrinkToFit = true;
        // Each record gets its own page. The checks below look for the second buyer on page 1 as
        // well, where it must not appear.
        ReportData data;
        data.records << ReportRecord { { QStringLiteral("khmc"),
                                         QStringLiteral("杭州华信五金有限公司") },
                                       { QStringLiteral("zjex"), QStringLiteral("1000.50") },
                                       { QStringLiteral("czy"), QStringLiteral("壹仟元伍角整") } }
                     << ReportRecord { { QStringLiteral("khmc"), QStringLiteral("宁波永盛电器厂") },
                                       { QStringLiteral("zjex"), QStringLiteral("86000") },
                                       { QStringLiteral("czy"), QStringLiteral("捌万陆仟元整") } };
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("合同.pdf"));
        QString error;
        QVERIFY2(ReportOutput::exportPdf(page({ title, buyer, total }), data, pdf,
                                         QStringLiteral("合同"), &error),
                 qPrintable(error));

        bool ok = false;
        // pdftotext ends a page with a form feed, so the split can leave an empty last piece;
        // hence at least two pieces and not exactly two.
        const QStringList pages = PdfTools::text(pdf, &ok).split(u'\f');
        QVERIFY2(ok, "pdftotext (poppler-utils) must be installed");
        QVERIFY(pages.size() >= 2);
        QVERIFY(pages[0].contains(QStringLiteral("产品购销合同")));
        QVERIFY(pages[0].contains(QStringLiteral("杭州华信五金有限公司")));
        QVERIFY(pages[0].contains(QStringLiteral("1000.50")));
        QVERIFY(pages[0].contains(QStringLiteral("壹仟元伍角整")));
        QVERIFY(!pages[0].contains(QStringLiteral("宁波")));
        QVERIFY(pages[1].contains(QStringLiteral("宁波永盛电器厂")));
        QVERIFY(pages[1].contains(QStringLiteral("捌万陆仟元整")));

        // The first two lines are headings, after which each font has a line.
        const QStringList fonts = PdfTools::fonts(pdf, &ok).split(u'\n').mid(2);
        QVERIFY(ok);
        QVERIFY(!fonts.isEmpty());
        // The last yes stands for the map to Unicode, without which the Chinese text could be seen
        // but not reliably searched or copied. Whether the font is a subset does not matter.
        for (const QString &font : fonts) {
            if (font.trimmed().isEmpty())
                continue;
            // name type encoding emb sub uni: every font embedded.
            QVERIFY2(
                font.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+yes\\s"))),
                qPrintable(font));
        }
    }

    // Writes the same template and records once with exportPdf() and once with print() to a
    // printer that outputs PDF, then compares where the same word lands in the two files.
    void printOffsetMovesOnlyPaper()
    {
        ReportItem mark;
        mark.type = ReportItem::Type::Field;
        mark.field = QStringLiteral("m");
        mark.box = QRectF(20, 20, 50, 8);
        ReportTemplate t = page({ mark });
        t.margins = QMarginsF(5, 5, 5, 5);
        t.printOffset = QPointF(10, 5);
        ReportData data;
        data.records << ReportRecord { { QStringLiteral("m"), QStringLiteral("ALPHA") } }
                     << ReportRecord { { QStringLiteral("m"), QStringLiteral("BETA") } };
        QTemporaryDir dir;
        const QString exported = dir.filePath(QStringLiteral("exported.pdf"));
        QString error;
        QVERIFY(ReportOutput::exportPdf(t, data, exported, QString(), &error));

        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        {
            // The block destroys the printer before the file is read, so that the PDF is complete
            // by then.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            printer.setPageLayout(t.pageLayout());
            ReportOutput::print(&printer, t, data);
        }
        // onScreen holds the place in the exported file. One entry is expected in each list, since
        // ALPHA is on the first page only.
        const QList<QPointF> onScreen = wordPositions(exported, QStringLiteral("ALPHA"));
        const QList<QPointF> onPaper = wordPositions(printed, QStringLiteral("ALPHA"));
        QCOMPARE(onScreen.size(), 1);
        QCOMPARE(onPaper.size(), 1);
        // Points per millimetre, about 2.83, because the word boxes are in points.
        const double mm = 72 / 25.4;
        // Exported: margin 5 + box 20 + padding 1 from the paper's edge.
        QVERIFY(std::abs(onScreen[0].x() - 26 * mm) < 1.5);
        // The offset of 10 by 5 mm is about 28.3 by 14.2 points, and the tolerance of half a point
        // is under 0.2 mm. The exported word lies at 26 mm and not at 36, so the offset was left
        // out there.
        QVERIFY(std::abs(onPaper[0].x() - onScreen[0].x() - 10 * mm) < 0.5);
        QVERIFY(std::abs(onPaper[0].y() - onScreen[0].y() - 5 * mm) < 0.5);

        // A page range prints those pages only.
        const QString second = dir.filePath(QStringLiteral("second.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(second);
            printer.setPageLayout(t.pageLayout());
            printer.setPrintRange(QPrinter::PageRange);
            // Pages count from 1 and each record fills one, so page 2 is the BETA record.
            printer.setFromTo(2, 2);
            ReportOutput::print(&printer, t, data);
        }
        QVERIFY(wordPositions(second, QStringLiteral("ALPHA")).isEmpty());
        QCOMPARE(wordPositions(second, QStringLiteral("BETA")).size(), 1);
    }

    void unwritablePdfIsReported()
    {
        QTemporaryDir dir;
        // Neither folder exists, so the file cannot be created. The export must return false with
        // a message and leave no file.
        const QString path = dir.filePath(QStringLiteral("missing/folder/a.pdf"));
        QString error;
        QVERIFY(!ReportOutput::exportPdf(page({}), {}, path, QString(), &error));
        QVERIFY2(error.contains(QStringLiteral("无法写入")), qPrintable(error));
        QVERIFY(!QFile::exists(path));
    }
};

// Creates the application object before the slots run; drawing text needs one.
QTEST_MAIN(TestReportRender)
#include "tst_reportrender.moc"
