/*
 * Shows the media section of an edit sheet in a window and checks its tiles, menus, drops,
 * deletions and slideshow button against the media of one person. The fixture makes a tree,
 * registers the widget classes and creates the person; tests add media with picture() and get the
 * section from show(). Tiles follow a change only after a delayed reload, so settle() has to run
 * between changing media and reading the tiles again. What the section asks of its surroundings is
 * read back from the pane's edit requests and from the list kept by the fake slideshow class.
 */
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_MediaContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ButtonsOptionsWidget.h"
#include "Classes/Media/AddMediaController.h"
#include "Classes/SharedSubViews/MediaSelectionWidget.h"
#include "Classes/Media/MediaSheetClasses.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Sound.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"
#include "SectionTestSupport.h"

namespace MediaSectionTestFile {

using Section = SharedEditSheetContentSubView_MediaContentView;
// The pane's list of sections and the lookup in show() both use this name, so the page that gets
// built holds the section that is looked up.
const QString sectionClass = QStringLiteral("SharedEditSheetContentSubView_MediaContentView");

using SectionTestSupport::sectionText;
using SectionTestSupport::SheetInWindow;
using SectionTestSupport::titlesOf;

// A slideshow sheet that records what it was asked to show.
class FakeSlideshowClass : public MediaSlideshowSheetClass {
public:
    using MediaSlideshowSheetClass::MediaSlideshowSheetClass;
    // The method is const and the test never gets hold of the instance the section calls, so the
    // objects go into a static member.
    void openForObjects(Platform::ManagedObjectContext*, const QVariantList& objects, Platform::Window*) const override
    {
        shown = objects;
    }
    // Each call replaces the list instead of adding to it, so its size is that of the latest
    // request.
    static inline QVariantList shown;
};

class MediaSectionTest : public TreeFixture {
protected:
    // The tree comes first because record() inserts into its context, and the classes are
    // registered before the sheet that uses them is made.
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
        // The value comes before the key. Without animations the section's height can be compared
        // right after settle().
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        home = std::make_unique<SheetInWindow>(&pane, QSizeF(700, 600));
        person = record("Person");
    }

    // The order matters: floating widgets close while the section they belong to still exists, the
    // sheet goes before the person it shows, and the context goes last, after the references to
    // its objects.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        // The fake keeps media of this tree: they go before the tree does.
        FakeSlideshowClass::shown.clear();
        home.reset();
        person = nullptr;
        context.reset();
    }

    // An entity that is not a BaseObject gives an empty reference, since the cast then yields
    // null.
    BaseObjectRef record(const char* entity)
    {
        return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QString::fromLatin1(entity)).get()));
    }

    // A small PNG file outside the media folder.
    static QString pictureFile(const QString& name, QColor colour = Qt::red)
    {
        const QString dir = QDir(Testing::testRoot()).filePath(QStringLiteral("in"));
        // mkpath also succeeds when the folder is already there, so the helper can be called any
        // number of times. A repeated name overwrites the earlier file.
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(name);
        QImage image(QSize(20, 10), QImage::Format_RGB32);
        image.fill(colour);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed save is
        // only recorded and the path is returned all the same.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // The file's base name matters: the tests expect it back as the medium's title, so "Front.png"
    // gives a tile titled "Front".
    BaseMediaRef picture(BaseObject* shownBy, const QString& name)
    {
        BaseMediaRef made = MediaContainer::createNewMediaWithPath(shownBy, pictureFile(name + QStringLiteral(".png")));
        EXPECT_TRUE(made);
        return made;
    }

    Section* show() { return home->show<Section>(person.get(), sectionClass); }

    // The observers' reload, 0.01 s after a change.
    static void settle() { Testing::advance(0.05); }

    // The titles of the tiles' media in display order (tiles fill in their
    // own titles a tick later).
    static QStringList tileTitles(Section* section)
    {
        QStringList titles;
        for (const TiledImagesViewerItemView* tile : section->tiledImageViewer()->itemViews())
            titles.append(section->titleForRepresentedObject(tile->representedObject()));
        return titles;
    }

    // Builds a new menu on each call, so the entries reflect the medium's state at that moment.
    // Null means the menu has no entry with that title, which is how a test checks that something
    // is not offered. Without a table the title comes from the section's own texts.
    static Platform::MenuItem* tileMenuItem(Section* section, int tile, const char* key, const QString& table = QString())
    {
        // value() yields a null tile for an index past the end and the result is used at once, so
        // the index must be that of an existing tile.
        const QVariant item = section->tiledImageViewer()->itemViews().value(tile)->representedObject();
        Platform::Menu* menu = section->optionsMenuForRepresentedObject(item);
        menu->setParent(section);   // goes with the section
        const QString title = table.isEmpty() ? sectionText(key) : Platform::localizedString(QString::fromLatin1(key), table);
        return menu->itemWithTitle(title);
    }

    // Declared before home, which holds its address: members are destroyed in reverse order, so
    // the pane outlives the sheet.
    SectionTestSupport::SectionPane pane{{sectionClass}};
    std::unique_ptr<SheetInWindow> home;
    BaseObjectRef person;
};

// A record without media shows the placeholder and no badge; a click on the
// placeholder opens the chooser at the section. The slideshow button comes
// with the slideshow sheet and works while there are media.
TEST_F(MediaSectionTest, EmptyRecordPlaceholderChooserAndSlideshow)
{
    Section* section = show();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->placeholderText(), sectionText("_NoMediaFoundPlaceholderText"));
    EXPECT_TRUE(section->countDisplayString().isEmpty());
    EXPECT_EQ(section->slideshowButton(), nullptr) << "no slideshow sheet registered";
    section->placeholderTextHasBeenClicked();
    ASSERT_NE(section->addMediaController(), nullptr);
    EXPECT_EQ(section->addMediaController()->widgetRelationView(), section);
    EXPECT_NE(BaseFloatingWidget::currentTopmostWidget(), nullptr) << "the chooser is open";
    BaseFloatingWidget::closeCurrentTopmostWidget();

    // Registered only now, so that the section above was built without a slideshow class. The
    // section is then shown again to be built with one.
    Platform::ClassRegistry::shared().registerClass<FakeSlideshowClass>(QStringLiteral("SlideshowConfigurationSheet"), QString());
    section = home->show<Section>(person.get(), sectionClass);
    ASSERT_NE(section->slideshowButton(), nullptr);
    EXPECT_FALSE(section->slideshowButton()->isEnabled());
    // Added while the section is already up, so the button, placeholder and badge can only change
    // through the reload that settle() waits for.
    const BaseMediaRef first = picture(person.get(), QStringLiteral("First"));
    settle();
    EXPECT_TRUE(section->slideshowButton()->isEnabled());
    EXPECT_TRUE(section->placeholderText().isEmpty());
    EXPECT_EQ(section->countDisplayString(), QStringLiteral("1"));
    section->showSlideshow(section->slideshowButton());
    ASSERT_EQ(FakeSlideshowClass::shown.size(), 1);
    EXPECT_TRUE(Platform::isSameObject(FakeSlideshowClass::shown.first(), Platform::toVariant(first)));
}

// Tiles stand in the record's order; the standard-medium entry is offered for
// all but the front medium and makes its medium the front one; the private
// entry follows the medium's flag.
TEST_F(MediaSectionTest, TileMenuStandardAndPrivate)
{
    picture(person.get(), QStringLiteral("Front"));
    const BaseMediaRef second = picture(person.get(), QStringLiteral("Second"));
    Section* section = show();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(tileTitles(section), (QStringList{QStringLiteral("Front"), QStringLiteral("Second")}));
    // Front was added first and so is the front medium, for which the entry is missing.
    EXPECT_EQ(tileMenuItem(section, 0, "_SetStandardMediaMenuItem"), nullptr);
    Platform::MenuItem* standard = tileMenuItem(section, 1, "_SetStandardMediaMenuItem");
    ASSERT_NE(standard, nullptr);
    ASSERT_TRUE(Platform::Menu::performActionForItem(standard));
    settle();
    EXPECT_TRUE(MediaContainer::isMediaFrontMedia(person.get(), second.get()));
    EXPECT_EQ(tileTitles(section), (QStringList{QStringLiteral("Second"), QStringLiteral("Front")}));

    // The reorder has put Second at tile 0, so this entry acts on the medium whose flag is checked
    // next.
    Platform::MenuItem* makePrivate = tileMenuItem(section, 0, "_MarkAsPrivateMenuItem", QStringLiteral("EditPersonSheetPane"));
    ASSERT_NE(makePrivate, nullptr);
    ASSERT_TRUE(Platform::Menu::performActionForItem(makePrivate));
    EXPECT_TRUE(second->isPrivate());
    EXPECT_NE(tileMenuItem(section, 0, "_MarkAsNotPrivateMenuItem", QStringLiteral("EditPersonSheetPane")), nullptr);
}

// Dropped files and image data are added at the drop slot; a file that
// cannot become a medium is refused before the drop, and no temporary file
// remains after image data.
TEST_F(MediaSectionTest, DroppedFilesAndDataGoToTheDropSlot)
{
    picture(person.get(), QStringLiteral("A"));
    picture(person.get(), QStringLiteral("B"));
    Section* section = show();
    ASSERT_NE(section, nullptr);

    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file. The folder exists already because picture() made it; opening a file for writing does
    // not create folders.
    const QString text = QDir(Testing::testRoot()).filePath(QStringLiteral("in/notes.png"));
    {
        // The inner scope closes the file, so its content is on disk before the section reads it.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture");
    }
    EXPECT_FALSE(section->canAddNewImageFromFile(text));
    EXPECT_TRUE(section->canAddNewImageFromFile(pictureFile(QStringLiteral("C.png"))));
    // Only the difference is checked, so beeps from earlier steps do not matter. One refused file
    // must beep exactly once.
    const quint64 beeps = Platform::beepCountForTesting();
    EXPECT_FALSE(section->addNewImageFromFile(text, 0));
    EXPECT_EQ(Platform::beepCountForTesting(), beeps + 1);

    // Each file goes to slot 1 and pushes the earlier ones back: A B becomes A X B, then A Y X B,
    // then A Z Y X B.
    for (const char* name : {"X", "Y", "Z"})
        ASSERT_TRUE(section->addNewImageFromFile(pictureFile(QString::fromLatin1(name) + QStringLiteral(".png")), 1));
    settle();
    EXPECT_EQ(tileTitles(section), (QStringList{QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("Y"),
                                                QStringLiteral("X"), QStringLiteral("B")}));

    // The 8 by 8 size differs from the 20 by 10 of pictureFile(), so the size alone tells which
    // medium ended up first.
    QImage image(QSize(8, 8), QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray tiff;
    QBuffer buffer(&tiff);
    // Qt writes TIFF through an image format plugin; where that is missing, save() returns false
    // and the test stops here.
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "TIFF"));
    ASSERT_TRUE(section->addNewImageFromData(tiff, 0));
    EXPECT_FALSE(section->addNewImageFromData("not an image", 0));
    settle();
    // Two media at the start, three dropped files and one from image data make 6; the refused file
    // and the refused data add none.
    EXPECT_EQ(MediaContainer::allMedia(person.get()).size(), 6);
    const QList<BaseMediaRef> media = MediaContainer::allMedia(person.get());
    EXPECT_EQ(media.first()->picture().size(), QSize(8, 8));
    const QDir temporary(QFileInfo(Platform::AppPaths::temporaryDirectory()).absoluteFilePath());
    EXPECT_TRUE(temporary.entryList({QStringLiteral("Dropped Image*")}, QDir::Files).isEmpty());
}

// Deleting a tile's medium deletes it unless another record shows it; the
// sheet lays out again as media come and go.
TEST_F(MediaSectionTest, DeletingAndTheSectionHeight)
{
    const BaseObjectRef family = record("Family");
    const BaseMediaRef shared = picture(person.get(), QStringLiteral("Shared"));
    // Now two records show this medium, so removing it from the person must not delete it.
    MediaContainer::addMedia(family.get(), shared.get());
    const BaseMediaRef own = picture(person.get(), QStringLiteral("Own"));
    Section* section = show();
    ASSERT_NE(section, nullptr);
    const qreal withMedia = section->frame().height();

    // The later tile is deleted first. No reload runs between the two deletions, and Shared is at
    // index 0 both before and after Own goes.
    ASSERT_TRUE(Platform::Menu::performActionForItem(tileMenuItem(section, 1, "_DeleteMediaMenuItem")));
    EXPECT_TRUE(own->isDeleted());
    ASSERT_TRUE(Platform::Menu::performActionForItem(tileMenuItem(section, 0, "_DeleteMediaMenuItem")));
    EXPECT_FALSE(shared->isDeleted()) << "the family still shows it";
    settle();
    EXPECT_TRUE(section->tiledImageViewer()->itemViews().isEmpty());
    // The comparison is with the height taken while both tiles were shown; the exact height is
    // left open.
    EXPECT_LT(section->frame().height(), withMedia);
    EXPECT_EQ(section->placeholderText(), sectionText("_NoMediaFoundPlaceholderText"));
}

// A click on a tile opens its medium.
TEST_F(MediaSectionTest, ClickOpensTheMedium)
{
    const BaseMediaRef only = picture(person.get(), QStringLiteral("Only"));
    Section* section = show();
    ASSERT_NE(section, nullptr);
    TiledImagesViewerItemView* tile = section->tiledImageViewer()->itemViews().value(0);
    ASSERT_NE(tile, nullptr);
    // Calls the click handler directly with the tile and its object, as no mouse event is needed
    // to see which medium the pane is asked to edit.
    section->itemViewHasBeenClicked(tile, tile->representedObject());
    ASSERT_EQ(pane.editRequests.size(), 1);
    EXPECT_TRUE(Platform::isSameObject(pane.editRequests.first(), Platform::toVariant(only)));
}

} // namespace MediaSectionTestFile
