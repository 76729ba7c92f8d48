/*
 * Checks the layer geometry, stacking, count badges, redraws and painted result of the main
 * window's functions sidebar. The fixture writes the tint colours to the user defaults, builds a
 * sidebar, fills it with categories and items, and only then has the tab layers built. Selecting a
 * category and flushing the pending update produces the item area and its rows, which the tests
 * read straight from the layer tree. Coordinates run upwards from the bottom edge, so content
 * pinned to the top moves when the height changes. Badge delays and flashes are stepped with
 * Testing::advance, and the last two tests examine rendered pixels.
 */
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MainWindowFunctionsListLayers.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Window.h"

#include "tests/support/TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using Platform::Layer;
using Platform::UserDefaults;

namespace MainWindowFunctionsListLayersTest {

// Reads a pixel by sidebar coordinates. QImage counts rows from the top, so y is flipped: in an
// image 600 high, y 50 reads row 549. Fractions are cut off, so 0.5 means the outermost column or
// the bottom row.
QColor at(const QImage& image, qreal x, qreal y) // y up
{
    return image.pixelColor(int(x), image.height() - 1 - int(y));
}

class MainWindowFunctionsListLayersTest : public ::testing::Test {
protected:
    // Writes the colours afresh for each test, because the categories refer to them only by key
    // and the redraw test overwrites two of them.
    void SetUp() override
    {
        Platform::Transaction::reset();
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        defaults->setObject(QStringLiteral("#FF2F6FD0"), QStringLiteral("editFunctionTintColor"));
        defaults->setObject(QStringLiteral("#FF2FA05A"), QStringLiteral("chartsFunctionTintColor"));
        defaults->setObject(QStringLiteral("#FFD0782F"), QStringLiteral("reportsFunctionTintColor"));
    }

    // The badge test makes German the default locale, and that setting is shared by the whole
    // process, so it goes back to C here whichever test ran.
    void TearDown() override
    {
        sidebar.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Calling this again destroys the previous sidebar, so pointers taken from it must be fetched
    // anew. makeStandardSidebar reassigns all the fixture's category and item pointers for that
    // reason.
    void makeSidebar(qreal width = 220, qreal height = 600)
    {
        sidebar = std::make_unique<MainWindowFunctionsList>(QRectF(0, 0, width, height));
    }

    // Needs a sidebar from makeSidebar. The tab layer does not come from here:
    // buildCategoriesSelectionLayers has to run once the categories are in place, before tab() is
    // used.
    MainWindowFunctionsListCategory* addCategory(const QString& name, const QString& identifier, const QString& colorKey)
    {
        auto* category = new MainWindowFunctionsListCategory(sidebar.get());
        category->setDisplayName(name);
        category->setIdentifier(identifier);
        category->setKeyForColorStringInUserDefaults(colorKey);
        sidebar->addCategoryForTesting(category);
        return category;
    }

    // The height is what the row will occupy in the stack, so a value other than 32 shifts every
    // row added after it.
    MainWindowFunctionsListItem* addItem(MainWindowFunctionsListCategory* category, const QString& name,
                                         const QString& identifier, const QString& icon, qint32 height = 32)
    {
        auto* item = new MainWindowFunctionsListItem(category);
        item->setDisplayName(name);
        item->setFunctionIdentifier(identifier);
        item->setIcon(Platform::Images::imageNamed(icon));
        item->setProposedHeight(height);
        category->addItem(item);
        return item;
    }

    // Two categories, the first with four functions (the second a report row
    // of 30 points), the second with one.
    void makeStandardSidebar(qreal width = 220, qreal height = 600)
    {
        makeSidebar(width, height);
        edit = addCategory(QStringLiteral("Edit"), QStringLiteral("editCategory"), QStringLiteral("editFunctionTintColor"));
        view = addCategory(QStringLiteral("Charts and Diagrams of the Family"), QStringLiteral("viewCategory"),
                           QStringLiteral("chartsFunctionTintColor"));
        persons = addItem(edit, QStringLiteral("Persons"), QStringLiteral("EditPersonSheet"), QStringLiteral("EditPersonMaskIcon"));
        families = addItem(edit, QStringLiteral("Families"), QStringLiteral("EditFamilySheet"),
                           QStringLiteral("EditFamilyMaskIcon"), 30);
        places = addItem(edit, QStringLiteral("Places"), QStringLiteral("EditPlaceSheet"), QStringLiteral("EditPlaceMaskIcon"));
        sources = addItem(edit, QStringLiteral("Sources"), QStringLiteral("EditSourceSheet"), QStringLiteral("EditSourceMaskIcon"));
        tree = addItem(view, QStringLiteral("Tree"), QStringLiteral("TreeDiagram"), QStringLiteral("TreeDiagramMaskIcon"));
        // Comes after the last category, since a tab's position and its first or last state depend
        // on the whole list. The collapse button follows because it sits in the empty space left
        // below the tabs.
        sidebar->buildCategoriesSelectionLayers();
        sidebar->updateCollapseButton();
    }

    // Selects and then flushes, so that a test can check the layers straight afterwards instead of
    // waiting for the pending update. A null item chooses the category without highlighting any
    // row.
    void select(MainWindowFunctionsListItem* item, MainWindowFunctionsListCategory* category)
    {
        sidebar->setSelectedItem(item, category);
        sidebar->flushPendingLayerUpdate();
    }

    static MainWindowFunctionsListCategoryLayer* tab(MainWindowFunctionsListCategory* category)
    {
        return category->existingCategoryLayer();
    }

    // Owns the sidebar. The raw pointers below refer to objects built for it and are not to be
    // used after it is reset or replaced.
    std::unique_ptr<MainWindowFunctionsList> sidebar;
    MainWindowFunctionsListCategory* edit = nullptr;
    MainWindowFunctionsListCategory* view = nullptr;
    MainWindowFunctionsListItem* persons = nullptr;
    MainWindowFunctionsListItem* families = nullptr;
    MainWindowFunctionsListItem* places = nullptr;
    MainWindowFunctionsListItem* sources = nullptr;
    MainWindowFunctionsListItem* tree = nullptr;
};

// Works out each frame from the strip height, the 6 point margin at both ends of a tab and the 12
// point overlap, then compares it with the layers.
TEST_F(MainWindowFunctionsListLayersTest, TabsAreStackedFromTheTopAndOverlapByTwelvePoints)
{
    makeStandardSidebar();
    EXPECT_EQ(sidebar->rectForCategoriesSelection(), QRectF(0, 0, 32, 600));
    EXPECT_EQ(sidebar->rectForCategoryListItems(), QRectF(32, 0, 188, 600));
    EXPECT_EQ(sidebar->categoriesContainerLayer()->frame(), QRectF(0, 0, 32, 600));

    // A short name gets the minimum; a long one its text plus 60.
    const double longText = VLDrawing_StringDrawingHelper::sizeOfString(view->displayName(),
                                                                        Platform::Fonts::boldSystemFontOfSize(13)).width();
    ASSERT_GT(longText, 60);
    EXPECT_EQ(tab(edit)->requiredHeight(), 120);
    // The sum is cut to whole points: a text 210.6 wide gives a tab 270 high. The assertion above
    // makes sure the text is long enough to exceed the minimum of 120, otherwise this would not
    // test the long case.
    EXPECT_EQ(tab(view)->requiredHeight(), qint64(longText + 60));
    const double second = double(tab(view)->requiredHeight());

    // The first tab's upper margin lies above the strip; the bodies meet.
    EXPECT_EQ(tab(edit)->frame(), QRectF(0, 606 - 120, 32, 120));
    // The first tab spans 486 to 606 and the second ends at 498, so they share 486 to 498. Taking
    // 6 points off each leaves both bodies meeting at 492.
    EXPECT_EQ(tab(view)->frame(), QRectF(0, 606 - 120 + 12 - second, 32, second));
    // QRectF calls the smaller y top(), which with y upwards is the lower edge. This therefore
    // compares the lower edge of the first body with the upper edge of the second.
    EXPECT_EQ(MainWindowFunctionsListCategoryLayer::boundsForTabInBounds(tab(edit)->frame()).top(),
              MainWindowFunctionsListCategoryLayer::boundsForTabInBounds(tab(view)->frame()).bottom());
    EXPECT_TRUE(tab(edit)->isFirstCategory());
    EXPECT_FALSE(tab(edit)->isLastCategory());
    EXPECT_TRUE(tab(view)->isLastCategory());
    EXPECT_EQ(tab(edit)->contentLayer()->frame(), QRectF(0, 0, 32, 120));

    // Hovering redraws the tab lighter.
    tab(view)->contentLayer()->display();
    EXPECT_TRUE(tab(view)->mouseEntered());
    EXPECT_TRUE(tab(view)->mouseIsInside());
    // The display() call before the hover cleared this flag, so it can only be set again by the
    // mouse entering.
    EXPECT_TRUE(tab(view)->contentLayer()->needsDisplay());
    EXPECT_TRUE(tab(view)->mouseExited());
    EXPECT_FALSE(tab(view)->mouseIsInside());

    // The empty space reaches from the bottom up to the last tab's drawn edge.
    const double lastBody = tab(view)->frame().y() + 6;
    EXPECT_EQ(sidebar->categoryEmptySpaceLayer()->frame(), QRectF(0, 0, 32, lastBody));
    EXPECT_EQ(sidebar->categoryEmptySpaceLayer()->superlayer(), sidebar->categoriesContainerLayer());
}

// Stores the disabled functions before the sidebar is built, then checks that the remaining rows
// close the gap. Places moves up to 600 - 32 - 32 = 536, directly below Persons, although Families
// was added between them.
TEST_F(MainWindowFunctionsListLayersTest, RowsStackFromTheTopAndSkipDisabledFunctions)
{
    UserDefaults::standardUserDefaults()->setObject(QVariantMap{{QStringLiteral("EditFamilySheet"), true},
                                                                {QStringLiteral("EditPlaceSheet"), false}},
                                                    MainWindowFunctionsList::DisabledFunctionsKey);
    makeStandardSidebar();
    select(nullptr, edit);

    // Held: the sidebar lets it go when another category is chosen.
    const Platform::Ref<Layer> area(sidebar->currentContainerLayer());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->frame(), QRectF(32, 0, 188, 600));
    EXPECT_EQ(sidebar->currentContainerLayer()->category(), edit);
    struct Row { MainWindowFunctionsListItem* item; QRectF frame; };
    const Row rows[] = {
        {persons, QRectF(0, 568, 188, 32)},
        {places, QRectF(0, 536, 188, 32)}, // an entry of NO does not disable
        {sources, QRectF(0, 504, 188, 32)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item->displayName().toStdString());
        ASSERT_TRUE(row.item->existingLayer());
        EXPECT_EQ(row.item->existingLayer()->superlayer(), area);
        EXPECT_EQ(row.item->existingLayer()->frame(), row.frame);
        EXPECT_EQ(row.item->existingLayer()->zPosition(), 100);
    }
    // Both outcomes are fine for a skipped function: it may have no layer at all, or one that is
    // not in this area.
    EXPECT_TRUE(!families->existingLayer() || families->existingLayer()->superlayer() != area);
    EXPECT_TRUE(persons->isFirstItem());
    EXPECT_FALSE(places->isFirstItem());
    // The selected tab lies above its neighbours.
    EXPECT_EQ(tab(edit)->zPosition(), 100);
    EXPECT_EQ(tab(view)->zPosition(), 0);

    // Another category gets a new item area with only its rows.
    select(nullptr, view);
    // Holding the old area also keeps its address from being used again, so different pointers
    // really mean a new layer.
    EXPECT_NE(sidebar->currentContainerLayer(), area);
    EXPECT_FALSE(area->superlayer());
    EXPECT_EQ(tree->existingLayer()->frame(), QRectF(0, 568, 188, 32));
    // Only the row of Tree is counted. With no item selected there is no highlight layer in the
    // area either.
    EXPECT_EQ(sidebar->currentContainerLayer()->sublayers().size(), 1);
    EXPECT_EQ(tab(edit)->zPosition(), 0);
    EXPECT_EQ(tab(view)->zPosition(), 100);
}

// Follows a single highlight layer through three selections: it is created for a row, moved to
// another row of the same category and removed when only the category stays selected.
TEST_F(MainWindowFunctionsListLayersTest, HighlightLiesUnderTheSelectedRow)
{
    makeStandardSidebar();
    select(families, edit);
    // Held: the sidebar lets it go when nothing is selected.
    const Platform::Ref<MainWindowFunctionsListSelectionLayer> highlight(sidebar->currentSelectionLayer());
    ASSERT_TRUE(highlight);
    EXPECT_EQ(highlight->superlayer(), sidebar->currentContainerLayer());
    // The row (0, 538, 188, 30) moved up one point and one point smaller.
    EXPECT_EQ(highlight->frame(), QRectF(0, 539, 187, 29));
    // Rows have z position 100, so at 0 the highlight stays behind their icons and names.
    EXPECT_EQ(highlight->zPosition(), 0);
    EXPECT_EQ(highlight->category(), edit);
    EXPECT_EQ(highlight->keyForColorStringInPreferences(), QStringLiteral("editFunctionTintColor"));

    select(sources, edit);
    // The same layer is moved, not replaced, as long as the category stays the same.
    EXPECT_EQ(sidebar->currentSelectionLayer(), highlight);
    // All four functions are listed here, so the row of Sources starts at 600 - 32 - 30 - 32 - 32
    // = 474. One point up and one point smaller gives 475 and a height of 31.
    EXPECT_EQ(highlight->frame(), QRectF(0, 475, 187, 31));
    // The selected row shows a larger icon and the name in bold.
    EXPECT_EQ(sources->existingLayer()->iconLayer()->frame(), QRectF(1, 1, 38, 30));
    EXPECT_EQ(families->existingLayer()->iconLayer()->frame(), QRectF(4, 4, 32, 22));
    EXPECT_TRUE(Platform::Fonts::isBold(sources->existingLayer()->displayNameTextLayer()->font()));
    EXPECT_FALSE(Platform::Fonts::isBold(families->existingLayer()->displayNameTextLayer()->font()));
    EXPECT_EQ(sources->existingLayer()->iconLayer()->opacity(), 1.0);
    EXPECT_EQ(families->existingLayer()->iconLayer()->opacity(), 0.7);

    select(nullptr, edit);
    EXPECT_FALSE(sidebar->currentSelectionLayer());
    EXPECT_FALSE(highlight->superlayer());
}

// Builds the sidebar once per width. At 72 the row is 72 - 32 = 40 wide, which the icon fills with
// its 4 point margins; a name would start at 40 and have no room.
TEST_F(MainWindowFunctionsListLayersTest, NarrowRowsShowOnlyTheirIcons)
{
    struct Case { qreal sidebarWidth; bool showsText; };
    const Case cases[] = {{220, true}, {72, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sidebarWidth);
        makeStandardSidebar(c.sidebarWidth);
        // Set before the category is selected, and the badge is expected without advancing the
        // clock, so a row must show an existing number as soon as it appears.
        persons->setNewCountDisplayNumber(7, false);
        select(nullptr, edit);
        MainWindowFunctionsListItemLayer* row = persons->existingLayer();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->bounds().width(), c.sidebarWidth - 32);
        EXPECT_EQ(row->displayNameTextLayer()->isHidden(), !c.showsText);
        EXPECT_EQ(row->countTextLayer()->isHidden(), !c.showsText);
        EXPECT_EQ(row->iconLayer()->frame(), QRectF(4, 4, 32, 24));
        if (c.showsText) {
            const QRectF badge = row->countTextLayer()->frame();
            EXPECT_EQ(badge.right(), row->bounds().width() - 10);
            // 9 points below, 14 of badge and 9 above fill the row of 32, so the badge is centred.
            EXPECT_EQ(badge.y(), 9);
            EXPECT_EQ(badge.height(), 14);
            const QRectF name = row->displayNameTextLayer()->frame();
            // The name starts right after the icon's cell of 4 + 32 + 4 points.
            EXPECT_EQ(name.x(), 40);
            // The name leaves room for the badge and 16 points more.
            EXPECT_EQ(name.right(), row->bounds().width() - badge.width() - 16);
        }
    }
}

TEST_F(MainWindowFunctionsListLayersTest, BadgeShowsTheFormattedNumberAndDelaysChanges)
{
    // The expected strings depend on this: German groups thousands with points, the C locale would
    // not.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    makeStandardSidebar();
    select(nullptr, edit);
    MainWindowFunctionsListItemLayer* row = persons->existingLayer();
    MainWindowFunctionsListItemCountLayer* badge = row->countTextLayer();
    EXPECT_TRUE(badge->isHidden()); // -1: no badge

    // The first number shows at once.
    persons->setNewCountDisplayNumber(1234, false);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->string(), QStringLiteral("1.234"));
    const double firstWidth = badge->frame().width();

    // Later ones half a second later.
    persons->setNewCountDisplayNumber(1234567, false);
    EXPECT_EQ(badge->string(), QStringLiteral("1.234"));
    // The two steps bracket the delay: at 0.45 seconds the old number must still show, at 0.55 the
    // new one.
    Testing::advance(0.45);
    EXPECT_EQ(badge->string(), QStringLiteral("1.234"));
    Testing::advance(0.1);
    EXPECT_EQ(badge->string(), QStringLiteral("1.234.567"));
    EXPECT_GT(badge->frame().width(), firstWidth); // laid out for the new text
    EXPECT_EQ(badge->cornerRadius(), 8);
    EXPECT_EQ(badge->backgroundColor(), Platform::Colors::colorWithCalibratedWhite(0, 0.1));

    // Removing the number is not delayed; the badge is hidden without any advance of the clock.
    persons->setNewCountDisplayNumber(-1, false);
    EXPECT_TRUE(badge->isHidden());
}

// Runs the flash on a stepped clock: upwards from 12 to 13, a second change while it is running,
// and downwards from 12 to 11 on another row.
TEST_F(MainWindowFunctionsListLayersTest, CountChangeFlashesAndBlursOncePerFlash)
{
    const bool wasImmediate = Layer::animationsCompleteImmediately();
    // Animations have to stay attached for their keys and intermediate values to be read. The
    // setting is static and outlives this test, so the old value is kept and put back at the end.
    Layer::setAnimationsCompleteImmediately(false);
    makeStandardSidebar();
    select(nullptr, edit);
    persons->setNewCountDisplayNumber(12, false);
    places->setNewCountDisplayNumber(12, false);
    MainWindowFunctionsListItemCountLayer* badge = persons->existingLayer()->countTextLayer();
    // Passing false sets the number without a flash, which gives both rows a known starting value.
    EXPECT_TRUE(badge->animationKeys().isEmpty());

    persons->setNewCountDisplayNumber(13, true);
    EXPECT_EQ(badge->blurFilterName(), QStringLiteral("blur"));
    ASSERT_TRUE(badge->animationKeys().contains(QStringLiteral("unblur")));
    ASSERT_TRUE(badge->animationKeys().contains(QStringLiteral("color")));
    auto* blur = dynamic_cast<Platform::BasicAnimation*>(badge->animationForKey(QStringLiteral("unblur")));
    auto* color = dynamic_cast<Platform::BasicAnimation*>(badge->animationForKey(QStringLiteral("color")));
    ASSERT_TRUE(blur && color);
    EXPECT_EQ(blur->keyPath(), QStringLiteral("filters.blur.inputRadius"));
    EXPECT_EQ(blur->toValue().toDouble(), 5);
    // With the reversal the blur takes 2 x 0.75 = 1.5 seconds, as long as the colour. It peaks at
    // 0.75, shortly after the number changes at 0.5.
    EXPECT_EQ(blur->duration(), 0.75);
    EXPECT_TRUE(blur->autoreverses());
    EXPECT_EQ(color->toValue().value<QColor>(), Platform::Colors::colorWithCalibratedRed(0.25, 1.0, 0.25, 0.3));
    EXPECT_EQ(color->duration(), 1.5);
    // Blurred while the number changes.
    Testing::advance(0.75);
    EXPECT_NEAR(badge->presentationValues().blurRadius, 5, 0.01);

    // A second change during the flash changes the number without a new flash.
    persons->setNewCountDisplayNumber(14, true);
    // Still the same animation object, so the running flash was not restarted.
    EXPECT_EQ(badge->animationForKey(QStringLiteral("color")), color);
    // Brings the clock to 1.35 seconds: 0.6 after the second change and so past its half second
    // delay, but still within the first flash.
    Testing::advance(0.6);
    EXPECT_EQ(badge->string(), QStringLiteral("14"));

    Testing::advance(3);
    EXPECT_TRUE(badge->animationKeys().isEmpty());
    EXPECT_EQ(badge->presentationValues().blurRadius, 0);

    // Going down flashes red.
    places->setNewCountDisplayNumber(11, true);
    auto* down = dynamic_cast<Platform::BasicAnimation*>(
        places->existingLayer()->countTextLayer()->animationForKey(QStringLiteral("color")));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->toValue().value<QColor>(), Platform::Colors::colorWithCalibratedRed(1.0, 0.5, 0.5, 0.3));
    // Lets the red flash run out before the setting is switched back.
    Testing::advance(3);
    Layer::setAnimationsCompleteImmediately(wasImmediate);
}

// The widths 101 and 100 mark the boundary: the image for expanding is used from 100 downwards.
TEST_F(MainWindowFunctionsListLayersTest, CollapseButtonFollowsTheWidth)
{
    struct Case { qreal width; QString image; };
    const Case cases[] = {
        {220, QStringLiteral("MainWindowFunctionsListCollapseButton")},
        {101, QStringLiteral("MainWindowFunctionsListCollapseButton")},
        {100, QStringLiteral("MainWindowFunctionsListUncollapseButton")},
        {72, QStringLiteral("MainWindowFunctionsListUncollapseButton")},
    };
    makeStandardSidebar();
    ButtonLayer* button = sidebar->collapseButtonLayer();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->superlayer(), sidebar->categoryEmptySpaceLayer());
    EXPECT_EQ(button->frame(), QRectF(0, 8, 32, 16));
    EXPECT_EQ(button->zPosition(), 200);
    EXPECT_EQ(button->opacity(), 0.75);
    EXPECT_EQ(button->action(), QStringLiteral("toggleCollapseFunctionsList:"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        sidebar->setFrameSize(QSizeF(c.width, 600));
        // Run after every resize, because the image is chosen from the width at the time. It must
        // update the existing button, not add another.
        sidebar->updateCollapseButton();
        EXPECT_EQ(sidebar->collapseButtonLayer(), button); // made once
        EXPECT_EQ(button->image(), Platform::Images::imageNamed(c.image));
    }
}

// Grows the sidebar by 40 by 200 points and reads the layers without a flush, so the layout has to
// be finished when setFrameSize returns.
TEST_F(MainWindowFunctionsListLayersTest, ResizingKeepsTabsAndRowsPinnedToTheTop)
{
    makeStandardSidebar();
    select(persons, edit);
    const QRectF firstTab = tab(edit)->frame(), secondTab = tab(view)->frame();
    const QRectF emptySpace = sidebar->categoryEmptySpaceLayer()->frame();

    sidebar->setFrameSize(QSizeF(260, 800));
    EXPECT_EQ(tab(edit)->frame(), firstTab.translated(0, 200));
    EXPECT_EQ(tab(view)->frame(), secondTab.translated(0, 200));
    // Only the upper edge moves. The space absorbs the whole 200 points, which is why the button
    // inside it stays 8 points above the bottom.
    EXPECT_EQ(sidebar->categoryEmptySpaceLayer()->frame(), emptySpace.adjusted(0, 0, 0, 200));
    EXPECT_EQ(sidebar->collapseButtonLayer()->frame(), QRectF(0, 8, 32, 16));
    EXPECT_EQ(sidebar->currentContainerLayer()->frame(), QRectF(32, 0, 228, 800));
    // 800 - 32 = 768, and the width is 260 - 32 = 228. The highlight keeps its offset of one point
    // from the row.
    EXPECT_EQ(persons->existingLayer()->frame(), QRectF(0, 768, 228, 32));
    EXPECT_EQ(sidebar->currentSelectionLayer()->frame(), QRectF(0, 769, 227, 31));
    // No number was ever set, so laying out a wider row must not bring up an empty badge.
    EXPECT_EQ(persons->existingLayer()->countTextLayer()->isHidden(), true);
}

// Clears the redraw flags, sends one change at a time and checks which layers ask to be drawn
// again.
TEST_F(MainWindowFunctionsListLayersTest, ColourLayersRedrawOnColourAndMainWindowChanges)
{
    makeStandardSidebar();
    select(persons, edit);
    // The qualified call picks QWidget's own window(), whatever the sidebar class declares under
    // that name.
    QWidget* window = sidebar->QWidget::window();
    QObject otherWindow;
    // Plain pointers, valid only while this category and item stay selected. They must not be used
    // after the switch to the other category below.
    Layer* layers[] = {sidebar->currentContainerLayer(), sidebar->currentSelectionLayer()};
    auto clear = [&] { for (Layer* layer : layers) layer->display(); };
    auto allNeedDisplay = [&] {
        return std::all_of(std::begin(layers), std::end(layers), [](Layer* layer) { return layer->needsDisplay(); });
    };
    auto& center = Platform::NotificationCenter::defaultCenter();

    clear();
    UserDefaults::standardUserDefaults()->setObject(QStringLiteral("#FFAA3355"), QStringLiteral("editFunctionTintColor"));
    EXPECT_TRUE(allNeedDisplay());
    clear();
    UserDefaults::standardUserDefaults()->setObject(QStringLiteral("#FF101010"), QStringLiteral("reportsFunctionTintColor"));
    EXPECT_FALSE(sidebar->currentContainerLayer()->needsDisplay()); // another category's colour

    for (const QString& name : {Platform::WindowDidBecomeMainNotification, Platform::WindowDidResignMainNotification}) {
        SCOPED_TRACE(name.toStdString());
        clear();
        // The same notification about a different object must be ignored; only the sidebar's own
        // window counts.
        center.postNotificationName(name, QVariant::fromValue<QObject*>(&otherWindow));
        EXPECT_FALSE(sidebar->currentContainerLayer()->needsDisplay());
        center.postNotificationName(name, QVariant::fromValue<QObject*>(window));
        EXPECT_TRUE(allNeedDisplay());
    }

    // Freed layers stop listening: the new item area of another category
    // (without highlight) replaces an item area and a highlight.
    const int observers = center.observerCount();
    select(nullptr, view);
    // A net figure: anything the new item area registers is already included in it.
    EXPECT_EQ(center.observerCount(), observers - 2);
    // Nothing is checked after these two calls. They send a colour and a window change once the
    // old layers are gone, so an observer left behind would be called on a freed layer.
    UserDefaults::standardUserDefaults()->setObject(QStringLiteral("#FF2F6FD0"), QStringLiteral("editFunctionTintColor"));
    center.postNotificationName(Platform::WindowDidBecomeMainNotification, QVariant::fromValue<QObject*>(window));
}

// Draws only the background shape and samples points on both sides of its edges. Mirroring turns
// sidebar y into 600 - y, so the second tab, whose body ends at 492, begins at 108 and with its
// inset at 109.5.
TEST_F(MainWindowFunctionsListLayersTest, BackgroundSilhouetteIsMirroredWithInsetTabs)
{
    makeStandardSidebar();
    select(nullptr, edit);
    Platform::ImageFocus focus(QSize(220, 600));
    Platform::Colors::setFill(Qt::red);
    sidebar->drawBackgroundOfMainFunctionsListInContext(focus.context(), QRectF(0, 0, 220, 600),
                                                        QRectF(0, 0, 220, 600));
    const QImage image = focus.image();
    // The first tab's body (sidebar y 492...600) lands at the bottom, its
    // edges 1.5 points in: y 1.5...106.5, x from 1.5.
    struct Probe { qreal x, y; bool filled; };
    const Probe probes[] = {
        {16, 50, true}, {0.5, 50, false}, {16, 0.5, false}, {16, 104, true},
        {16, 108, false},  // between the first and the second tab
        {16, 112, true},   // the second tab
        {16, 590, false},  // the empty space below the tabs
        {100, 590, true}, {100, 5, true}, // the item area
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(p.x).arg(p.y).toStdString());
        // Half coverage is the limit, so smoothed edges do not matter. Only alpha is read; the red
        // itself is not checked.
        EXPECT_EQ(at(image, p.x, p.y).alpha() > 128, p.filled);
    }
}

// Renders the whole widget and compares brightness and tint between places instead of exact
// colours, so small differences in drawing do not fail it.
TEST_F(MainWindowFunctionsListLayersTest, RendersATintedSidebar)
{
    makeSidebar();
    edit = addCategory(QStringLiteral("Edit"), QStringLiteral("editCategory"), QStringLiteral("editFunctionTintColor"));
    view = addCategory(QStringLiteral("Charts"), QStringLiteral("viewCategory"), QStringLiteral("chartsFunctionTintColor"));
    addCategory(QStringLiteral("Reports"), QStringLiteral("reportsCategory"), QStringLiteral("reportsFunctionTintColor"));
    addItem(edit, QStringLiteral("Interactive Tree"), QStringLiteral("MyTreeEdit"), QStringLiteral("InteractiveTreeMaskIcon"));
    persons = addItem(edit, QStringLiteral("Persons"), QStringLiteral("EditPersonSheet"), QStringLiteral("EditPersonMaskIcon"));
    families = addItem(edit, QStringLiteral("Families"), QStringLiteral("EditFamilySheet"), QStringLiteral("EditFamilyMaskIcon"));
    places = addItem(edit, QStringLiteral("Places"), QStringLiteral("EditPlaceSheet"), QStringLiteral("EditPlaceMaskIcon"));
    addItem(edit, QStringLiteral("Research Assistant"), QStringLiteral("ResearchAssistant"),
            QStringLiteral("ResearchAssistantMaskIcon"));
    persons->setNewCountDisplayNumber(1250, false);
    families->setNewCountDisplayNumber(431, false);
    places->setNewCountDisplayNumber(87, false);
    sidebar->buildCategoriesSelectionLayers();
    sidebar->updateCollapseButton();
    select(families, edit);

    // Taken before the optional snapshots, which change a number and run an animation, so the
    // checks below do not depend on whether they are made.
    const QImage image = sidebar->grab().toImage();
    if (const QByteArray path = qgetenv("ORVANTA_SIDEBAR_SNAPSHOT"); !path.isEmpty()) {
        // For looking at it: the widget as shown, and the layer tree at twice the scale.
        image.save(QString::fromLocal8Bit(path));
        QImage sharp(QSize(440, 1200), QImage::Format_ARGB32_Premultiplied);
        sharp.fill(Qt::white);
        {
            // The inner block ends the drawing into the image before it is saved. Twice the scale
            // makes 220 by 600 points fill 440 by 1200 pixels.
            Platform::ImageFocus focus(sharp);
            focus.context().painter()->scale(2, 2);
            sidebar->layerContainerLayer()->renderInContext(focus.context());
        }
        sharp.save(QString::fromLocal8Bit(path) + QStringLiteral("@2x.png"));
        // And a badge at the height of its change animation.
        const bool wasImmediate = Layer::animationsCompleteImmediately();
        Layer::setAnimationsCompleteImmediately(false);
        persons->setNewCountDisplayNumber(1251, true);
        Testing::advance(0.75);
        sidebar->grab().toImage().save(QString::fromLocal8Bit(path) + QStringLiteral("-flash.png"));
        Testing::advance(3);
        Layer::setAnimationsCompleteImmediately(wasImmediate);
    }
    // The samples below take one pixel for one point, so they mean nothing at another size.
    ASSERT_EQ(image.size(), QSize(220, 600));
    // The highlight darkens the selected row against its neighbour.
    const QColor selectedRow = at(image, 150, 600 - 64 - 16), otherRow = at(image, 150, 600 - 96 - 16);
    EXPECT_LT(selectedRow.lightness(), otherRow.lightness());
    // The item area is tinted with the category's blue.
    EXPECT_GT(otherRow.blue(), otherRow.red());
    // The selected tab opens into the item area; an unselected one is darker.
    EXPECT_GT(at(image, 16, 600 - 40).lightness(), at(image, 16, 600 - 250).lightness());
}

} // namespace MainWindowFunctionsListLayersTest
