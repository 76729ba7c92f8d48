/*
 * Draws and runs the bar of tiles that shows a person's relatives along the edge of an edit sheet.
 * The bar holds the subviews, derives its height from their frames and watches the families of the
 * persons shown; a burst of model changes is gathered into one delayed call. The subviews share
 * mouse handling in a base class that sends a click to a target and action on release; person
 * tiles, placeholders, connecting lines and texts add their drawing to it. A person tile also owns
 * its edit widget and reaches the sheet through the bar, so its pointer to the bar must be cleared
 * before the bar goes.
 */
#include "Classes/FunctionPanes/Edit/PersonConnectionBorderBarView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/BaseTabbedEditWidget.h"
#include "Classes/FunctionPanes/Edit/PersonEditWidget.h"
#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_CGContextDrawingHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ViewAnimation.h"
#include "Platform/UI/Window.h"

#include <QSize>

#include <algorithm>
#include <cmath>

namespace PersonConnectionBorderBarViewDetail {

// The union of two rectangles in which an empty one (no width or no
// height) does not count.
QRectF unionRect(const QRectF& a, const QRectF& b)
{
    // QRectF::united() skips only rectangles with neither width nor height, so one of width 100
    // and height 0 would still stretch the result; these tests keep it out. If both are empty, b
    // is returned.
    if (a.width() <= 0 || a.height() <= 0) return b;
    if (b.width() <= 0 || b.height() <= 0) return a;
    return a.united(b);
}

// Antialiasing on for the current context.
void antialias()
{
    if (Platform::GraphicsContext* context = Platform::GraphicsContext::current()) context->setShouldAntialias(true);
}

// Gives a null image when there is no event or the event names no icon. Callers test isNull() to
// decide whether room for an icon is needed.
QImage imageForEvent(const Event* event)
{
    if (!event) return {};
    const QString name = event->icon();
    if (name.isEmpty()) return {};
    return Platform::Images::imageNamed(name);
}

// The rectangle a date takes on a person tile: its width measured against
// the content's size plus room for the icon, at most the content's width.
QRectF dateRect(const QString& date, bool hasIcon, const QFont& font, const QRectF& content)
{
    // The 16 points are the icon's 14 and a gap of 2, matching the shift in drawDate(). A text 60
    // wide with an icon needs 76; in a content 70 wide it gets 70.
    qreal width = VLDrawing_StringDrawingHelper::sizeOfString(date, font, content.size()).width();
    if (hasIcon) width += 16;
    return QRectF(0, 0, std::min(width, content.width()), 14);
}

// Takes the rectangle by value, as it is narrowed below while the caller's copy must stay as laid
// out.
void drawDate(const QString& date, const QImage& icon, QRectF rect, const QFont& font, qreal alpha)
{
    if (!icon.isNull()) {
        QRectF iconRect = VLDrawing_GeometryHelper::fittedRectInBounds(QRectF(rect.x(), rect.y(), 14, 14),
                                                                       QSizeF(icon.size()));
        // Puts the icon at the left edge, wherever fitting it into the 14 by 14 square has placed
        // it.
        iconRect.moveLeft(rect.x());
        Platform::Images::drawInRect(icon, Platform::Drawing::integralRect(iconRect), QRectF(), Platform::CompositingOperation::SourceOver,
                                     alpha);
        // setX() moves the left edge and leaves the right one, so the text gets what is left
        // beside the icon: a rectangle 76 wide leaves 60.
        rect.setX(rect.x() + 16);
    }
    // In a rectangle of 16 points or less beside an icon, just the icon is drawn.
    if (rect.width() <= 0 || date.isEmpty()) return;
    VLDrawing_StringDrawingHelper::drawString(date, rect, font, Platform::Colors::colorWithCalibratedWhite(0, alpha),
                                              1, 5, 0);
}

// The alpha a view is fading to (its alpha now when it is not fading): an
// exit right after an enter must fade back although nothing has moved yet.
qreal alphaToBe(const Platform::View* view)
{
    return Platform::ViewAnimation::targetAlphaValue(view);
}

// Sets the alpha through the view's animator, so it changes over time; a null view is ignored.
void fadeTo(Platform::View* view, qreal alpha)
{
    if (view) view->animator().setAlphaValue(alpha);
}

} // namespace PersonConnectionBorderBarViewDetail

// --- PersonConnectionBorderBarView ------------------------------------------------

PersonConnectionBorderBarView::PersonConnectionBorderBarView() = default;

// The subviews may outlive this part of the object, so their pointers back to the bar are cleared
// first. Observers and delayed calls hold this bar as their target and have to go too.
PersonConnectionBorderBarView::~PersonConnectionBorderBarView()
{
    for (BasePersonConnectionBorderBarViewSubView* subView : std::as_const(subViews_)) subView->setBorderBarView(nullptr);
    subViews_.clear();
    removeAllObservers();
}

// Null and a subview already listed are ignored. The subview's pointer to the bar is not set here;
// it comes from the subview's own constructor.
void PersonConnectionBorderBarView::addPersonConnectionBorderBarSubView(BasePersonConnectionBorderBarViewSubView* subView)
{
    if (!subView || subViews_.contains(subView)) return;
    subViews_.append(subView);
    addSubview(subView);
}

// Does nothing for a subview this bar does not list. The deletion is deferred to the event loop,
// so a subview can be removed from within its own click action and its mouse handler can still
// return.
void PersonConnectionBorderBarView::removePersonConnectionBorderBarSubView(
    BasePersonConnectionBorderBarViewSubView* subView)
{
    if (!subView || !subViews_.contains(subView)) return;
    subViews_.removeAll(subView);
    subView->removeFromSuperview();
    subView->setBorderBarView(nullptr);
    subView->deleteLater();
}

// The width plays no part: the height follows from the frames the subviews have at the moment, so
// they must be laid out first. With visible subviews ending at 60 and 104.5 and a bottom spacing
// of 10 the result is 114, the fraction being cut off. Without subviews it is 0; if all are hidden
// it is the bottom spacing alone.
qint64 PersonConnectionBorderBarView::requiredHeightForWidth(qint64 width)
{
    Q_UNUSED(width);
    if (subViews_.isEmpty()) return 0;
    std::optional<QRectF> united;
    for (const BasePersonConnectionBorderBarViewSubView* subView : std::as_const(subViews_)) {
        if (subView->isHidden()) continue;
        united = united ? PersonConnectionBorderBarViewDetail::unionRect(*united, subView->frame()) : subView->frame();
    }
    const qreal bottom = united ? united->y() + united->height() : 0;
    return static_cast<qint64>(bottom + static_cast<qreal>(bottomSpacing_));
}

// Can be called for several persons in turn. A family shared by two of them is observed once, as
// the lists of observed objects are checked before observers are added. Families the person gains
// later are not added here by themselves; the person's own family keys report them, and the notice
// leads to observedPersonFamilyDidChange().
void PersonConnectionBorderBarView::observeAllFamiliesOfPersonForChanges(Person* person)
{
    if (!person) return;
    const auto notice = [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
        // A notice sent before the change is skipped, so the bar reacts when the new value is in
        // place.
        if (!change.isPrior) observedObjectDidChange();
    };
    const QList<FamilyRef> families =
        PersonRelatives::familiesWithPersonAsParent(person) + PersonRelatives::familiesWithPersonAsChild(person);
    for (const FamilyRef& family : families) {
        if (!family || familiesCurrentlyObserved_.contains(family)) continue;
        for (const char* key : {"man", "woman", "childRelations"})
            family->addObserver(this, QLatin1String(key), Platform::KeyValueObservingOptionNew, notice);
        familiesCurrentlyObserved_.append(family);
    }
    // The list holds references, so an observed person stays alive until removeAllObservers() has
    // taken the observer off.
    const Platform::Ref<Person> personRef(person);
    if (!personsCurrentlyObserved_.contains(personRef)) {
        for (const char* key : {"familiesWithPersonAsParent", "familiesWithPersonAsChild"})
            person->addObserver(this, QLatin1String(key), Platform::KeyValueObservingOptionNew, notice);
        personsCurrentlyObserved_.append(personRef);
    }
}

void PersonConnectionBorderBarView::removeAllObservers()
{
    // The observers must be removed before the lists are cleared, as the lists are the record of
    // what is observed.
    for (const FamilyRef& family : std::as_const(familiesCurrentlyObserved_)) family->removeObserver(this);
    for (const Platform::Ref<Person>& person : std::as_const(personsCurrentlyObserved_)) person->removeObserver(this);
    familiesCurrentlyObserved_.clear();
    personsCurrentlyObserved_.clear();
    // This cancels the delayed calls that have this bar as their target. The flag must be reset
    // along with them: left true, it would make observedObjectDidChange() return early from then
    // on, and no later change would be reported.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    willSendCurrentlyObservedFamiliesChangedSelector_ = false;
}

// Gathers changes: the first one starts the delay, and those arriving before it ends are covered
// by the same call. The delay is not extended by them, so steady changes cannot put the call off.
// Setting man, woman and a child relation in one go thus gives one update, not three.
void PersonConnectionBorderBarView::observedObjectDidChange()
{
    if (willSendCurrentlyObservedFamiliesChangedSelector_) return;
    willSendCurrentlyObservedFamiliesChangedSelector_ = true;
    Platform::RunLoop::main().performAfterDelay(this, familyChangeDelay, [this] { delayedObservedPersonFamilyDidChange(); });
}

void PersonConnectionBorderBarView::delayedObservedPersonFamilyDidChange()
{
    // Reset before the hook runs, so that a change made during the hook schedules a new call.
    willSendCurrentlyObservedFamiliesChangedSelector_ = false;
    observedPersonFamilyDidChange();
}


// Asks the sheet to build its border views anew and then to animate to them. Without a sheet
// nothing happens.
void PersonConnectionBorderBarView::replaceBar()
{
    EditSheetView* sheet = editSheetView();
    if (!sheet || replaced_) return;
    // Set before the sheet is called, so that a bar which may ask only once ignores a further
    // request, even one made while the sheet is resetting. For other bars the value stays false
    // and each request goes through.
    replaced_ = asksForReplacementOnce_;
    // The reset may take this bar out of the sheet, so from here on the local pointer is used and
    // no member of the bar.
    sheet->resetBorderViews();
    sheet->animateForChangedBorderBarViews();
}

// Expects a menu item whose represented object is a map with the person under "person". Returns
// false, with nothing changed, if the sender is no menu item, the person is missing or already
// deleted, or it has no context.
bool PersonConnectionBorderBarView::deletePersonOfMenuItem(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    auto* person = item ? Platform::objectFromVariant<Person>(item->representedObject().toMap().value(QStringLiteral("person")))
                        : nullptr;
    Platform::ManagedObjectContext* context = person && !person->isDeleted() ? person->managedObjectContext() : nullptr;
    if (!context) return false;
    // The group lasts until the end of the function, so the removal can be undone as one step.
    Platform::UndoGrouping group(context);
    ContextAdditions::removePerson(*context, person);
    // Must run while the group is still open, so that the changes following from the removal are
    // registered in it.
    context->processPendingChanges();
    return true;
}

// Gives a null rectangle when there is no view, the view has no superview or the bar is not in a
// sheet.
QRectF PersonConnectionBorderBarView::rectInEditSheetOfView(const Platform::View* view) const
{
    EditSheetView* sheet = editSheetView();
    // A view's frame is in its superview's coordinates (the bar's for tiles
    // and buttons).
    const auto* superview = view ? qobject_cast<const Platform::View*>(view->parentWidget()) : nullptr;
    return sheet && superview ? superview->convertRectToView(view->frame(), sheet) : QRectF();
}

// --- BasePersonConnectionBorderBarViewSubView ------------------------------------

BasePersonConnectionBorderBarViewSubView::BasePersonConnectionBorderBarViewSubView(
    PersonConnectionBorderBarView* borderBarView)
    : View(QRectF(0, 0, 100, 100))
    , borderBarView_(borderBarView)
    , creationTime_(Platform::RunLoop::main().now())
{
}

BasePersonConnectionBorderBarViewSubView::~BasePersonConnectionBorderBarViewSubView()
{
    if (boundsTrackingArea_) removeTrackingArea(boundsTrackingArea_);
}

void BasePersonConnectionBorderBarViewSubView::updateTrackingAreas()
{
    replaceBoundsTrackingArea(boundsTrackingArea_);
}

// A press just changes the state and the look; the action is sent on release, so moving off the
// tile before letting go cancels the click.
void BasePersonConnectionBorderBarViewSubView::mouseDown(const Platform::Event& event)
{
    Q_UNUSED(event);
    mouseIsDownInside_ = true;
    setNeedsDisplay(true);
}

void BasePersonConnectionBorderBarViewSubView::rightMouseDown(const Platform::Event& event)
{
    Q_UNUSED(event);
    mouseIsDownInside_ = true;
    setNeedsDisplay(true);
}

// The release counts as a click if it falls inside the tile; the pressed look is then ended in
// either case.
void BasePersonConnectionBorderBarViewSubView::mouseUp(const Platform::Event& event)
{
    // A release that comes too soon after the tile was made is ignored. When a click causes the
    // bar to be rebuilt, the second half of a double click would otherwise hit the tile that has
    // just appeared under the pointer.
    if (isYoungerThanClickGuard()) return;
    // The action may replace the whole bar and with it this tile. The guarded pointer turns null
    // when the tile is destroyed, so it has to be tested before any member is touched again.
    const QPointer<BasePersonConnectionBorderBarViewSubView> self(this);
    if (eventIsInside(event)) {
        // Ends an edit in progress before the click acts on the model.
        if (auto* window = qobject_cast<Platform::Window*>(QWidget::window())) window->makeFirstResponder(nullptr);
        sendClick(target_.data(), action_);
    }
    if (!self) return;
    mouseIsDownInside_ = false;
    setNeedsDisplay(true);
}

void BasePersonConnectionBorderBarViewSubView::rightMouseUp(const Platform::Event& event)
{
    // The same guards as in mouseUp() apply, but an edit in progress is not ended first, and the
    // click goes to the separate target and action for the right button.
    if (isYoungerThanClickGuard()) return;
    const QPointer<BasePersonConnectionBorderBarViewSubView> self(this);
    if (eventIsInside(event)) sendClick(rightMouseTarget_.data(), rightMouseAction_);
    if (!self) return;
    mouseIsDownInside_ = false;
    setNeedsDisplay(true);
}

// Subclasses call this first and then start their own fades or timers; their drawing reads the
// flag set here.
void BasePersonConnectionBorderBarViewSubView::mouseEntered(const Platform::Event& event)
{
    Q_UNUSED(event);
    mouseIsInside_ = true;
    setNeedsDisplay(true);
}

void BasePersonConnectionBorderBarViewSubView::mouseExited(const Platform::Event& event)
{
    Q_UNUSED(event);
    mouseIsInside_ = false;
    setNeedsDisplay(true);
}

bool BasePersonConnectionBorderBarViewSubView::isYoungerThanClickGuard() const
{
    return Platform::RunLoop::main().now() - creationTime_ < clickGuardInterval;
}

// The left and top edges belong to the tile, the right and bottom ones do not, so a point on the
// border of two touching tiles hits one of them. In a tile 100 wide, x = 0 is inside and x = 100
// is outside.
bool BasePersonConnectionBorderBarViewSubView::eventIsInside(const Platform::Event& event) const
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    const QRectF rect = bounds();
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

// A tile without target or action ignores clicks silently, while a target that lacks the method is
// logged. The tile itself is passed as the sender, so the target can tell which one was clicked.
void BasePersonConnectionBorderBarViewSubView::sendClick(QObject* target, const QString& action)
{
    if (!target || action.isEmpty()) return;
    if (Platform::Menu::answersAction(target, action, metaObject())) {
        Platform::Menu::sendAction(action, target, this);
        return;
    }
    Platform::log(QStringLiteral("%1: target %2 does not respond to %3")
                      .arg(QLatin1String(metaObject()->className()), QLatin1String(target->metaObject()->className()),
                           action));
}

// --- PersonConnectionBorderBarViewSubView -------------------------------------------

PersonConnectionBorderBarViewSubView::PersonConnectionBorderBarViewSubView(Person* person, qint32 role,
                                                                           PersonConnectionBorderBarView* borderBarView)
    : BasePersonConnectionBorderBarViewSubView(borderBarView)
    , person_(person)
    , role_(role)
{
    // These keys are what the tile shows: name, dates and colour. A change to one of them picks
    // the events again and redraws. The observer captures this tile, so the destructor must remove
    // it.
    if (person_) {
        for (const char* key : {"fullName", "cached_birthDate", "cached_deathDate", "isFemale"})
            person_->addObserver(this, QLatin1String(key), Platform::KeyValueObservingOptionNew,
                                 [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
                                     if (!change.isPrior) update();
                                 });
    }

    // The button ends 4 points from the right edge: in the initial width of 100 it spans 84 to 96.
    // The resizing mask keeps that distance when the tile gets its real width.
    auto* button = new BorderlessImageButton(QRectF(bounds().width() - 16, 7, 12, 12));
    // Stays at the top right corner of the (flipped) tile.
    button->setAutoresizingMask(Platform::ViewMinXMargin | Platform::ViewMaxYMargin);
    button->setTarget(this);
    button->setAction(QStringLiteral("openPersonEditWidget:"));
    // Invisible until the mouse enters the tile, when mouseEntered() fades it in.
    button->setAlphaValue(0);
    button->setImage(Platform::Images::imageNamed(QStringLiteral("BorderBarViewSmallEditButton")));
    button->setImagePosition(BorderlessImageButton::ImagePosition::ImageOnly);
    button->setButtonType(BorderlessImageButton::ButtonType::MomentaryChange);
    button->setBordered(false);
    button->setImageScaling(BorderlessImageButton::ImageScaling::ProportionallyDown);
    addSubview(button);
    quickEditButton_ = button;

    // A right click does the same as the small edit button. The target of the left click is not
    // set here.
    setRightMouseTarget(this);
    setRightMouseAction(QStringLiteral("openPersonEditWidget:"));
    setAlphaValue(restingAlpha);
    // The first call picks the events to show; the observers cover later changes.
    update();
}

// The tile holds one reference to an open edit widget, which is given up here. The pointer is
// cleared before the release, so a closing notice arriving meanwhile finds nothing to release.
PersonConnectionBorderBarViewSubView::~PersonConnectionBorderBarViewSubView()
{
    if (BaseTabbedEditWidget* widget = std::exchange(currentPersonEditWidget_, nullptr).data()) widget->release();
    if (person_) person_->removeObserver(this);
}

// An unknown role gives an invalid colour, and drawRect() then leaves out the gradient. A tile
// without a person takes the man's colour. Children get the colour of their sex mixed with the
// child colour at a fraction of 0.25, which sets them apart from parents and partners.
QColor PersonConnectionBorderBarViewSubView::baseColor() const
{
    if (role_ != RoleParent && role_ != RolePartner && role_ != RoleChild) return {};
    const bool female = person_ && person_->isFemale();
    const QColor color = female ? CommonColorsHelper::womanColor() : CommonColorsHelper::manColor();
    if (role_ == RoleChild) return Platform::Colors::blendedColorWithFraction(color, 0.25, CommonColorsHelper::childColor());
    return color;
}

// Chooses up to two events. With a dated birth the first is the birth and the second the death, if
// there is one. If the birth is missing or has no date, the death moves to the first place and the
// second stays empty. A second event therefore implies a first one with a date, and the layout of
// the dates relies on that.
void PersonConnectionBorderBarViewSubView::update()
{
    eventToDisplay_ = nullptr;
    secondEventToDisplay_ = nullptr;
    if (person_) {
        const qint64 birth = EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth"));
        const qint64 death = EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Death"));
        eventToDisplay_ = PersonDates::firstEventOfType(person_.get(), birth);
        if (eventToDisplay_ && !eventToDisplay_->date().isEmpty())
            secondEventToDisplay_ = PersonDates::firstEventOfType(person_.get(), death);
        else
            eventToDisplay_ = PersonDates::firstEventOfType(person_.get(), death);
    }
    setNeedsDisplay(true);
}

Platform::Menu* PersonConnectionBorderBarViewSubView::actionsMenu() const
{
    return actionsPopUpButton_ ? actionsPopUpButton_->menu() : nullptr;
}

// The button is made on the first call; later calls exchange its menu. It sits at y = 21, 2 points
// below the edit button, which ends at 19, and like that one stays invisible until the mouse
// enters.
void PersonConnectionBorderBarViewSubView::setActionsMenu(Platform::Menu* menu)
{
    if (!actionsPopUpButton_) {
        auto* button = new ImagePopUpButton(QRectF(bounds().width() - 16, 21, 12, 12),
                                            Platform::Images::imageNamed(QStringLiteral("BorderBarViewSmallConfigurationPopUpButton")));
        button->setAutoresizingMask(Platform::ViewMinXMargin | Platform::ViewMaxYMargin);
        button->setAlphaValue(0);
        addSubview(button);
        actionsPopUpButton_ = button;
    }
    actionsPopUpButton_->setMenu(menu);
}

PersonEditWidget* PersonConnectionBorderBarViewSubView::currentPersonEditWidget() const
{
    return qobject_cast<PersonEditWidget*>(currentPersonEditWidget_.data());
}

void PersonConnectionBorderBarViewSubView::closeCurrentPersonEditWidget()
{
    // Cleared first: closing sends personEditWidgetWillClose, which must not
    // release the widget a second time.
    BaseTabbedEditWidget* widget = std::exchange(currentPersonEditWidget_, nullptr).data();
    if (!widget) return;
    // Closed before the release, so that the tile's reference keeps the widget alive throughout
    // close().
    widget->close();
    widget->release();
}

void PersonConnectionBorderBarViewSubView::openPersonEditWidget(QObject* sender)
{
    Q_UNUSED(sender);
    // A tile has at most one edit widget, so the old one is closed before a new one is made.
    closeCurrentPersonEditWidget();
    if (!person_) return;
    auto* widget = new PersonEditWidget(person_.get());
    widget->setBaseTabbedEditWidgetDelegate(this);
    widget->setDelegate(this);
    widget->setWidgetWillCloseAction(QStringLiteral("personEditWidgetWillClose:"));
    // The pointer does not own the widget; it marks the reference from new that the tile must
    // release once, on closing or in the destructor. It is set before the widget is shown, so that
    // a closing notice is recognised from the start.
    currentPersonEditWidget_ = widget;
    // The tile is flipped, so its min-y edge is its top.
    widget->showAttachedToView(this, QSizeF(0, 0), Platform::RectEdge::MinY);
}

void PersonConnectionBorderBarViewSubView::personEditWidgetWillClose(QObject* widget)
{
    // A notice from another widget, or from one that closeCurrentPersonEditWidget() has already
    // taken over, does not match and is ignored. This keeps each widget from being released twice.
    if (!widget || widget != currentPersonEditWidget_.data()) return;
    std::exchange(currentPersonEditWidget_, nullptr)->release();
}

bool PersonConnectionBorderBarViewSubView::ignoreButtonFadingFromFloatingWidgets(QObject* widget)
{
    Q_UNUSED(widget);
    return true;
}

// Passes the request on to the sheet the bar belongs to; without a bar or a sheet it is dropped.
void PersonConnectionBorderBarViewSubView::baseTabbedEditWidgetRequestsEditForObject(BaseTabbedEditWidget* widget,
                                                                                     QVariant object)
{
    Q_UNUSED(widget);
    PersonConnectionBorderBarView* bar = borderBarView();
    if (EditSheetView* sheet = bar ? bar->editSheetView() : nullptr) sheet->requestEditForObject(object);
}

// The deleted object may be the person of this tile, so the bar is asked to be replaced as a
// whole.
void PersonConnectionBorderBarViewSubView::baseTabbedEditWidgetDidDeleteObject(BaseTabbedEditWidget* widget,
                                                                               QVariant object)
{
    Q_UNUSED(widget);
    Q_UNUSED(object);
    if (PersonConnectionBorderBarView* bar = borderBarView()) bar->replaceBar();
}

Platform::Window* PersonConnectionBorderBarViewSubView::baseTabbedEditWidgetRequestsWindowForSheet(
    BaseTabbedEditWidget* widget)
{
    Q_UNUSED(widget);
    return qobject_cast<Platform::Window*>(QWidget::window());
}

// Draws from back to front: gradient, outline, picture, name, dates. The space left shrinks on the
// way: the picture takes from the left, the name from the top, and the dates get the rest.
void PersonConnectionBorderBarViewSubView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    using namespace PersonConnectionBorderBarViewDetail;
    namespace Colors = Platform::Colors;
    antialias();
    const bool inside = mouseIsInside();
    const QRectF r = bounds().adjusted(2, 2, -2, -2);

    const QColor base = baseColor();
    if (base.isValid()) {
        // The state is saved so that the rounded clip applies to the gradient alone and does not
        // cut the outline and the text.
        Platform::GraphicsContext::saveGraphicsState();
        Platform::BezierPath::bezierPathWithRoundedRect(r, 10, 10).addClip();
        VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(
            QPointF(r.x(), r.y()), QPointF(r.x(), r.y() + r.height()),
            Colors::blendedColorWithFraction(base, inside ? 0.8 : 0.4, Colors::whiteColor()),
            Colors::blendedColorWithFraction(base, inside ? 0.5 : 0, Colors::whiteColor()));
        Platform::GraphicsContext::restoreGraphicsState();
    }

    Platform::BezierPath outline = Platform::BezierPath::bezierPathWithRoundedRect(
        QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1), 10, 10);
    outline.setLineWidth(1);
    Colors::setStroke(Colors::colorWithCalibratedWhite(0, 0.25));
    outline.stroke();

    QRectF content = contentRect();

    if (person_) {
        // Asks for a thumbnail 32 wide although the slot is 16 points wide, which leaves twice the
        // detail for dense screens.
        const QImage picture = MediaContainer::bestThumbnailImageWithSize(person_.get(), QSize(32, static_cast<int>(r.height())));
        if (!picture.isNull()) {
            const QRectF pictureRect = VLDrawing_GeometryHelper::fittedRectInBounds(
                QRectF(content.x(), content.y(), 16, content.height()), QSizeF(picture.size()));
            Platform::Images::drawInRect(picture, pictureRect, QRectF(), Platform::CompositingOperation::SourceOver, 1.0,
                                         true);
            // The slot of 16 and a gap of 4. setLeft() keeps the right edge, so the name and the
            // dates get narrower by 20.
            content.setLeft(content.left() + 20);
        }
    }

    const bool hasDates = eventToDisplay_ || secondEventToDisplay_;
    qreal y = std::trunc(content.y());
    const QString name = person_ ? person_->fullName() : QString();
    if (!name.isEmpty()) {
        const QFont nameFont = Platform::Fonts::boldSystemFontOfSize(11);
        const QSizeF measured = VLDrawing_StringDrawingHelper::sizeOfString(name, nameFont, content.size());
        const qreal h = std::min(content.height(), measured.height());
        // Without dates the name is centred vertically: content from 5 with a height of 30 and a
        // name 14 high give y = 5 + 15 - 7 = 13. With dates it stays at the top to leave room
        // below.
        if (!hasDates && content.height() > h) y = std::trunc(content.y() + content.height() / 2 - h / 2);
        VLDrawing_StringDrawingHelper::drawString(name, QRectF(content.x(), y, content.width(), h), nameFont,
                                                  Colors::blackColor(), 1, 0, 0);
        // From here on y is the bottom of the name, where the dates begin.
        y = std::trunc(y + h);
    }

    // Low tiles show no dates. In a tile 40 high the content is 30 high and starts at 5; a name 14
    // high ends at 19, and 30 > 29 lets the dates through. At a height of 39 the test is 29 > 29,
    // and the name stands alone.
    if (!(content.height() > y + 10) || !hasDates) return;
    const QFont dateFont = Platform::Fonts::systemFontOfSize(11);
    const qreal textAlpha = inside ? 1.0 : 0.7;
    const DateRects rects = dateRectsInContent(content, y);
    // A rectangle that is not empty implies that its event exists, as dateRectsInContent() fills
    // it from that event; hence no further null test.
    if (!rects.first.isEmpty())
        drawDate(eventToDisplay_->date(), imageForEvent(eventToDisplay_.get()), rects.first, dateFont, textAlpha);
    if (!rects.second.isEmpty())
        drawDate(secondEventToDisplay_->date(), imageForEvent(secondEventToDisplay_.get()), rects.second, dateFont,
                 textAlpha);
}

QRectF PersonConnectionBorderBarViewSubView::contentRect() const
{
    // The insets are 2 for the border plus a padding of 8 at the sides and 3 above and below. A
    // tile 100 wide has its content from 10 to 90.
    QRectF content = bounds().adjusted(2 + 8, 2 + 3, -2 - 8, -2 - 3);
    // Under the mouse the small buttons are visible, so the content gives way to them: in a tile
    // 100 wide it ends at 78, short of the buttons at 84.
    if (mouseIsInside()) content.setWidth(content.width() - 12);
    return content;
}

// Lays out the dates as one centred row at height y. An empty rectangle in the result means that
// this date is not to be drawn.
PersonConnectionBorderBarViewSubView::DateRects PersonConnectionBorderBarViewSubView::dateRectsInContent(
    const QRectF& content, qreal y) const
{
    using PersonConnectionBorderBarViewDetail::dateRect;
    using PersonConnectionBorderBarViewDetail::imageForEvent;
    const QFont dateFont = Platform::Fonts::systemFontOfSize(11);
    DateRects rects;
    const QString firstDate = eventToDisplay_ ? eventToDisplay_->date() : QString();
    if (!firstDate.isEmpty()) rects.first = dateRect(firstDate, !imageForEvent(eventToDisplay_.get()).isNull(), dateFont, content);
    if (secondEventToDisplay_) {
        rects.second = dateRect(secondEventToDisplay_->date(), !imageForEvent(secondEventToDisplay_.get()).isNull(),
                                dateFont, content);
        // If both dates and a gap of 4 do not fit, the second one is dropped and the first is
        // centred alone. In a content 80 wide, widths of 40 and 38 need 82, so just the first
        // remains.
        if (rects.first.width() + rects.second.width() + 4 > content.width()) rects.second = QRectF();
    }
    if (!rects.second.isEmpty()) {
        // Two dates of 36 in a content from 10 to 90 give x0 = 50 - 36 = 14. The first then spans
        // 12 to 48 and the second 52 to 88, which leaves the gap of 4 in the middle of the tile.
        const qreal x0 = content.x() + content.width() / 2 - (rects.first.width() + rects.second.width()) / 2;
        rects.first.moveTo(x0 - 2, y);
        rects.second.moveTo(x0 + rects.first.width() + 2, y);
    } else if (!rects.first.isEmpty()) {
        rects.first.moveTo(content.x() + content.width() / 2 - rects.first.width() / 2, y);
    }
    return rects;
}

void PersonConnectionBorderBarViewSubView::mouseEntered(const Platform::Event& event)
{
    // Sets the flag that widens or narrows the content and changes the colours; the fades below
    // come on top of that.
    BasePersonConnectionBorderBarViewSubView::mouseEntered(event);
    using PersonConnectionBorderBarViewDetail::fadeTo;
    // A fade is started if the view is not already on its way to full alpha, so entering again
    // does not restart a running one.
    if (actionsPopUpButton_ && PersonConnectionBorderBarViewDetail::alphaToBe(actionsPopUpButton_) < 1) fadeTo(actionsPopUpButton_, 1);
    if (quickEditButton_ && PersonConnectionBorderBarViewDetail::alphaToBe(quickEditButton_) < 1) fadeTo(quickEditButton_, 1);
    if (PersonConnectionBorderBarViewDetail::alphaToBe(this) < 1) fadeTo(this, 1);
}

void PersonConnectionBorderBarViewSubView::mouseExited(const Platform::Event& event)
{
    BasePersonConnectionBorderBarViewSubView::mouseExited(event);
    using PersonConnectionBorderBarViewDetail::fadeTo;
    if (actionsPopUpButton_ && PersonConnectionBorderBarViewDetail::alphaToBe(actionsPopUpButton_) > 0) fadeTo(actionsPopUpButton_, 0);
    if (quickEditButton_ && PersonConnectionBorderBarViewDetail::alphaToBe(quickEditButton_) > 0) fadeTo(quickEditButton_, 0);
    // The tile goes back to its resting alpha, not to 0 as its buttons do, so it stays visible.
    if (PersonConnectionBorderBarViewDetail::alphaToBe(this) > restingAlpha) fadeTo(this, restingAlpha);
}

// --- PlaceholderPersonConnectionBorderBarViewSubView ----------------------------------

PlaceholderPersonConnectionBorderBarViewSubView::PlaceholderPersonConnectionBorderBarViewSubView(
    PersonConnectionBorderBarView* borderBarView)
    : BasePersonConnectionBorderBarViewSubView(borderBarView)
{
}

PlaceholderPersonConnectionBorderBarViewSubView::~PlaceholderPersonConnectionBorderBarViewSubView()
{
    // The timer's callback captures this view, so it must not fire after the view has gone.
    stopAnimation();
}

void PlaceholderPersonConnectionBorderBarViewSubView::setText(const QString& text)
{
    // A null and an empty QString compare equal, but drawRect() treats them differently: null
    // draws nothing, empty still draws the border. The second test lets a change between the two
    // through.
    if (text == text_ && text.isNull() == text_.isNull()) return;
    text_ = text;
    setNeedsDisplay(true);
}

Platform::Menu* PlaceholderPersonConnectionBorderBarViewSubView::actionsMenu() const
{
    return actionsPopUpButton_ ? actionsPopUpButton_->menu() : nullptr;
}

// The button is made on the first call; later ones exchange its menu. Unlike the buttons of a
// person tile it is faintly visible at rest, with an alpha of 0.3, and fades to 1 under the mouse.
void PlaceholderPersonConnectionBorderBarViewSubView::setActionsMenu(Platform::Menu* menu)
{
    if (!actionsPopUpButton_) {
        auto* button = new ImagePopUpButton(QRectF(bounds().width() - 22, bounds().height() / 2 - 8, 16, 16),
                                            Platform::Images::imageNamed(QStringLiteral("BorderBarViewSmallConfigurationPopUpButton")));
        // Stays at the right edge, vertically centred.
        button->setAutoresizingMask(Platform::ViewMinXMargin | Platform::ViewMinYMargin | Platform::ViewMaxYMargin);
        button->setAlphaValue(0.3);
        addSubview(button);
        actionsPopUpButton_ = button;
    }
    actionsPopUpButton_->setMenu(menu);
}

PlaceholderPersonConnectionBorderBarViewSubView::DashPattern
PlaceholderPersonConnectionBorderBarViewSubView::dashPatternForSize(const QSizeF& boundsSize)
{
    // The perimeter of the rounded border: the straight parts of the inset
    // rectangle less the corners, plus one whole circle of the corner radius.
    const float width = static_cast<float>(boundsSize.width() - 2 * borderInset);
    const float height = static_cast<float>(boundsSize.height() - 2 * borderInset);
    DashPattern pattern;
    // Both constants hold for a corner radius of 12: the corners take 8 * 12 = 96 from the
    // straight parts, and the circle adds 2 * pi * 12, about 75.4. A different radius needs
    // different constants, or the dashes no longer meet.
    pattern.perimeter = 2 * height + 2 * width - 96.0f + 75.39822368615503f;
    // Rounding to a whole number of periods makes the pattern close without a seam where the path
    // ends. A perimeter of 405 gives 50 periods of 8.1 instead of 50.6 of 8. The lower limit of 1
    // keeps the division below from dividing by zero in tiny views.
    const float count = std::max(1.0f, std::floor(pattern.perimeter / 8.0f));
    pattern.period = pattern.perimeter / count;
    return pattern;
}

void PlaceholderPersonConnectionBorderBarViewSubView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    namespace Colors = Platform::Colors;
    // A null text leaves the view entirely blank, border included.
    if (text_.isNull()) return;
    PersonConnectionBorderBarViewDetail::antialias();
    const bool inside = mouseIsInside();
    const QRectF border = bounds().adjusted(borderInset, borderInset, -borderInset, -borderInset);
    const DashPattern pattern = dashPatternForSize(bounds().size());
    const auto strokeBorder = [&](qreal shift, const QColor& color) {
        Platform::BezierPath path =
            Platform::BezierPath::bezierPathWithRoundedRect(border.translated(0, shift), cornerRadius, cornerRadius);
        path.setLineWidth(3);
        // Dash and gap are each half a period. The phase shifts the pattern along the border, and
        // its growth from tick to tick makes the dashes run.
        path.setLineDash({pattern.period / 2, pattern.period / 2}, borderPhase_);
        Colors::setStroke(color);
        path.stroke();
    };
    // A light copy one point below (the view is flipped), then the border.
    strokeBorder(1, Colors::colorWithCalibratedWhite(1, inside ? 0.40 : 0.15));
    strokeBorder(0, Colors::colorWithCalibratedWhite(0, inside ? 0.65 : 0.40));

    const QFont font = Platform::Fonts::boldSystemFontOfSize(11);
    // Leaves 24 points free on each side, which keeps the text clear of the menu button: that one
    // starts 22 points from the right edge.
    const qreal maximumWidth = std::trunc(bounds().width() - 48);
    const QSizeF measured =
        VLDrawing_StringDrawingHelper::sizeOfString(text_, font, 12, QSizeF(maximumWidth, bounds().height()));
    const qreal h = std::min(bounds().height() - 13, measured.height());
    // Centred vertically on whole points: a view 50 high with a text 14 high gives y = 25 - 7 =
    // 18.
    const QRectF textRect(24, std::round(bounds().height() / 2 - h / 2), std::round(maximumWidth), std::round(h));
    VLDrawing_StringDrawingHelper::drawString(text_, textRect, font,
                                              Colors::colorWithCalibratedWhite(0, inside ? 0.65 : 0.40), 1, 0, 12);
}

// Moves the phase by the time that has passed, not by a fixed step, so the dashes keep their speed
// when a tick comes late. The first tick after a start has no earlier time to compare with and
// just records its own.
void PlaceholderPersonConnectionBorderBarViewSubView::animationTimerFired()
{
    const double now = Platform::RunLoop::main().now();
    if (lastFireDate_) borderPhase_ += phaseSpeed * static_cast<float>(now - *lastFireDate_);
    lastFireDate_ = now;
    setNeedsDisplay(true);
}

// Can be called when no timer is running. The time of the last tick is forgotten, as otherwise the
// next start would add the whole pause and make the dashes jump; the phase is kept, so they go on
// from where they stopped.
void PlaceholderPersonConnectionBorderBarViewSubView::stopAnimation()
{
    if (animationTimer_) animationTimer_->invalidate();
    animationTimer_.reset();
    lastFireDate_.reset();
}

void PlaceholderPersonConnectionBorderBarViewSubView::mouseEntered(const Platform::Event& event)
{
    BasePersonConnectionBorderBarViewSubView::mouseEntered(event);
    // One timer at a time: a second enter without an exit in between must not add another.
    if (!animationTimer_)
        animationTimer_ = Platform::RunLoop::main().scheduleTimer(this, animationInterval, true,
                                                                  [this](Platform::Timer&) { animationTimerFired(); });
    if (actionsPopUpButton_ && PersonConnectionBorderBarViewDetail::alphaToBe(actionsPopUpButton_) < 1)
        PersonConnectionBorderBarViewDetail::fadeTo(actionsPopUpButton_, 1);
}

void PlaceholderPersonConnectionBorderBarViewSubView::mouseExited(const Platform::Event& event)
{
    BasePersonConnectionBorderBarViewSubView::mouseExited(event);
    stopAnimation();
    if (actionsPopUpButton_ && PersonConnectionBorderBarViewDetail::alphaToBe(actionsPopUpButton_) > 0.2)
        PersonConnectionBorderBarViewDetail::fadeTo(actionsPopUpButton_, 0.3);
}

// --- ConnectionPersonConnectionBorderBarViewSubView ----------------------------------

ConnectionPersonConnectionBorderBarViewSubView::ConnectionPersonConnectionBorderBarViewSubView(
    PersonConnectionBorderBarView* borderBarView)
    : BasePersonConnectionBorderBarViewSubView(borderBarView)
{
    // Without points there is nothing to draw; adjustFrameToPoints() shows the view once there are
    // some.
    setHidden(true);
}

ConnectionPersonConnectionBorderBarViewSubView::~ConnectionPersonConnectionBorderBarViewSubView() = default;

// Points are given in the coordinates of the superview, as the frame is computed from them and
// drawRect() subtracts its origin. They are rounded to whole points so that the half-point shift
// in drawing applies to all alike. After the last one adjustFrameToPoints() has to be called.
void ConnectionPersonConnectionBorderBarViewSubView::addPoint(const QPointF& point)
{
    points_.append(QPointF(std::round(static_cast<float>(point.x())), std::round(static_cast<float>(point.y()))));
    setNeedsDisplay(true);
}

// The empty entry marks a break: the next point starts a new line instead of being joined to the
// one before. It changes nothing visible, so no redraw is asked for.
void ConnectionPersonConnectionBorderBarViewSubView::addNewStartPoint()
{
    points_.append(std::nullopt);
}

// The frame keeps its old size until adjustFrameToPoints() is called again, which hides the view
// if no points have been added.
void ConnectionPersonConnectionBorderBarViewSubView::flushAllPoints()
{
    points_.clear();
    setNeedsDisplay(true);
}

void ConnectionPersonConnectionBorderBarViewSubView::adjustFrameToPoints()
{
    const qreal w = lineWidth_;
    std::optional<QRectF> united;
    for (const std::optional<QPointF>& point : std::as_const(points_)) {
        if (!point) continue;
        // A square about the line's width around each point, 1 point larger to the right and
        // below, where the strokes are shifted. With a width of 2 the point (10, 20) covers 9 to
        // 12 across and 19 to 22 down.
        const QRectF square(point->x() - w / 2, point->y() - w / 2, w + 1, w + 1);
        united = united ? united->united(square) : square;
    }
    // No points, or nothing but breaks: there is no frame to take, so the view is hidden.
    if (!united) {
        setHidden(true);
        return;
    }
    setFrame(Platform::Drawing::integralRect(*united));
    setHidden(false);
}

void ConnectionPersonConnectionBorderBarViewSubView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    namespace Colors = Platform::Colors;
    PersonConnectionBorderBarViewDetail::antialias();
    // The points are stored in the superview's coordinates, while drawing uses the view's own, so
    // the frame's origin is subtracted from each.
    const QPointF origin = frame().topLeft();
    const auto pathShiftedBy = [&](const QPointF& shift) {
        Platform::BezierPath path;
        path.setLineCapStyle(Platform::LineCapStyle::Round);
        path.setLineWidth(lineWidth_);
        // True at the beginning and after each break. The entries A, B, break, C, D thus give two
        // separate lines, A to B and C to D, in one path.
        bool startsLine = true;
        for (const std::optional<QPointF>& point : std::as_const(points_)) {
            if (!point) {
                startsLine = true;
                continue;
            }
            const QPointF local = *point - origin + shift;
            if (startsLine)
                path.moveToPoint(local);
            else
                path.lineToPoint(local);
            startsLine = false;
        }
        return path;
    };
    // The light copy is drawn first and lies 1 point to the right of and below the dark line,
    // which then covers it where they overlap. The half point in both shifts moves whole
    // coordinates to the middle of a point. The view's opacity scales both colours.
    Colors::setStroke(Colors::colorWithCalibratedWhite(1, opacity_ * 0.6));
    pathShiftedBy(QPointF(1.5, 1.5)).stroke();
    Colors::setStroke(Colors::colorWithCalibratedWhite(0, opacity_ * 0.5));
    pathShiftedBy(QPointF(0.5, 0.5)).stroke();
}

// --- PersonConnectionBorderBarTextSubView ---------------------------------------------

PersonConnectionBorderBarTextSubView::PersonConnectionBorderBarTextSubView(PersonConnectionBorderBarView* borderBarView)
    : BasePersonConnectionBorderBarViewSubView(borderBarView)
{
}

PersonConnectionBorderBarTextSubView::~PersonConnectionBorderBarTextSubView() = default;

void PersonConnectionBorderBarTextSubView::setText(const QString& text)
{
    text_ = text;
    setNeedsDisplay(true);
}

void PersonConnectionBorderBarTextSubView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    // A null text draws nothing; otherwise the text gets the whole bounds, without a background or
    // a reaction to the mouse.
    if (text_.isNull()) return;
    PersonConnectionBorderBarViewDetail::antialias();
    VLDrawing_StringDrawingHelper::drawBlackEmbossedString(text_, bounds(), Platform::Fonts::boldSystemFontOfSize(11), 0,
                                                           5, 0.8, 0.75, 0);
}

#include "moc_PersonConnectionBorderBarView.cpp"
