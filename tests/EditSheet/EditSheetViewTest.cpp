/*
 * Drives an edit sheet from one root object to the next on a virtual clock and checks the views,
 * frames and progress values it shows between the steps. A rebuild request takes effect only after
 * a short delay, so the tests advance the clock by that delay before they look at the new page,
 * and further to let an exchange run out. Tests about bars put a second sheet into a plain host
 * view and give it a delegate of their own. Tests with a table of cases reuse one sheet, so a pass
 * starts from the state the last one left.
 */
#include "EditSheetFixture.h"

#include "Classes/Foundation/StandardUserDefaults.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ProgressIndicator.h"
#include "Platform/UI/ScrollView.h"

#include <QCoreApplication>

using namespace EditSheetFixtureDetail;

namespace EditSheetViewTestFile {

// A root object that says when it is destroyed.
class MortalObject : public Platform::Object {
public:
    // The constructor leaves the flag alone and the destructor sets it, so the caller clears it
    // first and keeps it alive for as long as the object may live.
    explicit MortalObject(bool* gone) : gone_(gone) {}
    ~MortalObject() override { *gone_ = true; }

private:
    bool* gone_;
};

class EditSheetViewTest : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        sectionSpecs().insert(QStringLiteral("FlowA"), {1.0f, 300});
        sectionSpecs().insert(QStringLiteral("FlowB"), {1.0f, 200});
        delegate->classNames = {QStringLiteral("FlowA"), QStringLiteral("FlowB")};
    }

    // A window whose content is a plain view holding a sheet of the given
    // size, so that the test sets the sheet's frame itself.
    EditSheetView* sheetInHost(const QSizeF& size, EditSheetViewDelegate* pane)
    {
        hostWindow = std::make_unique<Platform::Window>(QSizeF(800, 800));
        auto* host = new Platform::View(QRectF(0, 0, 800, 800));
        hostWindow->setContentView(host);
        auto* hosted = new EditSheetView(QRectF(QPointF(0, 0), size));
        host->addSubview(hosted);
        // The setter is given the QObject side of the pane, found at run time from the actual
        // object. A delegate class that does not also derive from QObject would turn into null
        // here.
        hosted->setEditSheetViewDelegate(dynamic_cast<QObject*>(pane));
        return hosted;
    }

    std::unique_ptr<Platform::Window> hostWindow;
};

} // namespace EditSheetViewTestFile

using namespace EditSheetViewTestFile;

// The clock moves in two steps of 5 ms: after the first the page does not exist yet, after the
// second, 10 ms from the request, it is complete. With no older page to exchange, no animation
// starts.
TEST_F(EditSheetViewTest, TheFirstRebuildShowsThePageAtOnceAndRemovesTheSpinner)
{
    EXPECT_TRUE(sheet->isFirstRebuild());
    Platform::ProgressIndicator* spinner = sheet->firstRebuildProgressIndicator();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    // The spinner sits fitted in the middle of the sheet.
    const QRectF spin = spinner->frame();
    EXPECT_EQ(spin.center(), QPointF(328, 250));
    EXPECT_EQ(sheet->currentScrollView(), nullptr);

    const QVariant person = newRootObject();
    sheet->rebuildWithRootObject(person);
    Testing::advance(0.005);
    EXPECT_EQ(sheet->currentContentView(), nullptr);   // deferred
    Testing::advance(0.005);

    EXPECT_FALSE(sheet->isFirstRebuild());
    EXPECT_EQ(sheet->firstRebuildProgressIndicator(), nullptr);
    EXPECT_FALSE(sheet->isAnimating());
    // The progress rests at its end value of 1 when nothing moves; 0 would mean an exchange that
    // has just begun.
    EXPECT_EQ(sheet->scrollViewRectAnimationProgress(), 1.0f);
    ASSERT_NE(sheet->currentScrollView(), nullptr);
    EXPECT_FALSE(sheet->currentScrollView()->isHidden());
    EXPECT_EQ(sheet->currentScrollView()->frame(), QRectF(0, 0, 656, 500));
    EXPECT_FALSE(page()->isAnimating());
    EXPECT_TRUE(Platform::isSameObject(sheet->currentRootObject(), person));
    EXPECT_FALSE(sheet->previousRootObject().isValid());
    EXPECT_EQ(sheet->currentOrderOutScrollViewAnimationPresetImageView(), nullptr);
    EXPECT_EQ(sheet->currentScrollViewAnimationPresetImageView(), nullptr);
}

TEST_F(EditSheetViewTest, ABurstOfRequestsBuildsOnePageForTheLastObject)
{
    const QVariant first = newRootObject();
    show(first);
    // The delegate is asked for its class names once per page built, so the counter stands for the
    // number of pages. It must rise by just one below, although two requests follow.
    const int pagesBuilt = delegate->classNamesAsked;

    const QVariant second = newRootObject();
    const QVariant third = newRootObject();
    sheet->rebuildWithRootObject(second);
    Testing::advance(0.004);
    sheet->rebuildWithRootObject(third);   // replaces the pending request
    Testing::advance(0.008);
    // 12 ms after the second request but only 8 ms after the third: the delay counts from the
    // latest request, so the first page still stands. Two more milliseconds complete the 10.
    EXPECT_TRUE(Platform::isSameObject(sheet->currentRootObject(), first));
    Testing::advance(0.002);

    EXPECT_EQ(delegate->classNamesAsked, pagesBuilt + 1);
    EXPECT_TRUE(Platform::isSameObject(sheet->currentRootObject(), third));
    EXPECT_TRUE(Platform::isSameObject(sheet->previousRootObject(), first));

    // A request holds the object it was given until it runs; then the page
    // does, and nothing keeps it once the next page and the one after have
    // replaced it (the previous root object is one step back only).
    bool gone = false;
    // The object is made inside the call, so the test keeps no reference of its own and the flag
    // shows what the sheet and its pages hold.
    sheet->rebuildWithRootObject(Platform::toVariant(Platform::make<EditSheetViewTestFile::MortalObject>(&gone)));
    Testing::advance(EditSheetView::rebuildDelay);
    EXPECT_FALSE(gone);
    ASSERT_NE(objectOf(sheet->currentRootObject()), nullptr);
    show(newRootObject());
    EXPECT_FALSE(gone);
    show(newRootObject());
    // Objects handed to deleteLater go only when their DeferredDelete events are delivered. That
    // is done here, so that views still waiting for it cannot hold the object any longer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone);
}

// Snapshots are expected only where animations are on and the request names a start rect; each of
// the other two rows lacks one of the two.
struct ExchangeCase {
    const char* name;
    bool animationsEnabled;
    bool withStartRect;
    bool expectSnapshots;
};

// Each pass shows a page, asks for another and follows the exchange to its end. Without snapshots
// the new page is visible at once, while the progress still runs up to 1 and marks the sheet as
// animating.
TEST_F(EditSheetViewTest, ThePageExchangeFinishesOnTheVirtualClock)
{
    const ExchangeCase cases[] = {
        {"grows out of the tile", true, true, true},
        {"animations off: exchanged at once", false, true, false},
        {"no start rect: exchanged at once", true, false, false},
    };
    for (const ExchangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        setAnimations(c.animationsEnabled);
        show(newRootObject());
        // Lets the exchange started by show() run out, so that what is seen below belongs to the
        // request under test.
        Testing::advance(1);
        Platform::ScrollView* oldScrollView = sheet->currentScrollView();
        ASSERT_NE(oldScrollView, nullptr);

        const QRectF tile(100, 10, 80, 40);
        if (c.withStartRect)
            sheet->rebuildWithRootObject(newRootObject(), tile);
        else
            sheet->rebuildWithRootObject(newRootObject());
        Testing::advance(EditSheetView::rebuildDelay);

        Platform::ScrollView* scrollView = sheet->currentScrollView();
        ASSERT_NE(scrollView, nullptr);
        EXPECT_NE(scrollView, oldScrollView);
        EXPECT_TRUE(sheet->isAnimating());   // the glide runs in any case
        EXPECT_LT(sheet->scrollViewRectAnimationProgress(), 0.1f);
        EXPECT_EQ(sheet->currentScrollViewAnimationPresetImageView() != nullptr, c.expectSnapshots);
        EXPECT_EQ(sheet->currentOrderOutScrollViewAnimationPresetImageView() != nullptr, c.expectSnapshots);
        EXPECT_EQ(scrollView->isHidden(), c.expectSnapshots);
        EXPECT_EQ(page()->isAnimating(), c.expectSnapshots);
        // The start rect is used up once the exchange has begun, so it is not left over for a
        // later request that brings none.
        EXPECT_TRUE(sheet->scrollRectPlaceholderAnimationStartRect().isNull());
        if (c.expectSnapshots) {
            // Snapshots in front of the separators, the separators in front of the rest.
            const QList<Platform::View*> order = sheet->subviews();
            EXPECT_TRUE(qobject_cast<Platform::ImageView*>(order.last()));
            EXPECT_TRUE(qobject_cast<Platform::ImageView*>(order.at(order.size() - 2)));
            EXPECT_TRUE(qobject_cast<EditSheetViewContentViewSeparator*>(order.at(order.size() - 3)));
            // The incoming picture starts fitted into the tile, transparent.
            Platform::ImageView* incoming = sheet->currentScrollViewAnimationPresetImageView();
            EXPECT_LE(incoming->alphaValue(), 0.1);
            // A page of 656 × 500 fitted into 80 × 40 is limited by its height: 40 / 500 = 0.08
            // gives about 52 × 40. The point of slack on each side allows for the little growth
            // already made.
            EXPECT_TRUE(tile.adjusted(-1, -1, 1, 1).contains(incoming->frame()));
        }

        // A third of a second later (3 per second) it is over.
        Testing::advance(0.15);
        const float halfway = sheet->scrollViewRectAnimationProgress();
        EXPECT_GT(halfway, 0.3f);
        EXPECT_LT(halfway, 0.6f);
        Testing::advance(0.25);
        // 0.4 s at 3 per second would be 1.2; the progress is held at 1, so it can be compared
        // exactly.
        EXPECT_EQ(sheet->scrollViewRectAnimationProgress(), 1.0f);
        EXPECT_FALSE(sheet->isAnimating());
        EXPECT_EQ(sheet->currentScrollViewAnimationPresetImageView(), nullptr);
        EXPECT_EQ(sheet->currentOrderOutScrollViewAnimationPresetImageView(), nullptr);
        EXPECT_FALSE(scrollView->isHidden());
        EXPECT_FALSE(page()->isAnimating());
        EXPECT_EQ(scrollView->frame(), QRectF(0, 0, 656, 500));
        EXPECT_EQ(page()->frame().width(), 656);
    }
}

TEST_F(EditSheetViewTest, ASecondRequestDuringAGrowInRestartsTheProgress)
{
    setAnimations(true);
    show(newRootObject());
    sheet->rebuildWithRootObject(newRootObject(), QRectF(10, 10, 50, 50));
    Testing::advance(EditSheetView::rebuildDelay);
    Testing::advance(0.2);
    ASSERT_GT(sheet->scrollViewRectAnimationProgress(), 0.5f);

    const QVariant last = newRootObject();
    sheet->rebuildWithRootObject(last, QRectF(300, 10, 50, 50));
    Testing::advance(EditSheetView::rebuildDelay);
    EXPECT_LT(sheet->scrollViewRectAnimationProgress(), 0.1f);
    EXPECT_TRUE(sheet->isAnimating());
    // It ends a third of a second after the second request, not the first.
    Testing::advance(0.2);
    // 0.2 s into the second exchange the progress is about 0.6. Counted from the first exchange it
    // would be 0.41 s old and already over.
    EXPECT_TRUE(sheet->isAnimating());
    Testing::advance(0.2);
    EXPECT_FALSE(sheet->isAnimating());
    EXPECT_TRUE(Platform::isSameObject(sheet->currentRootObject(), last));
    EXPECT_FALSE(sheet->currentScrollView()->isHidden());
}

struct PlaceholderCase {
    const char* name;
    bool answers;
    bool expectPlaceholder;
};

// An invalid variant as root object empties the sheet at once, but the placeholder waits: 0.09 s
// later there is none yet, 0.11 s later it is there.
TEST_F(EditSheetViewTest, WithoutARootObjectThePlaceholderFadesInATenthOfASecondLater)
{
    const PlaceholderCase cases[] = {
        {"the delegate gives a placeholder", true, true},
        {"the delegate does not answer", false, false},
    };
    for (const PlaceholderCase& c : cases) {
        SCOPED_TRACE(c.name);
        SheetDelegate plain;
        plain.classNames = delegate->classNames;
        plain.topBarHeight = 30;
        delegate->topBarHeight = 30;
        // The sheet destroys a placeholder once a page replaces it, as the end of this loop
        // checks, so each call has to make a new view.
        delegate->makePlaceholder = [] { return new Platform::View(QRectF(0, 0, 400, 400)); };
        if (c.answers)
            sheet->setEditSheetViewDelegate(delegate.get());
        else
            sheet->setEditSheetViewDelegate(&plain);
        show(newRootObject());
        Testing::advance(1);
        const int barsBefore = c.answers ? delegate->topBarsMade : plain.topBarsMade;

        show(QVariant());
        EXPECT_EQ(sheet->currentScrollView(), nullptr);
        EXPECT_FALSE(sheet->currentRootObject().isValid());
        // The bars are asked for again and still shown.
        EXPECT_EQ(c.answers ? delegate->topBarsMade : plain.topBarsMade, barsBefore + 1);
        ASSERT_NE(sheet->topBorderView(), nullptr);
        EXPECT_EQ(sheet->topBorderView()->superview(), sheet);
        Testing::advance(0.09);
        EXPECT_EQ(sheet->currentPlaceholderView(), nullptr);
        Testing::advance(0.02);
        if (!c.expectPlaceholder) {
            EXPECT_EQ(sheet->currentPlaceholderView(), nullptr);
            continue;
        }
        Platform::View* placeholder = sheet->currentPlaceholderView();
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->superview(), sheet);
        // 400 × 400 fitted into the bounds inset by 32 (592 × 436).
        EXPECT_EQ(placeholder->frame(), QRectF(110, 32, 436, 436));

        // A page takes its place again.
        QPointer<Platform::View> gone = placeholder;
        show(newRootObject());
        EXPECT_EQ(sheet->currentPlaceholderView(), nullptr);
        // A QPointer becomes null when its object is destroyed, so this proves more than the check
        // above: the view is gone, not just forgotten by the sheet.
        EXPECT_TRUE(gone.isNull());
        Testing::advance(1);
    }
}

// The bar heights go to the delegate as they are. In the rows below a bottom bar of -1 and one of
// 0 look alike: neither takes room from the page nor shows a separator.
struct BarCase {
    const char* name;
    qreal sheetHeight;
    qint64 topBar;
    qint64 bottomBar;
    bool topInScrollView;
    QRectF topBarFrame;      // in its superview
    QRectF pageFrame;        // the scroll view's
    bool bottomSeparatorShown;
};

// At a height of 300 the limit is 100, so a bar of 150 scrolls and leaves 200 for the page. At 450
// the limit is 150: the bar just fits and 300 remain, or 260 with a bottom bar of 40.
TEST_F(EditSheetViewTest, BarsTakeTheirHeightUpToAThirdOfTheSheet)
{
    const BarCase cases[] = {
        {"a bar of 150 in a sheet of 300 scrolls in 100 points", 300, 150, -1, true, QRectF(0, 0, 656, 150),
         QRectF(0, 100, 656, 200), false},
        {"at 450 it fits and is shown directly", 450, 150, -1, false, QRectF(0, 0, 656, 150),
         QRectF(0, 150, 656, 300), false},
        {"a bar of height 0 hides its separator", 450, 150, 0, false, QRectF(0, 0, 656, 150),
         QRectF(0, 150, 656, 300), false},
        {"a bottom bar lies right below the page", 450, 150, 40, false, QRectF(0, 0, 656, 150),
         QRectF(0, 150, 656, 260), true},
    };
    SheetDelegate pane;
    pane.classNames = delegate->classNames;
    EditSheetView* hosted = sheetInHost(QSizeF(656, 300), &pane);
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        pane.topBarHeight = c.topBar;
        pane.bottomBarHeight = c.bottomBar;
        hosted->setFrameSize(QSizeF(656, c.sheetHeight));
        hosted->rebuildWithRootObject(newRootObject());
        Testing::advance(1);

        BaseEditSheetBorderBarView* top = hosted->topBorderView();
        ASSERT_NE(top, nullptr);
        auto* fixedTop = dynamic_cast<FixedBar*>(top);
        // Laid out for the sheet's width before it was asked for its height.
        ASSERT_FALSE(fixedTop->layoutWidths.isEmpty());
        // The bar records the widths it was laid out and measured with. Both first entries must be
        // the sheet's 656, because the height of a bar whose content wraps depends on its width.
        EXPECT_EQ(fixedTop->layoutWidths.first(), 656);
        EXPECT_EQ(fixedTop->heightWidths.first(), 656);
        Platform::ScrollView* barScroller = hosted->topBorderViewScrollView();
        EXPECT_EQ(barScroller != nullptr, c.topInScrollView);
        if (c.topInScrollView) {
            EXPECT_EQ(barScroller->frame(), QRectF(0, 0, 656, 100));
            EXPECT_TRUE(barScroller->hasVerticalScroller());
            EXPECT_EQ(barScroller->documentView(), top);
        } else {
            EXPECT_EQ(top->superview(), hosted);
        }
        EXPECT_EQ(top->frame(), c.topBarFrame);
        EXPECT_EQ(hosted->currentScrollView()->frame(), c.pageFrame);
        EXPECT_FALSE(hosted->topScrollViewSeparatorView()->isHidden());
        // The separator begins one point above the page and reaches 9 points into it: with the
        // page at 150 it covers 149 to 159.
        EXPECT_EQ(hosted->topScrollViewSeparatorView()->frame(), QRectF(0, c.pageFrame.y() - 1, 656, 10));
        EXPECT_EQ(!hosted->bottomScrollViewSeparatorView()->isHidden(), c.bottomSeparatorShown);
        if (c.bottomBar > 0) {
            // QRectF::bottom() is y plus height, unlike that of QRect, so with 150 + 260 the bar
            // begins at 410 and ends at the sheet's edge, 450.
            EXPECT_EQ(hosted->bottomBorderView()->frame(), QRectF(0, c.pageFrame.bottom(), 656, qreal(c.bottomBar)));
        }
    }

    // Growing the sheet itself drops the bar's scroll view at once.
    pane.topBarHeight = 150;
    pane.bottomBarHeight = -1;
    hosted->setFrameSize(QSizeF(656, 300));
    hosted->rebuildWithRootObject(newRootObject());
    Testing::advance(1);
    ASSERT_NE(hosted->topBorderViewScrollView(), nullptr);
    // Neither a rebuild nor a clock step follows, so setting the frame size must by itself lay the
    // bars out again.
    hosted->setFrameSize(QSizeF(656, 450));
    EXPECT_EQ(hosted->topBorderViewScrollView(), nullptr);
    EXPECT_EQ(hosted->topBorderView()->superview(), hosted);
    EXPECT_EQ(hosted->topBorderView()->frame(), QRectF(0, 0, 656, 150));
}

TEST_F(EditSheetViewTest, ChangedBarsLetThePageGlideToItsNewRoom)
{
    SheetDelegate pane;
    pane.classNames = delegate->classNames;
    pane.topBarHeight = 40;
    EditSheetView* hosted = sheetInHost(QSizeF(656, 500), &pane);
    hosted->rebuildWithRootObject(newRootObject());
    Testing::advance(1);
    QPointer<BaseEditSheetBorderBarView> oldBar = hosted->topBorderView();
    EXPECT_EQ(hosted->currentScrollView()->frame(), QRectF(0, 40, 656, 460));

    pane.topBarHeight = 100;
    // The order matters: the first call takes new bars from the delegate, the second starts the
    // glide from the page's present frame.
    hosted->resetBorderViews();
    hosted->animateForChangedBorderBarViews();
    EXPECT_TRUE(hosted->isAnimating());
    EXPECT_EQ(hosted->scrollViewRectAnimationProgress(), 0.0f);
    EXPECT_EQ(hosted->currentScrollView()->frame(), QRectF(0, 40, 656, 460));   // still where it was
    Testing::advance(0.15);
    const QRectF midway = hosted->currentScrollView()->frame();
    // The progress is about 0.45 here; an even glide from 40 to 100 would stand at 67. Only the
    // limits are checked, so the pace may vary.
    EXPECT_GT(midway.y(), 40);
    EXPECT_LT(midway.y(), 100);
    Testing::advance(0.3);
    EXPECT_FALSE(hosted->isAnimating());
    EXPECT_EQ(hosted->currentScrollView()->frame(), QRectF(0, 100, 656, 400));
    EXPECT_EQ(hosted->topBorderView()->frame(), QRectF(0, 0, 656, 100));
    // The old bar went at the end of the event that replaced it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldBar.isNull());
}

TEST_F(EditSheetViewTest, SeparatorsShowHowFarThePageIsScrolled)
{
    // The rows fit 0.4 + 0.03 × distance, held between 0.1 and 1: a distance of 10 gives 0.7, 35
    // would give 1.45 and stops at 1, and -10 already ends at the lower bound.
    struct AlphaCase {
        double distance;
        double alpha;
    };
    for (const AlphaCase& c : {AlphaCase{0, 0.4}, AlphaCase{10, 0.7}, AlphaCase{20, 1}, AlphaCase{35, 1},
                               AlphaCase{-10, 0.1}, AlphaCase{-40, 0.1}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(EditSheetView::separatorAlphaForDistance(c.distance), c.alpha, 1e-9);
    }

    // The section has to be made taller before the page is built. At 2000 the page is longer than
    // its clip view, so it can be scrolled.
    sectionSpecs()[QStringLiteral("FlowA")].height = 2000;
    show(newRootObject());
    Platform::ClipView* clip = sheet->currentScrollView()->contentView();
    const qreal bottomOffset = page()->frame().height() - clip->bounds().height();
    // The top separator goes by the offset, the bottom one by what is left below: at bottomOffset
    // - 10 that is 10, hence 0.7.
    struct ScrollCase {
        qreal offset;
        double top;
        double bottom;
    };
    // -10 is the elastic overscroll above the top.
    for (const ScrollCase& c : {ScrollCase{0, 0.4, 1}, ScrollCase{10, 0.7, 1}, ScrollCase{20, 1, 1},
                                ScrollCase{-10, 0.1, 1}, ScrollCase{bottomOffset, 1, 0.4},
                                ScrollCase{bottomOffset - 10, 1, 0.7}}) {
        SCOPED_TRACE(c.offset);
        clip->setBoundsOrigin(QPointF(0, c.offset));
        EXPECT_NEAR(sheet->topScrollViewSeparatorView()->alphaValue(), c.top, 1e-6);
        EXPECT_NEAR(sheet->bottomScrollViewSeparatorView()->alphaValue(), c.bottom, 1e-6);
    }
    // A new page starts at its top.
    show(newRootObject());
    // The last row left the old page near its bottom, so an offset of 0 shows that the scroll
    // position is not carried over.
    EXPECT_EQ(sheet->currentScrollView()->contentView()->bounds().y(), 0);
    EXPECT_NEAR(sheet->topScrollViewSeparatorView()->alphaValue(), 0.4, 1e-6);
}

TEST_F(EditSheetViewTest, ATornDownSheetCanBeRebuilt)
{
    show(newRootObject());
    QPointer<Platform::ScrollView> scrollView = sheet->currentScrollView();
    sheet->tearDownCurrentContent();
    EXPECT_TRUE(scrollView.isNull());
    EXPECT_EQ(sheet->currentContentView(), nullptr);
    EXPECT_FALSE(sheet->currentRootObject().isValid());

    const QVariant again = newRootObject();
    show(again);
    EXPECT_TRUE(Platform::isSameObject(sheet->currentRootObject(), again));
    // Tearing down also clears the current root object, so the page built next has no predecessor
    // to remember.
    EXPECT_FALSE(sheet->previousRootObject().isValid());
    EXPECT_FALSE(sheet->currentScrollView()->isHidden());
}

TEST_F(EditSheetViewTest, OptionalCallbacksReachOnlyADelegateThatAnswersThem)
{
    const QVariant object = newRootObject();
    sheet->requestEditForObject(object);
    sheet->requestSelectionOfObjct(object);   // declared with a QObject* sheet
    ASSERT_EQ(delegate->editRequests.size(), 1);
    EXPECT_TRUE(Platform::isSameObject(delegate->editRequests.first(), object));
    ASSERT_EQ(delegate->selectionRequests.size(), 1);
    EXPECT_FALSE(sheet->delegateAnswers("editSheetViewDidDeleteCurrentRootObject", 2));
    sheet->didDeleteCurrentRootObject(object);   // not answered: nothing happens

    // Preferences: the delegate's object, else the standard user defaults.
    EXPECT_EQ(sheet->objectForPreferences(), Platform::UserDefaults::standardUserDefaults());
    PreferencesObject preferences;
    delegate->preferences = &preferences;
    EXPECT_EQ(sheet->objectForPreferences(), static_cast<Platform::KeyValueCoding*>(&preferences));

    SheetDelegate plain;
    sheet->setEditSheetViewDelegate(&plain);
    sheet->requestEditForObject(object);
    EXPECT_EQ(delegate->editRequests.size(), 1);
    EXPECT_EQ(sheet->objectForPreferences(), Platform::UserDefaults::standardUserDefaults());
}

// Here animations are not switched on by the test but come from the registered defaults. The
// snapshot is the proof, since an exchange with animations off makes none.
TEST_F(EditSheetViewTest, TheStandardDefaultsTurnAnimationsOn)
{
    StandardUserDefaults::setStandardUserDefaults();
    show(newRootObject());
    sheet->rebuildWithRootObject(newRootObject(), QRectF(10, 10, 40, 40));
    Testing::advance(EditSheetView::rebuildDelay);
    EXPECT_NE(sheet->currentScrollViewAnimationPresetImageView(), nullptr);
    Testing::advance(1);
}
