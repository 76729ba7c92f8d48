/*
 * Checks how the report view computes page geometry, when it lays out again, how it scrolls, finds
 * clicked elements, prints and draws. Two static geometry tables come first; the other tests put
 * real elements into a view and read back page counts, frames and rectangles. Most of them use a
 * view inside a container and window, where layout is delayed, so they let time pass before
 * looking at results. The printing and drawing tests build a bare view from a print info and turn
 * the delay off. A scroller style forced for the whole class is shared state that the fixture sets
 * before each test and clears afterwards.
 */
#include "Classes/FunctionPanes/Reports/ReportView.h"

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportElements.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/PageOutput.h"
#include "Platform/UI/PrintInfo.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace ReportViewTestFile {

const QString& IDKey = ReportControllerObjectIDAttribute;

// Font and colour are inserted after the copy of the caller's map, so they replace entries of the
// same key in it. A fixed pixel size keeps the text height independent of the screen's resolution.
QVariantMap textAttributes(const QVariantMap& more = {})
{
    QVariantMap map = more;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(10);
    map.insert(Platform::AttributeName::Font, font);
    map.insert(Platform::AttributeName::ForegroundColor, QColor(Qt::black));
    return map;
}

Platform::Ref<ReportTextElement> text(const QString& string)
{
    return ReportTextElement::create(Platform::AttributedString(string, textAttributes()));
}

// Paragraphs enough for several print pages.
ReportElementList paragraphs(int count)
{
    // The number makes each paragraph's text different. Callers pick the count to suit the page: 3
    // where one page is expected, 80 or more where the text must run over several.
    ReportElementList list;
    for (int i = 0; i < count; ++i)
        list.append(text(QStringLiteral("Paragraph %1 of the report, long enough to be a line of its own.").arg(i)));
    return list;
}

// Hears the clicks the view passes on.
class ClickRecorder : public QObject, public ReportControllerDelegate {
public:
    void reportControllerDidClickOnElementWithAttribute(ReportController*, const QString& attribute, const QVariant& value) override
    {
        // Key and value are joined into one string, so a single list comparison checks the number
        // of calls, their order and their content.
        calls << attribute + QLatin1Char('=') + value.toString();
    }
    QStringList calls;
};

// A report view in its container in a window, laid out as the user sees it.
struct Shown {
    // The struct owns just the window. The two pointers below are plain ones it never deletes, so
    // they are to be used only while the window lives.
    std::unique_ptr<Platform::Window> window;
    ReportViewContainerView* container = nullptr;
    ReportView* view = nullptr;

    explicit Shown(const QSizeF& size)
    {
        // The window is 100 points larger each way than the container, which lets the container
        // have exactly the requested size and leaves some room to widen it.
        window = std::make_unique<Platform::Window>(QSizeF(size.width() + 100, size.height() + 100));
        window->setContentView(new Platform::View(QRectF(0, 0, size.width() + 100, size.height() + 100)));
        container = new ReportViewContainerView(QRectF(QPointF(0, 0), size));
        window->contentView()->addSubview(container);
        view = container->reportView();
    }
    // Changes the container and not the window, so what follows in the view is the container's own
    // reaction to a new width.
    void resize(const QSizeF& size) { container->setFrame(QRectF(QPointF(0, 0), size)); }
};

// Overlay scrollers take no room from the page. Without this setting the expected widths would
// depend on the preference of the machine running the tests, as legacy scrollers make the page
// narrower.
class ReportViewTest : public ::testing::Test {
protected:
    void SetUp() override { ReportView::setPreferredScrollerStyleForTesting(Platform::ScrollerStyle::Overlay); }
    void TearDown() override { ReportView::setPreferredScrollerStyleForTesting(std::nullopt); }
};

} // namespace ReportViewTestFile

using namespace ReportViewTestFile;

// Page tops are truncated step by step, pages centred with halves rounded
// away from zero, and the required size takes the widest page.
TEST_F(ReportViewTest, GeometryOfPagesAsATable)
{
    struct Case {
        const char* name;
        QList<QSizeF> pages;
        double zoom;
        QList<double> tops;
        QSizeF required;
    };
    // The margin of 14 is scaled too. At 200 % the first top is 28, the second 28 + 400 + 28 =
    // 456, and the height 456 + 200 + 28 = 684; the width is 150 * 2 + 56 = 356. At 75 % the
    // margin 10.5 is cut to a top of 10, then 10 + 631.5 + 10.5 gives 652. The width is not
    // truncated, hence 467.25. With no pages the height is one scaled margin, but the width still
    // has two.
    const Case cases[] = {
        {"one page at 100 %", {QSizeF(100, 200)}, 1.0, {14}, QSizeF(128, 228)},
        {"pages of two widths at 200 %", {QSizeF(100, 200), QSizeF(150, 100)}, 2.0, {28, 456}, QSizeF(356, 684)},
        {"A4 at 75 % truncates each step", {QSizeF(595, 842), QSizeF(595, 842)}, 0.75, {10, 652}, QSizeF(467.25, 1294)},
        {"no pages: one margin", {}, 1.5, {}, QSizeF(42, 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportViewGeometry::pageTops(c.pages, 14, c.zoom), c.tops);
        EXPECT_EQ(ReportViewGeometry::requiredSize(c.pages, 14, c.zoom), c.required);
    }

    struct Centring {
        double viewWidth;
        double pageWidth;
        double zoom;
        QRectF rect;
    };
    // The left edge is half of what the page leaves free: (301 - 100) / 2 = 100.5 becomes 101. A
    // page wider than the view gets a negative edge, (99 - 100) / 2 = -0.5, which becomes -1. The
    // top, 5 here, is passed through unscaled.
    const Centring centrings[] = {
        {300, 100, 1.0, QRectF(100, 5, 100, 50)},
        {301, 100, 1.0, QRectF(101, 5, 100, 50)},   // 100.5 goes up
        {99, 100, 1.0, QRectF(-1, 5, 100, 50)},     // -0.5 goes down
        {300, 101, 0.5, QRectF(125, 5, 51, 25)},    // 50.5 wide rounds to 51
    };
    for (const Centring& c : centrings)
        EXPECT_EQ(ReportViewGeometry::pageRect(QSizeF(c.pageWidth, 50), 5, c.viewWidth, c.zoom), c.rect) << c.viewWidth;

    struct Continuous {
        double available;
        double cap;
        double width;
    };
    // The smaller of available width and cap, less a margin of 14 on both sides: 800 - 28 = 772,
    // or 600 - 28 = 572 when the cap is not reached. A cap of zero or below means no cap, so 1200
    // gives 1172.
    const Continuous widths[] = {{1200, 800, 772}, {600, 800, 572}, {1200, 0, 1172}, {1200, -5, 1172}, {800, 800, 772}};
    for (const Continuous& c : widths)
        EXPECT_EQ(ReportViewGeometry::continuousPageWidth(c.available, c.cap, 14), c.width) << c.available << " cap " << c.cap;
}

// The continuous page as the container gives it: the cap, the scroll bar's
// room with legacy scrollers, and the view centring the page.
TEST_F(ReportViewTest, ContinuousPageFollowsTheScrollViewTheCapAndTheScrollerStyle)
{
    struct Case {
        const char* name;
        Platform::ScrollerStyle style;
        int cap;
        double width;
        double pageWidth;
    };
    // The legacy row differs from the last one by the scroller's 15 points: 600 - 28 = 572 with
    // overlay scrollers, 557 with legacy ones.
    const Case cases[] = {
        {"overlay, capped", Platform::ScrollerStyle::Overlay, 800, 1200, 772},
        {"overlay, narrower than the cap", Platform::ScrollerStyle::Overlay, 800, 600, 572},
        {"legacy scrollers take their room", Platform::ScrollerStyle::Legacy, 0, 600, 557},
        {"overlay, no cap", Platform::ScrollerStyle::Overlay, 0, 600, 572},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the view is built, so that its first layout already uses this style. It
        // overrides the fixture's choice until the next row or the teardown.
        ReportView::setPreferredScrollerStyleForTesting(c.style);
        Shown shown(QSizeF(c.width, 400));
        shown.view->setMaximumReportViewPageWidthForContinousPage(c.cap);
        // Without a print info the view uses one continuous page, whose width the cap and the
        // scrollers decide.
        shown.view->setPrintInfo(std::nullopt);
        shown.view->setReportElementsToDisplay(paragraphs(3), BaseReportGeneratorBaseStyle::defaultStyle());
        Testing::advance(0.2);
        ASSERT_EQ(shown.view->reportController()->pageCount(), 1);
        EXPECT_EQ(shown.view->reportController()->pageFormatOfPage(0).pageSize().width(), c.pageWidth);
        const QRectF page = shown.view->rectOfPage(0, 1.0);
        EXPECT_NEAR(page.center().x(), shown.view->frame().width() / 2, 0.5) << "centred";
        // The view must hold the page and its two margins of 14, and may be wider when the cap
        // leaves space over.
        EXPECT_GE(shown.view->frame().width(), c.pageWidth + 28);
    }
}

// A width of 100 is still too narrow and 101 is enough. The elements are set once, while the view
// is too narrow, so the later layout shows that they were kept and that widening alone sets it
// off.
TEST_F(ReportViewTest, NoLayoutAtAHundredPointsOrLessUntilWidened)
{
    Shown shown(QSizeF(100, 400));
    shown.view->setReportElementsToDisplay(paragraphs(2), BaseReportGeneratorBaseStyle::defaultStyle());
    Testing::advance(0.5);
    EXPECT_EQ(shown.view->relayoutCount(), 0);
    EXPECT_EQ(shown.view->reportController()->pageCount(), 0);
    const QRectF frameBefore = shown.view->frame();
    shown.resize(QSizeF(90, 400));
    Testing::advance(0.5);
    EXPECT_EQ(shown.view->relayoutCount(), 0);
    EXPECT_EQ(shown.view->frame(), frameBefore) << "the frame is left alone";

    shown.resize(QSizeF(101, 400));
    Testing::advance(0.5);
    EXPECT_EQ(shown.view->relayoutCount(), 1);
    EXPECT_EQ(shown.view->reportController()->pageCount(), 1);
}

// Bursts of requests within 0.1 s collapse into one relayout; the same zoom
// again asks for nothing.
TEST_F(ReportViewTest, RelayoutsAreCoalescedAndTheSameZoomTwiceRelayoutsOnce)
{
    Shown shown(QSizeF(500, 400));
    // Lets any layout caused by building the view finish first, so the counts below are measured
    // from a settled start.
    Testing::advance(0.5);
    const int start = shown.view->relayoutCount();
    shown.view->setReportElementsToDisplay(paragraphs(4), BaseReportGeneratorBaseStyle::defaultStyle());
    Testing::advance(0.05);
    shown.view->setZoomFactor(1.5f);
    Testing::advance(0.05);
    shown.view->setZoomFactor(1.5f);
    // By now 0.1 s has passed since the elements were set but 0.05 s since the zoom changed, and
    // the layout must not have run yet.
    EXPECT_EQ(shown.view->relayoutCount(), start) << "still waiting";
    Testing::advance(0.2);
    EXPECT_EQ(shown.view->relayoutCount(), start + 1);
    shown.view->setZoomFactor(1.5f);
    EXPECT_FALSE(shown.view->hasPendingRelayout());
    Testing::advance(0.2);
    EXPECT_EQ(shown.view->relayoutCount(), start + 1);

    // Without delayed updates each request lays out at once.
    shown.view->setUseDelayedUpdate(false);
    // The zoom has to differ from the current 1.5, as an equal value asks for nothing. No time
    // passes before the count is read, so the layout must happen inside the call.
    shown.view->setZoomFactor(2.0f);
    EXPECT_EQ(shown.view->relayoutCount(), start + 2);
}

TEST_F(ReportViewTest, LeavingTheWindowCancelsAPendingRelayout)
{
    Shown shown(QSizeF(500, 400));
    Testing::advance(0.5);
    const int start = shown.view->relayoutCount();
    shown.view->setReportElementsToDisplay(paragraphs(2), BaseReportGeneratorBaseStyle::defaultStyle());
    ASSERT_TRUE(shown.view->hasPendingRelayout());
    // Taking the view out of the scroll view also takes it out of the window. The 0.5 s that
    // follow are well beyond the delay, so a request left standing would show up in the count.
    shown.container->scrollView()->setDocumentView(nullptr);
    Testing::advance(0.5);
    EXPECT_EQ(shown.view->relayoutCount(), start);
}

// A scroll asked for before the first relayout happens once, after it.
TEST_F(ReportViewTest, PendingScrollsRunAfterTheNextRelayout)
{
    Shown shown(QSizeF(400, 300));
    // Enough paragraphs to make the page taller than the target's lower edge at 1550; the
    // container shows 300 points at most, so the target starts out of sight.
    shown.view->setReportElementsToDisplay(paragraphs(200), BaseReportGeneratorBaseStyle::defaultStyle());
    const QRectF target(20, 1500, 50, 50);
    shown.view->scrollRectToVisibleAfterNextRelayout(target);
    EXPECT_EQ(shown.view->getRectToScrollToVisibleAfterNextRelayout(), target);
    EXPECT_EQ(shown.view->visibleRect().top(), 0);
    Testing::advance(0.2);
    EXPECT_TRUE(shown.view->visibleRect().contains(target)) << "visible " << shown.view->visibleRect().y();
    EXPECT_TRUE(shown.view->getRectToScrollToVisibleAfterNextRelayout().isNull());

    // Scrolling to the top replaces a pending rectangle.
    shown.view->scrollRectToVisibleAfterNextRelayout(QRectF(0, 900, 10, 10));
    shown.view->scrollToTopAfterNextRelayout();
    EXPECT_TRUE(shown.view->getRectToScrollToVisibleAfterNextRelayout().isNull());
    // The zoom change serves to cause the relayout that carries out the pending scroll. The view
    // was left far down by the first scroll, so a top of 0 shows that it moved.
    shown.view->setZoomFactor(1.25f);
    Testing::advance(0.2);
    EXPECT_EQ(shown.view->visibleRect().top(), 0);
    EXPECT_FALSE(shown.view->willScrollToTopAfterNextRelayout());

    // The page keys move by what shows, the arrows by a line.
    const double height = shown.view->visibleRect().height();
    shown.view->pageDown();
    EXPECT_EQ(shown.view->visibleRect().top(), height);
    shown.view->moveDown();
    EXPECT_EQ(shown.view->visibleRect().top(), height + shown.container->scrollView()->lineScroll());
    shown.view->pageUp();
    // One page down, one line down and one page up leave just the line, as both page moves are of
    // equal height.
    EXPECT_EQ(shown.view->visibleRect().top(), shown.container->scrollView()->lineScroll());
}

// A click over a link calls the controller's delegate once for each link
// dictionary that carries an object ID, innermost first; other dictionaries
// and clicks beside the pages call nothing.
TEST_F(ReportViewTest, ClicksCallTheDelegateOncePerObjectIDInOrder)
{
    Shown shown(QSizeF(500, 400));
    auto section = ReportSectionElement::create();
    section->addLinkAttributes({{IDKey, QStringLiteral("family-1")}});
    auto name = text(QStringLiteral("Anna Meyer"));
    name->addLinkAttributes({{QStringLiteral("note"), QStringLiteral("not a link")}});
    // The name has two link dictionaries and the section one. The note has no object ID and must
    // be skipped, which leaves the person and then the enclosing family.
    name->addLinkAttributes({{IDKey, QStringLiteral("person-7")}});
    section->addChild(name);
    ReportElementList elements{section};
    shown.view->setReportElementsToDisplay(elements, BaseReportGeneratorBaseStyle::defaultStyle());
    EXPECT_NE(shown.view->reportElementsToDisplay().first().get(), section.get()) << "the view shows copies";
    Testing::advance(0.2);
    ClickRecorder recorder;
    shown.view->reportController()->setReportControllerDelegate(&recorder);

    QRectF frame;
    // The lookup has to go through the view's own elements, since the controller lays out the
    // copies and not the objects made above.
    ASSERT_EQ(shown.view->reportController()->pageOfElement(shown.view->reportElementsToDisplay().first()->childElements().first().get(), &frame), 0);
    const QRectF page = shown.view->rectOfPage(0, shown.view->zoomFactor());
    // The element's frame is relative to its page and unzoomed, while the page rectangle is in
    // view coordinates. So the centre is scaled first and the page's corner added afterwards.
    const QPointF onName = page.topLeft() + frame.center() * shown.view->zoomFactor();

    QList<QVariantMap> attributes;
    ASSERT_NE(shown.view->findElementAtViewLocation(onName, &attributes), nullptr);
    shown.view->didClickOnReportElement(shown.view->findElementAtViewLocation(onName, nullptr), attributes);
    EXPECT_EQ(recorder.calls, (QStringList{IDKey + QStringLiteral("=person-7"), IDKey + QStringLiteral("=family-1")}));

    shown.view->mouseMovedToViewLocation(onName);
    EXPECT_EQ(shown.view->currentCursorShape(), Qt::PointingHandCursor);
    recorder.calls.clear();
    const QPointF beside(page.left() - 5, onName.y());
    EXPECT_EQ(shown.view->findElementAtViewLocation(beside, &attributes), nullptr);
    // The list still held the dictionaries of the hit above, so this also checks that a miss
    // empties it.
    EXPECT_TRUE(attributes.isEmpty());
    shown.view->mouseMovedToViewLocation(beside);
    EXPECT_EQ(shown.view->currentCursorShape(), Qt::ArrowCursor);
    // The recorder is declared after the window's struct and is therefore destroyed first; the
    // controller must not keep a pointer to it.
    shown.view->reportController()->setReportControllerDelegate(nullptr);
}

// Printing at a page-setup scale of 50 %: the layout and the page
// rectangles are at half size, inside the page borders.
TEST_F(ReportViewTest, PrintPagesAtHalfScaleAnswerHalfSizeRectangles)
{
    Platform::PrintInfo info;
    info.setPaperSize(QSizeF(600, 800));
    info.setTopMargin(40);
    info.setRightMargin(30);
    info.setBottomMargin(60);
    info.setLeftMargin(20);
    info.setScalingFactor(0.5);
    ReportView view(info);
    // With layout done at once, the page count can be read right after the elements are set,
    // without letting time pass.
    view.setUseDelayedUpdate(false);
    view.setFrame(QRectF(0, 0, 400, 400));
    view.setReportElementsToDisplay(paragraphs(120), BaseReportGeneratorBaseStyle::defaultStyle());
    ASSERT_GE(view.reportController()->pageCount(), 2);
    const ReportPageFormat format = view.reportController()->pageFormatOfPage(0);
    ASSERT_EQ(format.pageSize(), QSizeF(600, 800));
    // The borders come in the order top, right, bottom, left.
    ASSERT_EQ(format.borderWidths(), (QList<double>{40, 30, 60, 20}));

    int first = 0, last = 0;
    // Print page numbers start at 1 and the last equals the count, whereas the controller and
    // rectOfPage count from 0. That is why page 0 has no print rectangle below.
    EXPECT_TRUE(view.knowsPageRange(&first, &last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, view.reportController()->pageCount());

    // The screen layout made the view as wide as a page; the print job starts narrower.
    view.setFrame(QRectF(0, 0, 400, 400));
    view.beginDocument();
    EXPECT_EQ(view.effectiveZoom(), 0.5);
    // Paper and margins are both halved: 600 * 0.5 + 2 * 14 * 0.5 = 314.
    EXPECT_EQ(view.requiredSize(), QSizeF(314, ReportViewGeometry::heightOfPages(QList<QSizeF>(last, QSizeF(600, 800)), 14, 0.5)));
    const double width = view.frame().width();
    EXPECT_EQ(width, 400) << "the available width is wider than the pages";
    EXPECT_TRUE(view.rectForPage(0).isNull());
    // x = (400 - 300) / 2 + 10, y = 7 + 20; one point wider and two lower than the page.
    EXPECT_EQ(view.rectForPage(1), QRectF(60, 27, 276, 348));
    EXPECT_EQ(view.rectForPage(2), QRectF(60, 414 + 20, 276, 348));
    view.endDocument();
    EXPECT_FALSE(view.isPrinting());
    EXPECT_EQ(view.effectiveZoom(), 1.0);

    // The document's print job: one sheet per page, and the view back on screen after it.
    Platform::Error error;
    const std::optional<Platform::PageOutput> output = view.pageOutputForPrintInfo(info, &error);
    ASSERT_TRUE(output.has_value()) << error.localizedDescription().toStdString();
    EXPECT_EQ(output->pageCount(), view.reportController()->pageCount());
    EXPECT_FALSE(view.isPrinting());
}

// Switching the page mode without a print info keeps the continuous page.
TEST_F(ReportViewTest, PrintPagesNeedAPrintInfo)
{
    Shown shown(QSizeF(500, 400));
    shown.view->setReportElementsToDisplay(paragraphs(150), BaseReportGeneratorBaseStyle::defaultStyle());
    // The flag alone changes nothing: the page stays continuous at 500 - 28 = 472. It is
    // remembered, though, so the print info set later brings the separate pages without another
    // call.
    shown.view->setShowSeperatePagesAccordingToPrintInfo(true);
    Testing::advance(0.2);
    ASSERT_EQ(shown.view->reportController()->pageCount(), 1);
    EXPECT_EQ(shown.view->reportController()->pageFormatOfPage(0).pageSize().width(), 472);

    Platform::PrintInfo info;
    info.setPaperSize(QSizeF(400, 500));
    shown.view->setPrintInfo(info);
    Testing::advance(0.2);
    EXPECT_GT(shown.view->reportController()->pageCount(), 1);
    EXPECT_EQ(shown.view->reportController()->pageFormatOfPage(0).pageSize(), QSizeF(400, 500));
    // The print info is still set here, so separate pages need both the flag and the print info.
    shown.view->setShowSeperatePagesAccordingToPrintInfo(false);
    Testing::advance(0.2);
    EXPECT_EQ(shown.view->reportController()->pageCount(), 1);
}

// Only pages that meet the dirty rectangle are drawn, and each on a white sheet.
TEST_F(ReportViewTest, DrawsOnlyThePagesThatMeetTheDirtyRectangle)
{
    Platform::PrintInfo info;
    info.setPaperSize(QSizeF(300, 400));
    ReportView view(info);
    view.setUseDelayedUpdate(false);
    view.setFrame(QRectF(0, 0, 400, 400));
    view.setReportElementsToDisplay(paragraphs(80), BaseReportGeneratorBaseStyle::defaultStyle());
    ASSERT_GE(view.reportController()->pageCount(), 3);
    const QRectF second = view.rectOfPage(1, 1.0);
    QImage image(view.frame().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // Starting from transparent pixels means that white found later must have been painted by the
    // view.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        Platform::GraphicsContext context(&painter, true, image.height());
        view.drawRect(second.adjusted(10, 10, -10, -10));
    }
    EXPECT_EQ(view.lastDrawnPages(), QList<int>{1});
    // The sampled point lies 12 points inside the page's right edge, just within the dirty
    // rectangle, which was inset by 10.
    EXPECT_EQ(QColor(image.pixel(second.center().toPoint() + QPoint(second.width() / 2 - 12, 0))), QColor(Qt::white));
}

// An error set early is held back until a layout has run, even one without elements. The badge is
// then centred on the 400 point height, at 200, and a default-constructed error removes it at
// once.
TEST_F(ReportViewTest, TheErrorBadgeWaitsForTheFirstRelayoutAndCentresInTheScrollView)
{
    Shown shown(QSizeF(500, 400));
    shown.view->setErrorToDisplay(Platform::Error(QStringLiteral("Test"), 1, QStringLiteral("No person was chosen.")));
    EXPECT_TRUE(shown.view->errorBadgeRect().isNull()) << "not before the first relayout";
    shown.view->setReportElementsToDisplay({}, BaseReportGeneratorBaseStyle::defaultStyle());
    Testing::advance(0.2);
    EXPECT_EQ(shown.view->frame().height(), 400) << "as tall as the scroll view";
    const QRectF badge = shown.view->errorBadgeRect();
    ASSERT_FALSE(badge.isNull());
    EXPECT_EQ(badge.width(), 300);
    EXPECT_NEAR(badge.center().y(), 200, 0.5);
    shown.view->setErrorToDisplay(Platform::Error());
    EXPECT_TRUE(shown.view->errorBadgeRect().isNull());
}
