/*
 * Exercises a border bar that shows a person's relatives as tiles, placeholders and connecting
 * lines, together with the small buttons such a bar can hold. Tests build a bar through create(),
 * whose callback adds the sub-views, then send mouse events directly to the views and check
 * frames, colours, sent actions and notices. Bars stand alone in a unique_ptr or sit in the
 * fixture's window, whose view tree then holds them. Time is moved by hand with Testing::advance,
 * so fades, the click delay and delayed family notices happen just when a test steps past them.
 */
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/BorderBarViewButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/PersonConnectionBorderBarView.h"
#include "Classes/FunctionPanes/Edit/PersonEditWidget.h"
#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "OrvantaCore/TreeFixture.h"

namespace PersonConnectionBorderBarViewTestFile {

using Platform::Ref;

// A bar as the concrete ones are: it builds its tiles in buildContentViews
// and hears family changes.
class TestBar : public PersonConnectionBorderBarView {
    Q_OBJECT
public:
    // The callback replaces a subclass per test. The counter stays with the caller and has to
    // outlive the bar, which is why tests declare the int before the bar that writes to it.
    explicit TestBar(std::function<void(TestBar*)> build = {}, int* familyChanges = nullptr)
        : build_(std::move(build)), familyChanges_(familyChanges)
    {
    }
    // No test calls this itself. They count on it having run by the time they use the tiles that
    // the callback created and stored in captured variables.
    void buildContentViews() override
    {
        if (build_) build_(this);
    }
    void observedPersonFamilyDidChange() override
    {
        // Counting the calls, instead of setting a flag, is what lets a test tell one notice for a
        // burst of changes from several.
        if (familyChanges_) ++*familyChanges_;
    }

private:
    // May be empty, in which case the bar starts without sub-views and the test adds its own
    // later.
    std::function<void(TestBar*)> build_;
    // Not owned, and null when the test doesn't care about family changes.
    int* familyChanges_;
};

// Receives the sub-views' clicks.
class ClickTarget : public QObject {
    Q_OBJECT
public:
    // Reached by name from the action string "tileClicked:", where the colon stands for the sender
    // argument. It has to stay invokable, with this name and parameter, or the action finds
    // nothing to call. Keeping the senders in order shows both who sent and how often.
    Q_INVOKABLE void tileClicked(QObject* sender) { clicks.append(sender); }
    QList<QObject*> clicks;
};

// The pane behind the sheet: counts the bars it is asked for and the objects it is asked to edit.
class BarSheetDelegate : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {}; }
    // Only requests for the top bar are counted, which is enough to notice that the sheet rebuilds
    // its bars. Returning null gives the sheet no bar to show.
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override
    {
        ++barsAsked;
        return nullptr;
    }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Invokable and not an override, so it is found through Qt's meta-object data. Renaming it or
    // changing its parameters would still compile, but the request would no longer arrive.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }

    int barsAsked = 0;
    QVariantList editRequests;
};

// Tests give the point in the view's own coordinates, and the conversion lets one helper serve
// views at any depth. A point outside the view is allowed: x 130 on a tile 120 wide makes a
// release beside it.
Platform::Event mouseEventAt(Platform::EventType type, Platform::View* view, const QPointF& point)
{
    return Platform::Event::mouseEvent(type, view->convertPointToView(point, nullptr), 0, 0, view->window(), 1);
}

class PersonConnectionBorderBarViewTest : public TreeFixture {
protected:
    // Runs before each test, after the base fixture has set up the tree that person() and family()
    // insert into. The class registrations are therefore repeated and have to stand that.
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditClasses();
        // The pointer is nowhere near the views unless a test says so.
        Platform::View::setCursorPositionForTesting(QPoint(-10000, -10000));
    }

    // The window goes first, so its views are destroyed while the people and families they show
    // still exist. Clearing the pointer position keeps this test's setting from reaching later
    // tests in the same process.
    void TearDown() override
    {
        window.reset();
        Platform::View::setCursorPositionForTesting(std::nullopt);
        TreeFixture::TearDown();
    }

    // Inserts into the fixture's context, so the person belongs to the same tree as the families
    // and events of the test. Gender matters here because the tile colour depends on it.
    Ref<Person> person(const QString& first, bool female = false)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setIsFemale(female);
        return p;
    }

    // Starts with no partners and no children. Tests add these one at a time, since each addition
    // is a change that an observing bar may hear.
    FamilyRef family()
    {
        return FamilyRef(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
    }

    // The event is attached to the person first and filled in afterwards. An empty date is a valid
    // argument and gives an event that exists but is undated, which differs from having no event.
    static EventRef addEvent(Person* p, const char* key, const QString& date)
    {
        EventRef event = PersonDates::createNewPersonEvent(p);
        event->setEventKey(QLatin1String(key));
        event->setDate(date);
        return event;
    }

    // A shown window with an empty content view of that size.
    Platform::View* windowContent(const QSizeF& size)
    {
        // The window is kept in the fixture so that it lives until TearDown. Its content view is
        // replaced here, so views have to be added after this call.
        window = std::make_unique<Platform::Window>(size);
        window->setContentView(new Platform::View(QRectF(QPointF(), size)));
        window->makeKeyAndOrderFront();
        return window->contentView();
    }

    // A bar in a window, with one tile for p.
    PersonConnectionBorderBarViewSubView* tileInWindow(Person* p)
    {
        windowContent(QSizeF(400, 120));
        PersonConnectionBorderBarViewSubView* tile = nullptr;
        // The lambda captures the local tile by reference, so it must have run before this helper
        // returns the pointer. The bar is a raw pointer because the window's view tree takes it
        // over below.
        auto* bar = BaseEditSheetBorderBarView::create<TestBar>(nullptr, [&](TestBar* b) {
            tile = new PersonConnectionBorderBarViewSubView(p, PersonConnectionBorderBarViewSubView::RoleParent, b);
            tile->setFrame(QRectF(20, 10, 160, 50));
            // Constructing a sub-view with its bar is not enough: this call lists it in subViews()
            // and makes the bar its superview.
            b->addPersonConnectionBorderBarSubView(tile);
        });
        bar->setFrame(QRectF(0, 0, 400, 120));
        window->contentView()->addSubview(bar);
        return tile;
    }

    // Null in tests that need no window. TearDown destroys it.
    std::unique_ptr<Platform::Window> window;
};

} // namespace PersonConnectionBorderBarViewTestFile

using namespace PersonConnectionBorderBarViewTestFile;

// The height is the bottom edge of the union of the visible sub-views plus the bottom spacing, cut
// to a whole number. A bar without sub-views is 0 high, with no spacing added.
TEST_F(PersonConnectionBorderBarViewTest, HeightComesFromTheVisibleSubViewsAndTheBottomSpacing)
{
    struct Frame {
        QRectF rect;
        bool hidden;
    };
    struct Case {
        const char* name;
        QList<Frame> frames;
        qint64 bottomSpacing;
        qint64 expected;
    };
    // In the union row the bottoms are 5.5 + 40.7 = 46.2 and 20 + 30.6 = 50.6; the larger plus 8
    // is 58.6, cut to 58. The hidden frame 300 high plays no part. With all sub-views hidden the
    // spacing alone remains, giving 8. A frame without width or height is skipped in a union, but
    // when it is the only one its bottom counts: 30 + 0 + 2 = 32.
    const Case cases[] = {
        {"no sub-views", {}, 8, 0},
        {"all hidden", {{QRectF(0, 0, 50, 90), true}, {QRectF(10, 40, 50, 70), true}}, 8, 8},
        {"one visible", {{QRectF(10, 5, 80, 40), false}}, 2, 47},
        {"union of the visible, truncated",
         {{QRectF(10, 5.5, 80, 40.7), false}, {QRectF(100, 20, 50, 30.6), false}, {QRectF(0, 0, 10, 300), true}},
         8,
         58},
        {"a visible one above the others", {{QRectF(0, 30, 80, 40), false}, {QRectF(0, 0, 20, 10), false}}, 0, 70},
        {"a flat frame does not stretch the union",
         {{QRectF(0, 200, 50, 0), false}, {QRectF(0, 0, 20, 10), false}, {QRectF(0, 5, 0, 300), false}},
         0,
         10},
        {"a lone flat frame counts where it is", {{QRectF(0, 30, 40, 0), false}}, 2, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr, [&](TestBar* b) {
            for (const Frame& frame : c.frames) {
                auto* subView = new PersonConnectionBorderBarTextSubView(b);
                subView->setFrame(frame.rect);
                // Hidden sub-views stay listed in the bar, which is why the "all hidden" row
                // expects 8 while the empty row expects 0.
                subView->setHidden(frame.hidden);
                b->addPersonConnectionBorderBarSubView(subView);
            }
        }));
        bar->setBottomSpacing(c.bottomSpacing);
        // A bar button added the plain way never counts.
        auto* button = new BorderBarViewButton(QRectF(0, 0, 60, 500));
        bar->addSubview(button);
        // Two very different widths must give the same height, since the frames are fixed when the
        // bar is built and don't reflow.
        for (qint64 width : {100, 640}) EXPECT_EQ(bar->requiredHeightForWidth(width), c.expected) << width;
    }
}

TEST_F(PersonConnectionBorderBarViewTest, SubViewsAreListedOnceAndLeaveTheBarWhenRemoved)
{
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    bar->setBottomSpacing(2);
    // The lower sub-view is added first, so that list order and position on screen disagree and
    // the test can tell which one subViews() follows.
    auto* low = new PersonConnectionBorderBarTextSubView(bar.get());
    low->setFrame(QRectF(0, 50, 40, 40));
    auto* high = new PersonConnectionBorderBarTextSubView(bar.get());
    high->setFrame(QRectF(0, 0, 40, 20));
    bar->addPersonConnectionBorderBarSubView(low);
    bar->addPersonConnectionBorderBarSubView(high);
    // Adding a listed sub-view again neither duplicates it nor moves it to the end.
    bar->addPersonConnectionBorderBarSubView(low);
    EXPECT_EQ(bar->subViews(), (QList<BasePersonConnectionBorderBarViewSubView*>{low, high}));
    EXPECT_EQ(low->superview(), bar.get());
    // The lower sub-view ends at 50 + 40 = 90, plus spacing 2. Once it is removed the other one
    // decides: 20 + 2 = 22.
    EXPECT_EQ(bar->requiredHeightForWidth(100), 92);

    // A QPointer becomes null when its object is deleted, so the test can check both that the
    // sub-view survives the removal and that it is gone later.
    QPointer<PersonConnectionBorderBarTextSubView> removed(low);
    bar->removePersonConnectionBorderBarSubView(low);
    EXPECT_EQ(bar->subViews(), (QList<BasePersonConnectionBorderBarViewSubView*>{high}));
    EXPECT_EQ(bar->requiredHeightForWidth(100), 22);
    // Deletion is deferred so that a sub-view can be removed from inside its own event handler.
    // Until then it is already cut off from both superview and bar.
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->superview(), nullptr);
    EXPECT_EQ(removed->borderBarView(), nullptr);
    Testing::runUntilIdle();
    // Qt holds back deferred deletes until control returns to an event loop, and the test body has
    // none around it, so they are delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(removed) << "a removed sub-view is deleted after the event";

    // Sub-views outlive nothing of the bar: they lose their bar reference first.
    QPointer<PersonConnectionBorderBarTextSubView> kept(high);
    bar.reset();
    EXPECT_FALSE(kept);
}

// A birth without a date gives up its place, and a dated death then moves up to first. The second
// event is filled only when a dated birth comes before it.
TEST_F(PersonConnectionBorderBarViewTest, TileShowsBirthAndDeathOnlyWhenTheBirthHasADate)
{
    struct Case {
        const char* name;
        const char* birth;   // null: no birth event
        const char* death;   // null: no death event
        const char* first;   // the key of the first shown event, null for none
        const char* second;
    };
    // A null birth means no event at all, while an empty string means an event without a date.
    // Both rows with a death expect the same result, so the tile must treat the two alike.
    const Case cases[] = {
        {"dated birth and death", "3 MAR 1901", "7 JUN 1970", "_PersonEvent_Birth", "_PersonEvent_Death"},
        {"dated birth without death", "3 MAR 1901", nullptr, "_PersonEvent_Birth", nullptr},
        {"birth with empty date and a death", "", "7 JUN 1970", "_PersonEvent_Death", nullptr},
        {"birth with empty date and no death", "", nullptr, nullptr, nullptr},
        {"death alone", nullptr, "7 JUN 1970", "_PersonEvent_Death", nullptr},
        {"no events", nullptr, nullptr, nullptr, nullptr},
    };
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each person also gets a burial with a date, inserted before the others. A rule that took
        // the first dated event would pick it in every row, and even the "no events" row expects
        // nothing to be shown.
        Ref<Person> p = person(QStringLiteral("Ada"));
        // An undated burial before the death must not stand in for it.
        addEvent(p.get(), "_PersonEvent_Burial", QStringLiteral("9 JUN 1970"));
        // The null check keeps "no event" apart from "event with an empty date", because addEvent
        // would create an event in either case.
        if (c.birth) addEvent(p.get(), "_PersonEvent_Birth", QLatin1String(c.birth));
        if (c.death) addEvent(p.get(), "_PersonEvent_Death", QLatin1String(c.death));
        PersonConnectionBorderBarViewSubView tile(p.get(), PersonConnectionBorderBarViewSubView::RoleParent, bar.get());
        // Maps a missing event to an empty key. A null expected key also becomes an empty string,
        // so one comparison covers both shown and absent events.
        const auto keyOf = [](::Event* event) { return event ? event->eventKey() : QString(); };
        EXPECT_EQ(keyOf(tile.eventToDisplay()), QLatin1String(c.first));
        EXPECT_EQ(keyOf(tile.secondEventToDisplay()), QLatin1String(c.second));
    }
}

// dateRectsInContent lays out one or two date fields in a content rectangle at the given top. An
// empty second rectangle means that date is not drawn; the first is still there in the narrowest
// tile.
TEST_F(PersonConnectionBorderBarViewTest, DatesShareTheTileOrTheSecondIsDropped)
{
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    Ref<Person> p = person(QStringLiteral("Ada"));
    addEvent(p.get(), "_PersonEvent_Birth", QStringLiteral("3 MAR 1901"));
    addEvent(p.get(), "_PersonEvent_Death", QStringLiteral("7 JUN 1970"));
    PersonConnectionBorderBarViewSubView tile(p.get(), 0, bar.get());
    struct Case {
        const char* name;
        qreal tileWidth;
        bool both;
    };
    const Case cases[] = {
        {"wide tile", 320, true},
        {"narrow tile", 130, false},
        {"tiny tile", 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tile.setFrame(QRectF(0, 0, c.tileWidth, 50));
        const QRectF content = tile.contentRect();
        // The 21 is the top edge asked for, and both rectangles must come back with that y and a
        // height of 14.
        const auto rects = tile.dateRectsInContent(content, 21);
        ASSERT_FALSE(rects.first.isEmpty());
        EXPECT_DOUBLE_EQ(rects.first.y(), 21);
        EXPECT_DOUBLE_EQ(rects.first.height(), 14);
        // In the 50 wide tile the date text may need more room than there is, so the field has to
        // be limited to the content width.
        EXPECT_LE(rects.first.width(), content.width());
        if (c.both) {
            ASSERT_FALSE(rects.second.isEmpty());
            EXPECT_DOUBLE_EQ(rects.second.left() - rects.first.right(), 4);
            EXPECT_DOUBLE_EQ(rects.second.y(), 21);
            // The pair is centred as one block, from the left edge of the first to the right edge
            // of the second, including the gap of 4. Neither date is centred on its own.
            EXPECT_NEAR((rects.first.left() + rects.second.right()) / 2, content.center().x(), 1e-9);
        } else {
            EXPECT_TRUE(rects.second.isEmpty());
            EXPECT_NEAR(rects.first.center().x(), content.center().x(), 1e-9) << "the first alone is centred";
        }
    }

    // Hovering makes room for the small buttons, which may drop the second date.
    tile.setFrame(QRectF(0, 0, 320, 50));
    const auto both = tile.dateRectsInContent(tile.contentRect(), 0);
    // Measured in a tile with ample room, so it is the full width of both dates with their gap.
    // The next frame is made from it instead of a fixed number because text widths depend on the
    // font.
    const qreal bothWidth = both.second.right() - both.first.left();
    // The width is chosen close to the limit: both dates fit at rest, but the 12 taken away on
    // hover is more than the spare room, so the second one drops out.
    tile.setFrame(QRectF(0, 0, bothWidth + 20 + 6, 50));
    const QRectF resting = tile.contentRect();
    EXPECT_FALSE(tile.dateRectsInContent(resting, 0).second.isEmpty());
    // The content narrows as soon as the pointer enters, without the clock being moved, so the
    // layout does not wait for the buttons to fade in.
    tile.mouseEntered(Platform::Event());
    EXPECT_DOUBLE_EQ(tile.contentRect().width(), resting.width() - 12);
    // The room is taken from the right, where the buttons sit. The top left corner stays put.
    EXPECT_EQ(tile.contentRect().topLeft(), resting.topLeft());
    EXPECT_TRUE(tile.dateRectsInContent(tile.contentRect(), 0).second.isEmpty());
    tile.mouseExited(Platform::Event());
    EXPECT_EQ(tile.contentRect(), resting);
}

TEST_F(PersonConnectionBorderBarViewTest, PlaceholderWithoutTextDrawsNothing)
{
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    PlaceholderPersonConnectionBorderBarViewSubView placeholder(bar.get());
    placeholder.setFrame(QRectF(0, 0, 160, 50));
    // Renders the view into an image and counts pixels that aren't fully transparent, so even a
    // faint border would be noticed.
    const auto inkedPixels = [&] {
        const QImage image = placeholder.cacheDisplayInRect(placeholder.bounds());
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) ++inked;
        return inked;
    };
    EXPECT_EQ(inkedPixels(), 0) << "not even the border";
    // A null text set explicitly has to behave like text that was never set.
    placeholder.setText(QString());
    EXPECT_EQ(inkedPixels(), 0);
    placeholder.setText(QStringLiteral("Add mother"));
    // The exact count depends on font and rendering, so the bound only asks for clearly more than
    // a few stray pixels.
    EXPECT_GT(inkedPixels(), 200);
}

// The tile exists before the dates change, and the test never tells it to refresh. It must pick up
// a changed date itself, in both directions.
TEST_F(PersonConnectionBorderBarViewTest, TileFollowsThePersonsDates)
{
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    Ref<Person> p = person(QStringLiteral("Ada"));
    EventRef birth = addEvent(p.get(), "_PersonEvent_Birth", QString());
    EventRef death = addEvent(p.get(), "_PersonEvent_Death", QStringLiteral("1950"));
    PersonConnectionBorderBarViewSubView tile(p.get(), PersonConnectionBorderBarViewSubView::RoleChild, bar.get());
    // Compares the event objects rather than their keys, which proves that the tile hands out the
    // person's own events.
    EXPECT_EQ(tile.eventToDisplay(), death.get());
    EXPECT_EQ(tile.secondEventToDisplay(), nullptr);

    birth->setDate(QStringLiteral("1890"));
    EXPECT_EQ(tile.eventToDisplay(), birth.get());
    EXPECT_EQ(tile.secondEventToDisplay(), death.get());

    // Clearing the date must undo the earlier switch: the death returns to first place and the
    // second is empty again.
    birth->setDate(QString());
    EXPECT_EQ(tile.eventToDisplay(), death.get());
    EXPECT_EQ(tile.secondEventToDisplay(), nullptr);
}

// Partners get the plain colour of their gender. Children get that colour blended with the child
// colour at a fraction of 0.25, so sons and daughters still differ. A role outside the known ones
// gives an invalid colour and not a fallback.
TEST_F(PersonConnectionBorderBarViewTest, TileColourFollowsRoleAndGender)
{
    namespace Colors = Platform::Colors;
    const QColor man = CommonColorsHelper::manColor();
    const QColor woman = CommonColorsHelper::womanColor();
    const QColor child = CommonColorsHelper::childColor();
    // If both gender colours were equal, the rows could not show that gender matters, so the test
    // stops here.
    ASSERT_NE(man, woman);
    struct Case {
        const char* name;
        qint32 role;
        bool female;
        QColor expected;
    };
    const Case cases[] = {
        {"father", 0, false, man},
        {"mother", 0, true, woman},
        {"wife", 1, true, woman},
        {"son", 2, false, Colors::blendedColorWithFraction(man, 0.25, child)},
        {"daughter", 2, true, Colors::blendedColorWithFraction(woman, 0.25, child)},
        {"unknown role", 7, true, QColor()},
    };
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PersonConnectionBorderBarViewSubView tile(person(QStringLiteral("X"), c.female).get(), c.role, bar.get());
        EXPECT_EQ(tile.baseColor(), c.expected);
    }
}

// At rest the tile is at 0.8 opacity with its buttons fully transparent. Hovering brings all of
// them to 1, and leaving must restore the resting values exactly.
TEST_F(PersonConnectionBorderBarViewTest, HoverShowsTheTilesButtonsAndLeavingFadesBack)
{
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    PersonConnectionBorderBarViewSubView tile(person(QStringLiteral("Ada")).get(), 0, bar.get());
    EXPECT_DOUBLE_EQ(tile.alphaValue(), 0.8);
    ASSERT_TRUE(tile.quickEditButton());
    EXPECT_DOUBLE_EQ(tile.quickEditButton()->alphaValue(), 0);
    // The pop-up button does not exist until a menu is set, so callers have to allow for null. The
    // quick edit button is there from the start.
    EXPECT_EQ(tile.actionsPopUpButton(), nullptr) << "made on first use";
    EXPECT_EQ(tile.actionsMenu(), nullptr);

    auto* menu = new Platform::Menu(QStringLiteral("Actions"));
    tile.setActionsMenu(menu);
    ASSERT_TRUE(tile.actionsPopUpButton());
    EXPECT_EQ(tile.actionsMenu(), menu);
    EXPECT_DOUBLE_EQ(tile.actionsPopUpButton()->alphaValue(), 0);
    // Both buttons sit at the top right corner.
    EXPECT_EQ(tile.quickEditButton()->frame(), QRectF(84, 7, 12, 12));
    // It sits below the edit button with a gap of 2: 7 + 12 + 2 = 21.
    EXPECT_EQ(tile.actionsPopUpButton()->frame(), QRectF(84, 21, 12, 12));

    tile.mouseEntered(Platform::Event());
    // Steps well past the fade, so the checks see final values and not one in between.
    Testing::advance(1);
    EXPECT_TRUE(tile.mouseIsInside());
    EXPECT_DOUBLE_EQ(tile.alphaValue(), 1);
    EXPECT_DOUBLE_EQ(tile.quickEditButton()->alphaValue(), 1);
    EXPECT_DOUBLE_EQ(tile.actionsPopUpButton()->alphaValue(), 1);

    tile.mouseExited(Platform::Event());
    Testing::advance(1);
    EXPECT_FALSE(tile.mouseIsInside());
    EXPECT_DOUBLE_EQ(tile.alphaValue(), 0.8);
    EXPECT_DOUBLE_EQ(tile.quickEditButton()->alphaValue(), 0);
    EXPECT_DOUBLE_EQ(tile.actionsPopUpButton()->alphaValue(), 0);

    // A wider tile keeps its buttons at the right edge.
    tile.setFrame(QRectF(0, 0, 150, 50));
    // The buttons start 16 from the right edge: 150 - 16 = 134, just as 84 is 100 - 16 at the
    // tile's initial width.
    EXPECT_EQ(tile.quickEditButton()->frame(), QRectF(134, 7, 12, 12));

    // With real fades, leaving before the fade in has moved (a tile made
    // under the pointer and then placed elsewhere) still ends at rest.
    const bool immediate = Platform::Layer::animationsCompleteImmediately();
    // This setting is shared by all layers, so the old value is saved and put back. It is restored
    // before the checks below, and an ASSERT placed in between could return early and leave it
    // changed for later tests.
    Platform::Layer::setAnimationsCompleteImmediately(false);
    tile.mouseEntered(Platform::Event());
    // No time passes between entering and leaving, so the fade out starts while the opacities
    // still have their resting values.
    tile.mouseExited(Platform::Event());
    Testing::advance(1);
    Platform::Layer::setAnimationsCompleteImmediately(immediate);
    EXPECT_DOUBLE_EQ(tile.alphaValue(), 0.8);
    EXPECT_DOUBLE_EQ(tile.quickEditButton()->alphaValue(), 0);
    EXPECT_DOUBLE_EQ(tile.actionsPopUpButton()->alphaValue(), 0);
}

// While hovered the phase grows by 25 a second, counted from the first tick after entering. That
// tick only sets the starting time, and so it adds nothing.
TEST_F(PersonConnectionBorderBarViewTest, PlaceholderDashesMarchWhileHovered)
{
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    PlaceholderPersonConnectionBorderBarViewSubView placeholder(bar.get());
    placeholder.setText(QStringLiteral("Add father"));
    EXPECT_FALSE(placeholder.isAnimating());
    Testing::advance(1);
    EXPECT_FLOAT_EQ(placeholder.borderPhase(), 0) << "still while the pointer is elsewhere";

    placeholder.mouseEntered(Platform::Event());
    EXPECT_TRUE(placeholder.isAnimating());
    Testing::advance(0.05);
    EXPECT_FLOAT_EQ(placeholder.borderPhase(), 0) << "the first tick after entering adds nothing";
    Testing::advance(0.05);
    // 0.05 s at 25 a second is 1.25. The next 0.2 s add 5, which gives 6.25.
    EXPECT_NEAR(placeholder.borderPhase(), 1.25, 1e-4);
    Testing::advance(0.2);
    EXPECT_NEAR(placeholder.borderPhase(), 6.25, 1e-4);
    // A second entered notice (tracking areas renewed) does not start a second timer.
    placeholder.mouseEntered(Platform::Event());
    Testing::advance(0.05);
    // One timer adds 1.25 to 6.25. A second timer running beside it could push the phase further.
    EXPECT_NEAR(placeholder.borderPhase(), 7.5, 1e-4);

    placeholder.mouseExited(Platform::Event());
    EXPECT_FALSE(placeholder.isAnimating());
    Testing::advance(2);
    EXPECT_NEAR(placeholder.borderPhase(), 7.5, 1e-4);

    // Back again: the time spent outside is not made up for.
    placeholder.mouseEntered(Platform::Event());
    Testing::advance(0.05);
    // The phase carries on from where it stopped and does not restart at 0. The first tick after
    // coming back sets a new starting time, so the 2 s outside are left out.
    EXPECT_NEAR(placeholder.borderPhase(), 7.5, 1e-4);
    Testing::advance(0.1);
    // 0.1 s adds 2.5 to 7.5.
    EXPECT_NEAR(placeholder.borderPhase(), 10, 1e-4);
}

TEST_F(PersonConnectionBorderBarViewTest, PlaceholderDashPeriodDividesTheBorder)
{
    // The 32 by 32 size is the extreme case: inset by 4 it leaves 24 by 24, where corners of
    // radius 12 meet and the border is a full circle of about 75.4. The 211.5 width covers sizes
    // that aren't whole.
    for (const QSizeF size : {QSizeF(100, 100), QSizeF(160, 50), QSizeF(211.5, 43), QSizeF(32, 32), QSizeF(640, 70)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        // The border drawn: the bounds inset by 4, corners of radius 12.
        QPainterPath border;
        border.addRoundedRect(QRectF(QPointF(4, 4), size - QSizeF(8, 8)), 12, 12);
        const auto pattern = PlaceholderPersonConnectionBorderBarViewSubView::dashPatternForSize(size);
        // The path's corners are cubic curves, a little longer than true arcs.
        EXPECT_NEAR(pattern.perimeter, border.length(), 0.25);
        // The period has to divide the closed border evenly, otherwise a cut dash would show where
        // the path meets its start, and it would be visible as the dashes march.
        const double dashes = pattern.perimeter / pattern.period;
        EXPECT_NEAR(dashes, std::round(dashes), 1e-3) << "a whole number of dashes";
        // Fitting a whole number of dashes changes the period with the size, but it must stay from
        // 8 up to, not including, 16.
        EXPECT_GE(pattern.period, 8.0f);
        EXPECT_LT(pattern.period, 16.0f);
    }
}

// A tile ignores clicks during its first half second, so a click meant for what was there before
// doesn't hit a tile that has just appeared. Tests that expect a click to work must advance the
// clock first.
TEST_F(PersonConnectionBorderBarViewTest, ClicksWaitHalfASecondAfterTheTileWasMade)
{
    ClickTarget target;
    Ref<Person> ada = person(QStringLiteral("Ada"));
    windowContent(QSizeF(300, 100));
    PersonConnectionBorderBarViewSubView* tile = nullptr;
    PlaceholderPersonConnectionBorderBarViewSubView* placeholder = nullptr;
    auto* bar = BaseEditSheetBorderBarView::create<TestBar>(nullptr, [&](TestBar* b) {
        tile = new PersonConnectionBorderBarViewSubView(ada.get(), 0, b);
        tile->setFrame(QRectF(10, 10, 120, 50));
        placeholder = new PlaceholderPersonConnectionBorderBarViewSubView(b);
        placeholder->setFrame(QRectF(150, 10, 120, 50));
        b->addPersonConnectionBorderBarSubView(tile);
        b->addPersonConnectionBorderBarSubView(placeholder);
    });
    bar->setFrame(QRectF(0, 0, 300, 100));
    window->contentView()->addSubview(bar);
    // The casts give both entries the common base type, which the braced list needs for the loop
    // to compile.
    for (BasePersonConnectionBorderBarViewSubView* subView : {static_cast<BasePersonConnectionBorderBarViewSubView*>(tile),
                                                              static_cast<BasePersonConnectionBorderBarViewSubView*>(placeholder)}) {
        subView->setTarget(&target);
        subView->setAction(QStringLiteral("tileClicked:"));
    }
    // Sends press and release at the same point. For a point outside, this means the press was
    // outside too.
    const auto click = [](BasePersonConnectionBorderBarViewSubView* view, const QPointF& point) {
        view->mouseDown(mouseEventAt(Platform::EventType::LeftMouseDown, view, point));
        view->mouseUp(mouseEventAt(Platform::EventType::LeftMouseUp, view, point));
    };

    Testing::advance(0.4);
    click(tile, QPointF(60, 25));
    EXPECT_TRUE(target.clicks.isEmpty()) << "too young";

    // Now 0.4 + 0.2 = 0.6 s old, past the limit. The earlier click that came too soon must not be
    // delivered late either, as the list below holds just one click per view.
    Testing::advance(0.2);
    click(tile, QPointF(60, 25));
    // The point lies near a corner, outside the rounded border that is drawn, and still counts:
    // clicks go by the view's rectangle.
    click(placeholder, QPointF(5, 45));
    EXPECT_EQ(target.clicks, (QList<QObject*>{tile, placeholder}));
    EXPECT_FALSE(tile->mouseIsDownInside());

    // A release outside the tile does nothing.
    target.clicks.clear();
    // The tile is 120 wide, so x 130 is just beyond its right edge.
    click(tile, QPointF(130, 25));
    EXPECT_TRUE(target.clicks.isEmpty());

    // A left click ends an edit in progress in the window; a right click does not.
    auto* field = new Platform::TextField(window->contentView());
    field->setGeometry(0, 80, 100, 20);
    field->show();
    const auto editing = [&] { return window->firstResponder() == field; };
    ASSERT_TRUE(window->makeFirstResponder(field));
    // Confirms that the edit is really in progress. Without this the check after the click could
    // pass although nothing had been ended.
    ASSERT_TRUE(editing());
    click(placeholder, QPointF(5, 45));
    EXPECT_FALSE(editing());
    ASSERT_TRUE(window->makeFirstResponder(field));
    placeholder->rightMouseUp(mouseEventAt(Platform::EventType::RightMouseUp, placeholder, QPointF(5, 45)));
    EXPECT_TRUE(editing());
    target.clicks.clear();

    // The right click goes to its own target; the left action is not sent.
    tile->setRightMouseTarget(&target);
    tile->setRightMouseAction(QStringLiteral("tileClicked:"));
    // With the left target gone, the single click recorded below can only have come through the
    // right-mouse target and action.
    tile->setTarget(nullptr);
    tile->rightMouseDown(mouseEventAt(Platform::EventType::RightMouseDown, tile, QPointF(60, 25)));
    tile->rightMouseUp(mouseEventAt(Platform::EventType::RightMouseUp, tile, QPointF(60, 25)));
    EXPECT_EQ(target.clicks, (QList<QObject*>{tile}));
}

// The log line has to name both the target's class and the action, so that a misspelt action can
// be traced from the log.
TEST_F(PersonConnectionBorderBarViewTest, ClickOnATargetThatDoesNotAnswerIsLogged)
{
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    ClickTarget target;
    PlaceholderPersonConnectionBorderBarViewSubView placeholder(bar.get());
    placeholder.setTarget(&target);
    placeholder.setAction(QStringLiteral("addFather:"));
    // Takes the placeholder past its half-second wait. Otherwise the click would be dropped before
    // any target was looked up and nothing would be logged.
    Testing::advance(1);
    placeholder.mouseUp(mouseEventAt(Platform::EventType::LeftMouseUp, &placeholder, QPointF(50, 50)));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("ClickTarget")));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("addFather:")));
    EXPECT_TRUE(target.clicks.isEmpty());

    // Without a target nothing is sent and nothing is logged.
    Testing::clearCapturedLog();
    // A missing target is a normal state, unlike a target that can't answer, so it stays silent.
    placeholder.setTarget(nullptr);
    placeholder.mouseUp(mouseEventAt(Platform::EventType::LeftMouseUp, &placeholder, QPointF(50, 50)));
    EXPECT_TRUE(Testing::capturedLog().isEmpty());
}

// Family changes are collected and reported once, about 0.1 s later. This keeps a bar from being
// rebuilt for each step of an edit that touches several relations.
TEST_F(PersonConnectionBorderBarViewTest, BurstOfFamilyChangesIsOneNotice)
{
    struct Case {
        const char* name;
        std::function<void(Person* observed, Family* existing)> change;
        int expected;
    };
    // The first row starts with a family the bar has not seen, which becomes relevant when the
    // observed person joins it. The last row changes a family the person is not part of and must
    // stay silent.
    const Case cases[] = {
        {"a new family gets a partner and a child",
         [this](Person* observed, Family*) {
             FamilyRef f = family();
             f->setMan(observed);
             f->setWoman(person(QStringLiteral("Wife"), true).get());
             f->addChildToFamily(person(QStringLiteral("Child")).get());
         },
         1},
        {"the shown family gets a partner and two children",
         [this](Person*, Family* existing) {
             existing->setWoman(person(QStringLiteral("Mother"), true).get());
             existing->addChildToFamily(person(QStringLiteral("Brother")).get());
             existing->addChildToFamily(person(QStringLiteral("Sister"), true).get());
         },
         1},
        {"a family of others", [this](Person*, Family*) {
             FamilyRef f = family();
             f->setMan(person(QStringLiteral("Stranger")).get());
             f->addChildToFamily(person(QStringLiteral("Other")).get());
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Person> observed = person(QStringLiteral("Ada"), true);
        FamilyRef parents = family();
        parents->setMan(person(QStringLiteral("Father")).get());
        parents->addChildToFamily(observed.get());
        // Declared inside the loop and before the bar, so each row counts from 0 and the counter
        // outlives the bar that points to it.
        int notices = 0;
        std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(
            nullptr, [&](TestBar* b) { b->observeAllFamiliesOfPersonForChanges(observed.get()); }, &notices));
        // Asking twice observes nothing twice.
        bar->observeAllFamiliesOfPersonForChanges(observed.get());
        // Asking a second time must leave a single entry, otherwise one change could be reported
        // twice.
        EXPECT_EQ(bar->familiesCurrentlyObserved(), (QList<FamilyRef>{parents}));

        c.change(observed.get(), parents.get());
        // Checked at 0.09 s and then at 0.11 s, on either side of the 0.1 s delay. The further
        // second shows that no late notice follows.
        Testing::advance(0.09);
        EXPECT_EQ(notices, 0) << "not before 0.1 s";
        Testing::advance(0.02);
        EXPECT_EQ(notices, c.expected);
        Testing::advance(1);
        EXPECT_EQ(notices, c.expected);

        // A later change is a new burst.
        if (c.expected) {
            // The family being changed was already observed before the first notice, so this also
            // shows that sending a notice does not end the observing.
            parents->addChildToFamily(person(QStringLiteral("Late")).get());
            Testing::advance(0.2);
            EXPECT_EQ(notices, 2);
        }
    }
}

// A pending notice must be dropped when the bar is destroyed or stops observing, since it would
// otherwise run on a deleted bar or one that no longer wants it.
TEST_F(PersonConnectionBorderBarViewTest, NoFamilyNoticeAfterTheBarIsGoneOrStoppedObserving)
{
    Ref<Person> observed = person(QStringLiteral("Ada"), true);
    FamilyRef parents = family();
    parents->addChildToFamily(observed.get());
    int notices = 0;
    // The three bars share one counter, so the single check at the end covers all the situations.
    const auto makeBar = [&] {
        return std::unique_ptr<TestBar>(BaseEditSheetBorderBarView::create<TestBar>(
            nullptr, [&](TestBar* b) { b->observeAllFamiliesOfPersonForChanges(observed.get()); }, &notices));
    };

    // Gone with a notice pending.
    auto bar = makeBar();
    parents->setMan(person(QStringLiteral("Father")).get());
    bar.reset();
    // Far longer than the 0.1 s delay, so a notice that had survived the bar would arrive here.
    Testing::advance(1);
    // Gone before any change.
    bar = makeBar();
    bar.reset();
    parents->setWoman(person(QStringLiteral("Mother"), true).get());
    Testing::advance(1);
    // Stopped observing with a notice pending.
    bar = makeBar();
    parents->addChildToFamily(person(QStringLiteral("Brother")).get());
    // Has to drop the observed families and persons and also the notice already waiting from the
    // line above.
    bar->removeAllObservers();
    EXPECT_TRUE(bar->familiesCurrentlyObserved().isEmpty());
    EXPECT_TRUE(bar->personsCurrentlyObserved().isEmpty());
    // Joining a new family would be reported if the person were still observed.
    FamilyRef own = family();
    own->setWoman(observed.get());
    Testing::advance(1);
    EXPECT_EQ(notices, 0);
}

// Points are rounded to whole coordinates as they are added. The frame encloses them with a margin
// of 2 at the left and top and 3 at the right and bottom, which leaves room for the line of width
// 3.
TEST_F(PersonConnectionBorderBarViewTest, ConnectionPointsAreRoundedAndTheFrameFitsThem)
{
    struct Case {
        const char* name;
        QList<std::optional<QPointF>> added;   // empty optional: a break
        QList<std::optional<QPointF>> kept;
        QRectF frame;
    };
    // For "one line", 80.5 rounds to 81 and 20.49 to 20, so the points span x 10 to 81 and y 20 to
    // 21. The frame starts at 8, 18 and ends at 84, 24, which makes it 76 by 6. A break is kept in
    // the list as an empty entry, so the two lines share one frame without being joined.
    const Case cases[] = {
        {"one line",
         {QPointF(10.4, 20.6), QPointF(80.5, 20.49)},
         {QPointF(10, 21), QPointF(81, 20)},
         QRectF(8, 18, 76, 6)},
        {"two lines",
         {QPointF(10, 10), QPointF(10, 40), std::nullopt, QPointF(50, 40), QPointF(50.2, 60.7)},
         {QPointF(10, 10), QPointF(10, 40), std::nullopt, QPointF(50, 40), QPointF(50, 61)},
         QRectF(8, 8, 45, 56)},
        {"negative coordinates", {QPointF(-3.6, -0.4)}, {QPointF(-4, -0.0)}, QRectF(-6, -2, 5, 5)},
    };
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* connection = new ConnectionPersonConnectionBorderBarViewSubView(bar.get());
        bar->addPersonConnectionBorderBarSubView(connection);
        EXPECT_TRUE(connection->isHidden()) << "a new connection is hidden";
        EXPECT_FLOAT_EQ(connection->lineWidth(), 3);
        // An empty entry stands for addNewStartPoint(): the next point then starts a separate
        // line.
        for (const std::optional<QPointF>& point : c.added) {
            if (point)
                connection->addPoint(*point);
            else
                connection->addNewStartPoint();
        }
        EXPECT_EQ(connection->points(), c.kept);
        // Adding points alone does not show the connection. This call sets the frame and makes it
        // visible.
        connection->adjustFrameToPoints();
        EXPECT_FALSE(connection->isHidden());
        EXPECT_EQ(connection->frame(), c.frame);

        // Without points it hides and keeps its frame.
        connection->flushAllPoints();
        connection->adjustFrameToPoints();
        EXPECT_TRUE(connection->isHidden());
        EXPECT_EQ(connection->frame(), c.frame);
        bar->removePersonConnectionBorderBarSubView(connection);
    }
}

// The popover is the tile's default answer to a right click, and a tile refers to one popover at a
// time. The test follows it through opening, replacing, closing and giving way to a custom
// right-click action.
TEST_F(PersonConnectionBorderBarViewTest, RightClickOpensTheQuickEditPopoverAndASecondReplacesIt)
{
    Ref<Person> ada = person(QStringLiteral("Ada"), true);
    PersonConnectionBorderBarViewSubView* tile = tileInWindow(ada.get());
    // Passes the half second in which a new tile ignores clicks.
    Testing::advance(1);

    tile->rightMouseDown(mouseEventAt(Platform::EventType::RightMouseDown, tile, QPointF(40, 25)));
    tile->rightMouseUp(mouseEventAt(Platform::EventType::RightMouseUp, tile, QPointF(40, 25)));
    // Held weakly, because the tile may delete the widget once a second one replaces it.
    QPointer<PersonEditWidget> first = tile->currentPersonEditWidget();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->person(), ada.get());
    EXPECT_EQ(first->baseTabbedEditWidgetDelegate(), tile);
    EXPECT_TRUE(first->isOpen());
    EXPECT_EQ(first->attachedToView(), tile);

    // Called while the first popover is still open, which is the case that must not leave two of
    // them up.
    tile->openPersonEditWidget(nullptr);
    QPointer<PersonEditWidget> second = tile->currentPersonEditWidget();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    EXPECT_TRUE(second->isOpen());
    Testing::runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Accepts a popover that is closed or already deleted, since the QPointer is null in the
    // latter case.
    EXPECT_TRUE(!first || !first->isOpen()) << "the first popover closed";

    // Closing the popover itself forgets it.
    second->close();
    // The tile must clear its pointer when the widget closes by itself, or later callers would get
    // a popover that is no longer shown.
    EXPECT_EQ(tile->currentPersonEditWidget(), nullptr);

    // The small edit button opens it as well.
    BorderlessImageButton* editButton = tile->quickEditButton();
    editButton->mouseDown(mouseEventAt(Platform::EventType::LeftMouseDown, editButton, QPointF(6, 6)));
    editButton->mouseUp(mouseEventAt(Platform::EventType::LeftMouseUp, editButton, QPointF(6, 6)));
    ASSERT_TRUE(tile->currentPersonEditWidget());
    EXPECT_TRUE(tile->currentPersonEditWidget()->isOpen());
    tile->currentPersonEditWidget()->close();
    EXPECT_EQ(tile->currentPersonEditWidget(), nullptr);

    // A bar that gives the tile its own right-click action gets the click instead.
    ClickTarget target;
    tile->setRightMouseTarget(&target);
    tile->setRightMouseAction(QStringLiteral("tileClicked:"));
    // With a right-mouse target and action set, the same release that opened the popover before
    // now sends the action and opens nothing.
    tile->rightMouseUp(mouseEventAt(Platform::EventType::RightMouseUp, tile, QPointF(40, 25)));
    EXPECT_EQ(tile->currentPersonEditWidget(), nullptr);
    EXPECT_EQ(target.clicks, (QList<QObject*>{tile}));
}

// The tile acts as the popover's delegate and passes its requests through the bar to the sheet,
// which asks its own delegate to edit the object. After a deletion the sheet asks for its bars
// again, as the tile may show a person who is gone.
TEST_F(PersonConnectionBorderBarViewTest, QuickEditRequestsGoToTheSheet)
{
    // Declared before the sheet that refers to it, with the bar after both, so they are destroyed
    // in the reverse order.
    BarSheetDelegate delegate;
    EditSheetView sheet(QRectF(0, 0, 400, 300));
    sheet.setEditSheetViewDelegate(&delegate);
    Ref<Person> ada = person(QStringLiteral("Ada"), true);
    std::unique_ptr<TestBar> bar(BaseEditSheetBorderBarView::create<TestBar>(&sheet));
    PersonConnectionBorderBarViewSubView tile(ada.get(), 0, bar.get());
    PersonEditWidget widget(ada.get());

    tile.baseTabbedEditWidgetRequestsEditForObject(&widget, Platform::toVariant(ada));
    ASSERT_EQ(delegate.editRequests.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant(delegate.editRequests.first()), ada.get());

    // The sheet may already have asked for bars while it was set up, so the test compares with
    // this count and not with 0.
    const int asked = delegate.barsAsked;
    tile.baseTabbedEditWidgetDidDeleteObject(&widget, Platform::toVariant(ada));
    EXPECT_GT(delegate.barsAsked, asked) << "the sheet asked for new bars";

    // The tile lets its popover fade it back.
    EXPECT_TRUE(tile.ignoreButtonFadingFromFloatingWidgets(&widget));
}

// A bar button has no waiting time after it is made: the test never moves the clock and the click
// still works. It sends on release, and only if the release is inside.
TEST_F(PersonConnectionBorderBarViewTest, BarButtonSendsItsActionOnAReleaseInside)
{
    windowContent(QSizeF(300, 100));
    ClickTarget target;
    auto* button = new BorderBarViewButton(QRectF(20, 20, 80, 18));
    button->setTitle(QStringLiteral("Add"));
    button->setTarget(&target);
    button->setAction(QStringLiteral("tileClicked:"));
    window->contentView()->addSubview(button);

    button->mouseDown(mouseEventAt(Platform::EventType::LeftMouseDown, button, QPointF(10, 9)));
    EXPECT_TRUE(button->mouseIsDown());
    // The button is 80 wide, so x 120 is outside. The press is still cleared, otherwise the button
    // would stay drawn as held down.
    button->mouseUp(mouseEventAt(Platform::EventType::LeftMouseUp, button, QPointF(120, 9)));
    EXPECT_TRUE(target.clicks.isEmpty()) << "released outside";
    EXPECT_FALSE(button->mouseIsDown());
    button->mouseDown(mouseEventAt(Platform::EventType::LeftMouseDown, button, QPointF(10, 9)));
    button->mouseUp(mouseEventAt(Platform::EventType::LeftMouseUp, button, QPointF(10, 9)));
    EXPECT_EQ(target.clicks, (QList<QObject*>{button}));

    // A target that does not answer gets nothing.
    button->setAction(QStringLiteral("noSuchAction:"));
    button->mouseUp(mouseEventAt(Platform::EventType::LeftMouseUp, button, QPointF(10, 9)));
    EXPECT_EQ(target.clicks.size(), 1);

    EXPECT_DOUBLE_EQ(button->requiredSize().height(), 18);
    const qreal shortWidth = button->requiredSize().width();
    button->setTitle(QStringLiteral("Add a much longer title"));
    // The needed width follows the title. The margin of 40 avoids an exact number that would
    // depend on the font.
    EXPECT_GT(button->requiredSize().width(), shortWidth + 40);
}

// Unlike the plain bar button, this one acts on the press: the menu is shown, an item chosen and
// its action sent before mouseDown returns.
TEST_F(PersonConnectionBorderBarViewTest, PopUpBarButtonShowsItsMenuOnThePress)
{
    windowContent(QSizeF(300, 100));
    ClickTarget target;
    auto* button = new BorderBarViewPopUpButton(QRectF(20, 20, 80, 18));
    window->contentView()->addSubview(button);
    auto* menu = new Platform::Menu(QStringLiteral("Options"));
    Platform::MenuItem* item = menu->addItemWithTitle(QStringLiteral("Show more"), QStringLiteral("tileClicked:"));
    item->setTarget(&target);
    button->setMenu(menu);

    QList<Platform::Menu*> shown;
    bool pressedWhileShown = false;
    // Stands in for the user's choice. It notes the button's state while the menu is up, because
    // by the time mouseDown returns the button is already released.
    Platform::Menu::setChooserForTesting([&](Platform::Menu* m) {
        shown.append(m);
        pressedWhileShown = button->mouseIsDown();
        return m->itemAtIndex(0);
    });
    button->mouseDown(mouseEventAt(Platform::EventType::LeftMouseDown, button, QPointF(10, 9)));
    // The chooser is shared and captures locals of this test by reference, so it has to be taken
    // out again before they go.
    Platform::Menu::setChooserForTesting({});
    EXPECT_EQ(shown, (QList<Platform::Menu*>{menu}));
    EXPECT_TRUE(pressedWhileShown);
    EXPECT_FALSE(button->mouseIsDown());
    // The sender is the menu item, not the button.
    EXPECT_EQ(target.clicks, (QList<QObject*>{item}));

    // Without a menu a press shows nothing.
    button->setMenu(nullptr);
    shown.clear();
    // Installed again so that a menu shown by mistake would be recorded in the list instead of
    // waiting for a user.
    Platform::Menu::setChooserForTesting([&](Platform::Menu* m) {
        shown.append(m);
        return nullptr;
    });
    button->mouseDown(mouseEventAt(Platform::EventType::LeftMouseDown, button, QPointF(10, 9)));
    Platform::Menu::setChooserForTesting({});
    EXPECT_TRUE(shown.isEmpty());
}

#include "PersonConnectionBorderBarViewTest.moc"
