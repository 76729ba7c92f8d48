/*
 * Checks the three layers drawn over the globe view: the centred info box, the connection notice
 * and the map attribution. A test builds an OverlayGlobeHost, shows its window where a drawn frame
 * is needed, resizes the view or calls a layer's setters, and compares frames, opacity and text
 * with sizes worked out from the same font. Clicks are sent straight to the view's mouse methods,
 * and a recorder takes the place of the desktop's URL opener, so no browser starts. The opener,
 * the user defaults, the captured log and the layers' animation switch are shared by the whole
 * process. The last test runs four of the others again in a child process at backing scale 2.
 */
#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMConnectionProblemLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMCopyrightLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMInfoLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/Workspace.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/TextLayer.h"
#include "Platform/UI/Window.h"
#include "PlatformOpenGL/OpenGLTestSupport.h"
#include "VirtualGlobeTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OpenGLTesting;

namespace GlobeOverlaysTestFile {

// Stands in for both the main view and its function pane, so one object answers whatever the view
// asks of either. It has no settings: a lookup gives an invalid QVariant, whatever the key.
class OverlayTestPane : public VirtualGlobeFunctionPaneInterface, public VirtualGlobeMainViewInterface {
public:
    QVariant settingForKey(const QString&) const override { return {}; }
    // The interface asks for a non-const pointer from a const method, hence the cast. It points at
    // this same object, so it is valid only as long as the pane lives.
    VirtualGlobeFunctionPaneInterface* functionPane() const override { return const_cast<OverlayTestPane*>(this); }
    QVariantMap localFunctionPaneAttributes() const override { return {}; }
};

// A window holding the globe view at (10, 10), its render loop stopped.
struct OverlayGlobeHost {
    Platform::Window window{QSizeF(220, 120)};
    Platform::View* container = new Platform::View(QRectF(0, 0, 220, 120));
    OSMOpenGLView* view = new OSMOpenGLView(QRectF(10, 10, 200, 100));
    OverlayTestPane pane;
    OverlayGlobeHost()
    {
        window.setContentView(container);
        container->addSubview(view);
        // Stopped before the window is shown, so that time passes for the globe only where a test
        // calls handle() itself.
        view->stopRendering();
        view->setMainView(&pane);
    }
    // Takes a point in the view's coordinates and gives an event in the window's. The offset is
    // the view's origin: (100, 60) in the view is (110, 70) in the window. resize() keeps that
    // origin, so the offset holds at every size.
    Platform::Event mouse(Platform::EventType type, QPointF viewPoint, double timestamp)
    {
        return Platform::Event::mouseEvent(type, viewPoint + QPointF(10, 10), 0, timestamp, &window, 1);
    }
    // The wait also ends when the context could not be made, so such a machine fails at once
    // instead of running into the timeout. hasContext() then turns that case into false, and the
    // caller prints the reason.
    bool showAndDraw()
    {
        window.show();
        return waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }) &&
               view->hasContext();
    }
    // The view resized; its overlays placed for the new bounds.
    void resize(const QSizeF& size) { view->setFrame(QRectF(QPointF(10, 10), size)); }
};

// The view sizes the overlays are checked at (points).
const QSizeF kOverlayViewSizes[] = {QSizeF(200, 100), QSizeF(640, 480), QSizeF(1023, 767)};

// Must stay the font the overlays draw with, since the expected widths and heights below are
// measured from it and mostly compared exactly.
QVariantMap overlayTextAttributes()
{
    return {{Platform::AttributeName::Font, Platform::Fonts::systemFontOfSize(16)}};
}

// The height of one line of the overlays' text, as the box measures it.
double overlayLineHeight()
{
    // The width of 280 is the box's 300 less 10 points on either side, and the sample text is
    // short enough for one line there. The height is rounded because it is compared exactly with
    // the box's own.
    return std::round(NSStringAdditions::heightOfStringWhenDrawingWithWidth(QStringLiteral("No persons"), 280,
                                                                            overlayTextAttributes()));
}

// Records what the attribution would open in the browser.
class CopyrightPageOpenRecorder {
public:
    // The handler captures this, so the recorder has to stay where it was built until its
    // destructor puts the earlier handler back. Without that, a later opening would write into a
    // dead object.
    CopyrightPageOpenRecorder()
    {
        previous_ = Platform::Workspace::sharedWorkspace().setOpenHandlerForTesting([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    ~CopyrightPageOpenRecorder() { Platform::Workspace::sharedWorkspace().setOpenHandlerForTesting(previous_); }
    // Keeps the addresses in order and with duplicates, so its size is the number of openings.
    QList<QUrl> opened;

private:
    Platform::Workspace::OpenHandler previous_;
};

} // namespace GlobeOverlaysTestFile

using namespace GlobeOverlaysTestFile;

// A one-line text makes a box of 300 × (130 + one line), a long one wraps
// within 280 points and the box grows; the box stays centred as the view
// changes size, and its parts stack inside it.
TEST(GlobeOverlays, TheInfoBoxFitsItsTextAndStaysCentred)
{
    OverlayGlobeHost host;
    ASSERT_TRUE(host.showAndDraw()) << qPrintable(host.view->contextFailureReason());
    OSMInfoLayer* info = host.view->infoLayer();
    const QString longText = Platform::localizedString(QStringLiteral("_VirtualGlobePane_NoPersonsPresent"),
                                                       QStringLiteral("VirtualGlobePane"));
    const double line = overlayLineHeight();
    // With a height near zero the lower bounds further down would hold for a box of any height.
    ASSERT_GT(line, 10);
    // The line counts are a range because the localized text may break differently with its
    // wording and the font.
    struct Case {
        const char* what;
        QString text;
        int minLines;
        int maxLines;
    };
    const Case cases[] = {
        {"one line", QStringLiteral("No persons"), 1, 1},
        {"the table's text wraps", longText, 2, 6},
    };
    for (const QSizeF& size : kOverlayViewSizes) {
        host.resize(size);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(size.width()) + " × " +
                         std::to_string(size.height()));
            // The text is set again after every resize, going from long to short and back, so the
            // box has to shrink as well as grow. Its frame is read before any layout pass and must
            // already be right.
            info->setInfoText(c.text);
            const QRectF frame = info->frame();
            EXPECT_EQ(frame.width(), 300);
            EXPECT_EQ(frame.height(), 130 + info->textHeight());
            EXPECT_GE(info->textHeight(), c.minLines * line);
            EXPECT_LE(info->textHeight(), c.maxLines * line);
            if (c.minLines == 1 && c.maxLines == 1) EXPECT_EQ(frame.size(), QSizeF(300, 130 + line));
            // Half a point is allowed for an origin on whole points. In the view 1023 wide, the
            // exact left edge is (1023 - 300) / 2 = 361.5, and rounding that moves the centre by
            // 0.5.
            EXPECT_NEAR(frame.center().x(), size.width() / 2, 0.5);
            EXPECT_NEAR(frame.center().y(), size.height() / 2, 0.5);
            EXPECT_EQ(frame, info->frameForViewBounds(QRectF(QPointF(0, 0), size)));

            // Unlike the box's own frame, the parts inside it are placed by the layout pass, so it
            // has to run before they are read.
            info->layoutIfNeeded();
            EXPECT_EQ(info->infoTextLayer()->frame(), QRectF(10, 10, 280, info->textHeight()));
            EXPECT_EQ(info->infoTextLayer()->string(), c.text);
            EXPECT_TRUE(info->infoTextLayer()->isWrapped());
            // The heights add up from the bottom: 10 margin, the text, 10 gap, 100 icon, 10
            // margin. With a text 20 high the icon runs from 40 to 140 and the box is 150 high,
            // which is 130 + 20. The x of 100 centres the icon in 300.
            EXPECT_EQ(info->iconLayer()->frame(), QRectF(100, info->textHeight() + 20, 100, 100));
            EXPECT_FALSE(info->iconLayer()->image().isNull());
            EXPECT_EQ(info->opacity(), 1);
            EXPECT_FALSE(info->isHidden());
        }
    }
}

// No box shows before the pin controller first sets a text, nor after it
// clears it.
TEST(GlobeOverlays, TheInfoBoxShowsOnlyWithText)
{
    OverlayGlobeHost host;
    // The window is never shown here: the box's visibility depends on its text alone, not on a
    // drawn frame.
    OSMInfoLayer* info = host.view->infoLayer();
    EXPECT_TRUE(info->isHidden()) << "no empty box at the start";
    EXPECT_EQ(info->opacity(), 0);
    info->setInfoText(QStringLiteral("No persons"));
    EXPECT_FALSE(info->isHidden());
    EXPECT_EQ(info->opacity(), 1);
    info->setInfoText(QString());
    EXPECT_TRUE(info->isHidden());
    EXPECT_EQ(info->opacity(), 0);
    EXPECT_EQ(info->frame().size(), QSizeF(300, 130)) << "placed as a box without text";
}

// Hidden until a tile fails; then 10 points in from the top-left corner at
// every view size, unfolded while the pointer is over it and folded to the
// icon otherwise.
TEST(GlobeOverlays, TheConnectionNoticeUnfoldsWhileThePointerIsOverIt)
{
    OverlayGlobeHost host;
    OSMConnectionProblemLayer* notice = host.view->connectionProblemLayer();
    EXPECT_TRUE(notice->isHidden());
    EXPECT_EQ(notice->opacity(), 0);
    EXPECT_TRUE(notice->showInfoText()) << "unfolded at its creation";
    // Drawing asks for tiles, which fail here and may raise the notice.
    ASSERT_TRUE(host.showAndDraw()) << qPrintable(host.view->contextFailureReason());

    const QString text = notice->infoTextLayer()->string();
    EXPECT_EQ(text, Platform::localizedString(QStringLiteral("_VirtualGlobePane_NoConnectionToTileServer"),
                                              QStringLiteral("VirtualGlobePane")));
    // If the lookup found nothing and gave back the key, both sides of the comparison above would
    // be that key and it would still hold. This line rules that out.
    EXPECT_NE(text, QStringLiteral("_VirtualGlobePane_NoConnectionToTileServer")) << "a text of the table";
    const double textWidth = NSStringAdditions::widthOfStringWithAttributes(text, overlayTextAttributes());
    EXPECT_EQ(notice->textWidth(), textWidth);
    EXPECT_NEAR(notice->textHeight(), overlayLineHeight(), 1) << "one line";

    // Set explicitly, so the rest does not depend on whether a tile has already failed while
    // drawing.
    notice->setDisconnected(true);
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->opacity(), 1);
    EXPECT_FALSE(notice->iconLayer()->image().isNull());

    for (const QSizeF& size : kOverlayViewSizes) {
        host.resize(size);
        // The order covers folding, the same value twice and unfolding. As it starts and ends with
        // true, the next size begins with a notice that is already unfolded and only has to move.
        for (const bool pointerInside : {true, false, false, true}) {
            SCOPED_TRACE(std::to_string(size.width()) + " × " + std::to_string(size.height()) +
                         (pointerInside ? " pointer inside" : " pointer elsewhere"));
            notice->setShowInfoText(pointerInside);
            EXPECT_EQ(notice->showInfoText(), pointerInside);
            const QRectF frame = notice->frame();
            // With y up, QRectF's topLeft() is the corner with the smallest y, which is the lower
            // left on screen. For a view 100 high that is 100 - 10 - 64 = 26, and the notice
            // reaches up to 90.
            EXPECT_EQ(frame.topLeft(), QPointF(10, size.height() - 74)) << "y up: 10 points below the top";
            // Unfolded, the text starts 10 points after the 64 point icon, at 74, and 10 more
            // follow it: 64 + 10 + textWidth + 10. Folded, only the icon's square is left, and the
            // text has no width at the icon's right edge.
            EXPECT_EQ(frame.size(), QSizeF(pointerInside ? 64 + textWidth + 20 : 64, 64));
            EXPECT_EQ(frame, notice->frameForViewBounds(QRectF(QPointF(0, 0), size)));
            notice->layoutIfNeeded();
            EXPECT_EQ(notice->iconLayer()->frame(), QRectF(0, 0, 64, 64));
            const QRectF textFrame = notice->infoTextLayer()->frame();
            EXPECT_EQ(textFrame.width(), pointerInside ? textWidth : 0);
            EXPECT_EQ(textFrame.x(), pointerInside ? 74 : 64);
            EXPECT_DOUBLE_EQ(textFrame.center().y(), 32) << "vertically centred";
        }
    }

    // A tile failing again changes nothing.
    notice->setShowInfoText(false);
    // Folded first, because a repeated failure that unfolded the notice would then show as a wider
    // frame.
    const QRectF folded = notice->frame();
    notice->setDisconnected(true);
    EXPECT_EQ(notice->frame(), folded);
}

// Folding is animated with the platform's implicit animation; the same
// value again starts nothing.
TEST(GlobeOverlays, TheConnectionNoticeFoldsAnimated)
{
    OverlayGlobeHost host;
    ASSERT_TRUE(host.showAndDraw()) << qPrintable(host.view->contextFailureReason());
    OSMConnectionProblemLayer* notice = host.view->connectionProblemLayer();
    notice->setDisconnected(true);
    // Unfolded, as under the pointer (the view's frames fold it when the
    // pointer is elsewhere).
    notice->setShowInfoText(true);
    // Commits the unfolded state on its own, so the fold below is a separate change with a width
    // to animate from.
    Platform::Transaction::flush();
    ASSERT_TRUE(notice->rootLayer()->hasDisplayRequestHandler()) << "the overlay is hosted";
    // The switch is static and applies to all layers, so it is saved here and put back at the end.
    // Only EXPECT checks stand in between: a failing ASSERT would return early and leave it
    // changed for later tests.
    const bool wasImmediate = Platform::Layer::animationsCompleteImmediately();
    Platform::Layer::setAnimationsCompleteImmediately(false);
    notice->setShowInfoText(false);
    Platform::Transaction::flush();
    EXPECT_TRUE(notice->animationKeys().contains(QStringLiteral("bounds"))) << notice->animationKeys().join(u' ').toStdString();
    EXPECT_EQ(notice->frame().width(), 64) << "the model is folded at once";
    // Clears the fold's own animation, so that any key found after the repeated call could only
    // come from that call.
    notice->removeAllAnimations();
    notice->setShowInfoText(false);
    Platform::Transaction::flush();
    EXPECT_TRUE(notice->animationKeys().isEmpty());
    Platform::Layer::setAnimationsCompleteImmediately(wasImmediate);
}

// 10 points in from the bottom-left corner at every view size, as large as
// its text, at half opacity; its hit layer fills it.
TEST(GlobeOverlays, TheAttributionSitsInTheBottomLeftCorner)
{
    OverlayGlobeHost host;
    ASSERT_TRUE(host.showAndDraw()) << qPrintable(host.view->contextFailureReason());
    OSMCopyrightLayer* attribution = host.view->openStreetMapCopyRightLayer();
    const QString text = QStringLiteral("\u00a9 OpenStreetMap");
    EXPECT_EQ(attribution->textLayer()->string(), text);
    EXPECT_EQ(attribution->textLayer()->opacity(), 0.5);
    // The measured size may be fractional. The frame is expected to round it up to whole points,
    // so that the text is not cut off.
    const QSizeF textSize = Platform::StringDrawing::sizeWithAttributes(text, overlayTextAttributes());
    for (const QSizeF& size : kOverlayViewSizes) {
        SCOPED_TRACE(std::to_string(size.width()) + " × " + std::to_string(size.height()));
        host.resize(size);
        EXPECT_EQ(attribution->frame(),
                  QRectF(10, 10, std::ceil(textSize.width()), std::ceil(textSize.height())));
        EXPECT_EQ(attribution->hitLayer()->name(), QStringLiteral("CopyRightHitLayer"));
        // Both rectangles are compared in the attribution's coordinates. No layoutIfNeeded() comes
        // first, since a click may arrive before a layout pass.
        EXPECT_EQ(attribution->hitLayer()->convertRectToLayer(attribution->hitLayer()->bounds(), attribution),
                  attribution->bounds())
            << "the hit layer covers the attribution before any layout";
    }
    attribution->setCopyRightText(QString());
    EXPECT_TRUE(attribution->isHidden());
    EXPECT_EQ(attribution->opacity(), 0);
    // Without text the attribution shrinks to nothing, whereas the info box keeps its 300 × 130.
    EXPECT_EQ(attribution->frame().size(), QSizeF(0, 0));
}

// A press and a release on the attribution open the copyright page once, on
// the release, and the globe never turns.
TEST(GlobeOverlays, AClickOnTheAttributionOpensTheCopyrightPageOnce)
{
    OverlayGlobeHost host;
    ASSERT_TRUE(host.showAndDraw()) << qPrintable(host.view->contextFailureReason());
    CopyrightPageOpenRecorder recorder;
    // A globe still moving by itself would change the angles read next, and the exact comparisons
    // after the click would fail.
    host.view->stopAllAnimations();
    const float xRot = host.view->xRot();
    const float yRot = host.view->yRot();
    const QPointF inside = host.view->openStreetMapCopyRightLayer()->frame().center();

    using Platform::EventType;
    host.view->mouseDown(host.mouse(EventType::LeftMouseDown, inside, 1));
    // A move of 30 points would turn the globe if the press had started a drag. The release is
    // sent from the same moved point and still counts as a click.
    host.view->mouseDragged(host.mouse(EventType::LeftMouseDragged, inside + QPointF(30, 3), 1.05));
    EXPECT_TRUE(recorder.opened.isEmpty()) << "nothing before the release";
    host.view->mouseUp(host.mouse(EventType::LeftMouseUp, inside + QPointF(30, 3), 1.1));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.first(), QUrl(QStringLiteral("https://www.openstreetmap.org/copyright")));
    // Half a second of globe time gives any motion left over from the gesture a chance to show
    // before the angles are compared.
    host.view->handle(0.5f);
    EXPECT_FALSE(host.view->dragging());
    EXPECT_EQ(host.view->xRot(), xRot);
    EXPECT_EQ(host.view->yRot(), yRot);

    // A drag on the globe beside it opens nothing and turns the globe.
    const QPointF beside(100, 60);
    host.view->mouseDown(host.mouse(EventType::LeftMouseDown, beside, 2));
    host.view->mouseDragged(host.mouse(EventType::LeftMouseDragged, beside + QPointF(30, 0), 2.05));
    host.view->mouseUp(host.mouse(EventType::LeftMouseUp, beside + QPointF(30, 0), 2.06));
    // Still the one opening from the click above; the recorder is not emptied between the
    // gestures.
    EXPECT_EQ(recorder.opened.size(), 1);
    EXPECT_NE(host.view->xRot(), xRot);

    // A drag of the globe that ends over the attribution opens nothing
    // either, and the release ends the drag.
    host.view->mouseDown(host.mouse(EventType::LeftMouseDown, beside, 3));
    // Where the press landed decides who gets the gesture: this one began on the globe, so the
    // attribution under the pointer at the end must not react.
    host.view->mouseDragged(host.mouse(EventType::LeftMouseDragged, inside, 3.05));
    host.view->mouseUp(host.mouse(EventType::LeftMouseUp, inside, 3.06));
    EXPECT_EQ(recorder.opened.size(), 1);
    EXPECT_FALSE(host.view->dragging());
}

// The page's address comes from the setting; only web addresses are
// handed to the desktop, anything else opens the default site's page.
TEST(GlobeOverlays, TheCopyrightPageAddressComesFromTheSetting)
{
    struct Case {
        const char* address;
        const char* expected;
        bool logged;
    };
    const Case cases[] = {
        {"", "https://www.openstreetmap.org/copyright", false},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123/copyright", false},
        {"http://127.0.0.1:8123/osm/", "http://127.0.0.1:8123/osm/copyright", false},
        {"  https://map.example.org/base//?q=1#top ", "https://map.example.org/base/copyright", false},
        {"file:///etc/passwd", "https://www.openstreetmap.org/copyright", true},
        {"javascript:alert(1)", "https://www.openstreetmap.org/copyright", true},
        {"https://", "https://www.openstreetmap.org/copyright", true},
        {"not an address", "https://www.openstreetmap.org/copyright", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Cleared for each case, otherwise an entry from an earlier one would count for those that
        // follow.
        Testing::clearCapturedLog();
        const QUrl url = OSMCopyrightHitLayer::copyrightPageURLForAddress(QString::fromUtf8(c.address));
        EXPECT_EQ(url, QUrl(QString::fromUtf8(c.expected))) << url.toString().toStdString();
        EXPECT_EQ(Testing::logContains(QStringLiteral("VirtualGlobeOpenStreetMapAddress")), c.logged);
    }

    // Through the settings and the hit layer's release.
    CopyrightPageOpenRecorder recorder;
    Platform::UserDefaults::standardUserDefaults()->setObject(QStringLiteral("http://127.0.0.1:8123/osm"),
                                                              QStringLiteral("VirtualGlobeOpenStreetMapAddress"));
    // The hit layer is made on its own, without a view or window, and its selection methods are
    // called in the order of a gesture: down, dragged, up.
    Platform::Ref<OSMCopyrightHitLayer> hit = OSMCopyrightHitLayer::layer();
    hit->selectionDownAtPoint(QPointF(1, 1));
    hit->selectionDraggedToPoint(QPointF(2, 1));
    EXPECT_TRUE(recorder.opened.isEmpty());
    hit->selectionUpAtPoint(QPointF(2, 1));
    // Comparing whole lists checks the address and that it was opened exactly once.
    EXPECT_EQ(recorder.opened, QList<QUrl>({QUrl(QStringLiteral("http://127.0.0.1:8123/osm/copyright"))}));
}

// The frames and the click again in windows of backing scale 2.
TEST(GlobeOverlays, ChildProcessAtBackingScale2Passes)
{
    // The child runs the same tests, so this one skips itself there and cannot start a further
    // child.
    if (VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP();
    // The tests are named by plain strings, so renaming one of them means changing it here too.
    VirtualGlobeTesting::expectPassingAtBackingScale2(
        {QStringLiteral("GlobeOverlays.TheInfoBoxFitsItsTextAndStaysCentred"),
         QStringLiteral("GlobeOverlays.TheConnectionNoticeUnfoldsWhileThePointerIsOverIt"),
         QStringLiteral("GlobeOverlays.TheAttributionSitsInTheBottomLeftCorner"),
         QStringLiteral("GlobeOverlays.AClickOnTheAttributionOpensTheCopyrightPageOnce")});
}
