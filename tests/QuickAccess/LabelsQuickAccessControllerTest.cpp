/*
 * Drives the labels menu of the main window's button bar from an opened tree down to its items and
 * what choosing them does. A test opens a tree, which is emptied of labels, adds labels and
 * records of its own, asks the main window for the menu and compares titles, targets, action names
 * and represented objects. Two tests also perform items and look for the result in the path of
 * panes or in the sheet attached to the window. The helpers share the context pointer that
 * openEmptyTree() fills, so that call comes first.
 */
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/SharedSubViews/EditLabelsSheet.h"
#include "Classes/SharedSubViews/QuickAccess/ClassesQuickAccessRegistration.h"
#include "Classes/SharedSubViews/QuickAccess/LabelsQuickAccessController.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

#include "Application/TreeDocumentFixture.h"

namespace LabelsQuickAccessControllerTestFile {

// Stands in for the person sheet in the path of panes.
class LQPlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Must be the same string that registerPanes() hands to registerPlainPaneNib(); the two
    // literals have nothing else tying them together.
    QString nibName() const override { return QStringLiteral("LQPane"); }
};

class LabelsQuickAccessControllerTest : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        // The plain class goes in under the pane name that choosing a person has to open, so the
        // test needs no real person sheet and tells the pane by this name.
        registry.registerClass<BaseFunctionPaneControllerClassOf<LQPlainPane>>(QStringLiteral("EditPersonSheetPane"),
                                                                             QStringLiteral("BaseFunctionPaneController"));
        registerPlainPaneNib(QStringLiteral("LQPane"));
        registerClassesQuickAccessClasses();
    }
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
    }
    // An open tree without labels (new trees get the standard ones).
    MyDocument* openEmptyTree()
    {
        // A failed open is handed back as null and leaves context unset; the tests stop at their
        // ASSERT_TRUE before a helper can dereference it.
        MyDocument* document = openTree(QStringLiteral("Labels"), {});
        if (!document) return nullptr;
        context = document->managedObjectContext();
        // The tests count items and address labels by fixed index, for example 0 for the sole
        // label, which holds only when no standard label is left.
        for (const Platform::ManagedObjectRef& label : ContextAdditions::allLabelsInContext(*context))
            ContextAdditions::removeLabel(*context, label.get());
        return document;
    }
    LabelRef label(const QString& title, const QString& icon)
    {
        return ContextAdditions::createNewLabel(*context, title, icon);
    }
    BaseObjectRef person(const QString& first, const QString& last, Label* carried)
    {
        BaseObjectRef made(dynamic_cast<BaseObject*>(ContextAdditions::createNewPerson(*context).get()));
        // The value comes before the key in these calls. Both are strings, so swapped arguments
        // would still compile.
        made->setValueForKey(first, QStringLiteral("firstName"));
        made->setValueForKey(last, QStringLiteral("lastName"));
        made->addLabel(carried);
        return made;
    }
    static Platform::Menu* askMainWindow(MyDocument* document)
    {
        // Asks by way of the button, so the window's pairing of button and controller is tested
        // too. Null means the document has no main window or the window gave no menu.
        MainWindow* window = document->mainWindow();
        return window ? window->menuForButtonBarPopUpButton(window->labelsQuickAccessPopUpButton()) : nullptr;
    }
    static QStringList titles(const Platform::Menu* menu)
    {
        QStringList list;
        for (const Platform::MenuItem* item : menu->items())
            list << (item->isSeparatorItem() ? QStringLiteral("---") : item->title());
        return list;
    }
    // The edit item ends every menu, after a separator.
    void expectEditItemAtEnd(const Platform::Menu* menu, QObject* quickAccess)
    {
        // Keeps the index below from going negative; with two items the separator sits at 0. A
        // failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_GE(menu->numberOfItems(), 2);
        EXPECT_TRUE(menu->itemAtIndex(menu->numberOfItems() - 2)->isSeparatorItem());
        const Platform::MenuItem* edit = menu->items().last();
        EXPECT_EQ(edit->title(), Platform::localizedString(QStringLiteral("_LabelsQuickAccessController_EditLabels")));
        EXPECT_EQ(edit->target(), quickAccess);
        EXPECT_EQ(edit->action(), QStringLiteral("editLabels:"));
    }

    // Borrowed from the open document, not owned here; null until openEmptyTree() has succeeded.
    Platform::ManagedObjectContext* context = nullptr;
};

TEST_F(LabelsQuickAccessControllerTest, TheDocumentMakesItAndTheMainWindowGetsItsMenu)
{
    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    auto* quickAccess = qobject_cast<LabelsQuickAccessController*>(document->labelsQuickAccessController());
    ASSERT_NE(quickAccess, nullptr) << "made by class name";
    EXPECT_EQ(quickAccess->document(), document);
    EXPECT_TRUE(document->mainWindow()->labelsQuickAccessPopUpButton()->isEnabled());

    // A tree without labels: the separator and the edit item only.
    Platform::Menu* menu = askMainWindow(document);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->autoenablesItems());
    EXPECT_EQ(menu->numberOfItems(), 2);
    expectEditItemAtEnd(menu, quickAccess);
}

TEST_F(LabelsQuickAccessControllerTest, MenuListsTheLabelsByTitleWithTheirRecords)
{
    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    QObject* quickAccess = document->labelsQuickAccessController();
    // Made before "Empty" yet expected after it, so a menu in creation order fails the title
    // check. The three persons below carry it, which gives the count in "family (3)".
    LabelRef family = label(QStringLiteral("family"), QStringLiteral("LabelIcon_Red"));
    label(QStringLiteral("Empty"), QStringLiteral("LabelIcon_Blue"));
    BaseObjectRef zoe = person(QStringLiteral("Zoe"), QStringLiteral("Adler"), family.get());
    BaseObjectRef anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), family.get());
    BaseObjectRef moritz = person(QStringLiteral("Moritz"), QStringLiteral("Clas"), family.get());

    Platform::Menu* menu = askMainWindow(document);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), QStringList({QStringLiteral("Empty (0)"), QStringLiteral("family (3)"), QStringLiteral("---"),
                                         Platform::localizedString(QStringLiteral("_LabelsQuickAccessController_EditLabels"))}));
    expectEditItemAtEnd(menu, quickAccess);
    // Two null images would compare equal, which is why the size is checked separately on the next
    // line.
    EXPECT_EQ(menu->itemAtIndex(1)->image(), Platform::Images::imageNamed(QStringLiteral("LabelIcon_Red"), QSizeF(14, 14)));
    EXPECT_EQ(menu->itemAtIndex(1)->image().size(), QSize(14, 14));

    // A label without records: one placeholder that does nothing.
    const Platform::Menu* empty = menu->itemAtIndex(0)->submenu();
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->numberOfItems(), 1);
    EXPECT_EQ(empty->itemAtIndex(0)->title(),
              Platform::localizedString(QStringLiteral("_LabelsQuickAccessController_NoObjectsWithThisLabel")));
    EXPECT_TRUE(empty->itemAtIndex(0)->action().isEmpty());

    // The records in the order of their descriptions, each opening itself.
    QList<BaseObjectRef> expected{zoe, anna, moritz};
    // Sorts by the key the menu is expected to use. The last names Adler, Berg, Clas follow
    // creation order, so the ASSERT below makes sure that sorting by description really puts
    // someone other than Zoe first.
    std::sort(expected.begin(), expected.end(),
              [](const BaseObjectRef& a, const BaseObjectRef& b) { return a->objectDescription() < b->objectDescription(); });
    ASSERT_NE(expected.first()->objectDescription(), zoe->objectDescription()) << "the order is not the creation order";
    const Platform::Menu* records = menu->itemAtIndex(1)->submenu();
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->numberOfItems(), expected.size());
    for (qint64 i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Platform::MenuItem* item = records->itemAtIndex(i);
        EXPECT_EQ(item->title(), expected.at(i)->objectDescription());
        EXPECT_EQ(Platform::objectFromVariant<BaseObject>(item->representedObject()), expected.at(i).get());
        EXPECT_EQ(item->target(), quickAccess);
        EXPECT_EQ(item->action(), QStringLiteral("openObject:"));
        EXPECT_EQ(item->image(), Platform::Images::imageNamed(expected.at(i)->objectIcon(), QSizeF(14, 14)));
    }

    // The menu is made anew: a label removed since is gone from the next one.
    ASSERT_TRUE(ContextAdditions::removeLabel(*context, family.get()));
    EXPECT_EQ(titles(askMainWindow(document)).first(), QStringLiteral("Empty (0)"));
    EXPECT_EQ(askMainWindow(document)->numberOfItems(), 3);
}

TEST_F(LabelsQuickAccessControllerTest, ChoosingARecordOpensItsEditPaneInThePathOfPanes)
{
    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    LabelRef tagged = label(QStringLiteral("tagged"), QStringLiteral("LabelIcon_Green"));
    BaseObjectRef anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), tagged.get());
    // A note carries labels too but has no edit pane of its own.
    BaseObjectRef note = anna->createNote();
    // Gives the note a place in the same submenu as Anna, so both cases can be chosen from one
    // menu.
    note->addLabel(tagged.get());
    MainWindowFunctionsListItem* item =
        document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("editCategory"))
            ->itemForFunctionIdentifier(QStringLiteral("EditPersonSheet"));
    ASSERT_TRUE(item);
    // The opened pane is expected in the path of the selected function, so the item is selected
    // before the path is measured. Panes put there by the selection itself are then part of
    // before.
    document->mainWindowFunctionsList()->setSelectedItem(item, item->category());
    FunctionPaneDescriptionsContainer* path = item->functionPaneDescriptionsContainer();
    const qsizetype before = path->functionPaneDescriptions().size();

    // Index 0 is "tagged", the one label in this tree.
    Platform::Menu* records = askMainWindow(document)->itemAtIndex(0)->submenu();
    ASSERT_NE(records, nullptr);
    // Found by object rather than by title, so the order of Anna and the note in the submenu does
    // not matter. A missing object shows as a negative index.
    const qint64 annaIndex = records->indexOfItemWithRepresentedObject(Platform::toVariant(anna));
    const qint64 noteIndex = records->indexOfItemWithRepresentedObject(Platform::toVariant(note));
    ASSERT_GE(annaIndex, 0);
    ASSERT_GE(noteIndex, 0);

    // The note goes first: a pane opened for it would show in the count before Anna adds hers.
    records->performActionForItemAtIndex(noteIndex);
    EXPECT_EQ(path->functionPaneDescriptions().size(), before) << "nothing to open for a note";

    records->performActionForItemAtIndex(annaIndex);
    ASSERT_EQ(path->functionPaneDescriptions().size(), before + 1);
    const FunctionPaneDescriptionRef opened = path->functionPaneDescriptions().last();
    EXPECT_EQ(opened->functionPaneName(), QStringLiteral("EditPersonSheetPane"));
    EXPECT_EQ(Platform::objectFromVariant<BaseObject>(opened->localFunctionPaneAttributes().value(QStringLiteral("personObject"))),
              anna.get());
}

TEST_F(LabelsQuickAccessControllerTest, TheEditItemOpensTheLabelsEditorOnTheTreeWindow)
{
    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    Platform::Menu* menu = askMainWindow(document);
    ASSERT_NE(menu, nullptr);
    menu->performActionForItemAtIndex(menu->numberOfItems() - 1);

    // The editor is reached from outside, through the sheet on the document's window and that
    // sheet's delegate.
    Platform::Window* sheetWindow = document->windowForSheet()->attachedSheet();
    ASSERT_NE(sheetWindow, nullptr);
    auto* editor = qobject_cast<EditLabelsSheet*>(sheetWindow->delegate());
    ASSERT_NE(editor, nullptr) << "made by class name through the document";
    EXPECT_EQ(editor->managedObjectContext(), context);
    editor->close();
}

} // namespace LabelsQuickAccessControllerTestFile

#include "LabelsQuickAccessControllerTest.moc"
