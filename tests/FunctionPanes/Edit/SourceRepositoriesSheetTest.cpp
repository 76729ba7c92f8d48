/*
 * Drives the sheet that edits source repositories through its real controls, table model and
 * window, and compares what it shows with the objects in the managed object context. The fixture
 * registers the view and model classes, gives the context one undo manager, opens a window to hang
 * sheets on, and collects the "SourceRepositoriesChanged" notifications in a list. Tests create
 * objects, flush the context, open the sheet, act on it and then drain that list with
 * takePosted(), so a count covers only what was posted since the previous drain. The last test
 * reaches the sheet through a source form instead, to see that form's pop-up follow along.
 */
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/FunctionPanes/Edit/EditSourceRepositoriesSheet.h"
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane_InformationContentView.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace SourceRepositoriesSheetTestFile {

using Sheet = EditSourceRepositoriesSheet;
using Form = EditSourceSheetPane_InformationContentView;
// Names the class for the pane to show and later serves as the key to find that view again, so
// both uses must stay the same string.
const QString formClass = QStringLiteral("EditSourceSheetPane_InformationContentView");

// A source pane's sheet showing only the information form, whose
// repository pop-up opens the repositories sheet.
class FormOnlyPane : public QObject, public EditSheetViewDelegate {
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {formClass}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
};

// The undo manager belongs to this class while the context comes from the base fixture, which is
// destroyed later. The context therefore has to let go of the manager in TearDown(), before the
// members here disappear.
class SourceRepositoriesSheetTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // Goes first because the context used further down comes from the base fixture.
        TreeFixture::SetUp();
        // Registration has to precede open(), which finds the sheet's class by its name in the
        // registry and returns null if the lookup fails.
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        // With animations off, tests can check a sheet's state right after opening or closing it,
        // without waiting for a transition.
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        context->setUndoManager(&undo);
        // Each action must be one step by itself, not only by the event loop's grouping.
        undo.setGroupsByEvent(false);
        window = std::make_unique<Platform::Window>(QSizeF(800, 600));
        window->setContentView(new Platform::View(QRectF(0, 0, 800, 600)));
        window->makeKeyAndOrderFront();
        // The lambda stores a copy of each notification instead of just counting, so that
        // takePosted() can also check the sender and the user info.
        Platform::NotificationCenter::defaultCenter().addObserver(
            &observerOwner, Sheet::SourceRepositoriesChangedNotification, QVariant(),
            [this](const Platform::Notification& n) { posted.append(n); });
    }

    void TearDown() override
    {
        // Closing comes before the release, and finishEvent() between them runs the deferred work
        // and deletions while the window and the context still exist.
        if (window) window->performClose();
        finishEvent();
        window.reset();
        NibCache::removeAllNibs();
        // The context holds only the address of the member "undo", so it is detached before the
        // base fixture tears down.
        context->setUndoManager(nullptr);
        TreeFixture::TearDown();
    }

    static void finishEvent()
    {
        // Stands in for the end of an event loop pass. Qt holds back deleteLater() deletions until
        // control returns to the loop, which never happens inside a test body, so they are
        // delivered explicitly here after the end-of-pass work.
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opened as the document opens it: made by class name, shown on the window.
    std::shared_ptr<Sheet> open()
    {
        const auto* sheetClass =
            Platform::ClassRegistry::shared().classNamed<ContextSheetClass>(QStringLiteral("EditSourceRepositoriesSheet"));
        // ASSERT_* needs a function returning void, so failures are recorded with EXPECT_* and
        // reported to the caller as a null pointer. Callers must check the result before using it.
        EXPECT_NE(sheetClass, nullptr);
        if (!sheetClass) return nullptr;
        std::shared_ptr<Sheet> sheet = std::dynamic_pointer_cast<Sheet>(sheetClass->createWithManagedObjectContext(context.get()));
        EXPECT_TRUE(sheet);
        if (!sheet) return nullptr;
        sheet->openAsSheetModalForWindow(window.get());
        EXPECT_TRUE(sheet->isOpen());
        return sheet;
    }

    Platform::Ref<SourceRepository> repository(const QString& name)
    {
        Platform::Ref<SourceRepository> made(
            dynamic_cast<SourceRepository*>(ContextAdditions::createNewSourceRepository(*context).get()));
        made->setName(name);
        return made;
    }

    static QStringList namesShown(const Sheet& sheet)
    {
        // Reads the controller's arranged objects, so the names come in the order of the table and
        // not in the order of creation.
        QStringList names;
        for (const QVariant& object : sheet.sourceRepositoriesArrayController()->arrangedObjects())
            names << Platform::objectFromVariant<SourceRepository>(object)->name();
        return names;
    }

    // Asks the context and not the table, so it confirms that the objects themselves came or went.
    qint64 repositoryCount() { return ContextAdditions::allSourceRepositoriesInContext(*context).size(); }

    // Writes a cell of the table as typing into it does.
    static bool setCell(const Sheet& sheet, const QString& key, int row, const QString& value)
    {
        auto* table = sheet.sourceRepositoriesTableView();
        // Looking the column up by identifier keeps the tests independent of the order of columns.
        // An unknown key gives a negative column and the write is reported as failed.
        const int column = table->columnsModel()->columnForIdentifier(key);
        if (column < 0) return false;
        QAbstractItemModel* model = table->model();
        const QModelIndex index = model->index(row, column);
        // Calling setData() directly would bypass the editable flag that a view consults before it
        // starts editing, so the flag is tested first. False means either a read-only cell or a
        // value the model refused.
        return (model->flags(index) & Qt::ItemIsEditable) && model->setData(index, value, Qt::EditRole);
    }

    // The notifications posted since the last call, checked to carry nothing.
    int takePosted()
    {
        for (const Platform::Notification& n : posted) {
            EXPECT_FALSE(n.object.isValid());
            EXPECT_TRUE(n.userInfo.isEmpty());
        }
        const int count = int(posted.size());
        // Emptying the list is what makes the next call start from zero.
        posted.clear();
        return count;
    }

    Platform::UndoManager undo;
    std::unique_ptr<Platform::Window> window;
    QObject observerOwner;
    QList<Platform::Notification> posted;
};

// The table lists the tree's repositories by name and edits every text in
// place; Add makes one (selected, announced), Remove takes the last selected
// one (announced) and leaves the sources that named it without repository.
TEST_F(SourceRepositoriesSheetTest, AddEditAndRemoveRepositories)
{
    // Chosen so that sorting matters: "State archive" is created first, and a case-sensitive
    // comparison would also put "S" (83) before "c" (99). Only an order that ignores case lists
    // the city library first.
    Platform::Ref<SourceRepository> state = repository(QStringLiteral("State archive"));
    Platform::Ref<SourceRepository> city = repository(QStringLiteral("city library"));
    Platform::Ref<Source> census(dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get()));
    census->setSourceRepository(state.get());
    context->processPendingChanges();

    std::shared_ptr<Sheet> sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->headerView()->title(), Platform::localizedString(QStringLiteral("_EditSourceRepositoriesSheet_HeaderTitle")));
    // If the text were missing and the lookup handed back its key, the check above would compare
    // the key with itself and pass. This one rules that out.
    EXPECT_NE(sheet->headerView()->title(), QStringLiteral("_EditSourceRepositoriesSheet_HeaderTitle"));
    EXPECT_TRUE(sheet->isResizable());
    EXPECT_EQ(sheet->sheet()->delegate(), sheet.get());
    EXPECT_EQ(sheet->sheet()->undoManager(), &undo) << "the sheet edits with the tree's undo manager";
    EXPECT_EQ(namesShown(*sheet), (QStringList{QStringLiteral("city library"), QStringLiteral("State archive")}))
        << "by name, ignoring case";
    EXPECT_EQ(takePosted(), 0) << "opening announces nothing";

    // Add: a new repository, selected and announced.
    sheet->addButton()->click();
    EXPECT_EQ(repositoryCount(), 3);
    EXPECT_EQ(takePosted(), 1);
    const QVariantList selected = sheet->sourceRepositoriesArrayController()->selectedObjects();
    // Stops the test here on an empty selection, since first() must not be called on an empty
    // list.
    ASSERT_EQ(selected.size(), 1);
    auto* added = Platform::objectFromVariant<SourceRepository>(selected.first());
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->name().isEmpty());
    EXPECT_EQ(sheet->sourceRepositoriesArrayController()->arrangedObjects().size(), 3);

    // Every text of the row is written into the repository.
    const int row = int(sheet->sourceRepositoriesArrayController()->selectionIndex());
    ASSERT_GE(row, 0);
    struct Cell {
        const char* key;
        QString value;
        // Reads the value from the repository itself, so a table that merely displays the new text
        // does not pass.
        std::function<QString()> stored;
    };
    // The name comes last on purpose. The table is sorted by name, so writing "Abbey records"
    // moves the repository to the top, and "row" would then point at another one. The other four
    // texts leave the order alone.
    const Cell cells[] = {
        {"address", QStringLiteral("1 Market Street"), [added] { return added->address(); }},
        {"phoneNumber", QStringLiteral("+1 555 0100"), [added] { return added->phoneNumber(); }},
        {"email", QStringLiteral("desk@archive.example"), [added] { return added->email(); }},
        {"url", QStringLiteral("https://archive.example"), [added] { return added->url(); }},
        {"name", QStringLiteral("Abbey records"), [added] { return added->name(); }},
    };
    for (const Cell& c : cells) {
        EXPECT_TRUE(setCell(*sheet, QString::fromLatin1(c.key), row, c.value)) << c.key;
        EXPECT_EQ(c.stored(), c.value) << c.key;
    }
    EXPECT_EQ(namesShown(*sheet).first(), QStringLiteral("Abbey records")) << "the table follows the new name";
    EXPECT_EQ(takePosted(), 0) << "edits of a repository announce nothing until the sheet closes";

    // Remove with two selected (in the table's order: the city library, then
    // the state archive): the last of them goes.
    ASSERT_TRUE(sheet->sourceRepositoriesArrayController()->setSelectedObjects({Platform::toVariant(state), Platform::toVariant(city)}));
    // The selection was passed as state, then city, the reverse of the table's order. Removing the
    // state archive thus shows that "last" is counted by table position, not by the order in which
    // the objects were selected.
    ASSERT_EQ(sheet->sourceRepositoriesArrayController()->selectedObjects().size(), 2);
    ASSERT_TRUE(sheet->removeButton()->isEnabled());
    sheet->removeButton()->click();
    EXPECT_TRUE(state->isDeleted());
    EXPECT_FALSE(city->isDeleted());
    // Two to begin with, one added and one removed leaves the city library and the renamed
    // addition.
    EXPECT_EQ(repositoryCount(), 2);
    EXPECT_EQ(takePosted(), 1);
    EXPECT_EQ(namesShown(*sheet), (QStringList{QStringLiteral("Abbey records"), QStringLiteral("city library")}));
    EXPECT_FALSE(census->isDeleted()) << "the source stays";
    EXPECT_EQ(census->sourceRepository().get(), nullptr);

    // Without a selection Remove does nothing and announces nothing.
    ASSERT_TRUE(sheet->sourceRepositoriesArrayController()->setSelectionIndexes({}));
    EXPECT_FALSE(sheet->removeButton()->isEnabled());
    // Called directly because a click on a disabled button does nothing, which would leave the
    // method's own handling of an empty selection untried.
    sheet->remove();
    EXPECT_EQ(repositoryCount(), 2);
    EXPECT_EQ(takePosted(), 0);
    sheet->close();
    EXPECT_EQ(takePosted(), 1);
}

// Removing a repository the sources name leaves them without one; undo in the
// sheet brings the repository back with its sources, and undoes an addition,
// one step each.
TEST_F(SourceRepositoriesSheetTest, EachAdditionAndRemovalIsOneUndoStep)
{
    Platform::Ref<SourceRepository> state = repository(QStringLiteral("State archive"));
    Platform::Ref<Source> census(dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get()));
    census->setSourceRepository(state.get());
    context->processPendingChanges();
    // Drops the steps recorded while the objects were set up. Otherwise canUndo() would still be
    // true at the end, after the sheet's own three steps are undone.
    undo.removeAllActions();
    std::shared_ptr<Sheet> sheet = open();
    ASSERT_TRUE(sheet);
    Platform::UndoManager* sheetUndo = sheet->sheet()->undoManager();
    ASSERT_EQ(sheetUndo, &undo);

    ASSERT_TRUE(sheet->sourceRepositoriesArrayController()->setSelectedObjects({Platform::toVariant(state)}));
    // Works on the selection made just above; with nothing selected it would do nothing.
    sheet->remove();
    ASSERT_TRUE(state->isDeleted());
    EXPECT_EQ(census->sourceRepository().get(), nullptr);
    sheet->add();
    sheet->add();
    ASSERT_EQ(repositoryCount(), 2);
    // One removal and two additions, announced separately.
    EXPECT_EQ(takePosted(), 3);

    // Undo runs backwards through the actions: the count goes from 2 to 1 to 0, and the third step
    // brings back the state archive. Pending changes are processed after each step before the
    // results are read.
    sheetUndo->undo();
    context->processPendingChanges();
    EXPECT_EQ(repositoryCount(), 1) << "one addition undone";
    sheetUndo->undo();
    context->processPendingChanges();
    EXPECT_EQ(repositoryCount(), 0) << "the other addition undone";
    sheetUndo->undo();
    context->processPendingChanges();
    EXPECT_FALSE(state->isDeleted());
    EXPECT_EQ(census->sourceRepository().get(), state.get()) << "the removal undone with its link";
    EXPECT_EQ(namesShown(*sheet), QStringList{QStringLiteral("State archive")});
    // Three actions were undone by three calls and nothing is left over, so none of them was
    // recorded as more than one step.
    EXPECT_FALSE(undo.canUndo());
    sheet->close();
}

// "SourceRepositoriesChanged" goes out once per closing, changed or not,
// whichever way the sheet ends; closing again says nothing.
TEST_F(SourceRepositoriesSheetTest, ClosingPostsTheChangeOnceHoweverItCloses)
{
    struct Case {
        const char* name;
        std::function<void(Sheet&)> close;
    };
    const Case cases[] = {
        {"Done button", [](Sheet& sheet) { sheet.sheet()->findChild<QPushButton*>(QStringLiteral("doneButton"))->click(); }},
        {"Escape",
         [](Sheet& sheet) {
             // Sent straight to the sheet's window and handled before sendEvent() returns, so the
             // case does not depend on which widget has the keyboard focus.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(sheet.sheet(), &escape);
         }},
        {"closing the sheet window", [](Sheet& sheet) { sheet.sheet()->close(); }},
        {"the window under it closing", [](Sheet& sheet) { sheet.windowForSheet()->performClose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window, so each round brings it to the front again before a sheet is
        // attached.
        window->makeKeyAndOrderFront();
        std::shared_ptr<Sheet> sheet = open();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(window->attachedSheet(), sheet->sheet());
        // Discards whatever was posted before this point, so that the count below belongs to the
        // closing alone.
        takePosted();
        c.close(*sheet);
        // Deferred work runs before counting, so a second notification posted late would be caught
        // as well.
        finishEvent();
        EXPECT_EQ(takePosted(), 1);
        EXPECT_FALSE(sheet->isOpen());
        EXPECT_EQ(window->attachedSheet(), nullptr);
        // The shared pointer keeps the sheet object alive after it has closed, which makes this
        // second call possible.
        sheet->close();
        EXPECT_EQ(takePosted(), 0);
    }
}

// The source form's pop-up opens the sheet on its window; what the sheet
// adds shows in the pop-up at once, and a name typed in the sheet once it closes.
TEST_F(SourceRepositoriesSheetTest, AnOpenSourceFormFollowsTheSheet)
{
    repository(QStringLiteral("State archive"));
    Platform::Ref<Source> census(dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get()));
    context->processPendingChanges();
    FormOnlyPane pane;
    auto* sourceSheet = new EditSheetView(QRectF(0, 0, 800, 600));
    window->setContentView(sourceSheet);
    sourceSheet->setEditSheetViewDelegate(&pane);
    sourceSheet->rebuildWithRootObject(Platform::toVariant(census));
    // The rebuild is delayed, so the form can be looked up only after that delay has passed.
    Testing::advance(EditSheetView::rebuildDelay);
    auto* form = dynamic_cast<Form*>(sourceSheet->currentContentView()->subViewWithClass(formClass));
    ASSERT_NE(form, nullptr);
    LightBorderedPopUpButton* popUp = form->sourceRepositoriesButton();
    ASSERT_NE(popUp, nullptr);
    // Later counts are compared with this one, so the test need not know what else the pop-up
    // lists.
    const qint64 itemsBefore = popUp->numberOfItems();
    ASSERT_NE(popUp->indexOfItemWithTitle(QStringLiteral("State archive")), -1);

    form->editSourceRepositories(nullptr);
    Platform::Window* attached = window->attachedSheet();
    ASSERT_NE(attached, nullptr) << "the sheet hangs on the form's window";
    // The form creates the sheet itself and hands none back, so it is reached as the delegate of
    // the attached window.
    auto* sheet = qobject_cast<Sheet*>(attached->delegate());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->managedObjectContext(), context.get());

    sheet->add();
    // Compared by count because a newly added repository has an empty name and cannot be looked up
    // by title yet.
    EXPECT_EQ(popUp->numberOfItems(), itemsBefore + 1) << "the new repository is offered at once";
    const int row = int(sheet->sourceRepositoriesArrayController()->selectionIndex());
    // Typing a name posts no notification, unlike add(), so the pop-up is checked for the new
    // title only after the sheet has closed and the pass has ended.
    ASSERT_TRUE(setCell(*sheet, QStringLiteral("name"), row, QStringLiteral("Abbey records")));
    sheet->close();
    finishEvent();
    EXPECT_NE(popUp->indexOfItemWithTitle(QStringLiteral("Abbey records")), -1);
}

} // namespace SourceRepositoriesSheetTestFile
