/*
 * Checks the report designer on three levels: commands called directly on ReportDocument,
 * simulated mouse, key and panel input on a shown ReportDesigner, and saving to real files in a
 * temporary folder. Many checks read the undo stack, whose step count shows whether an action was
 * recorded once, merged with its neighbour or not recorded. Items are addressed by their index in
 * the template, so the order in the shared three-item fixture matters. Replies to file dialogs and
 * questions are queued in a ScriptedPrompter before the action that asks for them, and a modal
 * window gets its handler before it is opened.
 */
#include "designcanvas.h"
#include "modaldriver.h"
#include "reportdesigner.h"
#include "reportdocument.h"
#include "reportpreview.h"
#include "reportpropertypanel.h"
#include "scriptedprompter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <functional>

// QTest keeps table values in QVariant, so the function type has to be a known metatype before
// addColumn and QFETCH can carry it. The macro must stand outside the class, at namespace scope.
Q_DECLARE_METATYPE(std::function<void(ReportDocument &)>)

// The designer: each command is one undo step that undo takes back exactly
// and redo repeats; the mouse and keys move and size items; a template is
// built from nothing and saved.
class TestReportDesigner : public QObject
{
    Q_OBJECT

    using Edit = std::function<void(ReportDocument &)>;

    // A title, a field below it and a frame around both.
    static ReportTemplate fixture()
    {
        // Positions are in millimetres from the corner inside the margins. The title covers
        // (20,10) to (80,20) and the field (30,30) to (70,36), so both lie inside the frame from
        // (0,0) to (120,50). The mouse tests depend on these gaps.
        ReportTemplate t;
        t.margins = QMarginsF(10, 10, 10, 10);
        ReportItem title;
        title.type = ReportItem::Type::Text;
        title.text = QStringLiteral("购销合同");
        title.box = QRectF(20, 10, 60, 10);
        ReportItem field;
        field.type = ReportItem::Type::Field;
        field.field = QStringLiteral("khmc");
        field.box = QRectF(30, 30, 40, 6);
        ReportItem frame;
        frame.type = ReportItem::Type::Rect;
        frame.box = QRectF(0, 0, 120, 50);
        // The list order fixes the indexes used throughout: 0 is the title, 1 the field, 2 the
        // frame.
        t.items = { title, field, frame };
        return t;
    }

    // A template shipped with the program, with a background image beside
    // it, and where the operator's copy goes (not made yet).
    struct Shipped
    {
        // The folder is removed when this object is destroyed, so the paths below are good only as
        // long as the struct lives. QTemporaryDir cannot be copied, which is why the struct is
        // filled through a pointer.
        QTemporaryDir dir;
        QString file;
        QString copy;
        QByteArray bytes;
    };
    // A failed QVERIFY returns from this helper only, not from the test that called it. Callers
    // therefore have to look at QTest::currentTestFailed() before they use the result.
    static void makeShipped(Shipped *s, bool background)
    {
        QVERIFY(s->dir.isValid());
        QVERIFY(QDir(s->dir.path()).mkpath(QStringLiteral("shipped")));
        s->file = s->dir.filePath(QStringLiteral("shipped/t.hrt"));
        s->copy = s->dir.filePath(QStringLiteral("data/report/t.hrt"));
        ReportTemplate t = fixture();
        if (background) {
            // The template stores just the bare name of the image, so the image has to lie in the
            // same folder as the template to be found.
            QImage image(40, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            QVERIFY(image.save(s->dir.filePath(QStringLiteral("shipped/form.png"))));
            t.background = QStringLiteral("form.png");
        }
        QString error;
        QVERIFY2(t.save(s->file, &error), qPrintable(error));
        // The bytes are read back from the disk, so that later checks can prove the shipped file
        // unchanged byte for byte and not merely equal after loading.
        QFile f(s->file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        s->bytes = f.readAll();
    }
    // A file that cannot be opened gives an empty array, so a vanished file shows up as a
    // difference in the comparison, not as an error here.
    static QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void commandsUndoAndRedo_data()
    {
        // Each row holds an edit and the number of undo steps it has to leave behind. The edits
        // run later, on a fresh document made by the test function.
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("steps");
        // Wraps an edit so that it first picks the given items. Both are captured by value because
        // the rows are run after this function has returned. The order of the indexes is kept,
        // which matters for aligning.
        auto select = [](QList<int> items, Edit then) {
            return Edit([items, then](ReportDocument &d) {
                d.setSelection(items);
                then(d);
            });
        };
        ReportItem line;
        line.type = ReportItem::Type::Line;
        // A level line has a box of height zero, so adding an item must not depend on the box
        // having an area.
        line.box = QRectF(0, 60, 100, 0);
        QTest::newRow("add") << Edit([line](ReportDocument &d) { d.addItem(line); }) << 1;
        QTest::newRow("delete two")
            << select({ 0, 2 }, [](ReportDocument &d) { d.removeSelected(); }) << 1;
        QTest::newRow("move") << select({ 0, 1 }, [](ReportDocument &d) {
            d.moveSelected(QPointF(5, -2));
        }) << 1;
        QTest::newRow("resize") << Edit([](ReportDocument &d) {
            d.setItemBox(1, QRectF(30, 30, 55, 8));
        }) << 1;
        // The field is picked first and is the one that stays, so the title is the item that
        // changes: its left edge goes from 20 to 30.
        QTest::newRow("align left")
            << select({ 1, 0 }, [](ReportDocument &d) { d.align(ReportDocument::Align::Left); })
            << 1;
        QTest::newRow("same width") << select({ 0, 1 }, [](ReportDocument &d) {
            d.align(ReportDocument::Align::SameWidth);
        }) << 1;
        QTest::newRow("font of two") << select({ 0, 1 }, [](ReportDocument &d) {
            d.editSelected([](ReportItem &i) { i.fontSize = 16; }, QStringLiteral("字号"));
        }) << 1;
        QTest::newRow("page margins") << Edit([](ReportDocument &d) {
            d.editPage([](ReportTemplate &t) { t.margins = QMarginsF(20, 5, 20, 5); },
                       QStringLiteral("边距"));
        }) << 1;
        // Copying leaves no undo step and each paste leaves one, hence 2. The caller owns the
        // returned clip, and pasting does not use it up.
        QTest::newRow("copy and paste twice") << select({ 0 }, [](ReportDocument &d) {
            std::unique_ptr<QMimeData> clip(d.copySelected());
            d.paste(clip.get());
            d.paste(clip.get());
        }) << 2;
        QTest::newRow("bring to front")
            << select({ 0 }, [](ReportDocument &d) { d.bringToFront(); }) << 1;
        QTest::newRow("send to back")
            << select({ 2 }, [](ReportDocument &d) { d.sendToBack(); }) << 1;
        QTest::newRow("start from nothing") << Edit([](ReportDocument &d) {
            d.replaceAll(ReportTemplate(), QStringLiteral("新建"));
        }) << 1;
        // Moves pushed with the same key text merge, so three moves of 1 mm become one step and a
        // single undo takes back the whole 3 mm.
        QTest::newRow("three moves by the keys") << select({ 1 }, [](ReportDocument &d) {
            for (int k = 0; k < 3; ++k)
                d.moveSelected(QPointF(1, 0), QStringLiteral("move-keys:1"));
        }) << 1;
        // Here the key text differs between the two moves, so they stay two steps although they
        // come directly after one another.
        QTest::newRow("moves of other items") << Edit([](ReportDocument &d) {
            d.setSelection({ 0 });
            d.moveSelected(QPointF(1, 0), QStringLiteral("move-keys:0"));
            d.setSelection({ 1 });
            d.moveSelected(QPointF(1, 0), QStringLiteral("move-keys:1"));
        }) << 2;
    }
    void commandsUndoAndRedo()
    {
        QFETCH(Edit, edit);
        QFETCH(int, steps);
        ReportDocument doc(fixture());
        edit(doc);
        const ReportTemplate after = doc.reportTemplate();
        // Guards the rest of the test: an edit that did nothing would pass the undo comparison
        // without proving anything.
        QVERIFY(after != fixture());
        QCOMPARE(doc.undoStack()->count(), steps);
        QVERIFY(doc.isModified());
        for (int k = 0; k < steps; ++k)
            doc.undoStack()->undo();
        // Undo must restore the whole template, item order and page settings included, and also
        // bring the document back to its unmodified state.
        QVERIFY(doc.reportTemplate() == fixture());
        QVERIFY(!doc.isModified());
        for (int k = 0; k < steps; ++k)
            doc.undoStack()->redo();
        // Redo is compared with the snapshot taken straight after the edit, so a command that
        // replays with other values is caught.
        QVERIFY(doc.reportTemplate() == after);
    }

    void alignedToTheFirstPicked()
    {
        ReportDocument doc(fixture());
        // The order of picking decides: the field comes first and stays at right edge 30 + 40 =
        // 70, and the title is moved to end there too.
        doc.setSelection({ 1, 0 });
        doc.align(ReportDocument::Align::Right);
        QCOMPARE(doc.item(1).box, QRectF(30, 30, 40, 6));
        QCOMPARE(doc.item(0).box.right(), 70.0);
        // With the order turned round the title is the reference. Its middle is at 10 + 10 / 2 =
        // 15, so the field, 6 high, comes to lie from 12 to 18.
        doc.setSelection({ 0, 1 });
        doc.align(ReportDocument::Align::VCenter);
        QCOMPARE(doc.item(1).box.center().y(), doc.item(0).box.center().y());
    }

    void pasteLandsBesideAndIsSelected()
    {
        ReportDocument doc(fixture());
        doc.setSelection({ 1 });
        std::unique_ptr<QMimeData> clip(doc.copySelected());
        QVERIFY(doc.paste(clip.get()));
        // The copy is appended as index 3 and shifted by 5 mm both ways, from (30,30) to (35,35),
        // so it does not hide the original.
        QCOMPARE(doc.itemCount(), 4);
        QCOMPARE(doc.selection(), QList<int> { 3 });
        QCOMPARE(doc.item(3).box, QRectF(35, 35, 40, 6));
        QCOMPARE(doc.item(3).field, QStringLiteral("khmc"));
        // A clipboard holding plain text is no set of items: paste reports false and leaves the
        // document alone.
        QMimeData text;
        text.setText(QStringLiteral("不是模板"));
        QVERIFY(!doc.paste(&text));
        QCOMPARE(doc.itemCount(), 4);
    }

    void mouseMovesAndResizes()
    {
        ReportDesigner designer(fixture());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        DesignCanvas *canvas = designer.canvas();
        ReportDocument *doc = designer.document();
        // Pixels per millimetre at the current zoom. The drags below are worked out from it, so
        // the test does not depend on the resolution of the screen.
        const double s = canvas->scale();

        // Drag the field 10 mm right and 5 mm down: one step, on the grid.
        const QPoint start = canvas->itemRect(1).center().toPoint();
        // The press is at the middle of the field, away from its handles, so it starts a move and
        // not a resize.
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, start);
        // An extra stop on the way shows that the drag is recorded once at its end, not once for
        // each mouse move.
        QTest::mouseMove(canvas, start + QPoint(int(5 * s), int(2 * s)));
        // The offsets miss the grid on purpose: 10.2 and 5.3 mm have to snap to 10 and 5, taking
        // the field from (30,30) to (40,35). int() cuts off less than a pixel, which the snapping
        // absorbs.
        QTest::mouseMove(canvas, start + QPoint(int(10.2 * s), int(5.3 * s)));
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier,
                            start + QPoint(int(10.2 * s), int(5.3 * s)));
        QCOMPARE(doc->selection(), QList<int> { 1 });
        QCOMPARE(doc->item(1).box, QRectF(40, 35, 40, 6));
        QCOMPARE(doc->undoStack()->count(), 1);

        // The bottom-right handle makes it 5 mm wider.
        const QPoint corner = canvas->itemRect(1).bottomRight().toPoint();
        // The corner was read after the drag, because the field's place on the canvas has changed
        // since the first press.
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, corner);
        QTest::mouseMove(canvas, corner + QPoint(int(5.1 * s), 0));
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier,
                            corner + QPoint(int(5.1 * s), 0));
        // The 5.1 mm snap to 5, so the width goes from 40 to 45. The height stays at 6 because the
        // mouse did not move vertically.
        QCOMPARE(doc->item(1).box, QRectF(40, 35, 45, 6));
        QCOMPARE(doc->undoStack()->count(), 2);

        // Keys: arrows move by a millimetre, with Shift a tenth, Ctrl sizes.
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Left);
        QTest::keyClick(canvas, Qt::Key_Left);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
        // Two steps left take x from 40 to 38, Shift with Down takes y from 35 to 35.1, and Ctrl
        // with Right widens 45 to 46. The arrow keys are thus not bound to the millimetre grid.
        QCOMPARE(doc->item(1).box, QRectF(38, 35.1, 46, 6));
        // The moves by the keys that follow one another are one step.
        QCOMPARE(doc->undoStack()->count(), 4);
        // The four steps are the drag, the resize by the handle, the three arrow moves merged into
        // one, and the Ctrl sizing, which does not merge with the moves.
        for (int k = 0; k < 4; ++k)
            doc->undoStack()->undo();
        QVERIFY(doc->reportTemplate() == fixture());

        // A frame is taken by its border; inside it the field is taken.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                          canvas->itemRect(2).topLeft().toPoint() + QPoint(1, int(20 * s)));
        QCOMPARE(doc->selection(), QList<int> { 2 });
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                          canvas->itemRect(1).center().toPoint());
        QCOMPARE(doc->selection(), QList<int> { 1 });
        // Shift adds to the selection and keeps the order of picking, so the field remains first
        // and would be the reference for aligning.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier,
                          canvas->itemRect(0).center().toPoint());
        QCOMPARE(doc->selection(), QList<int>({ 1, 0 }));

        // A band drawn from empty paper picks what lies wholly inside it.
        const QPoint from = canvas->toWidget(QPointF(15, 5)).toPoint();
        // The band from (15,5) to (90,40) encloses the title and the field, while the frame sticks
        // out on each side. It starts inside the frame, which works because a frame is not taken
        // by its inside.
        const QPoint to = canvas->toWidget(QPointF(90, 40)).toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(doc->selection(), QList<int>({ 0, 1 }));
        // Picking changes nothing that could be undone.
        QCOMPARE(doc->undoStack()->index(), 0);
        // Pushing a command on a QUndoStack discards the steps that could be redone. That they are
        // still there proves that selecting pushed nothing.
        QVERIFY(doc->undoStack()->canRedo());
    }

    void propertyPanelEditsTheSelection()
    {
        ReportDesigner designer(fixture());
        designer.show();
        ReportDocument *doc = designer.document();
        doc->setSelection({ 0 });
        auto *text = designer.propertyPanel()->findChild<QPlainTextEdit *>();
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->toPlainText(), QStringLiteral("购销合同"));
        text->setFocus();
        text->selectAll();
        // The old text is selected, so the first key replaces it and the other two add to it. Each
        // key changes the document, which in turn updates the panel.
        QTest::keyClicks(text, QStringLiteral("ABC"));
        QCOMPARE(doc->item(0).text, QStringLiteral("ABC"));
        // Typing is one step, and the edit keeps its cursor.
        QCOMPARE(doc->undoStack()->count(), 1);
        // Writing the text back into the edit on each change would put the cursor at the start,
        // and the letters would arrive in the wrong order.
        QCOMPARE(text->textCursor().position(), 3);

        // The width box is recognised by its value: of the title's numbers 20, 10, 60 and 10, only
        // the width is 60. The small tolerance allows for rounding in the spin box.
        QDoubleSpinBox *width = nullptr;
        for (QDoubleSpinBox *b : designer.propertyPanel()->findChildren<QDoubleSpinBox *>()) {
            if (b->isVisible() && std::abs(b->value() - 60) < 0.01)
                width = b;
        }
        QVERIFY(width);
        width->setValue(75);
        QCOMPARE(doc->item(0).box.width(), 75.0);
        QCOMPARE(doc->undoStack()->count(), 2);
        // The change has to travel back as well: undo alters the document, and the panel must
        // follow without the item being selected again.
        doc->undoStack()->undo();
        QCOMPARE(width->value(), 60.0);
    }

    void buildFromNothingAndSave()
    {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        const QString path = dir.filePath(QStringLiteral("新模板.hrt"));
        // The file name is queued up front because save() asks for it while it runs.
        prompter.files << path;
        ReportDesigner designer(ReportTemplate {});
        // The fields are set before items are added: a new field item takes the first one in the
        // list, which is checked below as khmc.
        designer.setFields({ { QStringLiteral("khmc"), QStringLiteral("买方") },
                             { QStringLiteral("zje"), QStringLiteral("合计金额") } });
        designer.show();
        QVERIFY(designer.windowTitle().contains(QStringLiteral("未命名")));
        for (ReportItem::Type type :
             { ReportItem::Type::Text, ReportItem::Type::Field, ReportItem::Type::Memo,
               ReportItem::Type::Line, ReportItem::Type::Rect })
            designer.addItem(type);
        ReportDocument *doc = designer.document();
        QCOMPARE(doc->itemCount(), 5);
        QCOMPARE(doc->item(1).field, QStringLiteral("khmc"));
        // Item boxes are measured from the corner inside the margins, so the area begins at (0,0)
        // and takes just its size from the content rectangle. The check covers the top left corner
        // of each new item.
        const QRectF area(QPointF(0, 0), doc->reportTemplate().contentRect().size());
        for (int i = 0; i < doc->itemCount(); ++i)
            QVERIFY(area.contains(doc->item(i).box.topLeft()));

        QVERIFY(designer.save()); // no file yet: asks for one
        QCOMPARE(prompter.fileCaptions.size(), 1);
        QVERIFY(!doc->isModified());
        QVERIFY(designer.windowTitle().contains(QStringLiteral("新模板.hrt")));
        QString error;
        const std::optional<ReportTemplate> saved = ReportTemplate::load(path, &error);
        QVERIFY2(saved, qPrintable(error));
        // Loading the file and comparing it with the document shows that nothing is lost on the
        // way through the file.
        QVERIFY(*saved == doc->reportTemplate());

        // Closing with changes asks; No leaves the file as it was.
        doc->setSelection({ 0 });
        doc->removeSelected();
        prompter.answers << false;
        // reject() is the path taken when the dialog is dismissed, so the question about unsaved
        // changes has to come from there.
        designer.reject();
        QCOMPARE(prompter.questions.size(), 1);
        QVERIFY(prompter.questions.first().contains(QStringLiteral("是否保存")));
        // The document is down to four items by now, so five in the file prove that it was not
        // written.
        QCOMPARE(ReportTemplate::load(path, &error)->items.size(), 5);
    }

    void unsavedChangesSavedOnClose()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.hrt"));
        ReportTemplate t = fixture();
        QString error;
        // Saving also leaves the path in t. The designer built from t therefore knows its file and
        // has no need to ask for a name.
        QVERIFY(t.save(path, &error));
        ScriptedPrompter prompter;
        ReportDesigner designer(t);
        designer.document()->setSelection({ 0 });
        designer.document()->moveSelected(QPointF(0, 3));
        prompter.answers << true;
        designer.reject();
        // Agreeing to save does not turn closing into accepting: the dialog still ends as
        // rejected, with the title saved at 10 + 3 = 13.
        QCOMPARE(designer.result(), int(QDialog::Rejected));
        QCOMPARE(ReportTemplate::load(path, &error)->items.first().box.top(), 13.0);
        QVERIFY(prompter.files.isEmpty()); // saved under its own name
    }

    // Saving a shipped template writes the operator's copy (its folder made,
    // a background beside the shipped file taken along) and never the
    // shipped file, whether by 保存 or by 另存为 onto the shipped name.
    void saveKeepsTheOperatorsCopy_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<bool>("background");
        QTest::newRow("保存") << false << false;
        QTest::newRow("保存, with a background") << false << true;
        QTest::newRow("另存为 onto the shipped file") << true << false;
    }
    void saveKeepsTheOperatorsCopy()
    {
        QFETCH(bool, saveAs);
        QFETCH(bool, background);
        Shipped s;
        makeShipped(&s, background);
        // Without this stop the test would go on after a failed setup and dereference a template
        // that could not be loaded.
        if (QTest::currentTestFailed())
            return;
        QString error;
        ScriptedPrompter prompter;
        ReportDesigner designer(*ReportTemplate::load(s.file, &error));
        // Tells the designer which file is the shipped one and where the copy belongs. As no copy
        // exists yet, the command to restore the default is disabled.
        designer.setDefaultTemplate(s.file, s.copy);
        QVERIFY(!designer.action(QStringLiteral("恢复默认模板"))->isEnabled());
        designer.document()->setSelection({ 0 });
        designer.document()->moveSelected(QPointF(0, 4));

        if (saveAs) {
            prompter.files << s.file;
            QVERIFY(designer.saveAs());
        } else {
            // Triggering an action returns nothing, so success is judged from the messages and
            // files checked below.
            designer.action(QStringLiteral("保存"))->trigger();
        }
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.lastMessage()));
        QCOMPARE(bytesOf(s.file), s.bytes);
        const std::optional<ReportTemplate> copy = ReportTemplate::load(s.copy, &error);
        QVERIFY2(copy, qPrintable(error));
        // The title was moved down from 10 to 14, so the copy holds the edit and not just the
        // shipped contents.
        QCOMPARE(copy->items.first().box.top(), 14.0);
        // The document now belongs to the copy, so a later save goes there directly.
        QCOMPARE(designer.document()->reportTemplate().filePath, s.copy);
        QVERIFY(!designer.document()->isModified());
        QVERIFY(designer.action(QStringLiteral("恢复默认模板"))->isEnabled());
        if (background) {
            // The background stays a bare name. It resolves against the folder of the copy, so the
            // image has to be there too.
            QCOMPARE(copy->background, QStringLiteral("form.png"));
            QCOMPARE(copy->backgroundFile(),
                     s.dir.filePath(QStringLiteral("data/report/form.png")));
            QVERIFY(QFileInfo(copy->backgroundFile()).isFile());
        }

        // Saved again: the copy, still not the shipped file.
        designer.document()->moveSelected(QPointF(0, 1));
        QVERIFY(designer.save());
        QCOMPARE(ReportTemplate::load(s.copy, &error)->items.first().box.top(), 15.0);
        QCOMPARE(bytesOf(s.file), s.bytes);
    }

    // 恢复默认模板 asks first; yes removes the copy and shows the shipped
    // template, no changes nothing; without a copy there is nothing to do.
    void restoreDefault_data()
    {
        QTest::addColumn<bool>("copyExists");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("restored");
        QTest::newRow("yes") << true << true << true;
        QTest::newRow("no") << true << false << false;
        QTest::newRow("no copy") << false << true << false;
    }
    void restoreDefault()
    {
        QFETCH(bool, copyExists);
        QFETCH(bool, answer);
        QFETCH(bool, restored);
        Shipped s;
        makeShipped(&s, false);
        if (QTest::currentTestFailed())
            return;
        QString error;
        const ReportTemplate shipped = *ReportTemplate::load(s.file, &error);
        ReportTemplate edited = shipped;
        // The copy lacks the frame, so it can be told apart from the shipped template after
        // restoring.
        edited.items.removeLast();
        if (copyExists) {
            QVERIFY(QDir().mkpath(QFileInfo(s.copy).path()));
            QVERIFY(edited.save(s.copy, &error));
        }
        ScriptedPrompter prompter;
        ReportDesigner designer(copyExists ? *ReportTemplate::load(s.copy, &error) : shipped);
        designer.setDefaultTemplate(s.file, s.copy);
        QAction *restore = designer.action(QStringLiteral("恢复默认模板"));
        QCOMPARE(restore->isEnabled(), copyExists);
        // Unsaved changes go too when the operator agrees.
        designer.document()->setSelection({ 0 });
        designer.document()->moveSelected(QPointF(0, 2));
        // Taken after the move, so that the rows without a restore also prove that the unsaved
        // change survives.
        const ReportTemplate before = designer.document()->reportTemplate();

        prompter.answers << answer;
        // Called directly and not through the action, which is disabled when there is no copy. In
        // that row the queued answer stays unused, because no question is asked.
        QCOMPARE(designer.restoreDefault(), restored);
        QCOMPARE(prompter.questions.size(), copyExists ? 1 : 0);
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.lastMessage()));
        // The copy is left only in the row answered with no: yes deletes it, and in the last row
        // it was never there.
        QCOMPARE(QFile::exists(s.copy), copyExists && !restored);
        QCOMPARE(bytesOf(s.file), s.bytes);
        if (restored) {
            QVERIFY(prompter.questions.first().contains(QDir::toNativeSeparators(s.copy)));
            QVERIFY(designer.document()->reportTemplate() == shipped);
            QCOMPARE(designer.document()->reportTemplate().filePath, s.file);
            QVERIFY(!designer.document()->isModified());
            QVERIFY(!restore->isEnabled());
        } else {
            QVERIFY(designer.document()->reportTemplate() == before);
            QVERIFY(designer.document()->isModified());
        }
    }

    void previewShowsTheCurrentTemplate()
    {
        ReportDesigner designer(fixture());
        ReportData data;
        data.records << ReportRecord { { QStringLiteral("khmc"), QStringLiteral("杭州华信") } };
        designer.setPreviewData(data);
        designer.document()->setSelection({ 0 });
        // The move is not saved, so the preview has to take its template from the document in
        // memory and not from a file.
        designer.document()->moveSelected(QPointF(0, 7));
        bool seen = false;
        // The handler is set before the trigger because the modal window blocks there until it is
        // closed. If another kind of window opens, the cast gives null and seen stays false, but
        // the window is closed all the same.
        ModalDriver::onNextModal([&seen, &designer](QWidget *w) {
            auto *preview = qobject_cast<ReportPreview *>(w);
            seen = preview && preview->reportTemplate() == designer.document()->reportTemplate()
                && preview->data().record(0).value(QStringLiteral("khmc"))
                    == QStringLiteral("杭州华信");
            w->close();
        });
        designer.action(QStringLiteral("预览"))->trigger();
        QVERIFY(seen);
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
