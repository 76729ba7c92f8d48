/*
 * Draws and handles clicks for the frame around one sub-view: a tab in the header strip, a tinted
 * content background and an optional number badge. Nearly everything is computed on demand from
 * the controller and its layout-grid leaf, so tab position, front state and margins follow the
 * leaf without being cached here. The rect methods are the shared geometry: painting and hit
 * testing both use the top bar rectangle, so a tab is clickable where it is drawn. Views stacked
 * in one leaf cover the same area, so the one that receives a mouse-down offers it to the others
 * through the leaf. Coordinates grow upwards, with the header at the high end of y.
 */
#include "Classes/FunctionPanes/FunctionPaneSubViewContainerView.h"

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneLayoutGrid.h"
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/Window.h"

#include <QLocale>
#include <QPainter>
#include <cmath>

using namespace Platform;

namespace FunctionPaneSubViewContainerViewDetail {

// Used for both the tab's height and the strip taken off the content height; the two must agree or
// the content would overlap the header or leave a gap.
constexpr qreal headerTabHeight = 23;

// The badge formatter, shared by every sub-view: whole numbers with the
// current locale's grouping separators (made on first use).
const QLocale& badgeLocale()
{
    // Clearing OmitGroupSeparator forces grouping on even if the default locale had it switched
    // off, so 12345 reads "12,345" in an English locale. The copy is kept for the life of the
    // program, so a later change of the default locale does not reach the badges.
    static const QLocale locale = [] {
        QLocale current;
        current.setNumberOptions(current.numberOptions() & ~QLocale::OmitGroupSeparator);
        return current;
    }();
    return locale;
}

qreal textWidth(const QString& text, const QFont& font)
{
    return StringDrawing::sizeWithAttributes(text, {{AttributeName::Font, QVariant::fromValue(font)}}).width();
}

} // namespace FunctionPaneSubViewContainerViewDetail

FunctionPaneSubViewContainerView::FunctionPaneSubViewContainerView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
    setPostsFrameChangedNotifications(true);
    // Every window posts these; only this view's window matters, whichever it
    // is at the time.
    auto& center = NotificationCenter::defaultCenter();
    const auto changed = [this](const Notification& notification) {
        Window* window = hostWindow();
        if (window && notification.object.value<QObject*>() == window) keyWindowChanged();
    };
    center.addObserver(this, WindowDidBecomeKeyNotification, QVariant(), changed);
    center.addObserver(this, WindowDidResignKeyNotification, QVariant(), changed);
}

FunctionPaneSubViewContainerView::~FunctionPaneSubViewContainerView()
{
    // The observers capture this, so they must be gone before the view is, or the next key-window
    // change would call into a destroyed object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

BaseFunctionPaneContainerSubViewController* FunctionPaneSubViewContainerView::controller() const
{
    return controller_.data();
}

void FunctionPaneSubViewContainerView::setController(BaseFunctionPaneContainerSubViewController* controller)
{
    // Null is allowed: the methods that read the controller check it first and fall back to a zero
    // margin, style 0 and a single full-width tab.
    controller_ = controller;
}

void FunctionPaneSubViewContainerView::keyWindowChanged()
{
    // The tab colours depend on the window's state at drawing time, so a repaint is all that is
    // needed; no colour is stored.
    setNeedsDisplay(true);
}

// ---------------------------------------------------------------- answers of the controller and leaf

qint64 FunctionPaneSubViewContainerView::margin() const
{
    const BaseFunctionPaneContainerSubViewController* c = controller_.data();
    return c ? c->marginsForContent() : 0;
}

qint64 FunctionPaneSubViewContainerView::paneStyle() const
{
    const BaseFunctionPaneContainerSubViewController* c = controller_.data();
    const BaseFunctionPaneController* pane = c ? c->functionPane() : nullptr;
    // A missing controller or pane gives 0, the one style drawRect() paints, so a view not yet
    // attached to a pane is still drawn.
    return pane ? pane->functionPaneContainerViewStyle() : 0;
}

bool FunctionPaneSubViewContainerView::isFrontTab() const
{
    BaseFunctionPaneContainerSubViewController* c = controller_.data();
    if (!c) return false;
    const FunctionPaneLayoutGridLeafNode* leaf = c->layoutGridLeafNode();
    // A sub-view outside any leaf has no rivals and counts as front. Without a controller the
    // answer is false, which also keeps drawBackgroundInRect() from painting.
    return !leaf || leaf->frontmostController() == c;
}

Platform::Window* FunctionPaneSubViewContainerView::hostWindow() const
{
    // Null when the top-level widget is not a platform Window, for example while the view has no
    // parent; callers have to allow for that.
    return qobject_cast<Window*>(QWidget::window());
}

bool FunctionPaneSubViewContainerView::isTabbed() const
{
    const BaseFunctionPaneContainerSubViewController* c = controller_.data();
    const FunctionPaneLayoutGridLeafNode* leaf = c ? c->layoutGridLeafNode() : nullptr;
    return leaf && leaf->subViewControllers().size() > 1;
}

// ---------------------------------------------------------------- geometry

QRectF FunctionPaneSubViewContainerView::rectForContentWithStyle(qint64 style) const
{
    Q_UNUSED(style);
    const QSizeF size = frame().size();
    const qreal m = margin();
    const BaseFunctionPaneContainerSubViewController* c = controller_.data();
    const bool header = c && c->showHeaderTab();
    // The header comes off the height alone, since y starts at the bottom margin. For a 200 by 300
    // frame with margin 2 the content spans y 2 to 275 (300 - 4 - 23 = 273 high), exactly where
    // the header tab begins.
    const qreal height = size.height() - 2 * m - (header ? FunctionPaneSubViewContainerViewDetail::headerTabHeight : 0);
    return QRectF(m, m, size.width() - 2 * m, height);
}

QRectF FunctionPaneSubViewContainerView::rectForResizeWithStyle(qint64 style) const
{
    Q_UNUSED(style);
    const qreal m = margin();
    return QRectF(frame().width() - 12 - m, m, 12, 12);
}

QRectF FunctionPaneSubViewContainerView::clickableRectForTopBarWithStyle(qint64 style) const
{
    return rectForTopBarWithStyle(style);
}

QRectF FunctionPaneSubViewContainerView::rectForTopBarWithStyle(qint64 style) const
{
    using FunctionPaneSubViewContainerViewDetail::headerTabHeight;
    const QSizeF size = frame().size();
    const qint64 m = margin();
    BaseFunctionPaneContainerSubViewController* c = controller_.data();
    const FunctionPaneLayoutGridLeafNode* leaf = c ? c->layoutGridLeafNode() : nullptr;
    // A sub-view outside any leaf is its own single tab.
    qsizetype count = 1;
    qsizetype index = 0;
    if (leaf) {
        const QList<BaseFunctionPaneContainerSubViewController*> tabs = leaf->subViewControllers();
        const qsizetype found = tabs.indexOf(c);
        // A controller its leaf does not list keeps the single-tab defaults. This also keeps count
        // at 1 or more, so the division below is safe from zero.
        if (found >= 0) {
            count = tabs.size();
            index = found;
        }
    }
    const float tabWidth = float(size.width() - 2 * m) / float(count);
    const qreal y = std::round(size.height() - headerTabHeight - m);
    Q_UNUSED(style);
    // Rounding the left edge down and the width up leaves no gap between neighbours, at the price
    // of a small overlap. With width 301, no margin and three tabs, each is 100.33 wide: the tabs
    // start at 0, 100 and 200 and are all 101 wide, the last ending at 301.
    return QRectF(std::floor(float(index) * tabWidth + float(m)), y, std::ceil(tabWidth), headerTabHeight);
}

QRectF FunctionPaneSubViewContainerView::rectForBottomBarWithStyle(qint64 style) const
{
    Q_UNUSED(style);
    const qreal m = margin();
    return QRectF(m, m, frame().width() - 2 * m, 20);
}

QRectF FunctionPaneSubViewContainerView::rectForCloseButtonWithStyle(qint64 style) const
{
    const QRectF tab = rectForTopBarWithStyle(style);
    // Placed relative to the tab, not the view, so the button moves with its tab when the leaf
    // holds several.
    return QRectF(tab.x() + 24, tab.y() + 7, 13, 13);
}

// ---------------------------------------------------------------- events

void FunctionPaneSubViewContainerView::mouseDown(const Platform::Event& event)
{
    mouseDown(event, false);
}

void FunctionPaneSubViewContainerView::mouseDown(const Platform::Event& event, bool isRedirect)
{
    BaseFunctionPaneContainerSubViewController* c = controller_.data();
    FunctionPaneLayoutGridLeafNode* leaf = c ? c->layoutGridLeafNode() : nullptr;
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    // Each view tests only its own tab. With tabs A and B across 200 units and A receiving a click
    // at x 150, A's tab (0 to 100) misses, the leaf passes the event on, and B finds it in 100 to
    // 200 and brings itself to the front.
    if (clickableRectForTopBarWithStyle(paneStyle()).contains(point)) {
        if (leaf) leaf->makeFrontmostController(c);
        return;
    }
    // A redirected click that misses this tab ends here. Passing it on again would send it back to
    // the view it came from, and the views would call each other without end.
    if (isRedirect) return;
    // Only the front tab's view gets the click; the tab under it may be
    // another one's.
    if (leaf) leaf->redirectMouseDownEvent(event, c);
    View::mouseDown(event);
}

void FunctionPaneSubViewContainerView::mouseDragged(const Platform::Event& event)
{
    Q_UNUSED(event);
}

// ---------------------------------------------------------------- drawing

QString FunctionPaneSubViewContainerView::formattedDisplayNumberString() const
{
    const BaseFunctionPaneContainerSubViewController* c = controller_.data();
    // An item count of -1 means no badge and gives a null string. A count of 0 is a real number
    // and shows as "0", so callers must test isNull().
    if (!c || c->numberOfItemsForDisplayName() == -1) return QString();
    return FunctionPaneSubViewContainerViewDetail::badgeLocale().toString(qlonglong(c->numberOfItemsForDisplayName()));
}

void FunctionPaneSubViewContainerView::drawRect(const QRectF& dirtyRect)
{
    if (paneStyle() != 0) {
        log(QStringLiteral("Unknown Function Pane Container View Style"));
        return;
    }
    drawInCondensedModeWithClipRect(dirtyRect);
}

void FunctionPaneSubViewContainerView::drawBackgroundInRect(const QRectF& rect)
{
    BaseFunctionPaneContainerSubViewController* c = controller_.data();
    const qint64 mode = c ? c->backgroundMode() : 10;
    // Mode 0 means the sub-view wants no background. Tabs behind the front one skip it too, since
    // they share the area and would paint over the front tab's content.
    if (mode == 0 || !isFrontTab()) return;
    // White is the base for every remaining mode; a mode not handled below stays plain white.
    Colors::setFill(Colors::whiteColor());
    BezierPath::fillRect(rect);
    const Window* window = hostWindow();
    if (mode == 11) {
        const QColor tint = Colors::blendedColorWithFraction(
            NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(window), 0.8, Colors::whiteColor());
        Gradient(Colors::blendedColorWithFraction(Colors::whiteColor(), 0.4, tint), Colors::whiteColor()).drawInRect(rect, 90);
    } else if (mode == 20 || mode == 21) {
        // Modes 20 and 21 draw the same background and differ only in the tint: 20 takes the
        // window's, 21 the fixed fallback whatever the window.
        const QColor tint = mode == 20 ? NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(window)
                                       : NSWindowTintColorAdditions::fallbackDefaultTintColor();
        GraphicsContext* context = GraphicsContext::current();
        if (!context || !context->painter()) return;
        // The edit-sheet background is laid out from the top edge down; the
        // rectangle is carried into those coordinates too, so the background
        // covers the content area and not a strip shifted by the header.
        QPainter* painter = context->painter();
        painter->save();
        painter->translate(0, bounds().height());
        painter->scale(1, -1);
        // Mirrors the rectangle to match the flipped painter. In a view 300 high, content at y 0
        // and 277 high becomes y 23, which leaves the 23 units of header at the top free.
        const QRectF flipped(rect.x(), bounds().height() - rect.y() - rect.height(), rect.width(), rect.height());
        PathPaneBackgroundView::drawEditSheetViewBackgroundInRect(flipped, tint);
        painter->restore();
    }
}

void FunctionPaneSubViewContainerView::drawInCondensedModeWithClipRect(const QRectF& clipRect)
{
    // The whole view is repainted whatever part is dirty. The order matters: background first,
    // then the tab, then the controller's own drawing on top.
    Q_UNUSED(clipRect);
    BaseFunctionPaneContainerSubViewController* c = controller_.data();
    const QRectF content = rectForContentWithStyle(0);
    const QRectF tab = rectForTopBarWithStyle(0);
    const Window* window = hostWindow();
    const bool main = window && window->isMainWindow();
    const bool front = isFrontTab();

    drawBackgroundInRect(content);

    QColor base = Colors::blendedColorWithFraction(NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(window),
                                                   0.8, Colors::whiteColor());
    // The two adjustments add up: a tab behind the front one is greyed, then anything outside the
    // main window is paled towards white. Without a window the view counts as not main. The border
    // gradient and badge derive from the result, so they follow both states.
    if (!front) base = Colors::blendedColorWithFraction(base, 0.7, Colors::colorWithCalibratedWhite(0.4, 1));
    if (!main) base = Colors::blendedColorWithFraction(base, 0.5, Colors::colorWithCalibratedWhite(1, 1));

    if (c && c->showHeaderTab()) {
        Gradient(base, Colors::blendedColorWithFraction(base, 0.2, Colors::blackColor())).drawInRect(tab, -90);

        Colors::setStroke(Colors::colorWithCalibratedWhite(0, 0.2));
        // The half unit puts the line on the middle of a pixel row; on the edge itself it would
        // smear over two rows.
        BezierPath::strokeLineFromPoint(QPointF(tab.x(), tab.y() + 0.5), QPointF(tab.x() + tab.width(), tab.y() + 0.5));

        const QString title = c->subViewDisplayName();
        QRectF titleBox(tab.x(), tab.y() + 3, tab.width(), 14);
        const QFont titleFont = Fonts::boldSystemFontOfSize(11);
        const qreal titleWidth = std::trunc(FunctionPaneSubViewContainerViewDetail::textWidth(title, titleFont));

        const QString number = formattedDisplayNumberString();
        if (!number.isNull()) {
            const QFont badgeFont = Fonts::boldSystemFontOfSize(9);
            // The extra 10 leaves 5 units on either side of the digits, and rounding keeps the
            // badge a whole number of units wide: text of 14.6 gives 25.
            const qreal badgeWidth = std::round(FunctionPaneSubViewContainerViewDetail::textWidth(number, badgeFont) + 10);
            const QRectF badge(tab.x() + tab.width() - badgeWidth - 5, tab.y() + 5, badgeWidth, 11);

            // The shadow stays in force until the state is restored, so the save and restore must
            // enclose the badge shape alone; otherwise the number and title would get the shadow
            // as well.
            GraphicsContext::saveGraphicsState();
            Shadow shadow;
            shadow.setShadowColor(Colors::whiteColor());
            shadow.setShadowBlurRadius(1);
            shadow.setShadowOffset(QSizeF(0, -1.5));
            shadow.set();
            Drawing::beginTransparencyLayer(badge);
            const QColor top = Colors::colorWithAlphaComponent(Colors::blendedColorWithFraction(base, 0.45, Colors::blackColor()), 0.6);
            const QColor bottom = Colors::colorWithAlphaComponent(Colors::blendedColorWithFraction(base, 0.2, Colors::blackColor()), 0.5);
            Gradient(top, bottom).drawInBezierPath(BezierPath::bezierPathWithRoundedRect(badge, 6, 6), -90);
            Drawing::endTransparencyLayer();
            GraphicsContext::restoreGraphicsState();

            NSStringAdditions::drawWithEmbossEffectInRect(number, badge, badgeFont, front ? 0.8 : 0.4);

            // A centred title that would run into the badge gives way to it.
            if (tab.x() + tab.width() / 2 + std::trunc(titleWidth / 2) > tab.x() + tab.width() - badgeWidth - 10)
                titleBox.setWidth(titleBox.width() - (badgeWidth + 4));
        }
        // The box is the full tab unless a badge narrowed it. For a tab at x 0, 200 wide, with a
        // badge of 25 and a title of 150, the centred title would end at 175, past the limit of
        // 165, so the box shrinks to 171. A title of 120 ends at 160 and keeps the full width.
        NSStringAdditions::drawWithEmbossEffectInRect(title, titleBox, titleFont, front ? 0.9 : 0.4);
    }
    // Called last, so the controller can draw over the tab, and also when the header is hidden;
    // the rectangle passed is the tab's place in either case.
    if (c) c->customDrawingForFunctionPaneSubViewContainerViewInRect(tab);
}

#include "moc_FunctionPaneSubViewContainerView.cpp"
