#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ScrollView.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace ScrollViewTestDetail {

using Platform::ClipView;
using Platform::GraphicsContext;
using Platform::ScrollView;
using Platform::View;

// Green, with a red band over y 0 to 10 of its own space: the bottom of an
// unflipped document, the top of a flipped one.
class Document : public View {
public:
    Document(const QSizeF& size, bool flipped) : View(QRectF(QPointF(0, 0), size)), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }
    void drawRect(const QRectF&) override
    {
        QPainter* painter = GraphicsContext::current()->painter();
        painter->fillRect(bounds(), Qt::green);
        painter->fillRect(QRectF(0, 0, bounds().width(), 10), Qt::red);
    }

private:
    bool flipped_;
};


// A document taller than the clip view first shows its origin: the bottom of
// an unflipped document, the top of a flipped one.
TEST(ScrollView, InitialPositionFollowsFlippedness)
{
    for (const bool flipped : {false, true}) {
        ScrollView scrollView(QRectF(0, 0, 100, 100));
        auto* document = new Document(QSizeF(100, 400), flipped);
        scrollView.setDocumentView(document);
        EXPECT_EQ(scrollView.documentView(), document);
        EXPECT_EQ(scrollView.contentView()->isFlipped(), flipped);
        EXPECT_EQ(scrollView.documentVisibleRect(), QRectF(0, 0, 100, 100)) << "flipped " << flipped;
        EXPECT_EQ(scrollView.contentSize(), QSizeF(100, 100));

        const QImage image = scrollView.imageWithSubviews();
        const int bandRow = flipped ? 5 : 95;
        const int otherRow = flipped ? 95 : 5;
        EXPECT_EQ(image.pixelColor(50, bandRow), QColor(Qt::red)) << "flipped " << flipped;
        EXPECT_EQ(image.pixelColor(50, otherRow), QColor(Qt::green)) << "flipped " << flipped;
    }
}

TEST(ScrollView, ScrollToPointClampsAndScrollBarsFollow)
{
    ScrollView scrollView(QRectF(0, 0, 100, 100));
    scrollView.setHasVerticalScroller(true);
    scrollView.setHasHorizontalScroller(true);
    auto* document = new Document(QSizeF(300, 400), false);
    scrollView.setDocumentView(document);
    ClipView* clip = scrollView.contentView();
    EXPECT_EQ(scrollView.contentSize(), QSizeF(85, 85));
    EXPECT_EQ(clip->frame(), QRectF(0, 15, 85, 85));   // above the horizontal bar
    EXPECT_EQ(clip->geometry(), QRect(0, 0, 85, 85));
    QScrollBar* vertical = scrollView.verticalScroller();
    QScrollBar* horizontal = scrollView.horizontalScroller();
    EXPECT_EQ(vertical->geometry(), QRect(85, 0, 15, 85));
    EXPECT_EQ(horizontal->geometry(), QRect(0, 85, 85, 15));
    // At the document's origin, the bottom: the vertical bar is at its end.
    EXPECT_EQ(vertical->maximum(), 315);
    EXPECT_EQ(vertical->value(), 315);
    EXPECT_EQ(horizontal->value(), 0);

    struct Case { QPointF requested; QRectF visible; };
    const Case cases[] = {
        {{50, 150}, {50, 150, 85, 85}},
        {{1000, 1000}, {215, 315, 85, 85}},
        {{-5, -5}, {0, 0, 85, 85}},
    };
    for (const Case& c : cases) {
        clip->scrollToPoint(c.requested);
        EXPECT_EQ(scrollView.documentVisibleRect(), c.visible) << c.requested.x() << "," << c.requested.y();
        EXPECT_EQ(horizontal->value(), int(c.visible.x()));
        EXPECT_EQ(vertical->value(), 315 - int(c.visible.y()));
    }

    // Moving a bar scrolls the clip view.
    vertical->setValue(15);
    horizontal->setValue(20);
    EXPECT_EQ(clip->bounds().topLeft(), QPointF(20, 300));

    // From the document: a point to the origin, a rectangle into sight.
    document->scrollPoint(QPointF(10, 20));
    EXPECT_EQ(scrollView.documentVisibleRect(), QRectF(10, 20, 85, 85));
    EXPECT_TRUE(document->scrollRectToVisible(QRectF(200, 300, 10, 10)));
    EXPECT_EQ(scrollView.documentVisibleRect(), QRectF(125, 225, 85, 85));
    EXPECT_FALSE(document->scrollRectToVisible(QRectF(130, 230, 10, 10)));
    EXPECT_EQ(document->enclosingScrollView(), &scrollView);
}

TEST(ScrollView, AutohidingScrollersAndDocumentChanges)
{
    ScrollView scrollView(QRectF(0, 0, 100, 100));
    scrollView.setHasVerticalScroller(true);
    scrollView.setHasHorizontalScroller(true);
    scrollView.setAutohidesScrollers(true);
    auto* document = new Document(QSizeF(50, 50), true);
    scrollView.setDocumentView(document);
    EXPECT_FALSE(scrollView.isVerticalScrollerShown());
    EXPECT_FALSE(scrollView.isHorizontalScrollerShown());
    EXPECT_EQ(scrollView.contentSize(), QSizeF(100, 100));

    document->setFrameSize(QSizeF(50, 300));
    EXPECT_TRUE(scrollView.isVerticalScrollerShown());
    EXPECT_FALSE(scrollView.isHorizontalScrollerShown());
    EXPECT_EQ(scrollView.contentSize(), QSizeF(85, 100));

    // Wider than what the vertical bar leaves: both bars.
    document->setFrameSize(QSizeF(95, 300));
    EXPECT_TRUE(scrollView.isHorizontalScrollerShown());
    EXPECT_EQ(scrollView.contentSize(), QSizeF(85, 85));

    // A document that shrinks pulls the scroll position back inside it.
    scrollView.contentView()->scrollToPoint(QPointF(0, 215));
    EXPECT_EQ(scrollView.documentVisibleRect(), QRectF(0, 215, 85, 85));
    document->setFrameSize(QSizeF(50, 150));
    EXPECT_FALSE(scrollView.isHorizontalScrollerShown());
    EXPECT_EQ(scrollView.documentVisibleRect(), QRectF(0, 50, 50, 100));

    // A bigger scroll view needs no bars and shows the document from its top.
    scrollView.setFrameSize(QSizeF(200, 200));
    EXPECT_FALSE(scrollView.isVerticalScrollerShown());
    EXPECT_EQ(scrollView.documentVisibleRect(), QRectF(0, 0, 50, 150));

    // A replaced document view leaves the clip view and is deleted.
    QPointer<View> old = document;
    auto* next = new Document(QSizeF(10, 10), false);
    scrollView.setDocumentView(next);
    EXPECT_EQ(scrollView.contentView()->subviews(), QList<View*>{next});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST(ScrollView, WheelScrollsTowardsTheTopOrBottom)
{
    struct Case {
        bool flipped;
        QPoint angle;      // eighths of a degree, 120 a notch
        QPoint pixels;     // a trackpad's precise delta, or none
        int linesPerNotch; // the desktop's setting
        qreal lineScroll;  // the view's own line
        qreal expectedY;
    };
    // A notch scrolls three lines of 16 points, as elsewhere on the desktop;
    // away from the user scrolls up.
    const Case cases[] = {
        {true, {0, -120}, {}, 3, 10, 48},     // down a flipped document: away from its top
        {true, {0, -360}, {}, 3, 10, 144},    // three notches at once
        {true, {0, -60}, {}, 3, 10, 24},      // half a notch of a fine-stepped wheel
        {true, {0, 120}, {}, 3, 10, 0},       // already at the top
        {false, {0, 120}, {}, 3, 10, 48},     // up an unflipped document: away from its bottom
        {false, {0, -240}, {}, 3, 10, 0},     // already at the bottom
        {true, {0, -120}, {}, 1, 10, 16},     // the user's lines per notch
        {true, {0, -120}, {}, 3, 30, 90},     // a view whose lines are taller scrolls by them
        {true, {0, -120}, {0, -7}, 3, 10, 7}, // a trackpad's points stay exact
        {false, {0, 120}, {0, 7}, 3, 10, 7},
    };
    const int desktopLines = QApplication::wheelScrollLines();
    for (const Case& c : cases) {
        QApplication::setWheelScrollLines(c.linesPerNotch);
        ScrollView scrollView(QRectF(0, 0, 100, 100));
        scrollView.setLineScroll(c.lineScroll);
        auto* document = new Document(QSizeF(100, 400), c.flipped);
        scrollView.setDocumentView(document);
        // Qt hands a real wheel event on from the document, which passes it
        // on, to the scroll view; a synthetic one is not propagated, so it goes there directly.
        QWheelEvent wheel(QPointF(50, 50), scrollView.mapToGlobal(QPointF(50, 50)), c.pixels, c.angle, Qt::NoButton,
                          Qt::NoModifier, c.pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
        QApplication::sendEvent(&scrollView, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_EQ(scrollView.contentView()->bounds().y(), c.expectedY)
            << "flipped " << c.flipped << " angle " << c.angle.y() << " pixels " << c.pixels.y() << " lines "
            << c.linesPerNotch << " line scroll " << c.lineScroll;
    }
    QApplication::setWheelScrollLines(desktopLines);
}

} // namespace ScrollViewTestDetail

namespace ScrollViewTestDetail {

// A document that takes its size from the space offered and needs more width
// exactly while no horizontal scroller takes height from it: showing the
// scroller removes the need, hiding it brings it back.
class SpaceHungryDocument : public View {
public:
    SpaceHungryDocument() : View(QRectF(0, 0, 10, 10)) {}
    void resizeWithOldSuperviewSize(const QSizeF&) override
    {
        const QSizeF offered = superview()->bounds().size();
        setFrameSize(QSizeF(offered.width() + (offered.height() >= 100 ? 10 : 0), offered.height()));
    }
};

} // namespace ScrollViewTestDetail

// Scrollers that would switch each other on and off settle after one more
// tiling instead of recursing until the stack runs out.
TEST(ScrollView, AutohidingSettlesWhenTheDocumentFollowsTheSpace)
{
    Platform::ScrollView scrollView(QRectF(0, 0, 100, 100));
    scrollView.setHasVerticalScroller(true);
    scrollView.setHasHorizontalScroller(true);
    scrollView.setAutohidesScrollers(true);
    auto* document = new ScrollViewTestDetail::SpaceHungryDocument;
    scrollView.setDocumentView(document);
    document->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    scrollView.setFrameSize(QSizeF(120, 100));
    scrollView.setFrameSize(QSizeF(100, 100));
    EXPECT_FALSE(scrollView.isVerticalScrollerShown());
    EXPECT_EQ(scrollView.contentView()->documentView(), document);
}

namespace ScrollViewTestDetail {

// A flipped 100 by 100 scroll view over a document taller than it, with
// overlay scrollers asked for in both directions.
std::unique_ptr<ScrollView> overlayScrollView()
{
    auto scrollView = std::make_unique<ScrollView>(QRectF(0, 0, 100, 100));
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(true);
    scrollView->setScrollerStyle(Platform::ScrollerStyle::Overlay);
    scrollView->setDocumentView(new Document(QSizeF(100, 400), true));
    return scrollView;
}

int knobBrightness(const QColor& c) { return c.red() + c.green() + c.blue(); }

} // namespace ScrollViewTestDetail

// Overlay scrollers take no room and show for a while when flashed or
// scrolled, and only where there is something to scroll.
TEST(ScrollView, OverlayScrollersFlashThenHide)
{
    using namespace ScrollViewTestDetail;
    auto scrollView = overlayScrollView();
    EXPECT_EQ(scrollView->contentSize(), QSizeF(100, 100));
    EXPECT_FALSE(scrollView->isVerticalScrollerShown());

    scrollView->flashScrollers();
    EXPECT_TRUE(scrollView->isVerticalScrollerShown());
    EXPECT_FALSE(scrollView->isHorizontalScrollerShown()) << "nothing to scroll sideways";
    EXPECT_TRUE(scrollView->verticalScroller()->isVisibleTo(scrollView.get()));
    EXPECT_EQ(scrollView->verticalScroller()->geometry(), QRect(85, 0, 15, 100));
    EXPECT_EQ(scrollView->contentSize(), QSizeF(100, 100)) << "shown over the content";

    // A second flash starts the time again.
    Testing::advance(0.6);
    scrollView->flashScrollers();
    Testing::advance(0.6);
    EXPECT_TRUE(scrollView->isVerticalScrollerShown());
    Testing::advance(0.5);
    EXPECT_FALSE(scrollView->isVerticalScrollerShown());
    EXPECT_FALSE(scrollView->verticalScroller()->isVisibleTo(scrollView.get()));

    // They hide on time during a modal session too.
    Platform::RunLoop::main().enterModal();
    scrollView->flashScrollers();
    Testing::advance(Platform::ScrollView::flashDuration + 0.1);
    EXPECT_FALSE(scrollView->isVerticalScrollerShown());
    Platform::RunLoop::main().leaveModal();

    // Scrolling shows them as well, and moves the document.
    QWheelEvent wheel(QPointF(50, 50), scrollView->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scrollView.get(), &wheel);
    EXPECT_GT(scrollView->contentView()->bounds().y(), 0);
    EXPECT_TRUE(scrollView->isVerticalScrollerShown());
    Testing::advance(Platform::ScrollView::flashDuration + 0.1);
    EXPECT_FALSE(scrollView->isVerticalScrollerShown());
}

// Legacy scrollers show whenever there is something to scroll; a flash
// neither shows an unneeded one nor hides a needed one.
TEST(ScrollView, LegacyScrollersIgnoreFlashing)
{
    using namespace ScrollViewTestDetail;
    for (const qreal height : {50.0, 400.0}) {
        ScrollView scrollView(QRectF(0, 0, 100, 100));
        scrollView.setHasVerticalScroller(true);
        scrollView.setAutohidesScrollers(true);
        scrollView.setDocumentView(new Document(QSizeF(80, height), true));
        const bool needed = height > 100;
        EXPECT_EQ(scrollView.isVerticalScrollerShown(), needed);
        scrollView.flashScrollers();
        EXPECT_EQ(scrollView.isVerticalScrollerShown(), needed);
        Testing::advance(Platform::ScrollView::flashDuration + 0.1);
        EXPECT_EQ(scrollView.isVerticalScrollerShown(), needed);
    }
}

TEST(ScrollView, BackgroundIsDrawnOnlyWhenAsked)
{
    using namespace ScrollViewTestDetail;
    ScrollView scrollView(QRectF(0, 0, 100, 100));
    scrollView.setDocumentView(new Document(QSizeF(50, 50), true));
    EXPECT_FALSE(scrollView.drawsBackground());
    EXPECT_EQ(scrollView.imageWithSubviews().pixelColor(80, 80).alpha(), 0);
    scrollView.setDrawsBackground(true);
    EXPECT_EQ(scrollView.imageWithSubviews().pixelColor(80, 80), QColor(Qt::white));
    scrollView.setBackgroundColor(Qt::blue);
    EXPECT_EQ(scrollView.imageWithSubviews().pixelColor(80, 80), QColor(Qt::blue));
    EXPECT_EQ(scrollView.imageWithSubviews().pixelColor(20, 20), QColor(Qt::green)) << "the document above it";
}

// The knob darkens the content under it for light content and lightens it
// for dark content.
TEST(ScrollView, KnobStyleSetsTheKnobsShade)
{
    using namespace ScrollViewTestDetail;
    const QPoint onKnob(93, 15);
    for (const auto style : {Platform::ScrollerKnobStyle::Dark, Platform::ScrollerKnobStyle::Light}) {
        auto scrollView = overlayScrollView();
        scrollView->setScrollerKnobStyle(style);
        EXPECT_EQ(scrollView->scrollerKnobStyle(), style);
        const QColor content = scrollView->imageWithSubviews().pixelColor(onKnob);
        scrollView->flashScrollers();
        const QColor knob = scrollView->imageWithSubviews().pixelColor(onKnob);
        if (style == Platform::ScrollerKnobStyle::Dark)
            EXPECT_LT(knobBrightness(knob), knobBrightness(content) - 60);
        else
            EXPECT_GT(knobBrightness(knob), knobBrightness(content) + 60);
    }
}
