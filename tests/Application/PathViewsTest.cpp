// The descriptions hold their context weakly; the type must be complete here.
#include "Platform/Store/ManagedObjectContext.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>

#include <memory>

using namespace Platform;

namespace PathViewsTestDetail {

// The one name that ties the fixtures together: pvTestPaneClass registers under it, pvDescribe
// creates its descriptions with it, and the back/forward lookup in the path bar test compares
// against it.
const QString pvPaneName = QStringLiteral("PathViewsTestPane");

// A pane class whose title is the description's "title" attribute.
class pvTestPaneClass : public ClassObject, public FunctionPaneClassOperations {
public:
    pvTestPaneClass() : ClassObject(pvPaneName, QStringLiteral("NSObject")) {}
    QString displayNameWithDescription(FunctionPaneDescription* description) const override
    {
        // A description without a "title" entry gives an invalid variant here, which turns into an
        // empty string rather than an error.
        return description->localFunctionPaneAttributes().value(QStringLiteral("title")).toString();
    }
    QImage displayIconWithDescription(FunctionPaneDescription* description) const override
    {
        // pvDescribe sets no "icon" entry, so this gives a null QImage for its descriptions and
        // the path bar tests run without icons.
        return description->localFunctionPaneAttributes().value(QStringLiteral("icon")).value<QImage>();
    }
    // No pane is ever built: these tests work on descriptions, their titles and their order in the
    // path.
    QObject* createFunctionPane(FunctionPaneDescription*) const override { return nullptr; }
};

FunctionPaneDescriptionRef pvDescribe(const QString& title)
{
    FunctionPaneDescriptionRef d = FunctionPaneDescription::create(pvPaneName, nullptr);
    // The attributes come back by reference, so the insert changes the description itself.
    // ElementsAreKeptUntilTheirTitleChanges uses the same access to rename a pane that is already
    // in a path.
    d->localFunctionPaneAttributes().insert(QStringLiteral("title"), title);
    return d;
}

// A container whose path holds the titles given, each added with a snapshot.
Ref<FunctionPaneDescriptionsContainer> pvContainerWithPath(const QStringList& titles)
{
    // The first title becomes the root, so the list must hold at least one entry; first() on an
    // empty list is not allowed. The loop then starts at 1 to avoid adding the root twice.
    Ref<FunctionPaneDescriptionsContainer> container =
        FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(pvDescribe(titles.first()));
    for (qsizetype i = 1; i < titles.size(); ++i) container->addFunctionPaneDescription(pvDescribe(titles.at(i)), true);
    return container;
}

// The order is that of the path, root first and current pane last, which is why callers read the
// current pane with last().
QStringList pvPathTitles(FunctionPaneDescriptionsContainer* container)
{
    QStringList titles;
    for (const FunctionPaneDescriptionRef& d : container->functionPaneDescriptions()) titles << d->displayTitle();
    return titles;
}

QStringList pvItemTitles(const Menu* menu)
{
    QStringList titles;
    for (const MenuItem* item : menu->items()) titles << item->title();
    return titles;
}

// A window whose visual centre is placed by the test.
class pvCenteredWindow : public Window {
    Q_OBJECT
public:
    using Window::Window;
    qint64 visualCenter = 0;
    // Q_INVOKABLE puts the method in the meta-object, so it can be called by name through a plain
    // Window pointer. That depends on Q_OBJECT above and on the moc include at the end of the
    // file.
    Q_INVOKABLE qint64 visualXCenterOfWindowContent() { return visualCenter; }
};

// The result of save is dropped on purpose of the tests' outcome: a picture that cannot be written
// does not fail a test.
void pvSavePng(const QImage& image, const QString& name)
{
    // For a look while debugging (the test folder goes with the test).
    image.save(QDir(Testing::testRoot()).filePath(QStringLiteral("pathviews-") + name + QStringLiteral(".png")));
}

// The tolerance is inclusive and applies to each 8-bit channel on its own, alpha included. With
// the default of 3, a red of 252 matches 255 and 251 does not. Rendered gradients need this slack
// because a pixel rarely lands exactly on an end colour.
bool pvNear(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace PathViewsTestDetail

using namespace PathViewsTestDetail;

// ---------------------------------------------------------------- background

class PathPaneBackground : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<Window>(QSizeF(200, 160));
        // A tint with three clearly different channels, so that a tinted background cannot be
        // mistaken for white or grey in the pixel checks.
        window->setTintColor(Colors::colorWithCalibratedRed(0.2, 0.4, 0.8));
        content = new View(QRectF(0, 0, 200, 160));
        window->setContentView(content);
        background = new PathPaneBackgroundView(QRectF(0, 0, 200, 160));
        content->addSubview(background);
        window->makeKeyAndOrderFront();
    }
    // The image has the size of the bounds, 200 by 160, so pixel (100, 80) is the centre and row
    // 159 is the last one.
    QImage render() { return background->cacheDisplayInRect(background->bounds()); }

    std::unique_ptr<Window> window;
    View* content = nullptr;
    PathPaneBackgroundView* background = nullptr;
};

TEST_F(PathPaneBackground, ModesPaintTheirBackgroundAndOnly500HasBlobs)
{
    struct Case {
        int mode;
        bool paints;
        bool blobs;
    };
    // The values 1, -1, 501 and 1000 show that modes are matched exactly and not as ranges. The
    // order matters too: 1 follows 500, so that step also checks that the blob view goes away when
    // a mode without blobs is set.
    const Case cases[] = {{0, true, false},   {10, true, false},  {11, true, false},   {12, true, false},
                          {13, true, false},  {14, true, false},  {500, true, true},   {1, false, false},
                          {1000, false, false}, {-1, false, false}, {501, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        background->setBackgroundMode(c.mode);
        EXPECT_EQ(background->mode(), c.mode);
        EXPECT_EQ(background->blobsBackgroundView() != nullptr, c.blobs);
        // Asked before render(), so that the drawing cannot influence the flag and only the mode
        // change can have set it.
        EXPECT_TRUE(background->needsDisplay());
        const QImage image = render();
        const int alpha = image.pixelColor(100, 80).alpha();
        // The centre pixel is either fully opaque or untouched. A half-transparent background
        // would fail both ways.
        EXPECT_EQ(alpha, c.paints ? 255 : 0);
        if (c.mode == 0 || c.mode == 12 || c.mode == 500) pvSavePng(image, QStringLiteral("mode%1").arg(c.mode));
    }
    // Mode 10 is white whatever the tint; 14 paints as 0.
    background->setBackgroundMode(10);
    EXPECT_TRUE(pvNear(render().pixelColor(10, 10), Qt::white));
    background->setBackgroundMode(0);
    const QImage zero = render();
    background->setBackgroundMode(14);
    // QImage compares size and pixel contents, so the two modes must agree over the whole area and
    // not just at a sample point.
    EXPECT_EQ(render(), zero);
}

TEST_F(PathPaneBackground, BlobViewIsReplacedEachTimeAndRemovedOnLeaving)
{
    background->setBackgroundMode(500);
    // QPointer turns null when its object is destroyed. The later EXPECT_FALSE checks therefore
    // prove that the blob view is deleted, not merely taken out of the superview, and that this
    // has happened by the time setBackgroundMode returns.
    QPointer<BlobsBackgroundView> first = background->blobsBackgroundView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), background);
    EXPECT_EQ(first->frame(), background->bounds());
    EXPECT_EQ(first->autoresizingMask(), quint64(ViewWidthSizable | ViewHeightSizable));
    EXPECT_DOUBLE_EQ(first->opacityFactor(), 1.0);
    // The blobs take the tint blended with 95 % white.
    EXPECT_TRUE(pvNear(first->blobTintColor(),
                     Colors::blendedColorWithFraction(window->tintColor(), 0.95, Colors::whiteColor()), 1));
    EXPECT_FALSE(first->blobLayers().isEmpty());

    // Setting the same mode again is not a no-op: the blob view is built anew. An early return for
    // an unchanged mode would break this check.
    background->setBackgroundMode(500);
    EXPECT_FALSE(first);
    QPointer<BlobsBackgroundView> second = background->blobsBackgroundView();
    ASSERT_TRUE(second);
    background->setBackgroundMode(11);
    EXPECT_FALSE(second);
    EXPECT_TRUE(background->subviews().isEmpty());
}

TEST_F(PathPaneBackground, GradientsRunInTheDocumentedDirections)
{
    // Edit panes: the lighter colour at the top edge of the flipped view.
    background->setBackgroundMode(0);
    QImage image = render();
    const QList<QColor> edit = PathPaneBackgroundView::editSheetViewBackgroundColors(window->tintColor());
    EXPECT_TRUE(pvNear(image.pixelColor(100, 0), edit.first(), 2)) << image.pixelColor(100, 0).name().toStdString();
    EXPECT_TRUE(pvNear(image.pixelColor(100, 159), edit.last(), 2)) << image.pixelColor(100, 159).name().toStdString();
    EXPECT_GT(edit.first().valueF(), edit.last().valueF());
    // 500: white + 0.25 of the tint at the top, white + 0.125 at the bottom, lightest between.
    background->setBackgroundMode(500);
    // The blobs lie over the gradient as a subview and would tint the sampled pixels, so they are
    // hidden to leave the gradient alone in the image.
    background->blobsBackgroundView()->setHidden(true);
    image = render();
    const QColor top = image.pixelColor(100, 0);
    const QColor bottom = image.pixelColor(100, 159);
    EXPECT_TRUE(pvNear(top, background->whiteBlendedWithTint(0.25), 4)) << top.name().toStdString();
    EXPECT_TRUE(pvNear(bottom, background->whiteBlendedWithTint(0.125), 4)) << bottom.name().toStdString();
    // The lightest part lies between the ends, so a plain two-colour ramp from top to bottom would
    // not pass: its middle would not be lighter than both ends.
    EXPECT_GT(image.pixelColor(100, 80).lightness(), top.lightness());
    // 12: the website picture sits in the bottom-right corner over the gradient.
    background->setBackgroundMode(12);
    image = render();
    const QImage picture = Images::imageNamed(QStringLiteral("pathPaneBackgroundViewWebSite"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_NE(image.copy(200 - 10, 160 - 10, 10, 10), QImage(image.copy(0, 0, 10, 10)));
}

TEST(PathPaneEditBackground, TheTintBlendedTowardsWhiteGivesTheGradientAndNoTintGivesGrey)
{
    struct Case {
        const char* name;
        QColor tint;
        // Both ends start from the blended colour. The top takes 1.5 times the brightness, capped
        // at 1, and 0.75 times the saturation; the bottom keeps the brightness and halves the
        // saturation. For blue, 0.1 * 0.75 = 0.075 gives 1 - 0.075 = 0.925 at the top, and 0.1 *
        // 0.5 = 0.05 gives 0.95 at the bottom. White has no saturation to scale and stays white.
        QColor top;
        QColor bottom;
    };
    // Grey 0.5: saturation 0, brightness 0.5 → 0.75 at the top, 0.5 at the bottom.
    const Case cases[] = {
        {"white", Colors::whiteColor(), Colors::whiteColor(), Colors::whiteColor()},
        {"nil", QColor(), Colors::colorWithCalibratedWhite(0.75), Colors::colorWithCalibratedWhite(0.5)},
        // Blue blends to (0.9, 0.9, 1): saturation 0.1, brightness 1 (1.5 times that is still 1);
        // the saturation is taken 0.75 times at the top and half at the bottom.
        {"blue", Colors::colorWithCalibratedRed(0, 0, 1, 1), Colors::colorWithCalibratedRed(0.925, 0.925, 1, 1),
         Colors::colorWithCalibratedRed(0.95, 0.95, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drawing function is static and gets no target, so it paints into the focused image.
        // The flipped focus makes y = 0 the top row, which lets row 0 be compared with the top
        // colour. A new focus per case keeps one case's pixels out of the next.
        ImageFocus focus(QSize(40, 100), true);
        PathPaneBackgroundView::drawEditSheetViewBackgroundInRect(QRectF(0, 0, 40, 100), c.tint);
        const QImage image = focus.image();
        EXPECT_TRUE(pvNear(image.pixelColor(20, 0), c.top, 3)) << image.pixelColor(20, 0).name().toStdString();
        EXPECT_TRUE(pvNear(image.pixelColor(20, 99), c.bottom, 3)) << image.pixelColor(20, 99).name().toStdString();
    }
}

TEST_F(PathPaneBackground, TintChangeAndSettingChangeRedraw)
{
    // The flag is cleared before each step, so that a true value afterwards can only come from the
    // notification or the setting just changed.
    background->setNeedsDisplay(false);
    NotificationCenter::defaultCenter().postNotificationName(windowTintColorDidChangeNotificationName,
                                                             QVariant::fromValue<QObject*>(window.get()));
    EXPECT_TRUE(background->needsDisplay());

    background->setNeedsDisplay(false);
    UserDefaults::standardUserDefaults()->setObject(QStringLiteral("1 0 0"), QStringLiteral("panesBackgroundColor"));
    EXPECT_TRUE(background->needsDisplay());

    // Another window's tint change is not heard.
    Window other(QSizeF(50, 50));
    background->setNeedsDisplay(false);
    // The notification name is the same as before and only the sender differs, so this fails if
    // the view listens to tint changes of every window.
    NotificationCenter::defaultCenter().postNotificationName(windowTintColorDidChangeNotificationName,
                                                             QVariant::fromValue<QObject*>(&other));
    EXPECT_FALSE(background->needsDisplay());
}

TEST(PathPaneShadow, AlphaZeroDrawsNothingAndOnlyTopDrawsTheBandAtYZero)
{
    struct Case {
        float alpha;
        bool onlyTop;
        bool band;
        bool leftEdge;
    };
    // Zero and negative alpha both mean no drawing at all. With a positive alpha the band is there
    // in either case, and onlyTop decides about the left edge.
    const Case cases[] = {{0, false, false, false}, {-1, false, false, false}, {1, true, true, false},
                          {1, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " " << c.onlyTop);
        ImageFocus focus(QSize(100, 100)); // unflipped: y = 0 is the bottom row
        PathPaneBackgroundView::drawStandardPaneShadowInRect(QRectF(30, 30, 100, 100), c.alpha, c.onlyTop);
        const QImage image = focus.image();
        // In the unflipped image, row 98 covers y from 1 to 2, so the band is looked for at the
        // image edge and not at the rectangle's own origin of 30. The left edge is likewise
        // sampled near x = 0. The centre pixel lies inside the rectangle and must stay clear.
        EXPECT_EQ(image.pixelColor(50, 98).alpha() > 0, c.band);
        EXPECT_EQ(image.pixelColor(1, 50).alpha() > 0, c.leftEdge);
        EXPECT_EQ(image.pixelColor(50, 50).alpha(), 0);
    }
}

// ---------------------------------------------------------------- placeholder

TEST(PathPanePlaceholder, LaysOutOnFrameChangesOnly)
{
    PathPaneContainerControllerTextAndImagePlaceholder placeholder;
    EXPECT_EQ(placeholder.frame(), QRectF(0, 0, 500, 500));
    EXPECT_DOUBLE_EQ(placeholder.containerLayer()->opacity(), 0);
    EXPECT_DOUBLE_EQ(placeholder.imageLayer()->opacity(), 0);
    EXPECT_DOUBLE_EQ(placeholder.textLayer()->opacity(), 0);
    EXPECT_EQ(placeholder.imageLayer()->superlayer(), placeholder.containerLayer());

    // The same size posts no frame change: still unlaid.
    placeholder.setFrame(QRectF(0, 0, 500, 500));
    EXPECT_EQ(placeholder.imageLayer()->frame(), QRectF());

    // At 800 wide the 250-wide image starts at (800 - 250) / 2 = 275. At 801 it would span 275.5
    // to 525.5, and rounding outwards makes that 275 to 526, a width of 251. Vertically the image
    // starts at half the height less 50, and the text ends 30 before it: 600 gives 250 and 220.
    struct Case {
        QSizeF size;
        QRectF image;
        QRectF text;
    };
    const Case cases[] = {
        {QSizeF(800, 600), QRectF(275, 250, 250, 250), QRectF(200, 0, 400, 220)},
        // Fractions round outwards.
        {QSizeF(801, 601), QRectF(275, 250, 251, 251), QRectF(200, 0, 401, 221)},
    };
    for (const Case& c : cases) {
        // Layout runs only when the frame really changes, so each size in the table must differ
        // from the one before it, and the first from the initial 500 by 500.
        placeholder.setFrame(QRectF(QPointF(0, 0), c.size));
        EXPECT_EQ(placeholder.imageLayer()->frame(), c.image);
        EXPECT_EQ(placeholder.textLayer()->frame(), c.text);
    }
}

TEST(PathPanePlaceholder, AddingSlidesInFadesAndShowsTheContainer)
{
    auto placeholder = std::make_unique<PathPaneContainerControllerTextAndImagePlaceholder>();
    placeholder->setFrame(QRectF(0, 0, 800, 600));
    QImage picture(100, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 90, 160));
    placeholder->setImage(picture);
    placeholder->setText(QStringLiteral("No person is selected"));
    EXPECT_EQ(placeholder->text(), QStringLiteral("No person is selected"));
    EXPECT_EQ(placeholder->image().size(), QSize(100, 100));

    // The image and text layers get their final opacities at once, but the container stays at 0
    // until a delayed call runs. The image is inside the container, so it cannot be seen before
    // then.
    placeholder->didAddToPathPaneContainerController();
    EXPECT_DOUBLE_EQ(placeholder->imageLayer()->opacity(), 0.2);
    EXPECT_DOUBLE_EQ(placeholder->textLayer()->opacity(), 0.5);
    EXPECT_EQ(placeholder->imageLayer()->frame(), QRectF(275, 250, 250, 250));
    EXPECT_DOUBLE_EQ(placeholder->containerLayer()->opacity(), 0);
    Testing::advance(0.02);
    EXPECT_DOUBLE_EQ(placeholder->containerLayer()->opacity(), 1);
    // The container follows the view's size.
    EXPECT_EQ(placeholder->containerLayer()->frame(), QRectF(0, 0, 800, 600));
    pvSavePng(placeholder->cacheDisplayInRect(placeholder->bounds()), QStringLiteral("placeholder"));

    // Destroyed with the delayed call pending: it never runs.
    auto second = std::make_unique<PathPaneContainerControllerTextAndImagePlaceholder>();
    second->didAddToPathPaneContainerController();
    // There is no expectation after this. The delay passes with the object gone, so a call that
    // still reached it would touch freed memory.
    second.reset();
    Testing::advance(0.02);
}

// ---------------------------------------------------------------- path bar

class PathBar : public testing::Test {
protected:
    void SetUp() override
    {
        ClassRegistry::shared().registerClass(std::make_unique<pvTestPaneClass>());
        window = std::make_unique<pvCenteredWindow>(QSizeF(600, 48));
        window->visualCenter = 300;
        content = new View(QRectF(0, 0, 600, 48));
        window->setContentView(content);
        bar = new PathButtonBarView(QRectF(0, 0, 600, 48));
        content->addSubview(bar);
        window->makeKeyAndOrderFront();
        // The chooser stands in for a user at an open menu. It adds the titles of each menu to
        // shown, so the size of shown counts the menus opened, while shownTags keeps only the
        // latest menu. A negative pickTag means that nothing is chosen.
        Menu::setChooserForTesting([this](Menu* menu) -> MenuItem* {
            shown << pvItemTitles(menu);
            shownTags.clear();
            for (const MenuItem* item : menu->items()) shownTags << item->tag();
            return pickTag >= 0 ? menu->itemWithTag(pickTag) : nullptr;
        });
    }
    void TearDown() override
    {
        // Both hooks are static and outlive the fixture. The chooser captures this, so leaving it
        // set would give the next menu a dangling pointer, and a leftover lookup would change
        // which buttons later tests see.
        Menu::setChooserForTesting({});
        PathButtonBarView::setBackForwardSupportLookup({});
    }
    PathButtonBarViewTitleView* title() const { return bar->pathButtonBarViewTitleView(); }
    // The point is given in the view's own coordinates. Converting to a null view yields window
    // coordinates, which is what a mouse event carries.
    Event mouse(EventType type, View* view, const QPointF& point) const
    {
        return Event::mouseEvent(type, view->convertPointToView(point, nullptr), 0, 1.0, window.get(), 1);
    }

    std::unique_ptr<pvCenteredWindow> window;
    View* content = nullptr;
    PathButtonBarView* bar = nullptr;
    QList<QStringList> shown;
    QList<qint64> shownTags;
    qint64 pickTag = -1;
};

TEST_F(PathBar, ShowsTheRootButtonOnlyForPathsOfTwoOrMore)
{
    Ref<FunctionPaneDescriptionsContainer> container = pvContainerWithPath({QStringLiteral("People")});
    bar->setFunctionPaneDescriptionsContainer(container.get());
    ASSERT_TRUE(title()->elementView());
    EXPECT_FALSE(title()->topLevelElementView());
    EXPECT_EQ(title()->elementView()->initialTitleFromDescription(), QStringLiteral("People"));

    // The bar is not told to update here: it must follow the container by itself. With a single
    // pane the root is the current element and needs no button; the second pane moves it there.
    container->addFunctionPaneDescription(pvDescribe(QStringLiteral("Anna Berg")), true);
    ASSERT_TRUE(title()->topLevelElementView());
    EXPECT_EQ(title()->topLevelElementView()->initialTitleFromDescription(), QStringLiteral("People"));
    EXPECT_EQ(title()->elementView()->initialTitleFromDescription(), QStringLiteral("Anna Berg"));

    // Detaching empties the title and hides the buttons.
    bar->setFunctionPaneDescriptionsContainer(nullptr);
    EXPECT_FALSE(title()->elementView());
    EXPECT_FALSE(title()->topLevelElementView());
    EXPECT_TRUE(bar->backButton()->isHidden());
}

TEST_F(PathBar, ElementsAreKeptUntilTheirTitleChanges)
{
    Ref<FunctionPaneDescriptionsContainer> container =
        pvContainerWithPath({QStringLiteral("People"), QStringLiteral("Anna")});
    bar->setFunctionPaneDescriptionsContainer(container.get());
    QPointer<PathButtonBarViewTitleViewNormalElementView> element = title()->elementView();
    QPointer<PathButtonBarViewTitleViewTopLevelElementView> root = title()->topLevelElementView();
    bar->update();
    EXPECT_EQ(title()->elementView(), element.data());

    // This changes the description behind the container's back, so nothing announces it and the
    // explicit update() below is needed to pick up the new title.
    container->functionPaneDescriptions().last()->localFunctionPaneAttributes().insert(QStringLiteral("title"),
                                                                                        QStringLiteral("Anna Berg"));
    bar->update();
    EXPECT_FALSE(element);
    ASSERT_TRUE(title()->elementView());
    EXPECT_EQ(title()->elementView()->initialTitleFromDescription(), QStringLiteral("Anna Berg"));
    EXPECT_DOUBLE_EQ(title()->elementView()->alphaValue(), 1.0);
    // Had the root element been rebuilt as well, the QPointer would be null and the comparison
    // would fail. Only the element whose title changed may be replaced.
    EXPECT_EQ(title()->topLevelElementView(), root.data());
}

TEST_F(PathBar, ButtonsFollowTheHistoryAndThePaneClass)
{
    Ref<FunctionPaneDescriptionsContainer> container = pvContainerWithPath({QStringLiteral("People")});
    bar->setFunctionPaneDescriptionsContainer(container.get());
    EXPECT_TRUE(bar->backButton()->isHidden());
    EXPECT_TRUE(bar->forwardButton()->isHidden());

    // No history, but the pane class navigates: both show, both disabled.
    PathButtonBarView::setBackForwardSupportLookup([](const QString& name) { return name == pvPaneName; });
    // Setting the lookup does not refresh existing bars, so the new answer takes effect with this
    // update.
    bar->update();
    EXPECT_FALSE(bar->backButton()->isHidden());
    EXPECT_FALSE(bar->forwardButton()->isHidden());
    EXPECT_FALSE(bar->backButton()->isEnabled());
    EXPECT_FALSE(bar->forwardButton()->isEnabled());
    PathButtonBarView::setBackForwardSupportLookup({});

    container->addFunctionPaneDescription(pvDescribe(QStringLiteral("Anna")), true);
    container->addFunctionPaneDescription(pvDescribe(QStringLiteral("Bert")), true);
    EXPECT_FALSE(bar->backButton()->isHidden());
    EXPECT_TRUE(bar->backButton()->isEnabled());
    EXPECT_FALSE(bar->forwardButton()->isEnabled());

    // Going back keeps the later entry, so the forward button becomes enabled and forward() can
    // restore "Bert".
    bar->back(bar->backButton());
    EXPECT_EQ(pvPathTitles(container.get()).last(), QStringLiteral("Anna"));
    EXPECT_TRUE(bar->forwardButton()->isEnabled());
    bar->forward(bar->forwardButton());
    EXPECT_EQ(pvPathTitles(container.get()).last(), QStringLiteral("Bert"));
}

TEST_F(PathBar, HistoryMenusListAtMost50EntriesNearestFirst)
{
    QStringList titles{QStringLiteral("Root")};
    for (int i = 1; i <= 60; ++i) titles << QStringLiteral("Pane %1").arg(i);
    Ref<FunctionPaneDescriptionsContainer> container = pvContainerWithPath(titles);
    bar->setFunctionPaneDescriptionsContainer(container.get());

    const QList<FunctionPaneDescriptionsSnapshot> before = container->allFunctionPaneDescriptionsBeforeCurrentDescription();
    // The history must be longer than the limit, or the count of 50 below would prove nothing.
    ASSERT_GT(before.size(), 50);
    Menu* menu = bar->longPressButtonRequestsPopUpMenu(bar->backButton());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->numberOfItems(), 50);
    // Each history entry is a whole path, and the menu names it by its last pane. With "Pane 60"
    // current, the items run from "Pane 59" down to "Pane 10".
    for (int i = 0; i < 50; ++i) EXPECT_EQ(menu->itemAtIndex(i)->title(), before.at(i).last()->displayTitle());
    EXPECT_EQ(menu->itemAtIndex(0)->title(), QStringLiteral("Pane 59"));

    // Nothing forward yet; another button gets nothing either.
    EXPECT_EQ(bar->longPressButtonRequestsPopUpMenu(bar->forwardButton()), nullptr);
    ButtonBarLongPressButton stranger(QImage(), QString(), QString(), nullptr, QString());
    EXPECT_EQ(bar->longPressButtonRequestsPopUpMenu(&stranger), nullptr);

    // Choosing an entry jumps to it.
    menu = bar->longPressButtonRequestsPopUpMenu(bar->backButton());
    // Index 2 is two steps beyond the nearest entry: 59, 58, 57. The three panes skipped over, 58
    // to 60, then make up the forward menu, again nearest first and so in rising order.
    ASSERT_TRUE(Menu::performActionForItem(menu->itemAtIndex(2)));
    EXPECT_EQ(pvPathTitles(container.get()).last(), QStringLiteral("Pane 57"));
    Menu* forward = bar->longPressButtonRequestsPopUpMenu(bar->forwardButton());
    ASSERT_TRUE(forward);
    EXPECT_EQ(pvItemTitles(forward), (QStringList{QStringLiteral("Pane 58"), QStringLiteral("Pane 59"),
                                                QStringLiteral("Pane 60")}));
}

TEST_F(PathBar, ClickOnTheRootReturnsToItAndReleaseOutsideDoesNothing)
{
    Ref<FunctionPaneDescriptionsContainer> container =
        pvContainerWithPath({QStringLiteral("People"), QStringLiteral("Anna"), QStringLiteral("Notes")});
    bar->setFunctionPaneDescriptionsContainer(container.get());
    PathButtonBarViewTitleViewTopLevelElementView* root = title()->topLevelElementView();
    ASSERT_TRUE(root);

    root->mouseDown(mouse(EventType::LeftMouseDown, root, root->bounds().center()));
    EXPECT_TRUE(root->mouseIsDown());
    // The centre plus a full width is half a width beyond the right edge, so the release falls
    // outside the button.
    root->mouseUp(mouse(EventType::LeftMouseUp, root, root->bounds().center() + QPointF(root->bounds().width(), 0)));
    EXPECT_FALSE(root->mouseIsDown());
    EXPECT_FALSE(root->hasPendingLongPressTimer());
    EXPECT_EQ(pvPathTitles(container.get()).size(), 3);
    // Longer than the hold delay, so a timer that survived the release would have opened the menu
    // by now.
    Testing::advance(0.5);
    EXPECT_TRUE(shown.isEmpty());

    root->mouseDown(mouse(EventType::LeftMouseDown, root, root->bounds().center()));
    root->mouseUp(mouse(EventType::LeftMouseUp, root, root->bounds().center()));
    EXPECT_EQ(pvPathTitles(container.get()), QStringList{QStringLiteral("People")});
    EXPECT_FALSE(title()->topLevelElementView());
}

TEST_F(PathBar, HoldOnTheRootListsTheIntermediatePanes)
{
    Ref<FunctionPaneDescriptionsContainer> container =
        pvContainerWithPath({QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                           QStringLiteral("P4")});
    bar->setFunctionPaneDescriptionsContainer(container.get());
    auto* root = title()->topLevelElementView();
    pickTag = 1;
    root->mouseDown(mouse(EventType::LeftMouseDown, root, root->bounds().center()));
    // The two steps bracket the hold delay: no menu after 0.2 seconds, exactly one after 0.3.
    Testing::advance(0.2);
    EXPECT_TRUE(shown.isEmpty());
    Testing::advance(0.1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), (QStringList{QStringLiteral("P3"), QStringLiteral("P2"), QStringLiteral("P1"),
                                          QStringLiteral("P0")}));
    // The tag is the pane's index in the path, counted from the root, and the current pane P4 is
    // left out. Picking tag 1 therefore cuts the path after P1.
    EXPECT_EQ(shownTags, (QList<qint64>{3, 2, 1, 0}));
    EXPECT_EQ(pvPathTitles(container.get()), (QStringList{QStringLiteral("P0"), QStringLiteral("P1")}));

    // A path of two offers no menu; the release acts as a click.
    root = title()->topLevelElementView();
    ASSERT_TRUE(root);
    root->mouseDown(mouse(EventType::LeftMouseDown, root, root->bounds().center()));
    Testing::advance(0.5);
    EXPECT_EQ(shown.size(), 1);
    root->mouseUp(mouse(EventType::LeftMouseUp, root, root->bounds().center()));
    EXPECT_EQ(pvPathTitles(container.get()), QStringList{QStringLiteral("P0")});
}

TEST_F(PathBar, TitleCentresOnTheVisualCentreAndNeverStartsLeftOfTheView)
{
    Ref<FunctionPaneDescriptionsContainer> container =
        pvContainerWithPath({QStringLiteral("People"), QStringLiteral("Anna Berg")});
    bar->setFunctionPaneDescriptionsContainer(container.get());
    PathButtonBarViewTitleView* view = title();
    auto* root = view->topLevelElementView();
    auto* element = view->elementView();
    const qint64 a = element->requiredWidth();
    const qint64 b = root->requiredWidth();
    // The visual centre is measured across the window content but frames are relative to the title
    // view, so the view's offset has to be subtracted.
    const qreal originInContent = view->convertRectToView(view->bounds(), content).x();

    struct Case {
        qint64 visualCenter;
    };
    // The last case puts the centre so near the left edge that the pair would start at a negative
    // x, which leads into the second branch.
    for (const Case c : {Case{300}, Case{420}, Case{5}}) {
        SCOPED_TRACE(c.visualCenter);
        window->visualCenter = c.visualCenter;
        view->layoutViews();
        const qint64 s = a + b + 8;
        // The pair is root, a gap of 8, then the element. With widths 60 and 80, s is 148; a
        // centre of 300 and no offset give left = 226. The root then spans 226 to 286 and the
        // element 294 to 374, with 300 in the middle. Whole-number division can shift this by
        // under a point.
        const qint64 left = qint64(qreal(c.visualCenter) - originInContent) - s / 2;
        if (left >= 0) {
            EXPECT_EQ(root->frame(), QRectF(left, 0, b, view->bounds().height()));
            EXPECT_EQ(element->frame(), QRectF(left + b + 8, 0, a, view->bounds().height()));
            // The pair is centred on the visual centre (to the point).
            const qreal middle = (root->frame().left() + element->frame().right()) / 2 + originInContent;
            EXPECT_NEAR(middle, c.visualCenter, 1.0);
        } else {
            EXPECT_EQ(root->frame().x(), 0);
            // The whole pair moves right by -left, so the gap of 8 is kept and the element starts
            // at b + 8.
            EXPECT_EQ(element->frame().x(), left + b + 8 - left);
        }
    }
    window->visualCenter = 300;
    view->layoutViews();
    pvSavePng(window->contentView()->cacheDisplayInRect(QRectF(0, 0, 600, 48)), QStringLiteral("pathbar"));

    // Narrower than both elements: each loses half the excess.
    view->setFrame(QRectF(view->frame().topLeft(), QSizeF(a + b - 40, view->frame().height())));
    EXPECT_EQ(root->frame().width(), b - 20);
    EXPECT_EQ(element->frame().width(), a - 20);
}

#include "PathViewsTest.moc"
