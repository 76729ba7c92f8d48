/*
 * Forms the base of the sections on an edit sheet's page, with a placeholder text and a row of
 * buttons that fade in while the pointer is inside. Initialising sets the sheet and page first and
 * then runs the hooks that build, bind and add buttons. Changes that affect the height are passed
 * to the page, which lays itself out again. The titled variant reserves a strip at the top for a
 * title and a count badge, and narrows that strip while buttons are visible. Its drawing uses a
 * stored count text, which an observer keeps up to date.
 */
#include "Classes/EditSheet/BaseEditSheetContentSubView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/ViewAnimation.h"
#include "Platform/UI/Window.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

using namespace Platform;

namespace BaseEditSheetContentSubViewDetail {

const QString showCountsKey = QStringLiteral("EditSheetView_ShowCounts");
const QString countKey = QStringLiteral("countDisplayString");

// Looks the method up by name through Qt's meta-object, so views of unrelated classes can be
// fitted. It finds only slots and invokable methods without arguments.
bool answersSizeToFit(const QObject* object)
{
    return object->metaObject()->indexOfMethod("sizeToFit()") >= 0;
}

QFont placeholderFont()
{
    return Fonts::systemFontOfSize(12);
}

// Helvetica is used in its regular weight; only the fallback to the system font is bold.
QFont titleFont()
{
    const QString helvetica = QStringLiteral("Helvetica");
    return Fonts::hasFontNamed(helvetica) ? Fonts::fontWithName(helvetica, 16) : Fonts::boldSystemFontOfSize(16);
}

QFont badgeFont()
{
    return Fonts::boldSystemFontOfSize(9);
}

void turnOnSmoothDrawing()
{
    // Outside of drawing there may be no current context, and then nothing is done.
    if (GraphicsContext* context = GraphicsContext::current()) context->setShouldAntialias(true);
}

} // namespace BaseEditSheetContentSubViewDetail

// ---------------------------------------------------------------- BaseEditSheetContentSubView

BaseEditSheetContentSubView::BaseEditSheetContentSubView() : View(QRectF(0, 0, 500, 500)) {}

BaseEditSheetContentSubView::~BaseEditSheetContentSubView()
{
    // The area exists only once updateTrackingAreas has run.
    if (boundsTrackingArea_) removeTrackingArea(boundsTrackingArea_);
}

void BaseEditSheetContentSubView::initWithEditSheetView(EditSheetView* editSheetView,
                                                        EditSheetViewContentView* contentView)
{
    setFrame(QRectF(0, 0, 500, 500));
    // Turned off because layoutButtons and the subclasses' layout set the frames themselves.
    setAutoresizesSubviews(false);
    editSheetView_ = editSheetView;
    contentView_ = contentView;
    buttons_.clear();
    // The order matters. Views must exist before they are bound, and buildButtons starts by
    // flushing the list, so the options button is added last or it would be removed again.
    buildContentViews();
    bindContentViews();
    buildButtons();
    addOptionsButtonIfNecessary();
}

QString BaseEditSheetContentSubView::className() const
{
    // Worked out at the first call and kept, so later calls cost nothing.
    if (className_.isEmpty()) className_ = KeyValueCoding::className();
    return className_;
}

QVariant BaseEditSheetContentSubView::valueForKey(const QString& key) const
{
    if (key == QLatin1String("placeholderText")) return placeholderText_;
    return KeyValueCoding::valueForKey(key);
}

void BaseEditSheetContentSubView::requiredHeightDidChange()
{
    // Goes through the page because a changed height also moves the other sections. Without a page
    // nothing happens.
    if (EditSheetViewContentView* page = contentView_.data()) page->adjustFrameToRequiredSizeAndLayout();
}

float BaseEditSheetContentSubView::percentageOfContentViewWidth(qint64 /*contentWidth*/) const
{
    // The full width of the page; a subclass that shares its row with others answers a smaller
    // fraction.
    return 1.0f;
}

qint64 BaseEditSheetContentSubView::requiredHeightForWidth(qint64 width) const
{
    // The base needs room only for its placeholder, so without one the height is 0. Subclasses add
    // their own content to this.
    return requiredHeightForPlaceholderForWidth(width);
}

void BaseEditSheetContentSubView::layoutContentViews()
{
    layoutButtons();
}

void BaseEditSheetContentSubView::contentSubViewWillBeRemoved()
{
    unbindContentViews();
}

void BaseEditSheetContentSubView::buildButtons()
{
    // The base only empties the list. An override calls this first and then adds its buttons, so
    // that a rebuild does not double them.
    flushAllButtons();
}

// ---- placeholder text

void BaseEditSheetContentSubView::setPlaceholderText(const QString& text)
{
    // Qt treats a null and an empty string as equal, but here they differ: null means no
    // placeholder, while an empty text still paints the area and takes clicks. Hence the second
    // comparison.
    if (text == placeholderText_ && text.isNull() == placeholderText_.isNull()) return;
    // The assignment runs inside the change call, so observers of the key are told about it.
    changeValueForKey(QStringLiteral("placeholderText"), [&] { placeholderText_ = text; });
    requiredHeightDidChange();
    setNeedsDisplay(true);
}

qint64 BaseEditSheetContentSubView::requiredHeightForPlaceholderForWidth(qint64 width) const
{
    if (placeholderText_.isNull()) return 0;
    // The width is fixed and the text wraps within it; 1000 is the upper limit for the measured
    // height.
    const QSizeF size = VLDrawing_StringDrawingHelper::sizeOfString(
        placeholderText_, BaseEditSheetContentSubViewDetail::placeholderFont(), QSizeF(qreal(width), 1000));
    return qint64(size.height());
}

void BaseEditSheetContentSubView::drawPlaceholder()
{
    if (placeholderText_.isNull()) return;
    // The same rectangle is used for drawing and for the click test, so the clickable area is
    // exactly the one painted white here.
    const QRectF rect = rectForContent();
    Colors::setFill(Colors::whiteColor());
    Drawing::rectFill(rect);
    VLDrawing_StringDrawingHelper::drawString(placeholderText_, rect, BaseEditSheetContentSubViewDetail::placeholderFont(),
                                              Colors::grayColor(), 1, 0);
}

void BaseEditSheetContentSubView::drawRect(const QRectF& /*dirtyRect*/)
{
    BaseEditSheetContentSubViewDetail::turnOnSmoothDrawing();
    drawPlaceholder();
}

bool BaseEditSheetContentSubView::placeholderClickAt(const Event& event) const
{
    if (placeholderText_.isNull()) return false;
    // The event position is in window coordinates; null as the source view stands for the window.
    return rectForContent().contains(convertPointFromView(event.locationInWindow(), nullptr));
}

void BaseEditSheetContentSubView::mouseDown(const Event& event)
{
    // A view receives the release only of a press it took, so the press is
    // kept when it may end in a click on the placeholder text.
    if (!placeholderClickAt(event)) View::mouseDown(event);
}

void BaseEditSheetContentSubView::mouseUp(const Event& event)
{
    // Worked out before the base handles the release, so nothing that handling does can change the
    // answer.
    const bool placeholderClick = placeholderClickAt(event);
    View::mouseUp(event);
    if (placeholderClick) placeholderTextHasBeenClicked();
}

// ---- hover buttons

void BaseEditSheetContentSubView::addButton(View* button)
{
    // A null or already listed button is ignored, so a button never takes up two places in the
    // row.
    if (!button || buttons_.contains(button)) return;
    buttons_.append(button);
    // Starts transparent and is shown by revealButtons when the pointer enters.
    button->setAlphaValue(0);
    addSubview(button);
    layoutButtons();
}

void BaseEditSheetContentSubView::removeButton(View* button)
{
    // Only buttons from the list are removed and deleted; any other view is left alone.
    if (!button || !buttons_.removeOne(button)) return;
    button->removeFromSuperview();
    // Deleted later and not at once, because the call may come from the button's own click.
    button->deleteLater();
    layoutButtons();
}

void BaseEditSheetContentSubView::flushAllButtons()
{
    // Works on a copy and empties the list first, so code that runs during the removal no longer
    // finds buttons that are about to go.
    const QList<View*> buttons = buttons_;
    buttons_.clear();
    for (View* button : buttons) {
        button->removeFromSuperview();
        button->deleteLater();
    }
}

void BaseEditSheetContentSubView::revealButtons()
{
    // Lets the subclass bring its buttons up to date before they appear.
    updateButtons();
    for (View* button : std::as_const(buttons_))
        if (button->alphaValue() < 1) Platform::animator(button).setAlphaValue(1);
    // The title strip depends on whether the buttons are visible, so the view is drawn again and
    // not just the buttons.
    setNeedsDisplay(true);
}

void BaseEditSheetContentSubView::hideButtons()
{
    for (View* button : std::as_const(buttons_))
        if (button->alphaValue() > 0) Platform::animator(button).setAlphaValue(0);
    setNeedsDisplay(true);
}

void BaseEditSheetContentSubView::layoutButtons()
{
    using BaseEditSheetContentSubViewDetail::answersSizeToFit;
    // Two passes: the first fits the buttons and finds the tallest, the second places them from
    // the right edge, first button outermost. In bounds 500 wide, buttons of 60 × 20 and 40 × 16
    // give a middle of 11. The first goes to x 440, y 3, the second to x 398, y 5, so both are
    // centred on the same line with 2 points between them.
    qreal tallest = 0;
    for (View* button : std::as_const(buttons_)) {
        if (answersSizeToFit(button)) QMetaObject::invokeMethod(button, "sizeToFit", Qt::DirectConnection);
        tallest = std::max(tallest, button->frame().height());
    }
    const qint64 h = qint64(tallest);
    const qint64 middle = (h + 2) / 2;
    const QRectF b = bounds();
    qreal right = std::trunc(b.x() + b.width());
    for (View* button : std::as_const(buttons_)) {
        // Each layout fits the button from scratch before the 28 points come off a pop-up, so the
        // cut does not add up over repeated layouts.
        if (answersSizeToFit(button)) {
            QMetaObject::invokeMethod(button, "sizeToFit", Qt::DirectConnection);
            // A pop-up's fitted width keeps room for arrows it does not show here.
            if (qobject_cast<PopUpButton*>(button))
                button->setFrameSize(QSizeF(button->frame().width() - 28, button->frame().height()));
        }
        const QSizeF size = button->frame().size();
        button->setFrame(Drawing::integralRect(
            QRectF(right - size.width(), std::floor(qreal(middle) - size.height() / 2) + 2, size.width(), size.height())));
        right = std::trunc(right - size.width()) - 2;
    }
}

QRectF BaseEditSheetContentSubView::rectForAllButtons() const
{
    QRectF all;
    // The first frame replaces the null rectangle. Without buttons the result stays null, which
    // titleStripLayout takes as having nothing to make room for. Transparent buttons count too.
    for (const View* button : buttons_) all = all.isNull() ? button->frame() : all.united(button->frame());
    return all;
}

// The new button has no parent yet; the caller must pass it to addButton or take care of it.
Button* BaseEditSheetContentSubView::standardButton()
{
    auto* button = new Button(QRectF(0, 0, 100, 20));
    button->setControlSize(ControlSize::Small);
    button->setFont(Fonts::systemFontOfSize(10));
    button->setBezelStyle(BezelStyle::RoundRect);
    return button;
}

Button* BaseEditSheetContentSubView::addStandardButton(const QString& title, const QString& action)
{
    Button* button = standardButton();
    button->setTitle(title);
    // The action is looked up by name on this view, so the string must match one of its methods.
    button->setTarget(this);
    button->setAction(action);
    addButton(button);
    return button;
}

PopUpButton* BaseEditSheetContentSubView::standardPopUpButton()
{
    auto* button = new PopUpButton(QRectF(0, 0, 100, 20), true);
    button->setControlSize(ControlSize::Small);
    button->setFont(Fonts::systemFontOfSize(10));
    button->setBezelStyle(BezelStyle::RoundRect);
    return button;
}

void BaseEditSheetContentSubView::addOptionsButtonIfNecessary()
{
    // Called after buildButtons, so the options button comes last in the list and stands leftmost
    // in the row.
    if (!showOptionsButton()) return;
    Button* button = standardButton();
    button->setTitle(localizedString(QStringLiteral("_EditSheetContentSubView_OptionsButton")));
    button->setTarget(this);
    button->setAction(QStringLiteral("optionButtonClicked:"));
    addButton(button);
}

void BaseEditSheetContentSubView::optionButtonClicked(QObject* sender)
{
    View* options = viewForOptions();
    // A subclass without options to show answers null; a widget that is already open then stays
    // open.
    if (!options) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new ExternalViewWidget(options);
    // A sender that is not a view cannot serve as anchor, so the widget is attached to this view
    // instead.
    auto* anchor = qobject_cast<View*>(sender);
    widget->showAttachedToView(anchor ? anchor : this, QSizeF(0, 0), RectEdge::MinY);
    // The widget keeps itself while shown.
    widget->release();
}

// ---- pointer

void BaseEditSheetContentSubView::updateTrackingAreas()
{
    // The same member is passed each time, so the new area takes the place of the old one and the
    // destructor has just one to remove.
    replaceBoundsTrackingArea(boundsTrackingArea_);
}

void BaseEditSheetContentSubView::mouseEntered(const Event& /*event*/)
{
    // Noted even when the window is not key. Only the reveal depends on the key window, so buttons
    // do not light up while the pointer crosses windows in the background.
    mouseIsInsideContentView_ = true;
    const auto* window = qobject_cast<const Window*>(QWidget::window());
    if (window && window->isKeyWindow()) revealButtons();
}

void BaseEditSheetContentSubView::mouseExited(const Event& /*event*/)
{
    hideButtons();
    mouseIsInsideContentView_ = false;
}

// ---------------------------------------------------------------- BaseEditSheetTitledContentSubView

BaseEditSheetTitledContentSubView::BaseEditSheetTitledContentSubView() = default;

BaseEditSheetTitledContentSubView::~BaseEditSheetTitledContentSubView()
{
    removeObserver(this);
}

void BaseEditSheetTitledContentSubView::initWithEditSheetView(EditSheetView* editSheetView,
                                                              EditSheetViewContentView* contentView)
{
    using namespace BaseEditSheetContentSubViewDetail;
    // Before the base: rectForContent must be right while the subclass builds.
    titleHeight_ = 26;
    // The base runs all building hooks, so the observers below are added only when the content is
    // complete.
    BaseEditSheetContentSubView::initWithEditSheetView(editSheetView, contentView);
    addObserver(this, countKey, KeyValueObservingOptionNew,
                [this](KeyValueCoding*, const QString&, const KeyValueChange&) { noteCountDisplayStringHasChanged(); });
    UserDefaults::standardUserDefaults()->addObserver(
        this, showCountsKey, KeyValueObservingOptionNew,
        [this](KeyValueCoding*, const QString&, const KeyValueChange&) { setNeedsDisplay(true); });
    // The observers report only later changes, so the first count is fetched here.
    noteCountDisplayStringHasChanged();
}

QVariant BaseEditSheetTitledContentSubView::valueForKey(const QString& key) const
{
    // Title and count come from methods and not from stored fields, so they are answered here. A
    // null count becomes an invalid variant, which tells observers that there is none.
    if (key == QLatin1String("title")) return title();
    if (key == BaseEditSheetContentSubViewDetail::countKey) {
        const QString count = countDisplayString();
        return count.isNull() ? QVariant() : QVariant(count);
    }
    return BaseEditSheetContentSubView::valueForKey(key);
}

void BaseEditSheetTitledContentSubView::noteCountDisplayStringHasChanged()
{
    const QString count = countDisplayString();
    // No text never counts as unchanged.
    if (!count.isNull() && count == lastCountDisplayString_) return;
    // The drawing uses this stored text and does not ask countDisplayString again, so a new count
    // shows only after this method has run.
    lastCountDisplayString_ = count;
    setNeedsDisplay(true);
}

qint64 BaseEditSheetTitledContentSubView::requiredHeightForWidth(qint64 width) const
{
    // The title strip is added to the content's height: a placeholder of 15 points needs 15 + 26 =
    // 41.
    return BaseEditSheetContentSubView::requiredHeightForWidth(width) + titleHeight_;
}

QRectF BaseEditSheetTitledContentSubView::rectForContent() const
{
    const QRectF r = BaseEditSheetContentSubView::rectForContent();
    // Leaves out the title strip and 3 points at each side: a base rectangle of 500 × 200 at the
    // origin becomes x 3, y 26, 494 × 174.
    return QRectF(r.x() + 3, r.y() + qreal(titleHeight_), r.width() - 6, r.height() - qreal(titleHeight_));
}

BaseEditSheetTitledContentSubView::TitleStripLayout BaseEditSheetTitledContentSubView::titleStripLayout() const
{
    using namespace BaseEditSheetContentSubViewDetail;
    TitleStripLayout layout;
    const QRectF b = bounds();
    QRectF strip(2, 1, b.width() - 4, qreal(titleHeight_));
    const QRectF buttonsRect = rectForAllButtons();
    // Ends the strip 8 points before the leftmost visible button. At a width of 500 the strip is
    // 496 wide; with buttons starting at x 398 it is 398 - 2 - 8 = 388.
    if (buttonsVisible() && !buttonsRect.isNull()) strip.setWidth(buttonsRect.x() - strip.x() - 8);
    layout.strip = strip;

    const QString text = title();
    // Without a title there is no badge either; only the strip is filled in.
    if (text.isNull()) return layout;
    if (UserDefaults::standardUserDefaults()->boolForKey(showCountsKey) && !lastCountDisplayString_.isEmpty())
        layout.count = lastCountDisplayString_;
    qreal titleWidth = VLDrawing_StringDrawingHelper::sizeOfString(text, titleFont()).width();
    qreal badgeWidth = 0;
    qreal badgeHeight = 0;
    if (!layout.count.isEmpty()) {
        const QSizeF countSize = VLDrawing_StringDrawingHelper::sizeOfString(layout.count, badgeFont());
        // The 18 points are 10 of padding inside the badge and a gap of 4 on either side. A count
        // 12 wide takes 30: with a title of 380 in a strip of 388, the title shrinks to 358 and
        // the badge is 22 wide at x 364.
        badgeWidth = countSize.width() + 18;
        badgeHeight = countSize.height();
    }
    // Title and badge together fit the strip; the title gives way.
    if (titleWidth + badgeWidth > strip.width()) titleWidth -= titleWidth + badgeWidth - strip.width();
    layout.title = QRectF(strip.x(), strip.y(), titleWidth, strip.height());
    if (!layout.count.isEmpty())
        layout.badge = QRectF(strip.x() + titleWidth + 4, strip.y() + strip.height() / 2 - badgeHeight / 2 - 3,
                              badgeWidth - 8, badgeHeight);
    return layout;
}

void BaseEditSheetTitledContentSubView::drawRect(const QRectF& dirtyRect)
{
    using namespace BaseEditSheetContentSubViewDetail;
    // The placeholder comes first, and the title strip is painted over whatever reaches into its
    // area.
    BaseEditSheetContentSubView::drawRect(dirtyRect);
    GraphicsContext::saveGraphicsState();
    turnOnSmoothDrawing();
    const TitleStripLayout layout = titleStripLayout();
    Colors::setFill(Colors::whiteColor());
    Drawing::rectFill(layout.strip);

    const QRectF b = bounds();
    BezierPath rule;
    // The rule lies inside the strip and must be drawn after its white fill. A line of width 1
    // centred on 21.5 covers exactly the row from 21 to 22 and stays sharp. It spans the full
    // width even when buttons shorten the strip.
    rule.moveToPoint(QPointF(b.x() + 2, b.y() + 21.5));
    rule.lineToPoint(QPointF(b.x() + b.width() - 2, b.y() + 21.5));
    rule.setLineWidth(1);
    rule.setLineCapStyle(LineCapStyle::Round);
    Colors::setStroke(Colors::colorWithCalibratedWhite(0.35, 1));
    rule.stroke();

    const QString text = title();
    if (!text.isNull()) {
        VLDrawing_StringDrawingHelper::drawString(text, layout.title, titleFont(),
                                                  Colors::colorWithCalibratedWhite(0.15, 1), 0, 5);
        if (!layout.count.isEmpty()) {
            // Black at 10 percent opacity gives a light grey on the white strip; the count on it
            // is black at 40 percent.
            Colors::setFill(Colors::colorWithCalibratedWhite(0, 0.1));
            BezierPath::bezierPathWithRoundedRect(layout.badge, 4, 4).fill();
            VLDrawing_StringDrawingHelper::drawString(layout.count, layout.badge, badgeFont(),
                                                      Colors::colorWithCalibratedWhite(0, 0.4), 1, 5);
        }
    }
    // Balances the save above, so the colours and antialiasing set here do not carry over into
    // other drawing.
    GraphicsContext::restoreGraphicsState();
}

#include "moc_BaseEditSheetContentSubView.cpp"
