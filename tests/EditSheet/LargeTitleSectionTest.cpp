/*
 * Checks the large title section of an edit sheet: the room it gives to title, subtitle and
 * headers, the bookmark note with its menu, and the picture header. The geometry tests use a
 * section on its own or its font function, while the others build a page over a store with three
 * persons. What the test section answers comes from one shared spec(), so a test fills that first
 * and then shows the page, which brings the headers. Clicks go straight to a header, a test
 * chooser picks the menu entry, and the results are read from the model, the delegate and the
 * headers.
 */
#include "EditSheetFixture.h"
#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ScrollView.h"

#include <QDir>
#include <QImage>

using namespace EditSheetFixtureDetail;
using Platform::Menu;
using Platform::MenuItem;

namespace LargeTitleSectionTestDetail {

// What the test section answers; set before the page makes it.
struct LargeTitleSpec {
    QString title;
    QString subTitle;
    // A null reference asks for no header: the bookmark object brings the note on the right, the
    // media object the picture on the left.
    BaseObjectRef bookmark;
    BaseObjectRef media;
};

LargeTitleSpec& spec()
{
    // One value for the whole process, kept between tests. It may hold records, so the fixture
    // empties it before and after each test; a test without the fixture has to clear what it sets.
    static LargeTitleSpec value;
    return value;
}

// Each call reads spec() anew, so a later change of title or subtitle takes effect without a new
// page. For a change of bookmark or media the tests show a new page, which builds the headers
// again. Q_OBJECT in a .cpp also makes the .moc include at the end necessary.
class TestLargeTitle : public BaseLargeTitleContentSubView {
    Q_OBJECT
public:
    QString title() const override { return spec().title; }
    QString subTitle() const override { return spec().subTitle; }
    BaseObjectRef objectToBookmark() const override { return spec().bookmark; }
    BaseObjectRef objectForMedia() const override { return spec().media; }
};

// A header of a fixed size, for the placement rules.
class FixedHeader : public BaseLargeTitleContentSubViewHeaderView {
    Q_OBJECT
public:
    explicit FixedHeader(QSizeF size, float clipAt = 1.0f) : size_(size), clipAt_(clipAt) {}
    QSizeF requiredSize() const override { return size_; }
    float percentageXPositionForPaperClip() const override { return clipAt_; }

private:
    QSizeF size_;
    float clipAt_;
};

// The menu text of a key of the section's table.
QString text(const QString& key)
{
    return Platform::localizedString(key, QStringLiteral("SharedEditSheetContentSubViews"));
}

QStringList texts(const QStringList& keys)
{
    QStringList result;
    for (const QString& key : keys) result.append(key == QLatin1String("-") ? key : text(key));
    return result;
}

// The titles of a menu, "-" for a separator.
QStringList titlesOf(const Menu* menu)
{
    QStringList titles;
    for (const MenuItem* item : menu->items()) titles.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return titles;
}

// A section outside a page: no headers of its own, width 600.
struct LooseSection {
    LooseSection()
    {
        // Without a page the headers are not built or laid out for the test: it adds them through
        // add() and calls alignHeaderViews() itself.
        section = std::make_unique<TestLargeTitle>();
        section->setFrame(QRectF(0, 0, 600, 100));
    }
    FixedHeader* add(QSizeF size, bool left, float clipAt = 1.0f)
    {
        auto* header = new FixedHeader(size, clipAt);
        header->initWithBaseLargeTitleContentSubView(section.get());
        section->addHeaderView(header, left);
        return header;
    }
    std::unique_ptr<TestLargeTitle> section;
};

class LargeTitleSectionTest : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        registerModelClasses();
        registerSection<TestLargeTitle>(QStringLiteral("TestLargeTitle"), QStringLiteral("BaseLargeTitleContentSubView"));
        registerSection<FlowSection>(QStringLiteral("SharedEditSheetContentSubView_MediaContentView"));
        spec() = LargeTitleSpec();
        context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        // A fatal failure in SetUp keeps the test body from running, so no test works on a store
        // that could not be opened.
        ASSERT_TRUE(context->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")),
                                       Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
        // Anna, Bert and Carl become persons[0] to persons[2], and the tests rely on this order.
        // The shared last name leaves the first name to tell them apart.
        for (const char* first : {"Anna", "Bert", "Carl"}) {
            auto* person = dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get());
            person->setFirstName(QString::fromLatin1(first));
            person->setLastName(QStringLiteral("Lindqvist"));
            persons.append(BaseObjectRef(person));
        }
        // A bookmarked record of another entity never shows among a person's bookmarks.
        family = BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
        family->setIsBookmarked(true);
    }

    void TearDown() override
    {
        // The chooser may refer to a local variable of the test that has just ended, so it is
        // removed before anything else.
        Menu::setChooserForTesting({});
        SheetFixture::TearDown();
        // From here on the references to records go, and only then the context they came from.
        // Otherwise spec() would carry them past the end of the context.
        spec() = LargeTitleSpec();
        persons.clear();
        family = nullptr;
        context.reset();
    }

    // Shows a page whose first section is the large title, then the named sections.
    TestLargeTitle* showLargeTitle(const QStringList& more = {})
    {
        // The title is the first name in the list, which is why section 0 is returned. Each call
        // shows a new page, so a section pointer from an earlier call is out of date afterwards.
        delegate->classNames = QStringList{QStringLiteral("TestLargeTitle")} + more;
        show(newRootObject());
        return section<TestLargeTitle>(0);
    }

    BaseLargeTitleContentSubViewBookmarkHeaderView* noteOf(TestLargeTitle* title) const
    {
        // Null stands for three cases: no section, no header on the right, or a first header of
        // another kind. Tests can thus assert on the result without looking at the list.
        return title && !title->rightSideHeaderViews().isEmpty()
                   ? dynamic_cast<BaseLargeTitleContentSubViewBookmarkHeaderView*>(title->rightSideHeaderViews().first())
                   : nullptr;
    }

    BaseLargeTitleContentSubViewMediaHeaderView* mediaOf(TestLargeTitle* title) const
    {
        return title && !title->leftSideHeaderViews().isEmpty()
                   ? dynamic_cast<BaseLargeTitleContentSubViewMediaHeaderView*>(title->leftSideHeaderViews().first())
                   : nullptr;
    }

    // A picture medium of the record, from a file of the given size.
    void addPicture(BaseObject* record, QSize size)
    {
        const QString dir = QDir(Testing::testRoot()).filePath(QStringLiteral("in"));
        QDir().mkpath(dir);
        // Counts on through all tests of the process, so each picture gets its own file and a
        // second one does not overwrite the first.
        static int count = 0;
        const QString path = QDir(dir).filePath(QStringLiteral("portrait%1.png").arg(++count));
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(70, 110, 160));
        for (int y = size.height() / 4; y < size.height() * 3 / 4; ++y)
            for (int x = size.width() / 3; x < size.width() * 2 / 3; ++x) image.setPixelColor(x, y, QColor(230, 200, 160));
        // An ASSERT leaves only this helper, which therefore returns nothing; the calling test
        // goes on with the failure recorded.
        ASSERT_TRUE(image.save(path, "PNG"));
        ASSERT_TRUE(MediaContainer::createNewMediaWithPath(record, path));
    }

    // Presses the mouse in the middle of a view, as the window would deliver it.
    static void pressIn(Platform::View* view, Platform::EventType type = Platform::EventType::LeftMouseDown)
    {
        // The event carries window coordinates, for which the null view stands here. The handler
        // is then called directly; a type other than LeftMouseDown goes to mouseUp().
        const QPointF location = view->convertPointToView(view->bounds().center(), nullptr);
        const Platform::Event event =
            Platform::Event::mouseEvent(type, location, 0, 0, view->window(), 1);
        if (type == Platform::EventType::LeftMouseDown)
            view->mouseDown(event);
        else
            view->mouseUp(event);
    }

    // Declared before the references, so that it also outlives them when the members are destroyed
    // in reverse order.
    std::unique_ptr<Platform::ManagedObjectContext> context;
    QList<BaseObjectRef> persons;
    BaseObjectRef family;
};

TEST(LargeTitleGeometryTest, HeadersBandAndTitleFollowTheVisibleHeaders)
{
    LooseSection loose;
    TestLargeTitle& section = *loose.section;
    EXPECT_EQ(section.requiredHeightForWidth(600), 84) << "without headers the section is still 84 high";
    EXPECT_EQ(section.pageTopOverlapIfFirstContentSubView(), 0);
    EXPECT_EQ(section.rectForTitle(), QRectF(0, 24, 600, 32));

    FixedHeader* left = loose.add(QSizeF(100, 100), true);
    FixedHeader* right = loose.add(QSizeF(76, 100), false, 0.8f);
    section.alignHeaderViews();
    EXPECT_EQ(left->frame(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(right->frame(), QRectF(524, 0, 76, 100));
    // 600 - 100 - 76 = 424, beginning where the left header ends.
    EXPECT_EQ(section.spaceBetweenLeftAndRightHeaderViews(), QRectF(100, 0, 424, 100));
    EXPECT_EQ(section.maximumHeightOfHeaderViews(), 100);
    EXPECT_EQ(section.requiredHeightForWidth(600), 100);
    // The overlap comes with the headers, and the title moves down by the same 24, from y 24 to
    // 48.
    EXPECT_EQ(section.pageTopOverlapIfFirstContentSubView(), 24);

    // The wider header's inset on both sides; 12 points up for a subtitle.
    EXPECT_EQ(section.rectForTitle(), QRectF(100, 48, 400, 32));
    spec().subTitle = QStringLiteral("1901 – 1980");
    EXPECT_EQ(section.rectForTitle(), QRectF(100, 36, 400, 32));
    EXPECT_EQ(section.rectForSubTitle(), QRectF(100, 68, 400, 14));
    // This test has no fixture to reset spec(), so it has to empty the subtitle itself.
    spec().subTitle.clear();

    // Clips hang from the top edge of the (unflipped) header.
    EXPECT_EQ(left->paperClipView()->frame(), QRectF(77, 24, 23, 76));
    // A clip of width 23 sits at its fraction of the room left over: 1.0 × (100 - 23) = 77 on the
    // left header, 0.8 × (76 - 23) = 42.4 on the right one. The span from 42.4 to 65.4 widens to
    // 42 to 66, hence 24.
    EXPECT_EQ(right->paperClipView()->frame(), QRectF(42, 24, 24, 76)) << "integral rect of x 42.4";

    // A hidden header gives its room back but the overlap stays.
    left->setHidden(true);
    EXPECT_EQ(section.spaceBetweenLeftAndRightHeaderViews(), QRectF(0, 0, 524, 100));
    // Only the right header's 76 count now: 600 - 2 × 76 = 448. The y of 48 stays, as it goes with
    // the overlap.
    EXPECT_EQ(section.rectForTitle(), QRectF(76, 48, 448, 32));
    right->setHidden(true);
    EXPECT_EQ(section.requiredHeightForWidth(600), 84);
    // Hidden headers still in their lists keep the overlap, while the height goes by the visible
    // ones only.
    EXPECT_EQ(section.pageTopOverlapIfFirstContentSubView(), 24);

    // A removed header is no longer counted, though it remains a subview.
    right->setHidden(false);
    section.removeHeaderView(right);
    EXPECT_EQ(section.rightSideHeaderViews().size(), 0);
    EXPECT_EQ(right->superview(), &section);
    // The left header is still hidden and the right one is out of its list, so neither counts,
    // although the right one is visible.
    EXPECT_EQ(section.maximumHeightOfHeaderViews(), 0);
}

TEST(LargeTitleGeometryTest, TitleFontShrinksToFitButNotBelowTenPoints)
{
    const QFont full = BaseLargeTitleContentSubView::titleFontForTitle(QStringLiteral("Anna"), 400);
    ASSERT_DOUBLE_EQ(Platform::Fonts::pointSize(full), 26);
    auto widthAt26 = [&](const QString& text) { return VLDrawing_StringDrawingHelper::sizeOfString(text, full).width(); };
    // Adds letters until the title is at least as wide as asked, so it may end up to about a
    // letter wider. The expected sizes are therefore worked out from the measured width.
    auto titleOfWidth = [&](qreal width) {
        const QString letters = QStringLiteral("Lindqvist Sandström ");
        QString text;
        for (int i = 0; widthAt26(text) < width; ++i) text += letters.at(i % letters.size());
        return text;
    };

    struct Case {
        const char* what;
        QString title;
        qreal rectWidth;
        qreal expected;   // 0: 26 × rect width / title width, to a whole point as the fonts go
    };
    // In a rect of 400 a title of 900 gives 26 × 400 / 900, about 11.6. One of 1200 would give
    // 8.7, which is below the floor, so the font stays at 10.
    const QString about900 = titleOfWidth(900);
    const QString tooLong = titleOfWidth(1200);
    const QList<Case> cases = {
        {"fits", QStringLiteral("Anna Lindqvist"), 400, 26},
        {"exactly as wide as the rect", about900, widthAt26(about900), 26},
        {"about 900 wide in 400", about900, 400, 0},
        {"would need less than 10", tooLong, 400, 10},
        {"any title in a very narrow rect", QStringLiteral("Anna Lindqvist"), 20, 10},
    };
    for (const Case& c : cases) {
        // Rounding to the nearest whole point can move the size by half a point, which is the
        // tolerance used here.
        const qreal expected = c.expected > 0 ? c.expected : 26 * c.rectWidth / widthAt26(c.title);
        EXPECT_NEAR(Platform::Fonts::pointSize(BaseLargeTitleContentSubView::titleFontForTitle(c.title, c.rectWidth)), expected, 0.5)
            << c.what;
    }
    EXPECT_NEAR(26 * 400 / widthAt26(about900), 11.6, 0.2) << "the example size";
    // At the floor the title is still too wide for one line, so it wraps.
    const QFont floor = BaseLargeTitleContentSubView::titleFontForTitle(tooLong, 400);
    EXPECT_GT(VLDrawing_StringDrawingHelper::sizeOfString(tooLong, floor).width(), 400);
}

TEST_F(LargeTitleSectionTest, SectionBuildsTheHeadersItsObjectsAskFor)
{
    TestLargeTitle* plain = showLargeTitle();
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->leftSideHeaderViews().isEmpty());
    EXPECT_TRUE(plain->rightSideHeaderViews().isEmpty());
    EXPECT_EQ(plain->frame().height(), 84);

    spec().bookmark = persons[0];
    TestLargeTitle* noted = showLargeTitle();
    ASSERT_TRUE(noteOf(noted));
    EXPECT_TRUE(noted->leftSideHeaderViews().isEmpty());
    EXPECT_EQ(noted->frame().height(), 100);
    EXPECT_EQ(noted->frame().width(), 600);
    // The note stands at the right edge, 600 - 76 = 524, and its height of 100 takes the section
    // above the 84 it has without headers.
    EXPECT_EQ(noteOf(noted)->frame(), QRectF(524, 0, 76, 100));
    const float rotation = noteOf(noted)->noteRotation();
    EXPECT_GE(rotation, -5.0f);
    EXPECT_LT(rotation, 5.0f);
    EXPECT_EQ(noted->valueForKey(QStringLiteral("title")).toString(), QString());
}

// Which entries the note's menu offers, by the state of the object.
TEST_F(LargeTitleSectionTest, BookmarkMenuFollowsTheObjectsState)
{
    // A row sets three states of Anna and the bookmark of Bert, then names the expected keys of
    // the menu and the first names in its submenu. The bookmark and private entries name the
    // change they would make, so they are worded against the present state. The entry for the
    // start person is left out when Anna already is that person.
    struct Case {
        const char* what;
        bool bookmarked;
        bool startPerson;
        bool isPrivate;
        bool otherBookmarked;   // Bert bookmarked
        QStringList titles;
        QStringList bookmarks;   // first names
    };
    const QString none = text(QStringLiteral("_NoBookmarksFoundMenuItem"));
    const QList<Case> cases = {
        {"plain person", false, false, false, false,
         {"_AddBookmarkMenuItem", "_SetStartPersonMenuItem", "-", "_MarkAsPrivateMenuItem", "-", "_BookmarksMenuItem"}, {}},
        {"bookmarked", true, false, false, false,
         {"_RemoveBookmarkMenuItem", "_SetStartPersonMenuItem", "-", "_MarkAsPrivateMenuItem", "-", "_BookmarksMenuItem"}, {"Anna"}},
        {"start person", false, true, false, false,
         {"_AddBookmarkMenuItem", "-", "_MarkAsPrivateMenuItem", "-", "_BookmarksMenuItem"}, {}},
        {"private", false, false, true, false,
         {"_AddBookmarkMenuItem", "_SetStartPersonMenuItem", "-", "_MarkAsNotPrivateMenuItem", "-", "_BookmarksMenuItem"}, {}},
        {"another bookmarked", false, false, false, true,
         {"_AddBookmarkMenuItem", "_SetStartPersonMenuItem", "-", "_MarkAsPrivateMenuItem", "-", "_BookmarksMenuItem"}, {"Bert"}},
        {"everything", true, true, true, true,
         {"_RemoveBookmarkMenuItem", "-", "_MarkAsNotPrivateMenuItem", "-", "_BookmarksMenuItem"}, {"Anna", "Bert"}},
    };
    Person* anna = dynamic_cast<Person*>(persons[0].get());
    spec().bookmark = persons[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The records keep their state from row to row, so each row sets all the conditions, false
        // ones included.
        anna->setIsBookmarked(c.bookmarked);
        anna->setIsPrivate(c.isPrivate);
        persons[1]->setIsBookmarked(c.otherBookmarked);
        // When it is not Anna's turn the role goes to Carl, so that a row after one that made her
        // the start person takes it from her again.
        ContextAdditions::setStartPerson(*context, c.startPerson ? anna : persons[2].get());
        auto* note = noteOf(showLargeTitle());
        ASSERT_TRUE(note);
        EXPECT_EQ(note->notePictureName(),
                  c.startPerson ? QStringLiteral("EditSheetViewNoteRed.png") : QStringLiteral("EditSheetViewNote.png"));

        // The menu is held by a unique_ptr because bookmarkMenu() leaves it to the caller to
        // delete.
        std::unique_ptr<Menu> menu(note->bookmarkMenu());
        EXPECT_EQ(titlesOf(menu.get()), texts(c.titles));
        MenuItem* bookmarksItem = menu->itemWithTitle(text(QStringLiteral("_BookmarksMenuItem")));
        ASSERT_TRUE(bookmarksItem && bookmarksItem->submenu());
        EXPECT_FALSE(bookmarksItem->image().isNull());
        QStringList shown;
        QStringList expected;
        // First names are turned into the records' own descriptions, so the expectation follows
        // the wording the model gives.
        for (const QString& first : c.bookmarks)
            for (const BaseObjectRef& person : persons)
                if (dynamic_cast<Person*>(person.get())->firstName() == first) expected.append(person->objectDescription());
        for (const MenuItem* item : bookmarksItem->submenu()->items()) {
            shown.append(item->title());
            if (item->title() == none) {
                EXPECT_TRUE(item->action().isEmpty());
                continue;
            }
            EXPECT_EQ(item->action(), QStringLiteral("selectObject:"));
            EXPECT_EQ(item->target(), note);
            EXPECT_FALSE(item->image().isNull());
        }
        if (expected.isEmpty()) expected = QStringList{none};
        // Both lists are sorted, because the order of the bookmarks is not part of this check.
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

// A click opens the menu; what is chosen goes to the model, the note follows.
TEST_F(LargeTitleSectionTest, ChoicesInTheNotesMenuChangeTheModel)
{
    // The steps build on one another: the entry that removes the bookmark exists at the end only
    // because the first step set it.
    Person* anna = dynamic_cast<Person*>(persons[0].get());
    persons[1]->setIsBookmarked(true);
    spec().bookmark = persons[0];
    auto* note = noteOf(showLargeTitle());
    ASSERT_TRUE(note);

    QString pick;
    // The chooser reads pick by reference, so each step only changes the title to look for.
    // Top-level entries come first, then the submenus, where the bookmarks are; null means that
    // nothing was chosen.
    Menu::setChooserForTesting([&pick](Menu* menu) -> MenuItem* {
        if (MenuItem* item = menu->itemWithTitle(pick)) return item;
        for (MenuItem* item : menu->items())
            if (item->submenu())
                if (MenuItem* inner = item->submenu()->itemWithTitle(pick)) return inner;
        return nullptr;
    });

    pick = text(QStringLiteral("_AddBookmarkMenuItem"));
    int changes = note->observedChanges();
    // The chooser answers in place of an open menu, and the action has run when the press returns,
    // so the model can be checked on the next line.
    pressIn(note);
    EXPECT_TRUE(anna->isBookmarked());
    EXPECT_GT(note->observedChanges(), changes) << "the note redraws through its observation";

    pick = text(QStringLiteral("_MarkAsPrivateMenuItem"));
    pressIn(note);
    EXPECT_TRUE(anna->isPrivate());
    pick = text(QStringLiteral("_MarkAsNotPrivateMenuItem"));
    pressIn(note);
    EXPECT_FALSE(anna->isPrivate());

    pick = text(QStringLiteral("_SetStartPersonMenuItem"));
    changes = note->observedChanges();
    pressIn(note);
    EXPECT_EQ(ContextAdditions::startPerson(*context).get(), anna);
    EXPECT_GT(note->observedChanges(), changes);
    EXPECT_EQ(note->notePictureName(), QStringLiteral("EditSheetViewNoteRed.png"));

    pick = persons[1]->objectDescription();
    pressIn(note);
    // Bert's entry was found in the submenu; choosing it reaches the delegate as a request to
    // select his record.
    ASSERT_EQ(delegate->selectionRequests.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant(delegate->selectionRequests.first()), persons[1].get());

    pick = text(QStringLiteral("_RemoveBookmarkMenuItem"));
    pressIn(note);
    EXPECT_FALSE(anna->isBookmarked());
}

// The note darkens while the pointer is over it.
TEST_F(LargeTitleSectionTest, NoteFollowsThePointer)
{
    spec().bookmark = persons[0];
    auto* note = noteOf(showLargeTitle());
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->mouseIsInside());
    Platform::View::setCursorPositionForTesting(note->mapToGlobal(note->widgetPointFromBounds(note->bounds().center()).toPoint()));
    EXPECT_TRUE(note->mouseIsInside());
    Platform::View::setCursorPositionForTesting(note->mapToGlobal(QPoint(-40, -40)));
    EXPECT_FALSE(note->mouseIsInside());
    // The position is static and would otherwise stay for later tests, as TearDown does not reset
    // it.
    Platform::View::setCursorPositionForTesting(std::nullopt);
}

TEST_F(LargeTitleSectionTest, MediaHeaderShowsThePictureAndHidesWithoutOne)
{
    addPicture(persons[0].get(), QSize(300, 400));
    spec().media = persons[0];
    spec().title = QStringLiteral("Anna Lindqvist");
    // With 900 in between, the media section begins below the visible part, so that only scrolling
    // can bring it into view.
    sectionSpecs()[QStringLiteral("FlowA")].height = 900;
    sectionSpecs()[QStringLiteral("SharedEditSheetContentSubView_MediaContentView")].height = 120;
    TestLargeTitle* title = showLargeTitle({QStringLiteral("FlowA"), QStringLiteral("SharedEditSheetContentSubView_MediaContentView")});
    auto* media = mediaOf(title);
    ASSERT_TRUE(media);
    EXPECT_TRUE(noteOf(title) == nullptr);
    EXPECT_FALSE(media->isHidden());
    EXPECT_FALSE(media->image().isNull());
    EXPECT_LE(std::max(media->image().width(), media->image().height()), 128);
    EXPECT_EQ(media->frame(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(title->frame().height(), 100);
    EXPECT_EQ(title->rectForTitle(), QRectF(100, 48, 400, 32));
    // The picture fills the part below the page's edge, inset by 5; the clip
    // stands over its left part.
    const QRectF image = media->rectForImage();
    // 100 less the overlap of 24 leaves 76, and less 5 at the top and at the bottom 66.
    EXPECT_NEAR(image.height(), 66, 0.5);
    EXPECT_NEAR(image.center().x(), 50, 0.5);
    // A picture of 300 × 400 at height 66 is 49.5 wide and starts at about 25, so the clip sits at
    // 0.1 + 0.8 × 0.25, about 0.3.
    EXPECT_NEAR(media->percentageXPositionForPaperClip(), 0.1 + 0.8 * image.x() / 100, 1e-5);

    // A click scrolls the media section into view.
    auto* mediaSection = page()->subViewWithClass(QStringLiteral("SharedEditSheetContentSubView_MediaContentView"));
    ASSERT_TRUE(mediaSection);
    EXPECT_FALSE(page()->visibleRect().contains(mediaSection->frame()));
    pressIn(media, Platform::EventType::LeftMouseDown);
    pressIn(media, Platform::EventType::LeftMouseUp);
    EXPECT_TRUE(page()->visibleRect().contains(mediaSection->frame()));

    // Without a picture the header hides and the section shrinks to 84.
    const QList<MediaRelationRef> relations = MediaContainer::mediaRelations(persons[0].get());
    // Guards the first() below, which must not be called on an empty list.
    ASSERT_EQ(relations.size(), 1);
    MediaContainer::removeMediaRelation(persons[0].get(), relations.first().get());
    // Neither a new page nor a clock step comes between: the header follows the change of
    // relations by itself, and the section's height with it.
    EXPECT_TRUE(media->isHidden());
    EXPECT_EQ(title->frame().height(), 84) << "the page was asked to adjust";
    EXPECT_EQ(title->pageTopOverlapIfFirstContentSubView(), 24);
    // The hidden header gives back its 100 on each side, but the overlap stays and with it the y
    // of 48.
    EXPECT_EQ(title->rectForTitle(), QRectF(0, 48, 600, 32));
    EXPECT_EQ(media->percentageXPositionForPaperClip(), 0.0f);

    // Linking a picture brings it back.
    addPicture(persons[1].get(), QSize(400, 300));
    const QList<BaseMediaRef> bertsMedia = MediaContainer::allMedia(persons[1].get());
    ASSERT_EQ(bertsMedia.size(), 1);
    // The medium made for Bert is linked to Anna as well, so the header has to react to a relation
    // alone, without a new medium.
    MediaContainer::addMedia(persons[0].get(), bertsMedia.first().get());
    EXPECT_FALSE(media->isHidden());
    EXPECT_EQ(title->frame().height(), 100);
}

TEST_F(LargeTitleSectionTest, ClickingThePictureWithoutMediaSectionDoesNothing)
{
    addPicture(persons[0].get(), QSize(200, 200));
    spec().media = persons[0];
    TestLargeTitle* title = showLargeTitle({QStringLiteral("FlowA")});
    auto* media = mediaOf(title);
    ASSERT_TRUE(media);
    // The page has no section for the click to scroll to, so the visible rect must stay as it was.
    const QRectF before = page()->visibleRect();
    pressIn(media, Platform::EventType::LeftMouseUp);
    EXPECT_EQ(page()->visibleRect(), before);
}

// The whole head of a page, drawn: written as a PNG when
// ORVANTA_LARGE_TITLE_PNG names a file, so that it can be looked at.
TEST_F(LargeTitleSectionTest, DrawsTitleSubtitleNoteAndPicture)
{
    addPicture(persons[0].get(), QSize(300, 400));
    persons[0]->setIsBookmarked(true);
    persons[0]->setIsPrivate(true);
    ContextAdditions::setStartPerson(*context, persons[0].get());
    spec().bookmark = persons[0];
    spec().media = persons[0];
    // Too long for the room between the headers at 26 points, so the drawing also covers a
    // shrunken title, which the font check below confirms.
    spec().title = QStringLiteral("Anna Maria Elisabeth Lindqvist-Sandström af Granholm");
    spec().subTitle = QStringLiteral("* 12 March 1901 in Uppsala   † 4 June 1980 in Stockholm");
    TestLargeTitle* title = showLargeTitle({QStringLiteral("FlowA")});
    ASSERT_TRUE(title);
    // Both angles are fixed here, so the drawing does not depend on the ones the headers started
    // with.
    noteOf(title)->setNoteRotation(4);
    mediaOf(title)->setImageRotation(-3);
    const QImage picture = title->imageWithSubviews();
    ASSERT_EQ(picture.size(), QSize(600, 100));
    // Dark title text in its strip, grey subtitle text below it, and the
    // picture and the note drawn where their headers stand.
    auto darkestIn = [&picture](const QRectF& rect) {
        // Starts at white and keeps the lowest grey value. The rect is first cut to the picture,
        // as pixel() must not be asked for points outside; an empty rect yields 255. The loops
        // include bottom() and right(), which in QRect are the last row and column.
        int darkest = 255;
        const QRect r = rect.toAlignedRect().intersected(picture.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) darkest = std::min(darkest, qGray(picture.pixel(x, y)));
        return darkest;
    };
    EXPECT_LT(darkestIn(title->rectForTitle()), 80);
    const int subTitleInk = darkestIn(title->rectForSubTitle());
    EXPECT_GT(subTitleInk, 80);
    EXPECT_LT(subTitleInk, 200);
    EXPECT_LT(darkestIn(QRectF(40, 50, 20, 20)), 200) << "the picture";
    EXPECT_LT(darkestIn(QRectF(524, 60, 76, 30)), 200) << "the note";
    EXPECT_LT(Platform::Fonts::pointSize(BaseLargeTitleContentSubView::titleFontForTitle(spec().title, title->rectForTitle().width())), 26);
    // Failed EXPECT checks do not end the test, so the picture is written even when one above has
    // failed and the drawing needs a look.
    if (const QByteArray out = qgetenv("ORVANTA_LARGE_TITLE_PNG"); !out.isEmpty())
        picture.save(QString::fromLocal8Bit(out));
}

} // namespace LargeTitleSectionTestDetail

#include "LargeTitleSectionTest.moc"
