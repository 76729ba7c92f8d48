/*
 * Shows where a pane window stands in its path of panes and lets the user step through the
 * history. A change in the observed container runs the bar's update, which sets the two history
 * buttons and hands the last and first descriptions to the title view. The title view replaces
 * elements whose title no longer matches and lays out the rest. Clicks and menu choices go back to
 * the container, and its change notice brings the new path round to the display again. Menus and
 * timers call back into views, so their lifetimes are tied to the view that made them.
 */
#include "Classes/FunctionPanes/PathButtonBarView.h"

// Descriptions hold their context weakly; the type must be complete.
#include "Platform/Store/ManagedObjectContext.h"

#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QPainter>

#include <cmath>

using namespace Platform;

namespace PathButtonBarViewDetail {

constexpr int AlignmentCenter = 1;
constexpr int LineBreakByTruncatingMiddle = 5;
const QSizeF MenuImageSize(20, 20);

// One lookup shared by every bar. As a local static it is built on first use, so it can be
// installed at any point of start-up; until then it is an empty function.
PathButtonBarView::BackForwardSupportLookup& backForwardLookup()
{
    static PathButtonBarView::BackForwardSupportLookup lookup;
    return lookup;
}

// Fades view in from alpha 0 to 1 over duration seconds on the run loop; at
// once when animations complete immediately.
void fadeIn(View* view, double duration)
{
    view->setAlphaValue(0);
    if (Layer::animationsCompleteImmediately() || duration <= 0) {
        view->setAlphaValue(1);
        return;
    }
    // The alpha follows the elapsed time, not the number of ticks, so late ticks catch up instead
    // of stretching the fade: 0.1 s into a 0.5 s fade the alpha is 0.2.
    const double start = RunLoop::main().now();
    // The title view may delete the element in the middle of its fade, when the title changes
    // again; the timer then finds a null pointer and ends itself.
    QPointer<View> guarded(view);
    RunLoop::main().scheduleTimer(
        view, 1.0 / 60, true,
        [guarded, start, duration](Timer& timer) {
            if (!guarded) {
                timer.invalidate();
                return;
            }
            // Capped at 1, because the last tick usually falls a little after the end; reaching 1
            // also stops the timer.
            const double fraction = std::min(1.0, (RunLoop::main().now() - start) / duration);
            guarded->setAlphaValue(fraction);
            if (fraction >= 1) timer.invalidate();
        },
        RunLoopMode::Common);
}

QRectF integral(const QRectF& rect)
{
    // Rounds outwards to whole points, so the result covers the given rectangle: x 10.4 with width
    // 20.2 ends at 30.6 and becomes 10 to 31.
    return QRectF(rect.toAlignedRect());
}

// The image scaled (up or down, proportions kept) to fit bounds, centred.
QRectF aspectFitted(const QSizeF& size, const QRectF& bounds)
{
    // An image without a size, such as a null one, has no proportions to keep.
    if (size.isEmpty()) return bounds;
    const QSizeF fitted = VLDrawing_GeometryHelper::proportionallyScaleSize(size, bounds.size());
    // Half of the space left over goes to each side: a 16 by 16 result in a 20 by 16 box starts 2
    // points in from the left.
    return QRectF(bounds.x() + (bounds.width() - fitted.width()) / 2,
                  bounds.y() + (bounds.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

} // namespace PathButtonBarViewDetail

namespace PBBVDetail = PathButtonBarViewDetail;

// ---------------------------------------------------------------- base element

PathButtonBarViewTitleViewBaseElementView::PathButtonBarViewTitleViewBaseElementView(
    const QRectF& frame, const FunctionPaneDescriptionRef& description, PathButtonBarViewTitleView* titleView)
    : View(frame)
    , titleView_(titleView)
    , description_(description)
    , initialTitleFromDescription_(description ? description->displayTitle() : QString())
{
    // Made before it has a window, so it hears every window's key changes.
    auto& center = NotificationCenter::defaultCenter();
    // The colours depend on the window's state, so a change of key window asks for a redraw.
    const auto redraw = [this](const Notification&) { keyWindowChanged(); };
    center.addObserver(this, WindowDidBecomeKeyNotification, QVariant(), redraw);
    center.addObserver(this, WindowDidResignKeyNotification, QVariant(), redraw);
}

PathButtonBarViewTitleViewBaseElementView::~PathButtonBarViewTitleViewBaseElementView()
{
    // The observers hold a bare this, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void PathButtonBarViewTitleViewBaseElementView::keyWindowChanged()
{
    setNeedsDisplay(true);
}

void PathButtonBarViewTitleViewBaseElementView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    drawInBounds(bounds());
}

bool PathButtonBarViewTitleViewBaseElementView::windowIsMain() const
{
    const auto* window = qobject_cast<const Window*>(QWidget::window());
    // An element that is in no window counts as not main and is drawn in the paler colour.
    return window && window->isMainWindow();
}

// ---------------------------------------------------------------- normal element

qint64 PathButtonBarViewTitleViewNormalElementView::requiredWidth() const
{
    const FunctionPaneDescriptionRef& d = description();
    if (!d) return 0;
    qreal width = VLDrawing_StringDrawingHelper::sizeOfString(d->displayTitle(), Fonts::systemFontOfSize(12)).width();
    // The same 20 points that drawInBounds keeps for the icon at the left; change both together.
    if (!d->displayIcon().isNull()) width += 20;
    // Rounded up, not down: a title cut by a fraction of a point would
    // otherwise be drawn truncated in its own element.
    return qint64(std::ceil(width));
}

void PathButtonBarViewTitleViewNormalElementView::drawInBounds(const QRectF& bounds)
{
    const QString title = initialTitleFromDescription();
    // An empty title draws nothing at all, not even the icon.
    if (title.isEmpty()) return;
    const QColor color = Colors::colorWithCalibratedWhite(windowIsMain() ? 0.2 : 0.6, 1.0);
    const QFont font = Fonts::systemFontOfSize(12);
    const qreal th = VLDrawing_StringDrawingHelper::sizeOfString(title, font).height();
    // Centres the line of text and moves it down one point: with a height of 48 and text 16 high,
    // 24 - 8 + 1 gives 17.
    const qreal lineY = bounds.y() + bounds.height() / 2 - th / 2 + 1;
    const QImage icon = description() ? description()->displayIcon() : QImage();
    const qreal w = bounds.width();
    if (!icon.isNull()) {
        VLDrawing_StringDrawingHelper::drawString(title, QRectF(20, lineY, w - 20, th), font, color,
                                                  PBBVDetail::AlignmentCenter, PBBVDetail::LineBreakByTruncatingMiddle);
        // The icon's box is as high as the text line, so a large icon is scaled down to it rather
        // than to the height of the bar.
        Images::drawInRect(icon, PBBVDetail::aspectFitted(icon.deviceIndependentSize(), QRectF(0, lineY, 20, th)),
                           QRectF(), CompositingOperation::SourceOver, 0.75);
    } else {
        VLDrawing_StringDrawingHelper::drawString(title, QRectF(0, lineY, w, th), font, color,
                                                  PBBVDetail::AlignmentCenter, PBBVDetail::LineBreakByTruncatingMiddle);
    }
}

// ---------------------------------------------------------------- top-level element

PathButtonBarViewTitleViewTopLevelElementView::~PathButtonBarViewTitleViewTopLevelElementView()
{
    // The timer's callback uses a bare this, so a press still pending must be cancelled here.
    stopTimer();
}

void PathButtonBarViewTitleViewTopLevelElementView::stopTimer()
{
    if (longPressTimer_) {
        longPressTimer_->invalidate();
        longPressTimer_.reset();
    }
}

// Follows weak pointers from the element to the title view and the bar. The result is null once
// either is gone or while the bar has no container, so callers test it.
FunctionPaneDescriptionsContainer* PathButtonBarViewTitleViewTopLevelElementView::container() const
{
    PathButtonBarViewTitleView* titleView = pathButtonBarViewTitleView();
    PathButtonBarView* bar = titleView ? titleView->pathButtonBarView() : nullptr;
    return bar ? bar->functionPaneDescriptionsContainer() : nullptr;
}

qint64 PathButtonBarViewTitleViewTopLevelElementView::requiredWidth() const
{
    const FunctionPaneDescriptionRef& d = description();
    if (!d) return 0;
    const qreal width =
        VLDrawing_StringDrawingHelper::sizeOfString(d->displayTitle(), Fonts::boldSystemFontOfSize(12)).width();
    // The 34 points beside the title match drawInBounds, which draws it in w - 34 from x 12 and
    // puts the chevron's box at w - 18. A title 60.3 wide needs 61 + 34 = 95: the text runs from
    // 12 to 73 and the chevron's box from 77 to 91.
    return qint64(std::ceil(width) + 18 + 16);
}

void PathButtonBarViewTitleViewTopLevelElementView::drawInBounds(const QRectF& bounds)
{
    const QString title = initialTitleFromDescription();
    if (title.isEmpty()) return;
    const qreal x = bounds.x();
    const qreal y = bounds.y();
    const qreal w = bounds.width();
    const qreal h = bounds.height();
    const bool main = windowIsMain();
    // The border leaves 6 points free above and 4 below: in a height of 48 it runs from 6 to 44.
    // The pressed look comes from mouseIsDown_, so each change of that flag is followed by
    // setNeedsDisplay.
    ButtonBar::drawButtonBorderInRect(QRectF(x, y + 6, w, h - 10), mouseIsDown_, true, false, main, 1);

    const QFont font = Fonts::boldSystemFontOfSize(12);
    const qreal th = VLDrawing_StringDrawingHelper::sizeOfString(title, font).height();
    if (GraphicsContext* context = GraphicsContext::current()) {
        context->setShouldAntialias(true);
        if (QPainter* painter = context->painter())
            painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
    VLDrawing_StringDrawingHelper::drawString(title, QRectF(12, y + h / 2 - th / 2 + 1, w - 34, th), font,
                                              main ? Colors::blackColor() : Colors::grayColor(),
                                              PBBVDetail::AlignmentCenter, PBBVDetail::LineBreakByTruncatingMiddle);

    const QImage chevron = Images::imageNamed(QStringLiteral("ToolbarForward"));
    Images::drawInRect(chevron,
                       PBBVDetail::aspectFitted(chevron.deviceIndependentSize(), QRectF(x + w - 18, y + 6, 14, h - 11)),
                       QRectF(), CompositingOperation::SourceOver, 0.6);
}

void PathButtonBarViewTitleViewTopLevelElementView::mouseDown(const Event& event)
{
    // A second press while one is still held must not restart the long-press delay.
    if (mouseIsDown_) return;
    mouseIsDown_ = true;
    if (!longPressTimer_) {
        // The event is captured by value, since the timer fires after this method has returned and
        // the menu still needs it for its position.
        longPressTimer_ = RunLoop::main().scheduleTimer(
            this, LongPressDelay, false, [this, event](Timer&) { longPressWithEvent(event); }, RunLoopMode::Common);
    }
    setNeedsDisplay(true);
}

void PathButtonBarViewTitleViewTopLevelElementView::mouseUp(const Event& event)
{
    // Comes before the test below, so a release within the delay cancels the long press and counts
    // as a click.
    stopTimer();
    // After a menu was shown the flag is already false, so the release that ends the hold does not
    // also jump to the root.
    if (!mouseIsDown_) return;
    mouseIsDown_ = false;
    setNeedsDisplay(true);
    // A null view stands for the window's own coordinates, in which the event gives its location.
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    // Letting go outside the button cancels the click.
    if (bounds().contains(point)) {
        if (FunctionPaneDescriptionsContainer* c = container())
            c->removeFunctionPaneDescriptionsToIndex(0, true);
    }
}

void PathButtonBarViewTitleViewTopLevelElementView::longPressWithEvent(const Event& mouseDownEvent)
{
    // The timer has fired and does not repeat. Dropping it here lets the next mouseDown schedule
    // another, which it does only while this pointer is null.
    longPressTimer_.reset();
    if (!mouseIsDown_) return;
    FunctionPaneDescriptionsContainer* c = container();
    if (!c) return;
    const FunctionPaneDescriptionsSnapshot path = c->functionPaneDescriptions();
    const qint64 n = path.size();
    // With two descriptions the root is the only other pane, and a plain click already goes there.
    // mouseIsDown_ stays true, so mouseUp still handles the release.
    if (n < 3) return; // the release acts as a click

    auto menu = std::make_unique<Menu>();
    // Starts at the pane before the current one and ends with the root. For a path A, B, C, D the
    // items are C, B, A with tags 2, 1, 0.
    for (qint64 index = n - 2; index >= 0; --index) {
        const FunctionPaneDescriptionRef& d = path.at(index);
        auto* item = new MenuItem(d->displayTitle(), QStringLiteral("jumpToTopLevelDescription:"));
        item->setImage(d->displayIcon(), PBBVDetail::MenuImageSize);
        item->setTarget(this);
        item->setTag(index);
        menu->addItem(item);
    }
    // The member keeps the menu alive while it is open and after this method returns, since items
    // can be asked for their tag later.
    menu_ = std::move(menu);
    // Choosing the root shortens the path to one description, and the title view then deletes this
    // element. No member may be touched after the pop-up until self has been checked.
    QPointer<PathButtonBarViewTitleViewTopLevelElementView> self(this);
    Menu::popUpContextMenu(menu_.get(), mouseDownEvent, this);
    if (!self) return;
    // Ends the press here, so that a mouseUp arriving afterwards does nothing.
    mouseIsDown_ = false;
    setNeedsDisplay(true);
}

void PathButtonBarViewTitleViewTopLevelElementView::jumpToTopLevelDescription(QObject* sender)
{
    auto* item = qobject_cast<MenuItem*>(sender);
    // Any sender other than a menu item is ignored, as it carries no path index.
    if (!item) return;
    // The tag is the pane's index in the path from which longPressWithEvent built the menu.
    if (FunctionPaneDescriptionsContainer* c = container())
        c->removeFunctionPaneDescriptionsToIndex(qint32(item->tag()), true);
}

// ---------------------------------------------------------------- title view

PathButtonBarViewTitleView::PathButtonBarViewTitleView(const QRectF& frame, PathButtonBarView* pathButtonBarView)
    : View(frame)
    , pathButtonBarView_(pathButtonBarView)
{
    // Limited to this view's own frame changes. The elements are placed by hand, so a new width
    // needs a new layout.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("NSViewFrameDidChangeNotification"),
                                                    QVariant::fromValue(static_cast<QObject*>(this)),
                                                    [this](const Notification&) { layoutViews(); });
}

PathButtonBarViewTitleView::~PathButtonBarViewTitleView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void PathButtonBarViewTitleView::setFunctionPaneDescription(const FunctionPaneDescriptionRef& description,
                                                            const FunctionPaneDescriptionRef& topLevelDescription)
{
    functionPaneDescription_ = description;
    topLevelFunctionPaneDescription_ = topLevelDescription;
    update();
}

void PathButtonBarViewTitleView::update()
{
    // Elements are compared by title, not by description. Updates come with every change of the
    // path, and an element whose title still matches stays in place without fading in again. A
    // null description makes its element stale, which is how the root element goes when the path
    // shrinks to one.
    const auto isStale = [](View* element, const FunctionPaneDescriptionRef& matching) {
        auto* base = static_cast<PathButtonBarViewTitleViewBaseElementView*>(element);
        return !matching || base->initialTitleFromDescription() != matching->displayTitle();
    };
    // Deleting the element clears the QPointer that held it, so the tests further down see it as
    // missing and can make its replacement.
    const auto drop = [](View* element) {
        element->removeFromSuperview();
        delete element;
    };
    if (elementView_ && isStale(elementView_, functionPaneDescription_)) drop(elementView_);
    if (topLevelElementView_ && isStale(topLevelElementView_, topLevelFunctionPaneDescription_))
        drop(topLevelElementView_);

    // The element starts with an empty frame and gets its real one from layoutViews at the end of
    // this method.
    if (functionPaneDescription_ && !elementView_) {
        auto* element = new PathButtonBarViewTitleViewNormalElementView(QRectF(), functionPaneDescription_, this);
        addSubview(element);
        elementView_ = element;
        PBBVDetail::fadeIn(element, 0.5);
    }
    if (topLevelFunctionPaneDescription_ && !topLevelElementView_) {
        auto* element =
            new PathButtonBarViewTitleViewTopLevelElementView(QRectF(), topLevelFunctionPaneDescription_, this);
        addSubview(element);
        topLevelElementView_ = element;
        PBBVDetail::fadeIn(element, 1.5);
    }
    if (elementView_) elementView_->setNeedsDisplay(true);
    if (topLevelElementView_) topLevelElementView_->setNeedsDisplay(true);
    // Must come last, because it measures whichever elements exist after the replacements above.
    layoutViews();
}

void PathButtonBarViewTitleView::layoutViews()
{
    const bool both = elementView_ && topLevelElementView_;
    // A missing element counts as width 0, so the same sums serve for one element or two.
    qint64 a = elementView_ ? elementView_->requiredWidth() : 0;
    qint64 b = topLevelElementView_ ? topLevelElementView_->requiredWidth() : 0;
    const qreal width = bounds().width();
    const qreal height = bounds().height();

    // When the titles do not fit, two elements share the loss equally and a single one bears it
    // all. With 200 and 100 wanted in a width of 260, the excess is 40 and they get 180 and 80;
    // the titles are then truncated in the middle when drawn.
    if (a + b > width) {
        const qint64 excess = qint64(qreal(a + b) - width);
        if (both) {
            a -= excess / 2;
            b -= excess / 2;
        } else if (elementView_) {
            a -= excess;
        } else {
            b -= excess;
        }
    }
    const qint64 spacing = both ? ElementSpacing : 0;
    const qint64 s = a + b + spacing;

    // The view's own middle serves as the centre while the view is in no window.
    qint64 center = qint64(width / 2);
    auto* window = qobject_cast<Window*>(QWidget::window());
    if (window && window->contentView()) {
        // The visual centre is measured in the window's content, so the view's own left edge is
        // subtracted to bring it into local coordinates: a centre of 400 with the view starting at
        // 150 gives 250.
        const QRectF inContent = convertRectToView(bounds(), window->contentView());
        center = qint64(qreal(NSWindowVisualCenterAdditions::visualXCenterOfWindowContent(window)) - inContent.x());
    }
    // For widths of 100 and 95 with a spacing of 8, s is 203; around a centre of 250 the pair
    // starts at 250 - 101 = 149. The root then runs from 149 to 244 and the current pane from 252
    // to 352.
    const qint64 left = center - s / 2;

    QRectF topFrame(left, 0, b, height);
    QRectF normalFrame(left + b + spacing, 0, a, height);
    // Both frames move right by the same amount, which keeps the gap between them: with left at
    // -30 the root goes to 0 and the other element moves by 30.
    if (left < 0) {
        normalFrame.translate(-left, 0);
        topFrame.moveLeft(0);
    }
    if (topLevelElementView_) topLevelElementView_->setFrame(PBBVDetail::integral(topFrame));
    if (elementView_) elementView_->setFrame(PBBVDetail::integral(normalFrame));
}

// ---------------------------------------------------------------- the bar

PathButtonBarView::PathButtonBarView(const QRectF& frame, QWidget* parent)
    : ButtonBar(frame, parent)
{
    setSpaceBetweenViews(8);
    setBaseColor(QColor());
    setInactiveBaseColor(QColor());
    setDrawBlackLineAtBottom(false);
    setDrawBlackLineAtTop(false);
    // The bar is its own delegate; the custom title view gets its frame in buttonBar.
    setDelegate(this);
    // Must come before update, which skips any button or title view that does not exist yet.
    addViews();
    update();
    alignViews();
}

PathButtonBarView::~PathButtonBarView()
{
    // The observer's callback holds a bare this, and the container may outlive the bar, so the
    // registration has to be removed here.
    if (container_) container_->removeObserver(this, FunctionPaneDescriptionsContainer::FunctionPaneDescriptionsKey);
    container_ = nullptr;
}

void PathButtonBarView::addViews()
{
    // Each child is made only while its pointer is null, so calling this again adds no duplicates.
    if (!titleView_) {
        // This size is provisional; buttonBar sets the real frame.
        titleView_ = new PathButtonBarViewTitleView(QRectF(0, 0, 300, 48), this);
        addView(titleView_, false, int(ButtonBarPositionCustom));
    }
    const auto makeButton = [this](const char* image, const char* action) {
        // The action strings name this class's invokable methods back and forward, so renaming one
        // means changing its string too.
        auto* button = new ButtonBarLongPressButton(Images::imageNamed(QString::fromLatin1(image)), QString(),
                                                    QString(), this, QString::fromLatin1(action));
        button->setLongPressButtonDelegate(this);
        button->setFrame(QRectF(0, 0, 48, 24));
        button->setImageInset(3);
        button->setBorderStyle(1);
        // Keeps a click on the button from taking the keyboard focus away from the pane.
        button->setFocusPolicy(Qt::NoFocus);
        addView(button, false, int(ButtonBarPositionLeft));
        return button;
    };
    if (!backButton_) backButton_ = makeButton("ToolbarBack", "back:");
    if (!forwardButton_) forwardButton_ = makeButton("ToolbarForward", "forward:");
}

void PathButtonBarView::setBackForwardSupportLookup(BackForwardSupportLookup lookup)
{
    // Bars already on screen are not refreshed here; they use the new lookup at their next update.
    PBBVDetail::backForwardLookup() = std::move(lookup);
}

bool PathButtonBarView::supportsBackForwardPathNavigation(const QString& functionPaneName)
{
    const auto& lookup = PBBVDetail::backForwardLookup();
    // Tested first, because calling an empty std::function throws.
    return lookup && lookup(functionPaneName);
}

void PathButtonBarView::setFunctionPaneDescriptionsContainer(FunctionPaneDescriptionsContainer* container)
{
    if (container == container_.get()) return;
    // The old container is left before the new one is stored; otherwise its changes would go on
    // updating a bar that shows another path.
    if (container_) container_->removeObserver(this, FunctionPaneDescriptionsContainer::FunctionPaneDescriptionsKey);
    container_ = Ref<FunctionPaneDescriptionsContainer>(container);
    if (container_) {
        // The initial notice runs update at once.
        container_->addObserver(this, FunctionPaneDescriptionsContainer::FunctionPaneDescriptionsKey,
                                KeyValueObservingOptionNew | KeyValueObservingOptionInitial,
                                [this](KeyValueCoding*, const QString&, const KeyValueChange&) { update(); });
    } else {
        // Without a container there is no initial notice, so the bar is refreshed by hand: the
        // title elements go and both buttons are hidden.
        update();
    }
}

void PathButtonBarView::update()
{
    FunctionPaneDescriptionRef current;
    FunctionPaneDescriptionRef root;
    bool canGoBack = false;
    bool canGoForward = false;
    if (container_) {
        const FunctionPaneDescriptionsSnapshot& path = container_->functionPaneDescriptions();
        // The current pane is the last of the path, and a root is passed on only when it differs
        // in position from the current one. A path A gives current A and no root; A, B, C gives
        // current C and root A.
        if (!path.isEmpty()) current = path.last();
        if (path.size() >= 2) root = path.first();
        canGoBack = container_->canGoBackInHistory();
        canGoForward = container_->canGoForwardInHistory();
    }
    const bool supports = current && supportsBackForwardPathNavigation(current->functionPaneName());
    // Both buttons appear or vanish together. A pane that supports navigation but has no history
    // yet shows them both disabled; with history in one direction, one is enabled and the other
    // stays visible but disabled.
    const bool hidden = !canGoBack && !canGoForward && !supports;
    if (backButton_) {
        backButton_->setHidden(hidden);
        backButton_->setEnabled(canGoBack);
    }
    if (forwardButton_) {
        forwardButton_->setHidden(hidden);
        forwardButton_->setEnabled(canGoForward);
    }
    if (titleView_) titleView_->setFunctionPaneDescription(current, root);
}

void PathButtonBarView::back(QObject* sender)
{
    Q_UNUSED(sender);
    // Nothing is redrawn here: the change of the path comes back through the observer, which runs
    // update.
    if (container_) container_->goBackInHistory();
}

void PathButtonBarView::forward(QObject* sender)
{
    Q_UNUSED(sender);
    if (container_) container_->goForwardInHistory();
}

Menu* PathButtonBarView::longPressButtonRequestsPopUpMenu(ButtonBarLongPressButton* button)
{
    if (!container_ || !button) return nullptr;
    // Each entry is a whole path, not a single pane.
    QList<FunctionPaneDescriptionsSnapshot> entries;
    if (button == forwardButton_.data())
        entries = container_->allFunctionPaneDescriptionsAfterCurrentDescription();
    else if (button == backButton_.data())
        entries = container_->allFunctionPaneDescriptionsBeforeCurrentDescription();
    else
        return nullptr;
    // Null tells the button that there is no menu to show.
    if (entries.isEmpty()) return nullptr;

    auto menu = std::make_unique<Menu>();
    // Keeps a long history from filling the screen: of 70 entries, the first 50 in the container's
    // order are listed.
    const qint64 count = std::min<qint64>(entries.size(), MaximumHistoryMenuItems);
    for (qint64 i = 0; i < count; ++i) {
        const FunctionPaneDescriptionsSnapshot& entry = entries.at(i);
        // An entry is named after the last pane of its path. An empty path still gets an item,
        // with a blank title and no icon.
        const FunctionPaneDescriptionRef last = entry.isEmpty() ? FunctionPaneDescriptionRef() : entry.last();
        auto* item = new MenuItem(last ? last->displayTitle() : QString(), QStringLiteral("jumpToHistoryArray:"));
        if (last) item->setImage(last->displayIcon(), PBBVDetail::MenuImageSize);
        item->setTarget(this);
        // The item carries the path itself rather than an index, so the choice does not depend on
        // positions in a history that may have changed while the menu was open.
        item->setRepresentedObject(QVariant::fromValue(entry));
        menu->addItem(item);
    }
    // The bar keeps ownership and the caller gets a plain pointer, valid until the next menu is
    // built or the bar is destroyed.
    historyMenu_ = std::move(menu);
    return historyMenu_.get();
}

void PathButtonBarView::jumpToHistoryArray(QObject* sender)
{
    auto* item = qobject_cast<MenuItem*>(sender);
    // The container may have been detached since the menu was built.
    if (!item || !container_) return;
    const QVariant entry = item->representedObject();
    // An item without a stored path is ignored instead of jumping to a default-constructed empty
    // one.
    if (entry.canConvert<FunctionPaneDescriptionsSnapshot>())
        container_->jumpToFunctionPaneDescriptionsInHistory(entry.value<FunctionPaneDescriptionsSnapshot>());
}

void PathButtonBarView::buttonBar(ButtonBar* bar, const QList<View*>& customViews, const QRectF& bounds)
{
    Q_UNUSED(bar);
    Q_UNUSED(customViews);
    if (!titleView_) return;
    const qint64 left = widthOfCurrentLeftViews();
    const qint64 space = spaceBetweenViews();
    // The title view starts two spacings after the left buttons: if they take 104 points and the
    // spacing is 8, it starts 120 points in. Setting the frame matters beyond the size, as the
    // frame notice makes the title view lay out its elements.
    titleView_->setFrame(QRectF(bounds.x() + left + 2 * space, bounds.y(), bounds.width() - left, bounds.height()));
}

#include "moc_PathButtonBarView.cpp"
