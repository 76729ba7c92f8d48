#pragma once

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QList>
#include <QPointer>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace Platform {
class Menu;
class Timer;
class Window;
} // namespace Platform

class BaseTabbedEditWidget;
class BasePersonConnectionBorderBarViewSubView;
class BorderlessImageButton;
class ImagePopUpButton;
class PersonEditWidget;

// The base of the bars that show the relatives of the edited person or
// family as a small diagram: person tiles, dashed add tiles, connection lines
// and captions (the sub-views below), plus a few bar buttons.
//
// A concrete bar builds all its sub-views in buildContentViews (which runs
// inside initWithEditSheetView, so its own fields must be ready before) and
// lays them out in layoutSubviewsForWidth. It never updates itself in place:
// when what it shows changes it asks the sheet for resetBorderViews and
// animateForChangedBorderBarViews, and the sheet makes a new bar.
//
// Sub-views added with addPersonConnectionBorderBarSubView count for the
// height; views added with plain addSubview (the bar buttons) do not.
//
// Family observation: observeAllFamiliesOfPersonForChanges watches the
// partners and children of every family of the person and the person's two
// family lists. A burst of notices becomes one observedPersonFamilyDidChange,
// 0.1 s after the first notice; a pending one is cancelled by
// removeAllObservers and when the bar goes. Main thread only.
class PersonConnectionBorderBarView : public BaseEditSheetBorderBarView {
    Q_OBJECT
public:
    static constexpr double familyChangeDelay = 0.1;

    PersonConnectionBorderBarView();
    // Clears every sub-view's bar reference first, then stops observing.
    ~PersonConnectionBorderBarView() override;

    // Appends subView (and makes it a subview of the bar) unless it is listed already.
    void addPersonConnectionBorderBarSubView(BasePersonConnectionBorderBarViewSubView* subView);
    // Takes a listed sub-view out of the list and the bar; it is deleted at
    // the end of the current event, so a sub-view may ask for this from its
    // own handler. Nothing for a sub-view that is not listed.
    void removePersonConnectionBorderBarSubView(BasePersonConnectionBorderBarViewSubView* subView);
    const QList<BasePersonConnectionBorderBarViewSubView*>& subViews() const { return subViews_; }

    // 0 without sub-views; otherwise the bottom of the union of the frames of
    // the listed sub-views that are not hidden, plus bottomSpacing, truncated
    // (only bottomSpacing when all are hidden). The width is not used.
    qint64 requiredHeightForWidth(qint64 width) override;

    // Extra points below the lowest sub-view (2 above a sheet, 8 below one).
    qint64 bottomSpacing() const { return bottomSpacing_; }
    void setBottomSpacing(qint64 spacing) { bottomSpacing_ = spacing; }

    // Starts observing "man", "woman" and "childRelations" of the person's
    // families (as parent, then as child) and the person's
    // "familiesWithPersonAsParent" and "familiesWithPersonAsChild". An object
    // already observed is not observed twice.
    void observeAllFamiliesOfPersonForChanges(Person* person);
    // Stops all of it and cancels a pending change notice.
    void removeAllObservers();
    const QList<FamilyRef>& familiesCurrentlyObserved() const { return familiesCurrentlyObserved_; }
    const QList<Platform::Ref<Person>>& personsCurrentlyObserved() const { return personsCurrentlyObserved_; }

    // At most once per burst of changes of the observed families; the base
    // does nothing, the concrete bars ask the sheet for new bars.
    virtual void observedPersonFamilyDidChange() {}

    // Bars are never changed in place: the sheet makes new ones
    // (resetBorderViews, then the animation).
    void replaceBar();
    // The tile menus' "delete person": the live person under "person" in the
    // sender menu item's represented map is deleted, in one undo step.
    // Answers whether a person was deleted.
    static bool deletePersonOfMenuItem(QObject* sender);
    // A bar that hears each change at once (not coalesced) asks only once:
    // it can hear more notices after it was replaced and before it goes.
    void setAsksForReplacementOnce(bool once) { asksForReplacementOnce_ = once; }
    // Where a page chosen from one of the bar's views grows from: the view's
    // frame in the sheet's coordinates; null without a sheet or a view.
    QRectF rectInEditSheetOfView(const Platform::View* view) const;

protected:
    void delayedObservedPersonFamilyDidChange();

private:
    void observedObjectDidChange();

    QList<BasePersonConnectionBorderBarViewSubView*> subViews_;
    qint64 bottomSpacing_ = 0;
    QList<FamilyRef> familiesCurrentlyObserved_;
    QList<Platform::Ref<Person>> personsCurrentlyObserved_;
    bool willSendCurrentlyObservedFamiliesChangedSelector_ = false;
    bool asksForReplacementOnce_ = false;
    bool replaced_ = false;
};

// The base of the bar's sub-views: flipped, 100 × 100 until the bar lays it
// out. A left click sends action to target with the sub-view, a right click
// rightMouseAction to rightMouseTarget (selectors, Platform::Menu::sendAction;
// targets held weakly). A release less than half a second after the
// sub-view was made is ignored entirely, because bars are rebuilt after
// every change and the click that caused the change must not land on the new
// tile. A left click first ends any edit in the window (its first responder
// is resigned). A target that does not answer the action is logged
// (naming both) and otherwise ignored; without target or action nothing
// happens.
class BasePersonConnectionBorderBarViewSubView : public Platform::View {
    Q_OBJECT
public:
    static constexpr double clickGuardInterval = 0.5;

    explicit BasePersonConnectionBorderBarViewSubView(PersonConnectionBorderBarView* borderBarView);
    ~BasePersonConnectionBorderBarViewSubView() override;

    bool isFlipped() const override { return true; }
    void updateTrackingAreas() override;
    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void rightMouseDown(const Platform::Event& event) override;
    void rightMouseUp(const Platform::Event& event) override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;

    // The bar that holds the sub-view (not owned; cleared when the bar goes).
    PersonConnectionBorderBarView* borderBarView() const { return borderBarView_.data(); }
    void setBorderBarView(PersonConnectionBorderBarView* bar) { borderBarView_ = bar; }
    // What the concrete bar attaches (a family, or a map such as {"family", "role"}).
    QVariant userInfo() const { return userInfo_; }
    void setUserInfo(const QVariant& userInfo) { userInfo_ = userInfo; }
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    QObject* rightMouseTarget() const { return rightMouseTarget_.data(); }
    void setRightMouseTarget(QObject* target) { rightMouseTarget_ = target; }
    QString rightMouseAction() const { return rightMouseAction_; }
    void setRightMouseAction(const QString& action) { rightMouseAction_ = action; }

    bool mouseIsDownInside() const { return mouseIsDownInside_; }
    bool mouseIsInside() const { return mouseIsInside_; }
    // On the main run loop's clock (RunLoop::now()).
    double creationTime() const { return creationTime_; }

private:
    bool isYoungerThanClickGuard() const;
    bool eventIsInside(const Platform::Event& event) const;
    void sendClick(QObject* target, const QString& action);

    QPointer<PersonConnectionBorderBarView> borderBarView_;
    QVariant userInfo_;
    QPointer<QObject> target_;
    QString action_;
    QPointer<QObject> rightMouseTarget_;
    QString rightMouseAction_;
    bool mouseIsDownInside_ = false;
    bool mouseIsInside_ = false;
    std::shared_ptr<Platform::TrackingArea> boundsTrackingArea_;
    double creationTime_ = 0;
};

// A person's tile: a rounded gradient in the role's colour with the picture,
// the name and the birth and death dates. While the pointer is over it the
// tile is at full alpha (0.8 at rest), lighter, its content 12 points
// narrower, and two small buttons fade in at its top right: the quick-edit
// button and, once the bar gave it a menu, the actions button.
//
// A right click (unless the bar replaced the right-mouse target and action)
// and the quick-edit button open a PersonEditWidget for the person attached
// to the tile's top edge; a second one closes the first. Its requests for
// editing go to the sheet's delegate, a deletion makes the sheet reset its
// bars, and its sheets go on the tile's window.
//
// The tile follows the person's "fullName", "cached_birthDate",
// "cached_deathDate" and "isFemale" (update). Shown dates: the first birth
// event's and the first death event's when the birth has a date; else the
// first death event's alone. When both do not fit, the second is dropped.
class PersonConnectionBorderBarViewSubView : public BasePersonConnectionBorderBarViewSubView {
    Q_OBJECT
public:
    // Colour schemes: parents (and a family's children), partners, a person's children.
    enum Role : qint32 { RoleParent = 0, RolePartner = 1, RoleChild = 2 };
    static constexpr qreal restingAlpha = 0.8;

    PersonConnectionBorderBarViewSubView(Person* person, qint32 role, PersonConnectionBorderBarView* borderBarView);
    ~PersonConnectionBorderBarViewSubView() override;

    Person* person() const { return person_.get(); }
    qint32 role() const { return role_; }
    // The tile's base colour: the woman colour for a female person, else the
    // man colour; role 2 blends it 25 % towards the child colour; an unknown
    // role has none (invalid).
    QColor baseColor() const;
    Event* eventToDisplay() const { return eventToDisplay_.get(); }
    Event* secondEventToDisplay() const { return secondEventToDisplay_.get(); }

    // Where name and dates go: the bounds inset by 10 horizontally and 5
    // vertically, 12 points narrower while the pointer is inside (room for
    // the small buttons). A picture takes 20 points off its left side.
    QRectF contentRect() const;
    // Where the shown dates go in content at line y, each with room for its
    // event's icon: the first date's rectangle (empty without a date) and
    // the second's, which is empty when there is none or when the two with
    // 4 points between them do not fit in the content's width (the first is
    // then centred alone).
    struct DateRects {
        QRectF first;
        QRectF second;
    };
    DateRects dateRectsInContent(const QRectF& content, qreal y) const;

    // Recomputes the events to show and redraws (hides QWidget::update).
    void update();

    Platform::Menu* actionsMenu() const;
    // Makes the actions button on first use.
    void setActionsMenu(Platform::Menu* menu);
    ImagePopUpButton* actionsPopUpButton() const { return actionsPopUpButton_.data(); }
    BorderlessImageButton* quickEditButton() const { return quickEditButton_.data(); }
    PersonEditWidget* currentPersonEditWidget() const;

    Q_INVOKABLE void openPersonEditWidget(QObject* sender);
    Q_INVOKABLE void personEditWidgetWillClose(QObject* widget);
    // Lets the tile fade back while its popover is open.
    Q_INVOKABLE bool ignoreButtonFadingFromFloatingWidgets(QObject* widget);

    // The quick-edit popover's delegate calls.
    Q_INVOKABLE void baseTabbedEditWidgetRequestsEditForObject(BaseTabbedEditWidget* widget, QVariant object);
    Q_INVOKABLE void baseTabbedEditWidgetDidDeleteObject(BaseTabbedEditWidget* widget, QVariant object);
    Q_INVOKABLE Platform::Window* baseTabbedEditWidgetRequestsWindowForSheet(BaseTabbedEditWidget* widget);

    void drawRect(const QRectF& dirtyRect) override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;

private:
    void closeCurrentPersonEditWidget();

    Platform::Ref<Person> person_;
    qint32 role_ = RoleParent;
    EventRef eventToDisplay_;
    EventRef secondEventToDisplay_;
    QPointer<ImagePopUpButton> actionsPopUpButton_;
    QPointer<BorderlessImageButton> quickEditButton_;
    QPointer<BaseTabbedEditWidget> currentPersonEditWidget_;
};

// The dashed add tile where a relative is missing. Draws nothing at all
// while its text is null. The dash period divides the perimeter of the
// rounded border a whole number of times, so the dashes meet evenly; while
// the pointer is over the tile they march (25 points per second, on a
// 0.05-s timer that runs only then). The actions button is made on the first
// setActionsMenu, at the right edge, vertically centred.
class PlaceholderPersonConnectionBorderBarViewSubView : public BasePersonConnectionBorderBarViewSubView {
    Q_OBJECT
public:
    static constexpr double animationInterval = 0.05;
    static constexpr float phaseSpeed = 25;   // points per second
    static constexpr qreal borderInset = 4;
    static constexpr qreal cornerRadius = 12;

    explicit PlaceholderPersonConnectionBorderBarViewSubView(PersonConnectionBorderBarView* borderBarView);
    ~PlaceholderPersonConnectionBorderBarViewSubView() override;

    QString text() const { return text_; }
    void setText(const QString& text);
    Platform::Menu* actionsMenu() const;
    void setActionsMenu(Platform::Menu* menu);
    ImagePopUpButton* actionsPopUpButton() const { return actionsPopUpButton_.data(); }
    float borderPhase() const { return borderPhase_; }
    bool isAnimating() const { return animationTimer_ != nullptr; }

    // The perimeter of the border for a tile of boundsSize, and the dash
    // period (dash plus gap) that fits it a whole number of times.
    struct DashPattern {
        float perimeter = 0;
        float period = 0;
    };
    static DashPattern dashPatternForSize(const QSizeF& boundsSize);

    void drawRect(const QRectF& dirtyRect) override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;

private:
    void animationTimerFired();
    void stopAnimation();

    QString text_;
    std::shared_ptr<Platform::Timer> animationTimer_;
    std::optional<double> lastFireDate_;
    float borderPhase_ = 0;
    QPointer<ImagePopUpButton> actionsPopUpButton_;
};

// Poly-lines joining the tiles. Points are kept in the bar's coordinates,
// rounded to whole points; a break starts a new poly-line. The bar flushes
// the points, adds its points and breaks, and ends with adjustFrameToPoints,
// which fits the frame around them (integral) and shows the view, or hides
// it when there are none. A new connection is hidden.
class ConnectionPersonConnectionBorderBarViewSubView : public BasePersonConnectionBorderBarViewSubView {
    Q_OBJECT
public:
    explicit ConnectionPersonConnectionBorderBarViewSubView(PersonConnectionBorderBarView* borderBarView);
    ~ConnectionPersonConnectionBorderBarViewSubView() override;

    void addPoint(const QPointF& point);
    void addNewStartPoint();
    void flushAllPoints();
    void adjustFrameToPoints();
    // Points and breaks (empty optionals), in order.
    const QList<std::optional<QPointF>>& points() const { return points_; }

    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float width) { lineWidth_ = width; }
    float opacity() const { return opacity_; }
    void setOpacity(float opacity) { opacity_ = opacity; }

    void drawRect(const QRectF& dirtyRect) override;

private:
    QList<std::optional<QPointF>> points_;
    float lineWidth_ = 3;
    float opacity_ = 0.6f;
};

// A caption in embossed bold text over the whole bounds, truncated in the middle.
class PersonConnectionBorderBarTextSubView : public BasePersonConnectionBorderBarViewSubView {
    Q_OBJECT
public:
    explicit PersonConnectionBorderBarTextSubView(PersonConnectionBorderBarView* borderBarView);
    ~PersonConnectionBorderBarTextSubView() override;

    QString text() const { return text_; }
    void setText(const QString& text);

    void drawRect(const QRectF& dirtyRect) override;

private:
    QString text_;
};
