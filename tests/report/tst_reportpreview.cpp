/*
 * Checks the preview window with a small A5 form that gives one page per record, so page counts
 * and search hits follow directly from the list of buyers. Paging, zoom and search are driven
 * through the window and its toolbar, while the exports write real files into a temporary folder
 * and are judged by reading those files back. File names and yes or no answers are queued in a
 * ScriptedPrompter before the command that asks. The last tests cover overwriting: refusing must
 * leave the old file alone, and a failed export must not leave part of its pages behind.
 */
#include "pdftools.h"
#include "reportdesigner.h"
#include "reportpageview.h"
#include "reportpreview.h"
#include "scriptedprompter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Counts as a success only when the file opened and the full number of bytes was accepted.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so callers that need the file to exist
// have to check for contents.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The preview window: paging, zoom, search and the exports it asks a file
// name for.
class TestReportPreview : public QObject
{
    Q_OBJECT

    static ReportTemplate form()
    {
        ReportTemplate t;
        t.title = QStringLiteral("客户");
        t.paper = QStringLiteral("A5");
        ReportItem caption;
        caption.type = ReportItem::Type::Text;
        caption.text = QStringLiteral("买方：");
        // The caption and the field share a line, 0 to 20 mm and 20 to 100 mm, so each page shows
        // the fixed caption followed by its own buyer.
        caption.box = QRectF(0, 0, 20, 8);
        ReportItem buyer;
        buyer.type = ReportItem::Type::Field;
        buyer.field = QStringLiteral("khmc");
        buyer.box = QRectF(20, 0, 80, 8);
        t.items = { caption, buyer };
        return t;
    }
    static ReportData threeBuyers()
    {
        ReportData data;
        // The order matters for the search test: the first name lacks 宁波, the second and third
        // contain it.
        for (const char *name : { "杭州华信五金", "宁波永盛电器", "宁波天成机械" })
            data.records << ReportRecord { { QStringLiteral("khmc"), QString::fromUtf8(name) } };
        return data;
    }
    static QAction *action(ReportPreview &p, const QString &text)
    {
        // Compares by the start of the text with the mnemonic & taken out, so a suffix after the
        // name does no harm. text() returns a copy, so the action itself is not altered. Without a
        // match the result is null, which callers use unchecked.
        for (QAction *a : p.findChildren<QToolBar *>().first()->actions()) {
            if (a->text().remove(u'&').startsWith(text))
                return a;
        }
        return nullptr;
    }
    static QString pageLabel(ReportPreview &p)
    {
        // The page label is found by its wording, since the window may hold other labels. If none
        // fits, the empty string makes the comparison fail.
        for (QLabel *l : p.findChildren<QLabel *>()) {
            if (l->text().startsWith(QStringLiteral("第 ")) && l->text().contains(u'共'))
                return l->text();
        }
        return QString();
    }

private Q_SLOTS:
    void paging()
    {
        ReportPreview preview(form(), threeBuyers());
        preview.show();
        QCOMPARE(preview.pageCount(), 3);
        QCOMPARE(pageLabel(preview), QStringLiteral("第 1 页 / 共 3 页"));
        QVERIFY(!action(preview, QStringLiteral("上一页"))->isEnabled());
        action(preview, QStringLiteral("末页"))->trigger();
        // Pages count from 0 in the code and from 1 in the label, so the last of three is 2 here,
        // and page 1 is shown as 第 2 页.
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(!action(preview, QStringLiteral("下一页"))->isEnabled());
        action(preview, QStringLiteral("上一页"))->trigger();
        QCOMPARE(pageLabel(preview), QStringLiteral("第 2 页 / 共 3 页"));
        // A number past the end goes to the last page. The preview stood on page 1 before, so
        // reaching 2 shows that the call is limited and not ignored.
        preview.setCurrentPage(9);
        QCOMPARE(preview.currentPage(), 2);

        ReportPreview empty(form(), ReportData());
        QCOMPARE(empty.pageCount(), 1); // an empty report is one empty page
    }

    void zoom()
    {
        ReportPreview preview(form(), threeBuyers());
        preview.resize(900, 700);
        preview.show();
        // The fitting zooms depend on the size of the viewport, which is settled once the window
        // is laid out and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto *scroll = preview.findChild<QScrollArea *>();
        ReportPageView *view = preview.pageView();

        preview.setZoom(ReportPreview::Zoom::FitWidth);
        // Fitting means filling: the page may not be wider than the viewport, nor leave 40 pixels
        // or more unused.
        QVERIFY(view->width() <= scroll->viewport()->width());
        QVERIFY(view->width() > scroll->viewport()->width() - 40);

        preview.setZoom(ReportPreview::Zoom::FitPage);
        QVERIFY(view->height() <= scroll->viewport()->height());
        QVERIFY(view->width() <= scroll->viewport()->width());

        preview.setZoom(ReportPreview::Zoom::Percent, 150);
        QCOMPARE(preview.zoomFactor(), 1.5);
        // Zooming in goes from 150 to 200 percent in one step.
        action(preview, QStringLiteral("放大"))->trigger();
        QCOMPARE(preview.zoomFactor(), 2.0);
        // A larger window keeps a fitting zoom fitting.
        preview.setZoom(ReportPreview::Zoom::FitWidth);
        const double before = preview.zoomFactor();
        preview.resize(1200, 700);
        // The new size may reach the view through later events, so the check is repeated until it
        // holds or times out. Only the width grows, which is enough for fitting to the width.
        QTRY_VERIFY(preview.zoomFactor() > before);
    }

    void findGoesThroughThePages()
    {
        ReportPreview preview(form(), threeBuyers());
        preview.show();
        // Each call goes on from the last hit: page 1, then page 2, then past the end and back to
        // page 1.
        QVERIFY(preview.find(QStringLiteral("宁波")));
        QCOMPARE(preview.currentPage(), 1);
        QVERIFY(preview.find(QStringLiteral("宁波")));
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(preview.find(QStringLiteral("宁波"))); // round again
        QCOMPARE(preview.currentPage(), 1);
        // The caption is fixed text and not data, so the search has to look at what is drawn on
        // the page and not just at the records.
        QVERIFY(preview.find(QStringLiteral("买方")));
        QVERIFY(!preview.find(QStringLiteral("上海")));
    }

    void exportPdfAsksForTheFile()
    {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        ReportPreview preview(form(), threeBuyers());
        preview.setDocumentName(QStringLiteral("销售合同_HT/01"));

        // An empty file name stands for a cancelled dialog. The export reports false but shows no
        // message, as nothing went wrong.
        prompter.files << QString(); // cancelled
        QVERIFY(!preview.exportPdf());
        QVERIFY(prompter.messages.isEmpty());

        // The name is given without a suffix, and the export has to add .pdf itself.
        const QString path = dir.filePath(QStringLiteral("合同"));
        prompter.files << path;
        QVERIFY(preview.exportPdf());
        QVERIFY(QFile::exists(path + QStringLiteral(".pdf")));
        QVERIFY(prompter.lastMessage().contains(QStringLiteral("合同.pdf")));
        bool ok = false;
        const QString text = PdfTools::text(path + QStringLiteral(".pdf"), &ok);
        QVERIFY2(ok, "pdftotext (poppler-utils) must be installed");
        // The first and the last buyer must both be there, which shows that the export did not
        // stop after the page on view.
        QVERIFY(text.contains(QStringLiteral("杭州华信五金")));
        QVERIFY(text.contains(QStringLiteral("宁波天成机械")));
    }

    void exportImagesOnePerPage()
    {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        ReportData two = threeBuyers();
        two.records.removeLast();
        ReportPreview preview(form(), two);
        // The first page takes the chosen name, and the second gets its number before the suffix,
        // as 页-2.png.
        prompter.files << dir.filePath(QStringLiteral("页.png"));
        QVERIFY(preview.exportImages());
        const QImage first(dir.filePath(QStringLiteral("页.png")));
        const QImage second(dir.filePath(QStringLiteral("页-2.png")));
        QVERIFY(!first.isNull());
        QVERIFY(!second.isNull());
        // Two equal pictures would mean that the same page was written twice.
        QVERIFY(first != second);
        // A5 at 200 dots per inch.
        QVERIFY(std::abs(first.width() - 148 / 25.4 * 200) < 2);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("页-3.png"))));
    }

    // A saved report opens again with the same pages; what is no saved
    // report is refused and the preview keeps what it shows.
    void savedReportOpensAgain()
    {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        ReportPreview preview(form(), threeBuyers());
        preview.setDocumentName(QStringLiteral("销售合同_HT-01"));
        prompter.files << dir.filePath(QStringLiteral("合同"));
        QVERIFY(preview.saveReport());
        const QString saved = dir.filePath(QStringLiteral("合同.hrp"));
        QVERIFY(QFile::exists(saved));

        ReportData other;
        other.records << ReportRecord { { QStringLiteral("khmc"), QStringLiteral("上海") } };
        // Starts from an empty template and a different record, so the three pages below can come
        // only from the opened file.
        ReportPreview reopened(ReportTemplate(), other);
        prompter.files << saved;
        QVERIFY(reopened.openReport());
        QCOMPARE(reopened.pageCount(), 3);
        QCOMPARE(reopened.documentName(), QStringLiteral("销售合同_HT-01"));
        QCOMPARE(reopened.data().records, threeBuyers().records);
        QCOMPARE(reopened.reportTemplate().items.size(), 2);
        QCOMPARE(reopened.reportTemplate().paper, QStringLiteral("A5"));
        QVERIFY(prompter.messages.isEmpty());

        QFile junk(dir.filePath(QStringLiteral("junk.hrp")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // This is readable JSON with a format entry, so the refusal has to rest on what the entry
        // says and not on a parse error.
        junk.write("{\"format\": \"something else\"}");
        // Closing flushes the bytes to the disk before the preview opens the same file.
        junk.close();
        prompter.files << junk.fileName();
        QVERIFY(!reopened.openReport());
        QVERIFY(prompter.lastMessage().contains(QStringLiteral("不是本程序保存的报表")));
        QCOMPARE(reopened.pageCount(), 3);
    }

    // Every command that writes a file the user names asks before replacing
    // one; "No" leaves the old file as it was and writes nothing.
    void replacingAFileAsks_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("existing"); // 0 not there, 1 there and kept, 2 there and replaced
        const QList<QPair<const char *, const char *>> commands = { { "导出PDF", "合同.pdf" },
                                                                    { "导出图片", "页.png" },
                                                                    { "保存", "合同.hrp" },
                                                                    { "另存为", "模板.hrt" } };
        // Four commands in three situations give twelve rows. The names stay plain char pointers
        // because addRow formats them with %s.
        for (const auto &[command, file] : commands) {
            for (int existing : { 0, 1, 2 }) {
                QTest::addRow("%s, %s", command,
                              existing == 0       ? "new file"
                                  : existing == 1 ? "answered no"
                                                  : "answered yes")
                    << QString::fromUtf8(command) << QString::fromUtf8(file) << existing;
            }
        }
    }
    void replacingAFileAsks()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(int, existing);
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        const QString path = dir.filePath(file);
        const QByteArray old = "old contents";
        if (existing)
            QVERIFY(writeFile(path, old));
        prompter.files << path;
        // The answer is queued in the new-file rows too, where the check on the questions shows
        // that nobody asked.
        prompter.answers << (existing == 2);

        ReportData one = threeBuyers();
        // One record makes one page, so the image export writes a single file and asks at most
        // once, like the other commands.
        one.records = { one.records.first() };
        ReportPreview preview(form(), one);
        ReportDesigner designer(form());
        bool written = false;
        if (command == QLatin1String("导出PDF"))
            written = preview.exportPdf();
        else if (command == QLatin1String("导出图片"))
            written = preview.exportImages();
        else if (command == QLatin1String("保存"))
            written = preview.saveReport();
        else
            written = designer.saveAs();

        // The whole list is compared, so asking twice fails just as not asking does.
        QCOMPARE(prompter.questions,
                 existing ? QStringList { QStringLiteral("该文件已经存在，要覆盖吗？") }
                          : QStringList());
        QCOMPARE(written, existing != 1);
        // The old bytes may survive only after a no. In the other two cases the file must hold
        // something new, and the next check rules out that it is missing or empty.
        QCOMPARE(contentOf(path) == old, existing == 1);
        QVERIFY(!contentOf(path).isEmpty());
        if (existing == 1)
            QVERIFY(prompter.messages.isEmpty());
    }

    // The pages are written beside their files and put in place together:
    // when one cannot be written, every old file stays whole.
    void failedImageExportKeepsTheOldFiles()
    {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        const QString first = dir.filePath(QStringLiteral("页.png"));
        const QByteArray old = "old picture";
        QVERIFY(writeFile(first, old));
        // A folder under the name of the second page cannot be replaced by a picture, so that page
        // fails while the first one could have been written.
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("页-2.png")))); // in the way
        prompter.files << first;
        ReportPreview preview(form(), threeBuyers());
        QVERIFY(!preview.exportImages());
        // One question covers the names already taken, so the user is not asked page by page, and
        // it mentions the second page's name.
        QCOMPARE(prompter.questions.size(), 1);
        QVERIFY(prompter.questions.first().contains(QStringLiteral("页-2.png")));
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.lastMessage().contains(QStringLiteral("页-2.png")));
        QCOMPARE(contentOf(first), old);
        // The third page had nothing in its way, so its absence shows that no new page is left
        // behind when another fails.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("页-3.png"))));
    }
};

// Builds main() with an application object for the widgets and runs the slots of the class. The
// moc output has to be included after the class it describes.
QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
