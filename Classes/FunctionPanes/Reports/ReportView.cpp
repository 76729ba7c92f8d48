/*
 * Lays report elements out into pages, stacks and draws them, and turns clicks into delegate
 * calls; a container puts a scroll view around it. Changes of elements, zoom, print info or scroll
 * view size go through adjustPageFormatAndRelayout, which normally waits, then lets the controller
 * lay out and resizes the view. Drawing, hit testing and print rectangles take page positions from
 * the same ReportViewGeometry functions, so they agree. Printing shares the controller's layout
 * with the screen, and isPrinting_ adds the print scaling to the zoom. Scrolling asked for ahead
 * of a layout is kept until it is done.
 */
#include "Classes/FunctionPanes/Reports/ReportView.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Cursors.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/PageOutput.h"
#include "Platform/UI/Scroller.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/Window.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ReportViewFile {

// These have to equal the names under which the platform layer posts its notifications; with any
// other string the observers below would not be called.
const QString frameDidChange = QStringLiteral("NSViewFrameDidChangeNotification");
const QString boundsDidChange = QStringLiteral("NSViewBoundsDidChangeNotification");
const QString relayoutKey = QStringLiteral("ReportView.relayout");

// One value for all report views, created at first use. An empty optional means that the
// application's style decides.
std::optional<Platform::ScrollerStyle>& forcedScrollerStyle()
{
    static std::optional<Platform::ScrollerStyle> style;
    return style;
}

// The badge is a box of fixed width: the text wraps within 300, and a strip 100 high above it
// holds the warning image.
constexpr double badgeWidth = 300;
constexpr double badgeImageHeight = 100;

// Black, centred, the system font at 14 points.
QVariantMap badgeTextAttributes()
{
    QFont font = QApplication::font();
    // A pixel size, unlike a point size, does not grow with the screen's resolution, so the text
    // keeps its proportion to the fixed badge width.
    font.setPixelSize(14);
    Platform::ParagraphStyle paragraph;
    paragraph.alignment = Platform::TextAlignment::Center;
    return {{Platform::AttributeName::Font, font},
            {Platform::AttributeName::ForegroundColor, QColor(Qt::black)},
            {Platform::AttributeName::ParagraphStyle, QVariant::fromValue(paragraph)}};
}

} // namespace ReportViewFile

// ---------------------------------------------------------------- geometry

QList<double> ReportViewGeometry::pageTops(const QList<QSizeF>& pageSizes, double margin, double zoom)
{
    // The running position is cut to a whole number at each page, not once at the end, so
    // fractions are lost page by page. With margin 10, zoom 1.5 and pages 101 high, the tops are
    // 15, 181 (from 181.5) and 347 (from 347.5), where an exact sum would give 348 for the third.
    QList<double> tops;
    tops.reserve(pageSizes.size());
    double y = std::trunc(margin * zoom);
    for (const QSizeF& size : pageSizes) {
        tops.append(y);
        y = std::trunc(y + (margin + size.height()) * zoom);
    }
    return tops;
}

double ReportViewGeometry::heightOfPages(const QList<QSizeF>& pageSizes, double margin, double zoom)
{
    // Has to take the same rounding steps as pageTops, or the last page could stick out of the
    // view. The result is where one more page would begin, so it includes a margin below the last
    // page; two pages of that example give 347. With no pages it is the top margin alone.
    double y = std::trunc(margin * zoom);
    for (const QSizeF& size : pageSizes) y = std::trunc(y + (margin + size.height()) * zoom);
    return y;
}

// Centres the page in the view; the left edge is negative when the page is wider than the view. A
// page 600 wide at zoom 1 in a view of 801 starts at 101, rounded from 100.5. The top is used as
// given, since pageTops has already made it whole.
QRectF ReportViewGeometry::pageRect(const QSizeF& pageSize, double top, double viewWidth, double zoom)
{
    // std::round takes halves away from zero.
    return QRectF(std::round((viewWidth - pageSize.width() * zoom) / 2), top, std::round(pageSize.width() * zoom),
                  std::round(pageSize.height() * zoom));
}

QSizeF ReportViewGeometry::requiredSize(const QList<QSizeF>& pageSizes, double margin, double zoom)
{
    // With no pages this stays 0 and the size is just the margins.
    double widest = 0;
    for (const QSizeF& size : pageSizes) widest = std::max(widest, size.width() * zoom);
    return QSizeF(widest + 2 * margin * zoom, heightOfPages(pageSizes, margin, zoom));
}

double ReportViewGeometry::continuousPageWidth(double availableWidth, double cap, double margin)
{
    // A cap of zero or less means no cap. The cap limits the page with its margins: for 1000
    // available, cap 800 and margin 20 the result is 760, and for 700 available it is 660. The
    // caller must pass more than two margins' width to get a positive result.
    const double page = cap > 0 && availableWidth > cap ? cap : availableWidth;
    return page - 2 * margin;
}

// ---------------------------------------------------------------- report view

ReportView::ReportView(QWidget* parent) : ReportView(std::nullopt, parent) {}

// The 200 by 200 frame is only a start; the first layout sets the real size. Without print info
// the report is laid out as one continuous page.
ReportView::ReportView(const std::optional<Platform::PrintInfo>& printInfo, QWidget* parent)
    : Platform::View(QRectF(0, 0, 200, 200), parent), controller_(std::make_unique<ReportController>()), printInfo_(printInfo)
{
    // Lets the view take the keyboard focus by click and by tab; without focus keyDown would not
    // get the scrolling keys.
    setFocusPolicy(Qt::StrongFocus);
}

ReportView::~ReportView()
{
    // The delayed relayout and the notification handlers hold a plain pointer to this view, so
    // both must be withdrawn before its members go.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
}

Platform::ScrollerStyle ReportView::preferredScrollerStyle()
{
    // A style set for testing comes before the application's. The answer matters twice: the
    // container gives it to its scroll view, and the relayout takes off room for a scroll bar only
    // for the legacy style.
    if (ReportViewFile::forcedScrollerStyle()) return *ReportViewFile::forcedScrollerStyle();
    QStyle* style = QApplication::style();
    // Scroll bars that show only while scrolling, or that take no room, lie over the content.
    if (style && (style->styleHint(QStyle::SH_ScrollBar_Transient) != 0 || style->pixelMetric(QStyle::PM_ScrollBarExtent) <= 0))
        return Platform::ScrollerStyle::Overlay;
    return Platform::ScrollerStyle::Legacy;
}

void ReportView::setPreferredScrollerStyleForTesting(std::optional<Platform::ScrollerStyle> style)
{
    ReportViewFile::forcedScrollerStyle() = style;
}

void ReportView::setReportElementsToDisplay(const ReportElementList& elements, const Platform::Ref<BaseReportGeneratorBaseStyle>& style)
{
    controller_->setStyle(style);
    // The view lays out its own deep copies, so the caller's elements are left alone. Null entries
    // are dropped, which means that an index into the given list need not fit the list shown.
    ReportElementList copies;
    copies.reserve(elements.size());
    for (const ReportElementRef& element : elements)
        if (element) copies.append(element->deepCopyElementAndSetOriginalElement(false));
    controller_->setReportElements(copies);
    adjustPageFormatAndRelayout();
}

const ReportElementList& ReportView::reportElementsToDisplay() const
{
    // Returns the copies made when the elements were set, so comparing these pointers with the
    // caller's own elements finds no match.
    return controller_->reportElements();
}

BaseReportGeneratorBaseStyle* ReportView::style() const
{
    return controller_->style();
}

void ReportView::setPrintInfo(const std::optional<Platform::PrintInfo>& printInfo)
{
    if (printInfo_ == printInfo) return;
    printInfo_ = printInfo;
    adjustPageFormatAndRelayout();
}

void ReportView::setShowSeperatePagesAccordingToPrintInfo(bool on)
{
    // Takes effect only together with print info; without it the relayout still makes one
    // continuous page. There is no test for an unchanged value, so each call asks for a relayout.
    showSeparatePages_ = on;
    adjustPageFormatAndRelayout();
}

void ReportView::setZoomFactor(float zoom)
{
    if (zoom == zoomFactor_) return;
    zoomFactor_ = zoom;
    adjustPageFormatAndRelayout();
}

// ---------------------------------------------------------------- geometry of the view

double ReportView::effectiveZoom() const
{
    // The print scaling counts only between beginDocument and endDocument: at zoom 1 and scaling
    // 0.5 the pages are placed at 0.5 while printing and at 1 on the screen.
    double zoom = zoomFactor_;
    if (isPrinting_ && printInfo_) zoom *= printInfo_->scalingFactor();
    return zoom;
}

QList<QSizeF> ReportView::pageSizes() const
{
    // Sizes are in page units, before any zoom; the geometry functions apply the zoom themselves,
    // so scaling here would apply it twice.
    QList<QSizeF> sizes;
    const int count = controller_->pageCount();
    sizes.reserve(count);
    for (int i = 0; i < count; ++i) sizes.append(controller_->pageFormatOfPage(i).pageSize());
    return sizes;
}

QRectF ReportView::rectOfPage(int page, double zoom) const
{
    // Counts pages from zero, unlike rectForPage, and gives a null rectangle for a page that does
    // not exist.
    const QList<QSizeF> sizes = pageSizes();
    if (page < 0 || page >= sizes.size()) return QRectF();
    const QList<double> tops = ReportViewGeometry::pageTops(sizes, pageMargins_, zoom);
    return ReportViewGeometry::pageRect(sizes.at(page), tops.at(page), frame().width(), zoom);
}

QSizeF ReportView::requiredSize() const
{
    QSizeF size = ReportViewGeometry::requiredSize(pageSizes(), pageMargins_, effectiveZoom());
    // Room to centre the badge in what the scroll view shows.
    if (!errorToDisplay_.isNull())
        if (Platform::ScrollView* scroll = enclosingScrollView(); scroll && scroll->frame().height() > size.height())
            size.setHeight(scroll->frame().height());
    return size;
}

double ReportView::availableWidth() const
{
    // Measures the scroll view and not this view, whose own width is a result of the last layout
    // and would otherwise feed into the next. The own width serves only when there is no scroll
    // view or its width comes to zero.
    Platform::ScrollView* scroll = enclosingScrollView();
    const double width = scroll ? std::trunc(scroll->frame().width()) : 0;
    return width != 0 ? width : frame().width();
}

// ---------------------------------------------------------------- relayout

bool ReportView::isInWindowAndScrollView() const
{
    // The cast matters because for a widget without a parent, window() returns the widget itself,
    // which does not count as being placed.
    return enclosingScrollView() && qobject_cast<Platform::Window*>(window());
}

// Gathers bursts of changes into one layout: each call drops the waiting one and starts the delay
// again, so while a window is being resized the layout waits for a pause. A zero in
// pendingRelayout_ means that nothing is waiting.
void ReportView::adjustPageFormatAndRelayout()
{
    // With delay switched off the layout is finished on return, which pageOutputForPrintInfo
    // relies on to count pages right away.
    if (!useDelayedUpdate_) {
        delayedAdjustPageFormatAndRelayout();
        return;
    }
    Platform::RunLoop& loop = Platform::RunLoop::main();
    if (pendingRelayout_) loop.cancel(pendingRelayout_);
    pendingRelayout_ = 0;
    // Outside a window or scroll view the view lays out when it is placed.
    if (!isInWindowAndScrollView()) return;
    pendingRelayout_ = loop.performAfterDelay(this, ReportViewFile::relayoutKey, relayoutDelay, [this] {
        pendingRelayout_ = 0;
        // It may have left its window meanwhile.
        if (isInWindowAndScrollView()) delayedAdjustPageFormatAndRelayout();
    });
}

void ReportView::delayedAdjustPageFormatAndRelayout()
{
    Platform::ScrollView* scroll = enclosingScrollView();
    double available = availableWidth();
    // At or below the minimum width the old layout and frame stay, but the steps after this block
    // still run: the view is redrawn and a waiting scroll request is used up.
    if (available > minimumLayoutWidth) {
        // A legacy bar takes its room from the content. The width is taken off whether or not the
        // bar is showing, so the pages keep their width when it appears.
        if (scroll && preferredScrollerStyle() == Platform::ScrollerStyle::Legacy)
            available -= Platform::Scroller::scrollerWidthForControlSize(Platform::ControlSize::Regular);
        if (printInfo_ && showSeparatePages_) {
            QList<ReportPageFormat> formats = ReportPageFormat::defaultPageFormatsWithPrintInfo(&*printInfo_);
            controller_->layoutWithPageFormats(formats);
        } else {
            // The huge height below leaves the controller no reason to break the content, so it
            // ends up on a single page.
            const double width = ReportViewGeometry::continuousPageWidth(available, maximumContinuousWidth_, defaultPageMargins);
            QList<ReportPageFormat> formats{ReportPageFormat(QSizeF(width, double(FLT_MAX)))};
            controller_->layoutWithPageFormats(formats);
        }
        ++relayoutCount_;
        const QSizeF required = requiredSize();
        // The view is at least as wide as the space on offer, because pageRect centres pages in
        // the view's own width. Only the scroll view's frame is observed, so resizing this view
        // does not start another relayout.
        setFrame(QRectF(frame().topLeft(), QSizeF(std::max(required.width(), available), required.height())));
    }
    // From here on errorBadgeRect may return a rectangle; before the first pass an error is not
    // shown.
    isFirstUpdate_ = false;
    setNeedsDisplay(true);
    // Has to come after setFrame, since a target further down may lie outside the old frame.
    performPendingScroll();
}

void ReportView::performPendingScroll()
{
    // A request is cleared before it is carried out, so it is used once and a new one made during
    // the scrolling is not lost.
    if (scrollToTopAfterRelayout_) {
        scrollToTopAfterRelayout_ = false;
        scrollToTop();
    } else if (!scrollRectAfterRelayout_.isNull()) {
        const QRectF rect = scrollRectAfterRelayout_;
        scrollRectAfterRelayout_ = QRectF();
        scrollRectToVisible(rect);
    }
}

void ReportView::viewDidMoveToSuperview()
{
    Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();
    // The view may have moved from one scroll view to another; without this the old one would go
    // on causing relayouts.
    if (frameObservation_) center.removeObserver(frameObservation_);
    frameObservation_ = 0;
    observedScrollView_ = enclosingScrollView();
    if (Platform::ScrollView* scroll = observedScrollView_.data()) {
        scroll->setPostsFrameChangedNotifications(true);
        frameObservation_ = center.addObserver(this, ReportViewFile::frameDidChange, QVariant::fromValue<QObject*>(scroll),
                                               [this](const Platform::Notification&) { scrollViewFrameChanged(); });
        // Makes up for requests that were dropped while the view was not yet placed.
        adjustPageFormatAndRelayout();
    } else {
        center.removeObserver(this);
        // Out of its window: a pending relayout has nowhere to go.
        if (pendingRelayout_) Platform::RunLoop::main().cancel(pendingRelayout_);
        pendingRelayout_ = 0;
    }
}

void ReportView::scrollViewFrameChanged()
{
    adjustPageFormatAndRelayout();
}

// ---------------------------------------------------------------- scrolling

void ReportView::scrollToTop()
{
    scrollPoint(QPointF(0, 0));
}

void ReportView::scrollToTopAfterNextRelayout()
{
    // The two kinds of request replace each other, so the latest one wins. A null rectangle means
    // that none is waiting.
    scrollToTopAfterRelayout_ = true;
    scrollRectAfterRelayout_ = QRectF();
}

void ReportView::scrollRectToVisibleAfterNextRelayout(const QRectF& rect)
{
    scrollRectAfterRelayout_ = rect;
    scrollToTopAfterRelayout_ = false;
}

void ReportView::moveUp()
{
    // The step is the scroll view's line height, or 10 without one. Like the other moves, this
    // shifts the visible rectangle and asks for the result to be shown.
    Platform::ScrollView* scroll = enclosingScrollView();
    scrollRectToVisible(visibleRect().translated(0, -(scroll ? scroll->lineScroll() : 10)));
}

void ReportView::moveDown()
{
    Platform::ScrollView* scroll = enclosingScrollView();
    scrollRectToVisible(visibleRect().translated(0, scroll ? scroll->lineScroll() : 10));
}

void ReportView::moveLeft()
{
    Platform::ScrollView* scroll = enclosingScrollView();
    scrollRectToVisible(visibleRect().translated(-(scroll ? scroll->lineScroll() : 10), 0));
}

void ReportView::moveRight()
{
    Platform::ScrollView* scroll = enclosingScrollView();
    scrollRectToVisible(visibleRect().translated(scroll ? scroll->lineScroll() : 10, 0));
}

void ReportView::pageUp()
{
    // Moves by the full visible height, with no lines carried over from one screen to the next.
    const QRectF visible = visibleRect();
    scrollRectToVisible(visible.translated(0, -visible.height()));
}

void ReportView::pageDown()
{
    const QRectF visible = visibleRect();
    scrollRectToVisible(visible.translated(0, visible.height()));
}

void ReportView::keyDown(const Platform::Event& event)
{
    switch (event.keyCode()) {
    case Platform::KeyCodeUpArrow: moveUp(); return;
    case Platform::KeyCodeDownArrow: moveDown(); return;
    case Platform::KeyCodeLeftArrow: moveLeft(); return;
    case Platform::KeyCodeRightArrow: moveRight(); return;
    case Platform::KeyCodePageUp: pageUp(); return;
    case Platform::KeyCodePageDown: pageDown(); return;
    default: Platform::View::keyDown(event);
    }
}

// ---------------------------------------------------------------- hit testing and mouse

ReportBaseElement* ReportView::findElementAtViewLocation(const QPointF& point, QList<QVariantMap>* attributes) const
{
    const QList<QSizeF> sizes = pageSizes();
    // Uses the plain zoom without the print scaling, since the mouse works on the pages as shown
    // on the screen.
    const double zoom = zoomFactor_;
    const QList<double> tops = ReportViewGeometry::pageTops(sizes, pageMargins_, zoom);
    for (int i = 0; i < sizes.size(); ++i) {
        const QRectF page = ReportViewGeometry::pageRect(sizes.at(i), tops.at(i), frame().width(), zoom);
        if (!page.contains(point)) continue;
        QList<QVariantMap> found;
        // Turns the view point into page units, undoing the translate and scale of drawRect. With
        // the page's corner at (100, 20) and zoom 2, the point (150, 120) becomes (25, 50).
        ReportBaseElement* element = controller_->elementAtPosition((point - page.topLeft()) / zoom, i, &found);
        // The caller's list is replaced on a hit and emptied on a miss, so nothing is left over
        // from an earlier call. Points in the margins between pages count as a miss.
        if (attributes) *attributes = found;
        return element;
    }
    if (attributes) attributes->clear();
    return nullptr;
}

void ReportView::didClickOnReportElement(ReportBaseElement* element, const QList<QVariantMap>& attributes)
{
    Q_UNUSED(element);
    ReportControllerDelegate* delegate = controller_->reportControllerDelegate();
    // Each dictionary that holds an object ID leads to a call of its own, so one click can reach
    // the delegate several times.
    for (const QVariantMap& dictionary : attributes) {
        if (!delegate) return;
        const auto found = dictionary.constFind(ReportControllerObjectIDAttribute);
        if (found != dictionary.constEnd())
            delegate->reportControllerDidClickOnElementWithAttribute(controller_.get(), ReportControllerObjectIDAttribute, found.value());
        // A delegate may go while it handles a click.
        delegate = controller_->reportControllerDelegate();
    }
}

void ReportView::didMouseOverOnReportElement(ReportBaseElement* element, const QList<QVariantMap>& attributes)
{
    // The hand needs both an element and attributes; plain text under the mouse keeps the arrow.
    // Leaving the view passes a null element and so restores the arrow.
    cursorShape_ = element && !attributes.isEmpty() ? Qt::PointingHandCursor : Qt::ArrowCursor;
    setCursor(cursorShape_ == Qt::PointingHandCursor ? Platform::Cursors::pointingHandCursor() : Platform::Cursors::arrowCursor());
}

void ReportView::mouseMovedToViewLocation(const QPointF& point)
{
    QList<QVariantMap> attributes;
    ReportBaseElement* element = findElementAtViewLocation(point, &attributes);
    didMouseOverOnReportElement(element, attributes);
}

void ReportView::mouseMoved(const Platform::Event& event)
{
    Q_UNUSED(event);
    // The position is read from the cursor itself and not from the event, then taken from screen
    // to widget to bounds coordinates, because a widget's coordinates need not equal its bounds.
    const QPointF widgetPoint = mapFromGlobal(Platform::View::cursorPosition());
    mouseMovedToViewLocation(boundsPointFromWidget(widgetPoint));
}

void ReportView::mouseEntered(const Platform::Event& event)
{
    Q_UNUSED(event);
}

void ReportView::mouseExited(const Platform::Event& event)
{
    Q_UNUSED(event);
    didMouseOverOnReportElement(nullptr, {});
}

void ReportView::mouseDown(const Platform::Event& event)
{
    // The press is not passed on to the base class; a click takes effect on release.
    Q_UNUSED(event);
}

void ReportView::mouseUp(const Platform::Event& event)
{
    QList<QVariantMap> attributes;
    // A null view means that the point is in window coordinates. Only the place of release counts,
    // not where the button went down.
    ReportBaseElement* element = findElementAtViewLocation(convertPointFromView(event.locationInWindow(), nullptr), &attributes);
    if (element) didClickOnReportElement(element, attributes);
}

void ReportView::updateTrackingAreas()
{
    Platform::View::updateTrackingAreas();
    // The old area has to go first, or areas would pile up with each update and the events would
    // come more than once.
    if (boundsTrackingArea_) removeTrackingArea(boundsTrackingArea_);
    boundsTrackingArea_ = Platform::TrackingArea::create(
        bounds(),
        Platform::TrackingMouseEnteredAndExited | Platform::TrackingMouseMoved | Platform::TrackingCursorUpdate |
            Platform::TrackingActiveAlways | Platform::TrackingInVisibleRect,
        this);
    addTrackingArea(boundsTrackingArea_);
}

// ---------------------------------------------------------------- drawing

void ReportView::drawRect(const QRectF& dirtyRect)
{
    Platform::GraphicsContext* context = Platform::GraphicsContext::current();
    QPainter* painter = context ? context->painter() : nullptr;
    // Cleared before the test for a painter, so after a call that could not draw the list is empty
    // and does not show the pages of an earlier pass.
    lastDrawnPages_.clear();
    if (!painter) return;
    const QList<QSizeF> sizes = pageSizes();
    const double zoom = effectiveZoom();
    const QList<double> tops = ReportViewGeometry::pageTops(sizes, pageMargins_, zoom);
    const bool toScreen = !isPrinting_;
    for (int i = 0; i < sizes.size(); ++i) {
        const QRectF page = ReportViewGeometry::pageRect(sizes.at(i), tops.at(i), frame().width(), zoom);
        if (!page.intersects(dirtyRect)) continue;
        lastDrawnPages_.append(i);
        painter->save();
        if (toScreen) {
            // A soft shadow of about two points all round, then the white sheet;
            // only the part that shows (a continuous page is far taller than the
            // screen). Drawn as graded frames: a blurred shadow costs a pass
            // over the whole area on every frame.
            const QRectF shown = page.intersected(dirtyRect.adjusted(-3, -3, 3, 3));
            // The cut edges of a page that runs on lie 3 outside the dirty area, so shadow frames
            // drawn there fall outside what is being redrawn.
            painter->fillRect(shown.adjusted(-2, -2, 2, 2), QColor(0, 0, 0, 14));
            painter->fillRect(shown.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 28));
            painter->fillRect(shown, Qt::white);
        }
        // Moving comes before scaling, so the page's corner stays in view units and only the
        // content is zoomed. The dirty area is converted the opposite way below, so the controller
        // receives it in page units.
        painter->translate(page.topLeft());
        painter->scale(zoom, zoom);
        controller_->drawPage(i, QRectF((dirtyRect.topLeft() - page.topLeft()) / zoom, dirtyRect.size() / zoom));
        painter->restore();
    }
    // Drawn last so that the badge lies over the pages.
    drawErrorBadge();
}

QRectF ReportView::errorBadgeRect() const
{
    if (errorToDisplay_.isNull() || isFirstUpdate_) return QRectF();
    const QString text = errorToDisplay_.localizedDescription();
    if (text.isEmpty()) return QRectF();
    // A height of 1e6 stands for no limit, so only the width makes the text wrap. Rounding up
    // keeps the last line whole: a text 33.2 high counts as 34 and gives a box of 300 by 134.
    const double textHeight = std::ceil(Platform::StringDrawing::boundingRectWithSize(
                                            text, QSizeF(ReportViewFile::badgeWidth, 1e6), Platform::UsesLineFragmentOrigin,
                                            ReportViewFile::badgeTextAttributes())
                                            .height());
    const QSizeF box(ReportViewFile::badgeWidth, textHeight + ReportViewFile::badgeImageHeight);
    const QRectF all = bounds();
    return QRectF(all.center() - QPointF(box.width() / 2, box.height() / 2), box);
}

void ReportView::drawErrorBadge()
{
    const QRectF box = errorBadgeRect();
    if (box.isNull()) return;
    const QVariantMap attributes = ReportViewFile::badgeTextAttributes();
    const QString text = errorToDisplay_.localizedDescription();
    // Takes back the image strip that errorBadgeRect added, so the text gets exactly the height
    // measured there.
    const double textHeight = box.height() - ReportViewFile::badgeImageHeight;
    Platform::StringDrawing::drawInRect(text, QRectF(box.left(), box.bottom() - textHeight, box.width(), textHeight), attributes);
    const QImage image = VLDrawing_ImagesHelper::imageNamed(QStringLiteral("LargeWarningSign"));
    // Without a usable image the text alone is shown; this also keeps the divisions below from
    // dividing by zero.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
    const QRectF top(box.left(), box.top(), box.width(), ReportViewFile::badgeImageHeight);
    // The smaller ratio fits the whole image without distortion: 200 by 200 in the strip of 300 by
    // 100 gives 0.5 and so 100 by 100. A small image is enlarged by the same rule.
    const double scale = std::min(top.width() / image.width(), top.height() / image.height());
    const QSizeF fitted(image.width() * scale, image.height() * scale);
    Platform::Images::drawInRect(image, QRectF(top.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), QRectF(),
                                 Platform::CompositingOperation::SourceOver, 1.0, true);
}

// ---------------------------------------------------------------- printing

bool ReportView::knowsPageRange(int* first, int* last) const
{
    // Print pages are counted from 1, so the last number equals the count. Either pointer may be
    // null.
    if (first) *first = 1;
    if (last) *last = controller_->pageCount();
    return true;
}

QRectF ReportView::rectForPage(int page) const
{
    if (page < 1 || page > controller_->pageCount()) return QRectF();
    double zoom = zoomFactor_;
    // Applied even outside beginDocument and endDocument, unlike in effectiveZoom.
    if (printInfo_) zoom *= printInfo_->scalingFactor();
    const QList<QSizeF> sizes = pageSizes();
    const QList<double> tops = ReportViewGeometry::pageTops(sizes, pageMargins_, zoom);
    const ReportPageFormat format = controller_->pageFormatOfPage(page - 1);
    const QSizeF size = format.pageSize();
    QList<double> borders = format.borderWidths();
    while (borders.size() < 4) borders.append(0);
    // Used in the order top, right, bottom, left. With a view 800 wide, a page of 600 by 800, zoom
    // 1 and borders of 20, the rectangle starts at x 120 and is 561 by 758; the fixed 1 and 2 are
    // not scaled.
    const double b1 = borders.at(0), b2 = borders.at(1), b3 = borders.at(2), b4 = borders.at(3);
    return QRectF((frame().width() - size.width() * zoom) / 2 + b4 * zoom, tops.at(page - 1) + b1 * zoom,
                  size.width() * zoom + 1 - (b2 + b4) * zoom, size.height() * zoom - 2 - (b1 + b3) * zoom);
}

void ReportView::beginDocument()
{
    // Set before the relayout, because the required size depends on the print scaling.
    isPrinting_ = true;
    adjustPageFormatAndRelayout();
}

void ReportView::endDocument()
{
    isPrinting_ = false;
}

std::optional<Platform::PageOutput> ReportView::pageOutputForPrintInfo(const Platform::PrintInfo& printInfo, Platform::Error* error)
{
    setPrintInfo(printInfo);
    const bool delayed = useDelayedUpdate_;
    // Makes beginDocument lay out at once, so the page count read below belongs to the new layout.
    // The old setting is put back straight after.
    useDelayedUpdate_ = false;
    beginDocument();
    useDelayedUpdate_ = delayed;
    const int pages = controller_->pageCount();
    if (pages <= 0) {
        // Printing mode has to be left on this path too, or the screen would keep the print
        // scaling.
        endDocument();
        if (error) *error = Platform::Error(Platform::PageOutputErrorDomain, Platform::PageOutputNoPagesError);
        return std::nullopt;
    }
    const double scaling = printInfo.scalingFactor();
    // The output can outlive the view; its pages then draw nothing. Pages are drawn from the
    // controller's layout at the time of the call, so they should be drawn before the view is laid
    // out anew.
    QPointer<ReportView> self(this);
    Platform::PageOutput output(pages, printInfo.paperSize(), [self, scaling](Platform::GraphicsContext& context, int index, const QRectF&) {
        if (!self || !context.painter()) return;
        QPainter* painter = context.painter();
        painter->save();
        // Only the scaling applies here: each page begins at the corner of its sheet, without the
        // zoom and the margins between pages used on the screen.
        painter->scale(scaling, scaling);
        const QSizeF size = self->controller_->pageFormatOfPage(index).pageSize();
        self->controller_->drawPage(index, QRectF(QPointF(0, 0), size));
        painter->restore();
    });
    output.setFlipped(true);
    // The pages are laid out for print now; the next relayout returns to the screen.
    endDocument();
    return output;
}

// ---------------------------------------------------------------- container

ReportViewContainerView::ReportViewContainerView(const QRectF& frame, QWidget* parent) : Platform::View(frame, parent)
{
    const QRectF inside(QPointF(0, 0), frame.size());
    scrollView_ = new Platform::ScrollView(inside);
    scrollView_->setHasHorizontalScroller(true);
    scrollView_->setHasVerticalScroller(true);
    scrollView_->setAutohidesScrollers(true);
    scrollView_->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    scrollView_->setDrawsBackground(false);
    // The relayout asks the same function when it takes off room for the bar, so the two have to
    // keep using one source.
    scrollView_->setScrollerStyle(ReportView::preferredScrollerStyle());
    addSubview(scrollView_);
    // Scrolling moves the bounds of the content view, and the observer below hears of it only with
    // posting switched on.
    scrollView_->contentView()->setPostsBoundsChangedNotifications(true);
    boundsObservation_ = Platform::NotificationCenter::defaultCenter().addObserver(
        this, ReportViewFile::boundsDidChange, QVariant::fromValue<QObject*>(scrollView_->contentView()),
        [this](const Platform::Notification&) { scrollViewDidChange(); });
    reportView_ = new ReportView();
    reportView_->setFrame(inside);
    scrollView_->setDocumentView(reportView_);
}

ReportViewContainerView::~ReportViewContainerView()
{
    // Takes away just this observation; its handler holds a plain pointer to the container.
    Platform::NotificationCenter::defaultCenter().removeObserver(boundsObservation_);
}

void ReportViewContainerView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    // Paints the whole bounds whatever part is dirty. It shows around the pages because the scroll
    // view draws no background of its own.
    PathPaneBackgroundView::drawEditSheetViewBackgroundInRect(
        bounds(), NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(qobject_cast<Platform::Window*>(window())));
}

void ReportViewContainerView::scrollViewDidChange()
{
    // The observer is set up in the constructor before the report view exists, so a call may come
    // while this is still null.
    if (!reportView_) return;
    if (ReportViewDelegate* delegate = reportView_->reportViewDelegate()) delegate->reportViewDidScroll(reportView_);
}
