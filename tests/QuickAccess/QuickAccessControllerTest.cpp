/*
 * Drives the menu of bookmarked persons, families, sources and media in the main window's button
 * bar, and the dialog that edits those bookmarks. Tests make records in an opened tree, flag some
 * of them as bookmarked, ask the main window for the menu and compare titles, images and actions,
 * or perform items and watch the path of panes. The dialog tests enter through the menu's own edit
 * item, then compare the two lists as the flags, the undo manager and the search text change.
 * openEmptyTree() sets the context that the record helpers use, so it comes first.
 */
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/SharedSubViews/QuickAccess/ClassesQuickAccessRegistration.h"
#include "Classes/SharedSubViews/QuickAccess/QuickAccessController.h"
#include "Classes/SharedSubViews/QuickAccess/QuickAccessControllerEditBookmarksDialog.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QBuffer>
#include <QPushButton>

#include <gtest/gtest.h>

#include "Application/TreeDocumentFixture.h"

namespace QuickAccessControllerTestFile {

// Stands in for the record sheets in the path of panes.
class QAPlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Has to stay equal to the name given to registerPlainPaneNib() in the fixture.
    QString nibName() const override { return QStringLiteral("QAPane"); }
};

QString text(const char* key)
{
    // Expected titles are looked up by key like this, so the tests do not depend on the language
    // they run in. The keys are plain ASCII, for which fromLatin1 is exact.
    return Platform::localizedString(QString::fromLatin1(key));
}

QStringList titles(const Platform::Menu* menu)
{
    QStringList list;
    for (const Platform::MenuItem* item : menu->items())
        list << (item->isSeparatorItem() ? QStringLiteral("---") : item->title());
    return list;
}

QStringList descriptions(const QVariantList& objects)
{
    QStringList list;
    for (const QVariant& object : objects)
        if (auto* record = Platform::objectFromVariant<BaseObject>(object)) list << record->objectDescription();
    return list;
}

class QuickAccessControllerTest : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        // The three names share one class, so a test can tell which pane was opened only from the
        // name in its description.
        for (const char* name : {"EditPersonSheetPane", "EditFamilySheetPane", "EditSourceSheetPane"})
            registry.registerClass<BaseFunctionPaneControllerClassOf<QAPlainPane>>(QString::fromLatin1(name),
                                                                                 QStringLiteral("BaseFunctionPaneController"));
        registerPlainPaneNib(QStringLiteral("QAPane"));
        registerClassesQuickAccessClasses();
    }
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
    }
    MyDocument* openEmptyTree()
    {
        MyDocument* document = openTree(QStringLiteral("Bookmarks"), {});
        // Filled only when the tree opened. Callers assert the returned document first, because
        // the helpers below dereference context unchecked.
        if (document) context = document->managedObjectContext();
        return document;
    }
    Platform::Ref<Person> person(const QString& first, const QString& last, bool bookmarked)
    {
        // Kept as Person rather than BaseObject because the row checks need genderIcon(). The
        // setters below take the value first and the key second.
        Platform::Ref<Person> made(dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get()));
        made->setValueForKey(first, QStringLiteral("firstName"));
        made->setValueForKey(last, QStringLiteral("lastName"));
        made->setIsBookmarked(bookmarked);
        return made;
    }
    BaseObjectRef family(Person* man, bool bookmarked)
    {
        BaseObjectRef made = ContextAdditions::createNewFamily(*context);
        made->setObjectForKey(man, QStringLiteral("man"));
        made->setIsBookmarked(bookmarked);
        return made;
    }
    BaseObjectRef source(const QString& title, bool bookmarked)
    {
        BaseObjectRef made = ContextAdditions::createNewSource(*context);
        made->setValueForKey(title, QStringLiteral("title"));
        made->setIsBookmarked(bookmarked);
        return made;
    }
    Platform::Ref<BaseMedia> medium(const QString& entity, const QString& title, bool bookmarked)
    {
        // The entity name decides the class of the new object, here MediaPicture or MediaURL. A
        // name that is not a medium makes the cast null, and the next line would dereference it.
        Platform::Ref<BaseMedia> made(dynamic_cast<BaseMedia*>(context->insertNewObject(entity).get()));
        made->setTitle(title);
        made->setIsBookmarked(bookmarked);
        return made;
    }
    static Platform::Menu* askMainWindow(MyDocument* document)
    {
        MainWindow* window = document->mainWindow();
        return window ? window->menuForButtonBarPopUpButton(window->quickAccessPopUpButton()) : nullptr;
    }
    // Opens the dialog through the menu's edit item of the given title.
    QuickAccessControllerEditBookmarksDialog* openDialog(MyDocument* document, const char* editKey)
    {
        Platform::Menu* menu = askMainWindow(document);
        if (!menu) return nullptr;
        // Matched by localized title, so the four edit items must read differently in the language
        // in use; equal titles would make this lookup ambiguous.
        const qint64 index = menu->indexOfItemWithTitle(text(editKey));
        if (index < 0) return nullptr;
        menu->performActionForItemAtIndex(index);
        Platform::Window* sheetWindow = document->windowForSheet()->attachedSheet();
        return sheetWindow ? qobject_cast<QuickAccessControllerEditBookmarksDialog*>(sheetWindow->delegate()) : nullptr;
    }

    Platform::ManagedObjectContext* context = nullptr;
};

TEST_F(QuickAccessControllerTest, ATreeWithoutBookmarksGivesFourEmptySectionsWithTheirEditItems)
{
    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    auto* quickAccess = qobject_cast<QuickAccessController*>(document->quickAccessController());
    ASSERT_NE(quickAccess, nullptr) << "made by class name";
    EXPECT_EQ(quickAccess->document(), document);
    EXPECT_TRUE(document->mainWindow()->quickAccessPopUpButton()->isEnabled());
    // A record that is not bookmarked is in no section.
    person(QStringLiteral("Anna"), QStringLiteral("Berg"), false);

    Platform::Menu* menu = askMainWindow(document);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->autoenablesItems());
    const QString separator = QStringLiteral("---");
    // Compares the whole menu, which pins the grouping too: four headlines, four edit items and
    // three separators, eleven entries in all, with no separator after the media.
    EXPECT_EQ(titles(menu),
              QStringList({text("_QuickAccessController_PersonsHeadline") + QStringLiteral(" (0)"),
                           text("_QuickAccessController_EditBookmarkedPersons"), separator,
                           text("_QuickAccessController_FamiliesHeadline") + QStringLiteral(" (0)"),
                           text("_QuickAccessController_EditBookmarkedFamilies"), separator,
                           text("_QuickAccessController_SourcesHeadline") + QStringLiteral(" (0)"),
                           text("_QuickAccessController_EditBookmarkedSources"), separator,
                           text("_QuickAccessController_MediasHeadline") + QStringLiteral(" (0)"),
                           text("_QuickAccessController_EditBookmarkedMedias")}));

    struct Headline {
        qint64 index;
        const char* image;
        const char* editAction;
    };
    // A section without objects takes three places, headline, edit item and separator, so the
    // headlines stand at 0, 3, 6 and 9.
    const Headline headlines[] = {{0, "Person", "editBookmarkedPersons:"},
                                  {3, "Family", "editBookmarkedFamilies:"},
                                  {6, "Source", "editBookmarkedSources:"},
                                  {9, "Media", "editBookmarkedMedias:"}};
    for (const Headline& h : headlines) {
        SCOPED_TRACE(h.image);
        const Platform::MenuItem* headline = menu->itemAtIndex(h.index);
        // A headline is a caption: it is disabled and has no action, while the edit item after it
        // must stay usable even with a count of 0.
        EXPECT_FALSE(headline->isEnabled());
        EXPECT_TRUE(headline->action().isEmpty());
        EXPECT_EQ(headline->image().size(), QSize(14, 14));
        // These pictures come from the drawing helper and are scaled afterwards, unlike the icons
        // of persons and sources, which are asked for by name and size.
        EXPECT_EQ(headline->image(),
                  Platform::Images::scaledImageWithSize(VLDrawing_ImagesHelper::imageNamed(QString::fromLatin1(h.image)),
                                                        QSizeF(14, 14)));
        const Platform::MenuItem* edit = menu->itemAtIndex(h.index + 1);
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_EQ(edit->target(), quickAccess);
        EXPECT_EQ(edit->action(), QString::fromLatin1(h.editAction));
    }
}

TEST_F(QuickAccessControllerTest, EachSectionListsItsBookmarkedObjectsSortedAndCounted)
{
    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    QObject* quickAccess = document->quickAccessController();
    // Made in the reverse of the order shown.
    Platform::Ref<Person> zoe = person(QStringLiteral("Zoe"), QStringLiteral("Zander"), true);
    Platform::Ref<Person> bert = person(QStringLiteral("Bert"), QStringLiteral("Adler"), true);
    // Bert gets no date, so the two titles cover both forms: the name alone and the name with the
    // date in brackets.
    zoe->setValueForKey(QStringLiteral("12 May 1905"), QStringLiteral("birthDate"));
    // Carl, his family and "Letters" are the counterparts without a bookmark; they may neither be
    // listed nor counted.
    Platform::Ref<Person> carl = person(QStringLiteral("Carl"), QStringLiteral("Mann"), false);
    BaseObjectRef zoesFamily = family(zoe.get(), true);
    family(carl.get(), false);
    BaseObjectRef census = source(QStringLiteral("Census 1900"), true);
    BaseObjectRef church = source(QStringLiteral("Church Book"), true);
    source(QStringLiteral("Letters"), false);
    context->processPendingChanges();

    Platform::Menu* menu = askMainWindow(document);
    ASSERT_NE(menu, nullptr);
    const QString separator = QStringLiteral("---");
    // The first nine entries are persons at 0 to 4 and families at 5 to 8, separators included.
    // The indices in rows further down come from this layout: Bert 1, Zoe 2, the family 6.
    ASSERT_EQ(titles(menu).mid(0, 9),
              QStringList({text("_QuickAccessController_PersonsHeadline") + QStringLiteral(" (2)"),
                           // By the sorting name, with the birth date.
                           QStringLiteral("Bert Adler"), QStringLiteral("Zoe Zander (12 May 1905)"),
                           text("_QuickAccessController_EditBookmarkedPersons"), separator,
                           text("_QuickAccessController_FamiliesHeadline") + QStringLiteral(" (1)"),
                           zoesFamily->objectDescription(), text("_QuickAccessController_EditBookmarkedFamilies"),
                           separator}));
    EXPECT_EQ(titles(menu).mid(9, 4), QStringList({text("_QuickAccessController_SourcesHeadline") + QStringLiteral(" (2)"),
                                                   QStringLiteral("Census 1900"), QStringLiteral("Church Book"),
                                                   text("_QuickAccessController_EditBookmarkedSources")}));

    struct Row {
        qint64 index;
        BaseObjectRef object;
        const char* action;
        QImage image;
    };
    // The picture's source depends on the kind: the gender icon for a person, the shared Family
    // drawing for a family, objectIcon() for a source.
    const Row rows[] = {
        {1, BaseObjectRef(bert.get()), "openPerson:", Platform::Images::imageNamed(bert->genderIcon(), QSizeF(14, 14))},
        {2, BaseObjectRef(zoe.get()), "openPerson:", Platform::Images::imageNamed(zoe->genderIcon(), QSizeF(14, 14))},
        {6, zoesFamily, "openFamily:",
         Platform::Images::scaledImageWithSize(VLDrawing_ImagesHelper::imageNamed(QStringLiteral("Family")), QSizeF(14, 14))},
        {10, census, "openSource:", Platform::Images::imageNamed(census->objectIcon(), QSizeF(14, 14))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const Platform::MenuItem* item = menu->itemAtIndex(row.index);
        EXPECT_EQ(Platform::objectFromVariant<BaseObject>(item->representedObject()), row.object.get());
        EXPECT_EQ(item->indentationLevel(), 1);
        EXPECT_EQ(item->target(), quickAccess);
        EXPECT_EQ(item->action(), QString::fromLatin1(row.action));
        EXPECT_TRUE(item->keyEquivalent().isEmpty());
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(item->image().size(), QSize(14, 14));
        EXPECT_EQ(item->image(), row.image);
    }

    // Built anew: a bookmark taken off since is gone from the next menu.
    bert->setIsBookmarked(false);
    // The flag was changed without processPendingChanges() in between, so the menu has to read the
    // current value. Bert's leaving shifts Zoe up to index 1 and lowers the count to 1.
    EXPECT_EQ(titles(askMainWindow(document)).mid(0, 3),
              QStringList({text("_QuickAccessController_PersonsHeadline") + QStringLiteral(" (1)"),
                           QStringLiteral("Zoe Zander (12 May 1905)"), text("_QuickAccessController_EditBookmarkedPersons")}));
}

TEST_F(QuickAccessControllerTest, MediaTitlesAreCutAfterFortyCharactersAndShowTheirThumbnail)
{
    struct Case {
        QString description;
        QString shown;
    };
    // Four runs of ten digits, exactly the longest title that is left whole.
    const QString forty = QStringLiteral("0123456789012345678901234567890123456789");
    // Around the limit: 39 and 40 characters pass unchanged, while 41 and 80 both keep the first
    // 40 and get the ellipsis, U+2026, appended.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("Wedding"), QStringLiteral("Wedding")},
        {forty.left(39), forty.left(39)},
        {forty, forty},
        {forty + QStringLiteral("X"), forty + QChar(0x2026)},
        {forty + forty, forty + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.size());
        EXPECT_EQ(QuickAccessController::shortenedMediaTitle(c.description), c.shown);
    }
    // The ellipsis comes on top of the 40 kept characters, so a title of 41 characters is still 41
    // long after the cut.
    EXPECT_EQ(QuickAccessController::shortenedMediaTitle(forty + QStringLiteral("X")).size(), 41);

    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    // A wide picture (its thumbnail keeps the proportions) and a web address without one.
    QImage wide(64, 32, QImage::Format_ARGB32);
    // One flat colour, so the pixel checked in the scaled thumbnail is red wherever scaling
    // samples it. PNG is lossless and keeps the colour exact.
    wide.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    // 42 characters with the prefix, so the menu has to cut it. It is also made before "A link"
    // but starts with B, so it must be listed second.
    Platform::Ref<BaseMedia> picture = medium(QStringLiteral("MediaPicture"), QStringLiteral("B ") + forty, true);
    dynamic_cast<MediaPicture*>(picture.get())->setPictureData(png);
    Platform::Ref<BaseMedia> link = medium(QStringLiteral("MediaURL"), QStringLiteral("A link"), true);
    medium(QStringLiteral("MediaURL"), QStringLiteral("Not bookmarked"), false);
    // Preconditions for the two image cases: the picture has a thumbnail to show, the web address
    // has none and falls back to its icon.
    ASSERT_FALSE(picture->thumbnail().isNull());
    ASSERT_TRUE(link->thumbnail().isNull());
    context->processPendingChanges();

    Platform::Menu* menu = askMainWindow(document);
    ASSERT_NE(menu, nullptr);
    const qint64 headline = menu->indexOfItemWithTitle(text("_QuickAccessController_MediasHeadline") + QStringLiteral(" (2)"));
    ASSERT_GE(headline, 0);
    ASSERT_EQ(menu->numberOfItems(), headline + 4) << "the media section ends the menu, without a separator";
    const Platform::MenuItem* linkItem = menu->itemAtIndex(headline + 1);
    const Platform::MenuItem* pictureItem = menu->itemAtIndex(headline + 2);
    EXPECT_EQ(linkItem->title(), QStringLiteral("A link"));
    EXPECT_EQ(pictureItem->title(), (QStringLiteral("B ") + forty).left(40) + QChar(0x2026));
    EXPECT_EQ(pictureItem->action(), QStringLiteral("openMedia:"));
    EXPECT_EQ(pictureItem->indentationLevel(), 1);
    // The thumbnail fitted into 16 by 16 points, the icon at its own size.
    EXPECT_EQ(pictureItem->image().size(), QSize(16, 8));
    // 64 by 32 shrinks to a quarter, 16 by 8, and (8, 4) is the middle of that.
    EXPECT_EQ(pictureItem->image().pixelColor(8, 4), QColor(Qt::red));
    // Asked for without a size, unlike the 14 point icons of the other sections, so this icon is
    // compared at its natural size.
    const QImage icon = Platform::Images::imageNamed(link->objectIcon());
    EXPECT_EQ(linkItem->image().size(), icon.size());
    EXPECT_EQ(linkItem->image(), icon);
    EXPECT_EQ(menu->items().last()->title(), text("_QuickAccessController_EditBookmarkedMedias"));
}

TEST_F(QuickAccessControllerTest, ChoosingAnObjectOpensItsEditPaneInThePathOfPanes)
{
    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    Platform::Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    BaseObjectRef census = source(QStringLiteral("Census"), true);
    context->processPendingChanges();
    MainWindowFunctionsListItem* item =
        document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("editCategory"))
            ->itemForFunctionIdentifier(QStringLiteral("EditPersonSheet"));
    ASSERT_TRUE(item);
    document->mainWindowFunctionsList()->setSelectedItem(item, item->category());
    FunctionPaneDescriptionsContainer* path = item->functionPaneDescriptionsContainer();
    const qsizetype before = path->functionPaneDescriptions().size();

    Platform::Menu* menu = askMainWindow(document);
    ASSERT_NE(menu, nullptr);
    menu->performActionForItemAtIndex(menu->indexOfItemWithRepresentedObject(Platform::toVariant(anna)));
    ASSERT_EQ(path->functionPaneDescriptions().size(), before + 1);
    FunctionPaneDescriptionRef opened = path->functionPaneDescriptions().last();
    EXPECT_EQ(opened->functionPaneName(), QStringLiteral("EditPersonSheetPane"));
    EXPECT_EQ(Platform::objectFromVariant<BaseObject>(opened->localFunctionPaneAttributes().value(QStringLiteral("personObject"))),
              anna.get());

    menu = askMainWindow(document);
    menu->performActionForItemAtIndex(menu->indexOfItemWithRepresentedObject(Platform::toVariant(census)));
    // The second pane is added behind the first; it does not replace it, although it edits another
    // kind of record.
    ASSERT_EQ(path->functionPaneDescriptions().size(), before + 2);
    opened = path->functionPaneDescriptions().last();
    EXPECT_EQ(opened->functionPaneName(), QStringLiteral("EditSourceSheetPane"));

    // A menu item whose object was deleted since opens nothing.
    menu = askMainWindow(document);
    // This menu has to outlive the deletion: its index is read while the item's object still
    // exists, and the item is performed once the record is gone.
    const qint64 stale = menu->indexOfItemWithRepresentedObject(Platform::toVariant(census));
    ContextAdditions::removeSource(*context, census.get());
    context->processPendingChanges();
    menu->performActionForItemAtIndex(stale);
    EXPECT_EQ(path->functionPaneDescriptions().size(), before + 2);
}

TEST_F(QuickAccessControllerTest, DialogMovesObjectsBetweenItsListsAndTheMenuFollows)
{
    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    Platform::Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), false);
    Platform::Ref<Person> otto = person(QStringLiteral("Otto"), QStringLiteral("Adler"), true);
    Platform::Ref<Person> ben = person(QStringLiteral("Ben"), QStringLiteral("Cole"), false);
    context->processPendingChanges();

    QuickAccessControllerEditBookmarksDialog* dialog = openDialog(document, "_QuickAccessController_EditBookmarkedPersons");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->entityName(), QStringLiteral("Person"));
    EXPECT_EQ(dialog->context(), context);
    // The dialog shares the tree's undo manager. The undo later in this test relies on it to take
    // back a step made in the dialog.
    EXPECT_EQ(dialog->windowWillReturnUndoManager(nullptr), context->undoManager());
    PreferenceSavingArrayController* available = dialog->availableController();
    PreferenceSavingArrayController* bookmarked = dialog->bookmarkedController();
    ASSERT_TRUE(available && bookmarked);
    // Between them the lists hold each person once, split by the bookmark flag; a change of the
    // flag moves a person from one to the other.
    EXPECT_EQ(descriptions(available->arrangedObjects()), QStringList({anna->objectDescription(), ben->objectDescription()}));
    EXPECT_EQ(descriptions(bookmarked->arrangedObjects()), QStringList({otto->objectDescription()}));
    // Nothing is selected when the dialog opens, and a button needs a selection on its own side.
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    EXPECT_FALSE(dialog->removeButton()->isEnabled());

    // Add moves the selection to the right; the menu shows it next time.
    ASSERT_TRUE(available->setSelectedObjects({Platform::toVariant(ben)}));
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    dialog->addButton()->click();
    EXPECT_TRUE(ben->isBookmarked());
    EXPECT_EQ(descriptions(available->arrangedObjects()), QStringList({anna->objectDescription()}));
    // Ben Cole before Otto Adler: this list is not ordered by last name.
    EXPECT_EQ(descriptions(bookmarked->arrangedObjects()), QStringList({ben->objectDescription(), otto->objectDescription()}));
    // Asked for while the dialog is still open, so a move takes effect at once and not on closing.
    EXPECT_GE(askMainWindow(document)->indexOfItemWithRepresentedObject(Platform::toVariant(ben)), 0);

    // A double-click on the right removes, as the remove button does (an
    // undo step of its own: the passes before it have ended).
    Testing::advance(0.1);
    ASSERT_TRUE(bookmarked->setSelectedObjects({Platform::toVariant(otto)}));
    EXPECT_EQ(dialog->bookmarkedTableView()->doubleAction(), QStringLiteral("remove:"));
    EXPECT_EQ(dialog->availableTableView()->doubleAction(), QStringLiteral("add:"));
    // Stands for the double-click: the table's target gets the slot its action names, called by
    // name with a null sender.
    EXPECT_TRUE(QMetaObject::invokeMethod(dialog->bookmarkedTableView()->target(), "remove", Q_ARG(QObject*, nullptr)));
    EXPECT_FALSE(otto->isBookmarked());
    EXPECT_EQ(descriptions(bookmarked->arrangedObjects()), QStringList({ben->objectDescription()}));
    EXPECT_LT(askMainWindow(document)->indexOfItemWithRepresentedObject(Platform::toVariant(otto)), 0);
    // Ends the pass that holds the removal, so the undo below takes back that step alone and Ben
    // keeps his bookmark.
    Testing::advance(0.1);

    // Undo (the tree's) and changes made elsewhere reach both lists.
    context->undoManager()->undo();
    context->processPendingChanges();
    EXPECT_TRUE(otto->isBookmarked());
    EXPECT_EQ(descriptions(bookmarked->arrangedObjects()), QStringList({ben->objectDescription(), otto->objectDescription()}));
    // Set on the record directly, past the dialog. The lists must pick it up from the context: the
    // left one runs empty and the right one holds all three.
    anna->setIsBookmarked(true);
    context->processPendingChanges();
    EXPECT_TRUE(available->arrangedObjects().isEmpty());
    EXPECT_EQ(bookmarked->arrangedObjects().size(), 3);
    dialog->close();
}

TEST_F(QuickAccessControllerTest, DialogSearchFiltersTheLeftListOnlyAndTakesTheTextAsItIs)
{
    MyDocument* document = openEmptyTree();
    ASSERT_TRUE(document);
    // Three sources go to the left list and two to the right. "Church Register" would match the
    // search for CHURCH, which is how a filter reaching the right list would be noticed.
    source(QStringLiteral("Church Book Zoë"), false);
    source(QStringLiteral("Census 1900"), false);
    source(QStringLiteral("Letters \"A\" 50%"), false);
    source(QStringLiteral("Church Register"), true);
    source(QStringLiteral("Baptisms"), true);
    context->processPendingChanges();

    QuickAccessControllerEditBookmarksDialog* dialog = openDialog(document, "_QuickAccessController_EditBookmarkedSources");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->entityName(), QStringLiteral("Source"));
    // The accessor speaks of persons, but the same field serves the dialog when it was opened for
    // sources, as here.
    Platform::TextField* field = dialog->availablePersonsSearchField();
    ASSERT_NE(field, nullptr);
    struct Case {
        QString typed;
        QStringList left;
    };
    // Matching ignores case and looks for the typed text as one piece anywhere in the title: "book
    // zo" lies within "Church Book Zoë", "zo book" does not. Quotes, the percent sign and OR carry
    // no special meaning; "' OR 1" finds nothing because no title contains it.
    const Case cases[] = {
        {QString(), {"Census 1900", "Church Book Zoë", "Letters \"A\" 50%"}},
        {QStringLiteral("CHURCH"), {"Church Book Zoë"}},
        {QStringLiteral("zoe"), {"Church Book Zoë"}},      // diacritics ignored
        {QStringLiteral("book zo"), {"Church Book Zoë"}},  // the whole text, not words
        {QStringLiteral("zo book"), {}},
        {QStringLiteral("50%"), {"Letters \"A\" 50%"}},
        {QStringLiteral("\"A\""), {"Letters \"A\" 50%"}},
        {QStringLiteral("' OR 1"), {}},
    };
    // One dialog serves the cases in turn, so a new text must replace the old filter: "50%" has to
    // find its source again after "zo book" emptied the list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        field->setStringValue(c.typed);
        // Called by hand with the field as sender, so the test does not rely on setStringValue()
        // to announce the change.
        dialog->searchStringChanged(field);
        EXPECT_EQ(descriptions(dialog->availableController()->arrangedObjects()), c.left);
        EXPECT_EQ(descriptions(dialog->bookmarkedController()->arrangedObjects()),
                  QStringList({"Baptisms", "Church Register"}));
    }
    dialog->close();
}

} // namespace QuickAccessControllerTestFile

#include "QuickAccessControllerTest.moc"
