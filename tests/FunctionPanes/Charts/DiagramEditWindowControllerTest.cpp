/*
 * Drives the chart editor window from opening to saving, through a real document and a simulated
 * clock. A test builds a chart of known geometry, has the document open an editor on it, acts on
 * the editor, its view or its toolbar, and then reads the result from the chart's objects or from
 * the saved charts in the document's store. Closing goes through a save sheet: askToClose brings
 * it up, typeName fills in the name, and save, discard or cancel decides what happens to window
 * and store. Time has to be advanced after opening, closing or answering a sheet, before the
 * outcome is read. Editors are deleted some time after they close, so tests that look at one
 * afterwards hold it in a QPointer.
 */
#include "ChartPaneFixture.h"

#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/Charts/AncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/DiagramEditView.h"
#include "Classes/FunctionPanes/Charts/DiagramEditWindowController.h"
#include "Classes/FunctionPanes/Charts/DiagramPrinter.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Toolbar.h"

#include <QFile>
#include <QPushButton>

namespace DiagramEditWindowControllerTestFile {

using Editor = DiagramEditWindowController;

class DiagramEditWindowControllerTest : public ChartPaneFixture {
protected:
    // A chart of text boxes in a row, each 120 by 60, 150 apart, the rows
    // stacked 100 apart: large enough to scroll at zoom 1.
    static Platform::Ref<DiagramObjectsContainer> makeChart(int columns, int rows = 1)
    {
        // The caller gets the owning reference. Tests pass the bare pointer on to the editor but
        // keep this reference, so they can inspect the same container that is being edited.
        Platform::Ref<DiagramObjectsContainer> chart = DiagramObjectsContainer::container();
        // The additions are bracketed by beginChanges and endChanges, so building a chart of
        // several hundred boxes is one group of changes. The two calls have to stay paired.
        chart->beginChanges();
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                // The box at row 2, column 3 gets the frame (450, 200, 120, 60), which leaves gaps
                // of 30 across and 40 down, so neighbouring boxes do not overlap.
                Platform::Ref<DiagramTextObject> box = DiagramTextObject::textObject(
                    QStringLiteral("Box %1.%2").arg(row).arg(column), QRectF(column * 150, row * 100, 120, 60));
                // The stacking position equals the box's index in the container: with 20 columns,
                // row 2, column 5 is index 45 and z 45. Positions are therefore distinct and start
                // at 0, and the stacking tests calculate with that.
                box->setZPosition(row * columns + column);
                chart->addDiagramObject(box.get());
            }
        chart->endChanges();
        return chart;
    }

    // Opens an editor the way the application does, through the document, which may hand back an
    // editor that is already open. A null saved chart means the chart is new. The result is null
    // if the document returned nothing or another kind of controller, so callers check it before
    // use.
    Editor* openEditor(MyDocument* document, DiagramObjectsContainer* chart, Platform::ManagedObject* saved = nullptr,
                       const QString& name = QStringLiteral("Anna's ancestors"))
    {
        Platform::WindowController* made =
            document->newDiagramEditWindowControllerForDiagramObjectsContainer(chart, saved, name);
        // Opening is given a moment to finish before the window, its zoom or its key state is
        // looked at.
        Testing::advance(0.1);
        return qobject_cast<Editor*>(made);
    }

    // Fetches anew on each call, so the list reflects what the context holds now. Charts kept by
    // an editor show up here before the document itself has been saved.
    static QList<Platform::ManagedObjectRef> savedCharts(MyDocument* document)
    {
        return document->managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("SavedChart")));
    }

    // Closed: hidden and no longer among the document's controllers (which
    // delete it later).
    static bool isClosed(MyDocument* document, Editor* editor)
    {
        // A null pointer counts as closed because callers pass a QPointer, which becomes null once
        // the document has deleted the controller. The null test has to come first, as the rest
        // dereferences the editor.
        return !editor || (!editor->window()->isVisible() && !document->windowControllers().contains(editor));
    }

    static QList<Editor*> editorsOf(MyDocument* document)
    {
        QList<Editor*> editors;
        // The document's list can hold controllers of other windows too; the cast leaves those
        // out, so counts taken from the result are counts of editors.
        for (Platform::WindowController* controller : document->windowControllers())
            if (auto* editor = qobject_cast<Editor*>(controller)) editors << editor;
        return editors;
    }

    // Asks to close the window as the close button does and answers the dialog's sheet.
    static std::shared_ptr<CustomSaveSheetController> askToClose(Editor* editor)
    {
        editor->window()->performClose();
        Testing::advance(0.1);
        // Null if no sheet came up, which callers assert on. The shared pointer keeps the sheet
        // usable in the test even if the editor lets go of it once it is answered.
        return editor->saveSheet();
    }

    static void typeName(CustomSaveSheetController* sheet, const QString& name)
    {
        sheet->saveNameField()->setStringValue(name);
        // Setting the field from code is followed by the change notification that typing would
        // cause. The tests read the Save button's enabled state after this call, so both steps
        // belong together.
        sheet->controlTextDidChange(nullptr);
    }

    // Closes through the dialog, saving under name.
    void saveAs(Editor* editor, const QString& name)
    {
        std::shared_ptr<CustomSaveSheetController> sheet = askToClose(editor);
        // A failed assertion leaves only this helper, not the test that called it. Callers
        // therefore check the store afterwards, for instance by asserting that one saved chart
        // exists.
        ASSERT_TRUE(sheet);
        typeName(sheet.get(), name);
        sheet->saveChanges(nullptr);
        Testing::advance(0.1);
    }

    static int objectCountOfData(const QByteArray& data)
    {
        Platform::Error error;
        Platform::Ref<DiagramObjectsContainer> read = DiagramObjectsContainer::containerFromData(data, &error);
        // An EXPECT is used because the fatal ASSERT macros need a function returning void. For
        // unreadable data the result is -1, which no real object count can equal, so the caller's
        // comparison fails as well.
        EXPECT_TRUE(read) << error.localizedDescription().toStdString();
        return read ? int(read->objects().size()) : -1;
    }
};

TEST_F(DiagramEditWindowControllerTest, TheWindowHoldsTheChartToolbarAndZoomAndKeepsNoUndoHistory)
{
    MyDocument* document = openTree(QStringLiteral("EditorWindow"));
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(4);
    Editor* editor = openEditor(document, chart.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(document->windowControllers().contains(editor));
    EXPECT_TRUE(editor->window()->isVisible());
    ASSERT_NE(editor->editView(), nullptr);
    // The editor works on the very container it was given, not on a copy. The other tests rely on
    // this when they look for edits in their own chart.
    EXPECT_EQ(editor->editView()->objectsContainer(), chart.get());
    EXPECT_NE(editor->inspector(), nullptr);
    EXPECT_EQ(editor->window()->title(), editor->windowTitleForDocumentDisplayName(document->displayName()));
    EXPECT_TRUE(editor->window()->title().contains(document->displayName()));

    Platform::Toolbar* toolbar = editor->window()->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->identifier(), QStringLiteral("DiagramEditWindowToolbar"));
    QStringList shown;
    for (Platform::ToolbarItem* item : toolbar->items()) shown << item->itemIdentifier();
    const QString flexible = Platform::ToolbarFlexibleSpaceItemIdentifier;
    // The comparison covers order and spacing: the three flexible spaces split the items into
    // adding and removing, stacking, export, and printing.
    EXPECT_EQ(shown, (QStringList{"Add", "Delete", flexible, "BringToFront", "SendToBack", flexible, "SaveAsPNG", "SaveAsPDF",
                                  flexible, "PageSetup", "Print"}));
    // Add is left out because it is a pull-down whose menu items carry the actions; it is checked
    // separately below.
    const QStringList withAction{"Delete", "BringToFront", "SendToBack", "SaveAsPNG", "SaveAsPDF", "PageSetup", "Print"};
    for (const QString& identifier : withAction) {
        Platform::ToolbarItem* item = toolbar->itemWithIdentifier(identifier);
        ASSERT_NE(item, nullptr) << identifier.toStdString();
        EXPECT_EQ(item->target(), editor) << identifier.toStdString();
        // With automatic validation off, the enabled state is whatever was last set on the item.
        // Delete depends on this, since its state follows the selection.
        EXPECT_FALSE(item->autovalidates()) << identifier.toStdString();
        EXPECT_FALSE(item->label().isEmpty()) << identifier.toStdString();
        EXPECT_EQ(item->paletteLabel(), item->label());
        EXPECT_FALSE(item->image().isNull()) << identifier.toStdString();
    }
    // The Add pull-down: a picture as its title, then text and line for the editor.
    Platform::PopUpButton* add = editor->addPullDown();
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->pullsDown());
    EXPECT_FALSE(add->isBordered());
    EXPECT_EQ(add->frame().size(), QSizeF(56, 32));
    // In a pull-down the first item serves as the title, so the two commands begin at index 1.
    ASSERT_EQ(add->numberOfItems(), 3);
    EXPECT_FALSE(add->itemAtIndex(0)->image().isNull());
    EXPECT_EQ(add->itemAtIndex(1)->action(), QStringLiteral("addTextObject:"));
    EXPECT_EQ(add->itemAtIndex(2)->action(), QStringLiteral("addLineObject:"));
    EXPECT_EQ(add->itemAtIndex(1)->target(), editor);
    EXPECT_EQ(add->itemAtIndex(2)->target(), editor);

    // The slider spans the zoom limits and follows the fitted zoom.
    NSBeginEndSlider* slider = editor->zoomSlider();
    ASSERT_NE(slider, nullptr);
    // The slider counts in thousandths of the zoom factor: 20 stands for 0.02, 2000 for 2.0, and
    // 1500 further down for 1.5. Rounding is needed in the comparison because the zoom is a float
    // and the slider holds whole steps.
    EXPECT_EQ(slider->minimum(), 20);
    EXPECT_EQ(slider->maximum(), 2000);
    EXPECT_EQ(slider->value(), std::lround(editor->editView()->zoomFactor() * 1000));
    slider->setValue(1500);
    // The handler is called by hand with the slider as sender, so this checks the path from slider
    // to view.
    editor->zoomSliderChanged(slider);
    EXPECT_FLOAT_EQ(editor->editView()->zoomFactor(), 1.5f);
    // Now the opposite direction: fitting changes the zoom in the view, and the slider has to
    // follow. It still stood at 1500, so a missing update would show unless the fitted zoom
    // happened to be 1.5.
    editor->sizeToFit(nullptr);
    EXPECT_LE(editor->editView()->zoomFactor(), 2.0f);
    EXPECT_GE(editor->editView()->zoomFactor(), 0.02f);
    EXPECT_EQ(slider->value(), std::lround(editor->editView()->zoomFactor() * 1000));

    // Edits never reach the document's undo history.
    Platform::UndoManager* first = editor->window()->undoManager();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, document->undoManager());
    // Something undoable is registered on purpose. The next request for the window's undo manager
    // yields a different one with nothing to undo, so the registered action cannot be reached
    // through the window.
    first->registerUndo(editor, [] {});
    Platform::UndoManager* second = editor->window()->undoManager();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->canUndo());
}

TEST_F(DiagramEditWindowControllerTest, NewTextAndLineLandAtTheVisibleCentreOnTopAsTheOnlySelection)
{
    MyDocument* document = openTree(QStringLiteral("EditorAdd"));
    // 400 boxes covering 2970 by 1960 points. The chart has to be this large so that the boxes
    // chosen below can be scrolled to the middle instead of being stopped at an edge.
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(20, 20);
    Editor* editor = openEditor(document, chart.get());
    ASSERT_NE(editor, nullptr);
    DiagramEditView* view = editor->editView();
    // Taken once before the loop: 399, the position of the last box. New objects are appended, so
    // the focus indexes and index 0 keep meaning the same boxes in later passes.
    const double highestBefore = chart->zOrderedObjects().last()->zPosition();

    struct Case {
        const char* name;
        float zoom;
        int focusIndex; // the object scrolled to the middle of the view
        bool line;
    };
    // The indexes are row times 20 plus column: 210 is row 10, column 10; 45 is row 2, column 5;
    // 333 is row 16, column 13. Zooms below, at and above 1 show that the new object's size and
    // place are in chart coordinates, unaffected by magnification.
    const Case cases[] = {{"text at 1.0", 1.0f, 210, false}, {"line at 0.5", 0.5f, 45, true}, {"text at 1.7", 1.7f, 333, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The zoom is set before scrolling, because the centre of the visible area depends on
        // both.
        view->setZoomFactor(c.zoom, false);
        BaseDiagramObject* focus = chart->objects()[c.focusIndex].get();
        view->focusOnDiagramObject(focus);
        // Scrolling gets time to come to rest; a centre read too early could differ from the one
        // the editor uses when it adds the object.
        Testing::advance(0.5);
        // Something else was selected: the new object replaces it.
        view->flushSelectedObjects();
        view->addToSelectedObjects(chart->objects()[0].get());
        // The expectations below build on this measured centre rather than on the focused box's
        // own centre, because scrolling may land up to one point away. For box 210 it is close to
        // (1560, 1030).
        const QPointF centre = view->centerOfCurrentViewRectInObjectSpace();
        EXPECT_NEAR(centre.x(), focus->frame().center().x(), 1.0);
        EXPECT_NEAR(centre.y(), focus->frame().center().y(), 1.0);
        const qsizetype countBefore = chart->objects().size();

        if (c.line)
            editor->addLineObject(nullptr);
        else
            editor->addTextObject(nullptr);

        ASSERT_EQ(chart->objects().size(), countBefore + 1);
        BaseDiagramObject* added = chart->objects().last().get();
        if (c.line) {
            auto* line = dynamic_cast<DiagramLineObject*>(added);
            ASSERT_NE(line, nullptr);
            // The line runs diagonally through a square of 100 around the centre. For box 45,
            // centred at (810, 230), that is about (760, 180) to (860, 280).
            EXPECT_EQ(line->points(), (QList<QPointF>{centre - QPointF(50, 50), centre + QPointF(50, 50)}));
        } else {
            auto* text = dynamic_cast<DiagramTextObject*>(added);
            ASSERT_NE(text, nullptr);
            // Same square as for the line. Around (1560, 1030) the frame would be (1510, 980, 100,
            // 100), still 100 wide at zoom 1.7.
            EXPECT_EQ(text->frame(), QRectF(centre - QPointF(50, 50), QSizeF(100, 100)));
            EXPECT_FALSE(text->text().isEmpty());
        }
        ASSERT_EQ(view->selectedObjectsList(), QList<BaseDiagramObject*>{added});
        // In later passes the others include objects added earlier, so each addition has to go
        // above the previous one too, not just above the original boxes.
        for (const auto& other : chart->objects())
            if (other.get() != added) EXPECT_GT(added->zPosition(), other->zPosition());
        EXPECT_GT(added->zPosition(), highestBefore);
    }
}

TEST_F(DiagramEditWindowControllerTest, DeleteWorksOnlyWithASelectionByItemAndDeleteKey)
{
    MyDocument* document = openTree(QStringLiteral("EditorDelete"));
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(5);
    Editor* editor = openEditor(document, chart.get());
    ASSERT_NE(editor, nullptr);
    DiagramEditView* view = editor->editView();
    Platform::ToolbarItem* deleteItem = editor->deleteToolbarItem();
    ASSERT_NE(deleteItem, nullptr);
    EXPECT_EQ(editor->window()->toolbar()->itemWithIdentifier(QStringLiteral("Delete")), deleteItem);

    EXPECT_FALSE(deleteItem->isEnabled());
    // Sends the key press straight to the view, so the result does not depend on which window or
    // view has the keyboard focus.
    auto key = [&](quint16 code, const QString& characters) {
        view->keyDown(Platform::Event::keyEvent(Platform::EventType::KeyDown, 0, 0, editor->window(), characters, code));
    };
    // Nothing selected: the delete key changes nothing.
    key(Platform::KeyCodeDelete, QStringLiteral("\x7f"));
    EXPECT_EQ(chart->objects().size(), 5);

    BaseDiagramObject* second = chart->objects()[1].get();
    BaseDiagramObject* fourth = chart->objects()[3].get();
    view->addToSelectedObjects(second);
    EXPECT_TRUE(deleteItem->isEnabled());
    // With two boxes selected, a reaction to either of the ignored keys would change the count and
    // be noticed.
    view->addToSelectedObjects(fourth);
    // Other keys are ignored.
    key(Platform::KeyCodeForwardDelete, QString());
    key(Platform::KeyCodeSpace, QStringLiteral(" "));
    EXPECT_EQ(chart->objects().size(), 5);
    // Removes boxes 1 and 3 together, leaving 0, 2 and 4. The pointers second and fourth are not
    // used past this point.
    key(Platform::KeyCodeDelete, QStringLiteral("\x7f"));
    EXPECT_EQ(chart->objects().size(), 3);
    EXPECT_TRUE(view->selectedObjects().isEmpty());
    // Deleting also clears the selection, and the item has to be disabled along with it; otherwise
    // it would offer to delete objects that are gone.
    EXPECT_FALSE(deleteItem->isEnabled());

    BaseDiagramObject* first = chart->objects()[0].get();
    // The second half repeats the deletion through the toolbar item. sendAction reports whether
    // the action was carried out, which tells the enabled case from the disabled one.
    view->addToSelectedObjects(first);
    EXPECT_TRUE(deleteItem->isEnabled());
    EXPECT_TRUE(deleteItem->sendAction());
    EXPECT_EQ(chart->objects().size(), 2);
    EXPECT_FALSE(deleteItem->isEnabled());
    EXPECT_FALSE(deleteItem->sendAction()); // disabled: nothing happens
    EXPECT_EQ(chart->objects().size(), 2);
}

TEST_F(DiagramEditWindowControllerTest, RestackingMovesTheSelectionAboveOrBelowTheOthers)
{
    MyDocument* document = openTree(QStringLiteral("EditorStack"));
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(4); // z 0..3
    Editor* editor = openEditor(document, chart.get());
    ASSERT_NE(editor, nullptr);
    DiagramEditView* view = editor->editView();
    BaseDiagramObject* first = chart->objects()[0].get();
    view->addToSelectedObjects(first);
    editor->bringToFront(nullptr);
    // The others are at 1, 2 and 3, so one above the highest is 4. The other boxes are not
    // renumbered, which is why the way back below ends at exactly 0.
    EXPECT_EQ(first->zPosition(), 4);
    editor->sendToBack(nullptr);
    EXPECT_EQ(first->zPosition(), 0); // one below the lowest other (1)
}

TEST_F(DiagramEditWindowControllerTest, PageSetupChangesReachTheEditedChartAndPrintingPrintsIt)
{
    MyDocument* document = openTree(QStringLiteral("EditorPrint"));
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(6);
    Editor* editor = openEditor(document, chart.get());
    ASSERT_NE(editor, nullptr);
    Platform::PrintInfo info = document->printInfo();
    info.setPaperSize(QSizeF(400, 300));
    info.setLeftMargin(20);
    // The editor is already open here, so the new settings have to be passed on to its chart;
    // reading them once at opening would not be enough. Changing the local info takes effect with
    // this call.
    document->setPrintInfo(info);
    EXPECT_EQ(chart->printInfo().paperSize(), QSizeF(400, 300));
    EXPECT_EQ(chart->printInfo().leftMargin(), 20);

    auto* printer = qobject_cast<DiagramPrinter*>(editor->objectForPrinting());
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->objectsContainer(), chart.get());
    // The document finds it through the key window's controller.
    editor->window()->makeKeyAndOrderFront();
    Testing::advance(0.1);
    // It has to be the same printer object the editor returned, so asking twice does not make a
    // new one and the document prints the edited chart instead of its main window.
    EXPECT_EQ(document->findObjectForPrinting(), printer);
}

TEST_F(DiagramEditWindowControllerTest, ClosingANewChartAsksForANameAndSaveKeepsItOnce)
{
    MyDocument* document = openTree(QStringLiteral("EditorSaveNew"));
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(3);
    // The empty name means there is nothing to propose, which the check of the disabled Save
    // button needs.
    QPointer<Editor> editor = openEditor(document, chart.get(), nullptr, QString());
    ASSERT_TRUE(editor);

    std::shared_ptr<CustomSaveSheetController> sheet = askToClose(editor);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(editor->window()->isVisible());
    // Asking again while the dialog is up opens no second one.
    EXPECT_FALSE(editor->windowShouldClose(editor->window()));
    EXPECT_EQ(editor->saveSheet(), sheet);
    EXPECT_EQ(sheet->delegate(), editor.data());
    EXPECT_FALSE(sheet->discardButton()->isHidden());
    // No proposed name: nothing can be saved until a name is typed.
    EXPECT_EQ(sheet->saveName(), QString());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    typeName(sheet.get(), QStringLiteral("Mine"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // Clearing the field disables saving again, so the button follows the current text rather than
    // staying enabled after the first name.
    typeName(sheet.get(), QString());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    editor->addTextObject(nullptr); // an edit before the name is typed
    typeName(sheet.get(), QStringLiteral("Anna, edited"));
    sheet->saveChanges(nullptr);
    // Saving closes the window as well, and both are given time before the store is read.
    Testing::advance(0.2);

    EXPECT_TRUE(isClosed(document, editor));
    EXPECT_TRUE(editorsOf(document).isEmpty());
    const QList<Platform::ManagedObjectRef> charts = savedCharts(document);
    ASSERT_EQ(charts.size(), 1);
    EXPECT_EQ(charts[0]->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("Anna, edited"));
    // Three boxes plus the text added while the sheet was up make 4: the chart is stored as it
    // stands when Save is pressed, not as it was when the sheet opened.
    EXPECT_EQ(objectCountOfData(charts[0]->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray()), 4);
    const QImage thumbnail = QImage::fromData(charts[0]->valueForKey(QStringLiteral("thumbnailData")).toByteArray(), "PNG");
    ASSERT_FALSE(thumbnail.isNull());
    // The limit applies to the longer side, so wide and tall charts alike fit in a square of 128
    // pixels.
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 128);
}

TEST_F(DiagramEditWindowControllerTest, AReopenedChartIsReplacedOnSaveAndUntouchedOnDiscardOrCancel)
{
    MyDocument* document = openTree(QStringLiteral("EditorReopen"));
    Platform::Ref<DiagramObjectsContainer> original = makeChart(3);
    Editor* first = openEditor(document, original.get(), nullptr, QStringLiteral("Proposed"));
    ASSERT_NE(first, nullptr);
    saveAs(first, QStringLiteral("Kept"));
    ASSERT_EQ(savedCharts(document).size(), 1);
    const Platform::ManagedObjectRef saved = savedCharts(document).first();
    // Copies of the three stored values, taken before any further editing, as the reference for
    // what must stay the same.
    const QVariant title = saved->valueForKey(QStringLiteral("title"));
    const QByteArray data = saved->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray();
    const QByteArray thumbnail = saved->valueForKey(QStringLiteral("thumbnailData")).toByteArray();

    // Cancel: the window stays, nothing is stored; discard: the window goes, nothing is stored.
    Platform::Ref<DiagramObjectsContainer> reopened = DiagramObjectsContainer::containerFromData(data);
    QPointer<Editor> editor = openEditor(document, reopened.get(), saved.get(), QStringLiteral("Proposed"));
    ASSERT_TRUE(editor);
    editor->editView()->addToSelectedObjects(reopened->objects()[0].get());
    // One box removed and one line added leave the count at 3. The checks therefore compare the
    // stored bytes, as a count alone would not show that the edit had slipped through.
    editor->deleteSelectedObjects(nullptr);
    editor->addLineObject(nullptr);
    std::shared_ptr<CustomSaveSheetController> sheet = askToClose(editor);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->saveName(), QStringLiteral("Kept")); // the saved title before the proposed name
    sheet->cancelChanges(nullptr);
    Testing::advance(0.2);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->window()->isVisible());
    EXPECT_EQ(editorsOf(document), QList<Editor*>{editor.data()});
    sheet = askToClose(editor);
    ASSERT_TRUE(sheet);
    // A new name is typed before discarding, so the unchanged title shows that the sheet's text is
    // dropped together with the edits.
    typeName(sheet.get(), QStringLiteral("Not kept"));
    sheet->discardChanges(nullptr);
    Testing::advance(0.2);
    EXPECT_TRUE(isClosed(document, editor));
    ASSERT_EQ(savedCharts(document).size(), 1);
    EXPECT_EQ(saved->valueForKey(QStringLiteral("title")), title);
    EXPECT_EQ(saved->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray(), data);
    EXPECT_EQ(saved->valueForKey(QStringLiteral("thumbnailData")).toByteArray(), thumbnail);

    // Save: all three replaced in the same saved chart.
    reopened = DiagramObjectsContainer::containerFromData(data);
    editor = openEditor(document, reopened.get(), saved.get(), QString());
    ASSERT_TRUE(editor);
    for (int i = 0; i < 5; ++i) editor->addTextObject(nullptr);
    saveAs(editor, QStringLiteral("Kept again"));
    EXPECT_TRUE(isClosed(document, editor));
    // Still one chart, and its values are read through the same object as before: the save updated
    // it in place instead of adding another.
    ASSERT_EQ(savedCharts(document).size(), 1);
    EXPECT_EQ(saved->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("Kept again"));
    EXPECT_EQ(objectCountOfData(saved->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray()), 8);
    EXPECT_NE(saved->valueForKey(QStringLiteral("thumbnailData")).toByteArray(), thumbnail);
}

TEST_F(DiagramEditWindowControllerTest, ASavedChartOpensInOneEditorOnly)
{
    MyDocument* document = openTree(QStringLiteral("EditorOnce"));
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(2);
    saveAs(openEditor(document, chart.get()), QStringLiteral("Once"));
    const Platform::ManagedObjectRef saved = savedCharts(document).first();
    const QByteArray data = saved->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray();

    // Two separate containers from the same data, so that it can be told which of them the editor
    // is showing after the second opening.
    Platform::Ref<DiagramObjectsContainer> a = DiagramObjectsContainer::containerFromData(data);
    Platform::Ref<DiagramObjectsContainer> b = DiagramObjectsContainer::containerFromData(data);
    Editor* editor = openEditor(document, a.get(), saved.get());
    ASSERT_NE(editor, nullptr);
    // The second opening brings the first editor forward instead of a second
    // one whose save would overwrite the first one's.
    Editor* again = openEditor(document, b.get(), saved.get());
    EXPECT_EQ(again, editor);
    EXPECT_EQ(editorsOf(document), QList<Editor*>{editor});
    // The second container is ignored: the open editor keeps its own chart, and with it edits not
    // yet saved.
    EXPECT_EQ(editor->editView()->objectsContainer(), a.get());
    EXPECT_TRUE(editor->window()->isKeyWindow());
    // Unsaved charts (no saved chart) always get editors of their own.
    Editor* fresh1 = openEditor(document, makeChart(1).get());
    Editor* fresh2 = openEditor(document, makeChart(1).get());
    EXPECT_NE(fresh1, fresh2);
    EXPECT_EQ(editorsOf(document).size(), 3);
}

TEST_F(DiagramEditWindowControllerTest, TheChartPanesEditCommandOpensTheEditorOnACopy)
{
    MyDocument* document = openTree(QStringLiteral("EditorFromPane"), {QStringLiteral("Anna")});
    Person* child = newPerson(document, QStringLiteral("Carl"), QStringLiteral("Berg"));
    Person* father = newPerson(document, QStringLiteral("Bert"), QStringLiteral("Berg"));
    Person* mother = newPerson(document, QStringLiteral("Berta"), QStringLiteral("Kron"), true);
    // A child with two parents gives an ancestor chart of at least three objects, enough to
    // compare the copy with the pane's chart.
    newFamily(document, father, mother, {child});
    auto* pane = pushPane<BaseDiagramFunctionPaneController>(document, AncestorDiagramPane::PaneName, child);
    ASSERT_NE(pane, nullptr);
    pane->rebuild();
    ASSERT_GE(pane->objectsContainer()->objects().size(), 3);
    pane->editGraphics(nullptr);
    Testing::advance(0.1);
    const QList<Editor*> editors = editorsOf(document);
    ASSERT_EQ(editors.size(), 1);
    // A different container with the same number of objects: edits in the window do not alter the
    // chart in the pane, and rebuilding the pane does not disturb the editor.
    EXPECT_NE(editors[0]->container(), pane->objectsContainer());
    EXPECT_EQ(editors[0]->container()->objects().size(), pane->objectsContainer()->objects().size());
    EXPECT_EQ(editors[0]->proposedName(), pane->paneDisplayName());
    // Without a saved chart behind it, the copy is treated as new, and the pane's display name is
    // only a proposal for the save sheet.
    EXPECT_EQ(editors[0]->savedChart(), nullptr);
    // The main window keeps showing the chart pane.
    Testing::advance(0.5);
    EXPECT_EQ(document->pathPaneContainerController()->currentPaneController(), pane);
}

TEST_F(DiagramEditWindowControllerTest, ASavedChartIsEditedAgainAfterTheTreeIsReopened)
{
    const QString name = QStringLiteral("EditorFresh");
    MyDocument* document = openTree(name);
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(3);
    saveAs(openEditor(document, chart.get()), QStringLiteral("Across sessions"));
    // Keeping the chart puts it into the document's context; only saving the document writes it to
    // disk. Closing first would lose it.
    ASSERT_TRUE(document->saveDocument());
    document->close();
    Testing::advance(0.5);

    // The pointer is replaced by the newly opened document, and the saved charts are fetched
    // again, since objects from the closed document's context must not be used with the new one.
    document = open(treePath(name));
    ASSERT_NE(document, nullptr);
    QList<Platform::ManagedObjectRef> charts = savedCharts(document);
    ASSERT_EQ(charts.size(), 1);
    Platform::ManagedObjectRef saved = charts[0];
    EXPECT_EQ(saved->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("Across sessions"));
    Platform::Ref<DiagramObjectsContainer> read = DiagramObjectsContainer::containerFromData(
        saved->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray());
    ASSERT_TRUE(read);
    Editor* editor = openEditor(document, read.get(), saved.get());
    ASSERT_NE(editor, nullptr);
    editor->addLineObject(nullptr);
    std::shared_ptr<CustomSaveSheetController> sheet = askToClose(editor);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->saveName(), QStringLiteral("Across sessions"));
    // No name is typed this time: the sheet starts with the saved title, so Save works straight
    // away.
    sheet->saveChanges(nullptr);
    Testing::advance(0.2);
    ASSERT_TRUE(document->saveDocument());
    document->close();
    Testing::advance(0.5);

    document = open(treePath(name));
    ASSERT_NE(document, nullptr);
    charts = savedCharts(document);
    ASSERT_EQ(charts.size(), 1);
    // Three boxes plus the line added in the second session. The single chart shows that an object
    // fetched after reopening is still updated rather than duplicated.
    EXPECT_EQ(objectCountOfData(charts[0]->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray()), 4);
}

TEST_F(DiagramEditWindowControllerTest, PNGAndPDFWriteTheEditedChartFromSheetsOnTheEditor)
{
    MyDocument* document = openTree(QStringLiteral("EditorOutput"));
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(2); // 270 by 60 before the edit
    Editor* editor = openEditor(document, chart.get(), nullptr, QStringLiteral("Anna"));
    ASSERT_NE(editor, nullptr);
    // The edit: a line well above the chart widens it to 400 by 460.
    chart->addDiagramObject(DiagramLineObject::lineFromPoint(QPointF(-100, 300), QPointF(300, 460)).get());
    const QRectF bounds = chart->boundsForAllObjects();

    struct Case {
        const char* item;
        const char* file;
    };
    for (const Case& c : {Case{"SaveAsPNG", "Anna.png"}, Case{"SaveAsPDF", "Anna.pdf"}}) {
        SCOPED_TRACE(c.item);
        const QString path = file(QLatin1String(c.file));
        // The answer has to be prepared before the action is sent, because the save panel asks for
        // it while the action runs.
        Testing::answerer().expectSavePanel(path);
        ASSERT_TRUE(editor->window()->toolbar()->itemWithIdentifier(QLatin1String(c.item))->sendAction());
        const QList<Platform::ScriptedAnswerer::PanelRecord> panels = Testing::answerer().shownPanels();
        ASSERT_FALSE(panels.isEmpty());
        // The proposed file name is the chart's name plus the extension of the chosen format. The
        // last record is the one from this pass, as the list also keeps earlier panels.
        EXPECT_EQ(panels.last().nameFieldStringValue, QLatin1String(c.file));
        EXPECT_TRUE(panels.last().sheet);
        Testing::advance(0.2);
        ASSERT_TRUE(QFile::exists(path));
    }
    const QImage png(file(QStringLiteral("Anna.png")));
    ASSERT_FALSE(png.isNull());
    // The whole edited chart (the renderer adds its margin): far taller than the 60 points before.
    EXPECT_GE(png.width(), bounds.width());
    EXPECT_GE(png.height(), bounds.height());
    // Bounds the margin from above: with a chart 460 points high, the image must be from 460 up to
    // less than 510 pixels, so it is neither cropped nor scaled up.
    EXPECT_LT(png.height(), bounds.height() + 50);
    QFile pdf(file(QStringLiteral("Anna.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(DiagramEditWindowControllerTest, ASavedChartDeletedWhileOpenIsKeptAnewOnSave)
{
    MyDocument* document = openTree(QStringLiteral("EditorDeleted"));
    Platform::Ref<DiagramObjectsContainer> chart = makeChart(2);
    saveAs(openEditor(document, chart.get()), QStringLiteral("Old"));
    Platform::ManagedObjectRef saved = savedCharts(document).first();
    Platform::Ref<DiagramObjectsContainer> read = DiagramObjectsContainer::containerFromData(
        saved->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray());
    Editor* editor = openEditor(document, read.get(), saved.get());
    ASSERT_NE(editor, nullptr);
    // The editor still refers to the chart being deleted here. Its save has to notice that and
    // create a new one instead of writing to an object that is no longer in the store.
    ASSERT_TRUE(document->managedObjectContext()->deleteObject(saved.get()));
    editor->addTextObject(nullptr);
    saveAs(editor, QStringLiteral("New"));

    const QList<Platform::ManagedObjectRef> charts = savedCharts(document);
    ASSERT_EQ(charts.size(), 1);
    // The test still holds a reference to the deleted object, so its address cannot be reused and
    // different pointers do mean different objects.
    EXPECT_NE(charts[0].get(), saved.get());
    EXPECT_EQ(charts[0]->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("New"));
    EXPECT_EQ(objectCountOfData(charts[0]->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray()), 3);
}


TEST_F(DiagramEditWindowControllerTest, ClosingTheTreeAsksEveryOpenEditorFirstAndCancelKeepsTheTreeOpen)
{
    MyDocument* document = openTree(QStringLiteral("EditorTreeClosing"));
    Platform::Ref<DiagramObjectsContainer> first = makeChart(2);
    Platform::Ref<DiagramObjectsContainer> second = makeChart(3);
    QPointer<Editor> a = openEditor(document, first.get(), nullptr, QStringLiteral("First"));
    QPointer<Editor> b = openEditor(document, second.get(), nullptr, QStringLiteral("Second"));
    ASSERT_TRUE(a && b);

    // Empty until the document calls back, which separates "not answered yet" from a refusal. It
    // is reset before each question so that an earlier answer is not mistaken for the new one.
    std::optional<bool> answer;
    auto ask = [&] {
        answer.reset();
        document->canCloseDocumentWithDelegate([&](bool shouldClose) { answer = shouldClose; });
        Testing::advance(0.1);
    };
    // Finds whichever editor is asking at the moment. The order in which the document asks its
    // editors is left open, so the checks below count editors and charts without saying which one
    // was kept.
    auto openSheet = [&]() -> std::shared_ptr<CustomSaveSheetController> {
        for (Editor* editor : editorsOf(document))
            if (std::shared_ptr<CustomSaveSheetController> sheet = editor->saveSheet()) return sheet;
        return nullptr;
    };

    // Cancel in the first editor's dialog: the tree stays open with both editors.
    ask();
    std::shared_ptr<CustomSaveSheetController> sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(answer.has_value());
    sheet->cancelChanges(nullptr);
    Testing::advance(0.2);
    // One cancel settles the question for the whole tree; no answer from the other editor is
    // needed.
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_EQ(editorsOf(document).size(), 2);

    // Save the one, discard the other: then the tree itself is asked (the
    // kept chart is an unsaved change of the tree), and one chart is kept.
    Testing::answerer().reset();
    Testing::answerer().expectAlert(Platform::AlertThirdButtonReturn); // the tree's own Cancel
    ask();
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    sheet->saveChanges(nullptr);
    Testing::advance(0.2);
    // No answer yet: the first editor agreed to close, but the second still has to be asked. The
    // next search finds that one's sheet, as the saved editor has left the document's list.
    EXPECT_FALSE(answer.has_value());
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    sheet->discardChanges(nullptr);
    Testing::advance(0.5);
    // Both editors stay closed although the tree's own alert is then cancelled: their answers have
    // already been carried out and are not taken back.
    EXPECT_TRUE(editorsOf(document).isEmpty());
    EXPECT_EQ(savedCharts(document).size(), 1);
    EXPECT_EQ(Testing::answerer().shownAlerts().size(), 1);
    // The final answer comes from the tree's alert, so agreement from the editors alone does not
    // close the document.
    EXPECT_EQ(answer, std::optional<bool>(false));
}

} // namespace DiagramEditWindowControllerTestFile
