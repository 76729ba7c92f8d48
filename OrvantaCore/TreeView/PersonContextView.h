#pragma once

#include "Platform/Base/Guarded.h"
#include "OrvantaCore/TreeView/PersonContextLayout.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/View.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class BaseCALayerNSView;
class Family;
class FamilySearchCoordinator;
class Person;
class PersonContextView;

namespace Platform {
class GraphicsContext;
class ManagedObjectContext;
}

// ---------------------------------------------------------------- elements

// One thing the tree view draws and reports: a person, a family connection,
// a second appearance of a person or a ghost. Elements are reference counted
// (callers may keep one while a widget is open); an element of a tree that
// was regenerated or disposed of keeps its values but no longer answers a
// view or a position.
class PersonContextViewElement : public Platform::Object {
public:
    // The view that shows the element; null once the view let go of it.
    PersonContextView* personContextView() const { return view_.data(); }
    // The element's box in the view's bounds space (flipped: y down) at the
    // current zoom and scroll position; empty once the view let go of it.
    QRectF frameInView() const;
    // The centre of frameInView.
    QPointF positionInView() const { return frameInView().center(); }
    // The box in the tree's own space (zoom 1, origin at the tree's top left).
    QRectF frameInTree() const { return frame_; }
    // Generation relative to the root: ancestors negative.
    int level() const { return level_; }

protected:
    PersonContextViewElement() = default;

private:
    friend class PersonContextView;
    QPointer<PersonContextView> view_;
    QRectF frame_;
    int level_ = 0;
};

// A person box: a person of the tree, a person of FamilySearch, or a
// placeholder standing for a person drawn elsewhere.
class PersonContextViewPerson : public PersonContextViewElement {
public:
    virtual QString personFullName() const = 0;
};

class PersonContextViewLocalPerson : public PersonContextViewPerson {
public:
    explicit PersonContextViewLocalPerson(Person* person);
    Person* person() const;
    QString personFullName() const override;
    // FamilySearch persons (IDs as strings) that may be this person; empty
    // while the view has no FamilySearch interface.
    QVariantList possibleMatchingPersons() const { return possibleMatchingPersons_; }
    // The families of the person, as partner first, then as child.
    QList<Platform::Ref<Family>> associatedLocalFamilies() const;

private:
    friend class PersonContextView;
    Platform::ManagedObjectRef person_;
    QVariantList possibleMatchingPersons_;
};

class PersonContextViewFamilySearchPerson : public PersonContextViewPerson {
public:
    explicit PersonContextViewFamilySearchPerson(const QString& familySearchID) : familySearchID_(familySearchID) {}
    QString familySearchID() const { return familySearchID_; }
    // The name FamilySearch gave, or the ID while nothing is known.
    QString personFullName() const override { return name_.isEmpty() ? familySearchID_ : name_; }

private:
    friend class PersonContextView;
    QString familySearchID_;
    QString name_;
};

// A person met a second time (pedigree collapse, a cousin marriage): drawn
// as a small dashed box; the person stands at placeholderForPerson.
class PersonContextViewDuplicatePlaceholderPerson : public PersonContextViewPerson {
public:
    explicit PersonContextViewDuplicatePlaceholderPerson(PersonContextViewPerson* original) : original_(original) {}
    PersonContextViewPerson* placeholderForPerson() const { return original_.get(); }
    QString personFullName() const override { return original_ ? original_->personFullName() : QString(); }

private:
    Platform::Ref<PersonContextViewPerson> original_;
};

// The connection of a family: the line between its partners (or under a
// lone partner) down to its children, with an edit button in its middle.
class PersonContextViewFamilyConnection : public PersonContextViewElement {
public:
    explicit PersonContextViewFamilyConnection(Family* family);
    Family* family() const;
    // The edit button, in the view's bounds space.
    QRectF editButtonFrameInView() const;

private:
    Platform::ManagedObjectRef family_;
};

// An offered relative of the root that does not exist yet. Roles: 1 son,
// 2 daughter, 3 father, 4 mother, 5 husband, 6 wife, 7 brother, 8 sister.
class PersonContextViewGhostPerson : public PersonContextViewElement {
public:
    explicit PersonContextViewGhostPerson(int role) : role_(role) {}
    int role() const { return role_; }

private:
    int role_;
};

// ---------------------------------------------------------------- delegate

// What the owner of a tree view answers. Every callback has a default that
// does nothing (or answers no), so an owner overrides only what it needs.
// The view does not keep its delegate alive: an owner clears it (setDelegate
// with null) before it goes away.
class PersonContextViewDelegateProtocol {
public:
    virtual ~PersonContextViewDelegateProtocol() = default;

    // --- clicks (the element is the one under the pointer)
    // A click on a person box (a local or a FamilySearch person).
    virtual void didClickOnPerson(PersonContextViewPerson* element) { Q_UNUSED(element); }
    // The second click of a double click on a person box; the first one
    // arrived as didClickOnPerson.
    virtual void didDoubleClickOnPerson(PersonContextViewPerson* element) { Q_UNUSED(element); }
    virtual void didRightClickOnPerson(PersonContextViewPerson* element) { Q_UNUSED(element); }
    virtual void didClickEditButtonForPerson(PersonContextViewPerson* element) { Q_UNUSED(element); }
    virtual void didClickEditButtonForFamilyConnection(PersonContextViewFamilyConnection* connection) { Q_UNUSED(connection); }
    virtual void didDoubleClickOnFamilyConnection(PersonContextViewFamilyConnection* connection) { Q_UNUSED(connection); }
    virtual void didClickOnPlaceholerPerson(PersonContextViewDuplicatePlaceholderPerson* element) { Q_UNUSED(element); }
    virtual void didClickOnGhost(PersonContextViewGhostPerson* ghost) { Q_UNUSED(ghost); }

    // --- tree events
    // Delete pressed while the view has the keyboard: the root's person.
    virtual void personContextViewWantsToDeletePerson(PersonContextView* view, Person* person)
    {
        Q_UNUSED(view);
        Q_UNUSED(person);
    }
    // Before generateForRootPerson replaces the tree (person: the new root
    // when it is a local person, else null).
    virtual void personContextViewWillRegenerateForPerson(PersonContextView* view, Person* person)
    {
        Q_UNUSED(view);
        Q_UNUSED(person);
    }
    // After the user moved the tree (drag, wheel); userAction is always true
    // from the user's own moves.
    virtual void personContextViewDidScrollDueToUserAction(bool userAction) { Q_UNUSED(userAction); }
    // After any move of the tree in the view (the user's, centring, zoom,
    // a new layout).
    virtual void personContextViewDidScroll() {}

    // --- queries and drawing
    // Asked when a tree is laid out and before each drawing: ghosts are laid
    // out when the answer is yes at generation, and drawn only while it is.
    virtual bool shouldShowGhostPersons() { return false; }
    virtual bool personContextViewBackgroundHasDarkBackgroundStyle() { return false; }
    virtual bool personContextViewBackgroundHasShadowOnLeftSide() { return false; }
    // Draws the background over bounds (the view's bounds space, flipped);
    // answers whether it drew. The view draws its own otherwise.
    virtual bool drawPersonContextViewBackground(PersonContextView* view, const QRectF& bounds,
                                                 Platform::GraphicsContext* context)
    {
        Q_UNUSED(view);
        Q_UNUSED(bounds);
        Q_UNUSED(context);
        return false;
    }
    virtual FamilySearchCoordinator* familySearchCoordinator() { return nullptr; }
};

// ---------------------------------------------------------------- FamilySearch

// What the view knows of FamilySearch: entries by ID, cached. Made only while
// the delegate's coordinator is logged in and the view may extend the tree
// with FamilySearch; this stand-in fetches nothing, so it knows no entries.
class PersonContextViewFamilySearchInterface {
public:
    explicit PersonContextViewFamilySearchInterface(FamilySearchCoordinator* coordinator);
    FamilySearchCoordinator* coordinator() const;
    // The cached entry (a map of the person's FamilySearch data), or none.
    QVariant familySearchEntryForFamilySearchID(const QString& familySearchID) const;
    void flushCache() { cache_.clear(); }

private:
    QPointer<FamilySearchCoordinator> coordinator_;
    QHash<QString, QVariant> cache_;
};

// ---------------------------------------------------------------- the view

// The interactive family tree: an hourglass around one root person (the
// layout is PersonContextLayout's), drawn in boxes with pictures, names,
// dates and kinship, with family connections between partners and down to
// their children (adopted, step and foster children on dashed or dotted
// lines). The user moves the tree by dragging or with the wheel; the zoom
// is set by the owner (0.35 to 2.0).
//
// Clicks go to the delegate: a press and release without moving on an
// element is a click, the second press of a double click a double click, a
// right press a right click. Each person box has an edit button in its top
// right corner (shown while the pointer is over the box) and each family
// connection one in its middle.
//
// The view follows its context: after edits of the persons and families it
// shows (names, dates, pictures, relatives added or removed) it lays the tree
// out again at the end of the run-loop pass, keeping the element objects when
// the same persons stand in the same places (so an open widget's element
// stays valid) and the root where it stood on the screen. A deleted root
// leaves an empty view.
//
// Main thread only.
class PersonContextView : public Platform::View {
    Q_OBJECT
public:
    static constexpr double minimumZoomScale = 0.35;
    static constexpr double maximumZoomScale = 2.0;
    // Colouring of the person boxes.
    enum ColoringMode { ColoringByGender = 0, ColoringByLine = 1, ColoringByGeneration = 2, ColoringNone = 3 };
    // Generation bands behind the rows.
    enum GenerationBandMode { GenerationBandsNone = 0, GenerationBandsPlain = 1, GenerationBandsLabelled = 2 };

    explicit PersonContextView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~PersonContextView() override;

    void setDelegate(PersonContextViewDelegateProtocol* delegate);
    PersonContextViewDelegateProtocol* delegate() const { return delegate_; }

    // --- content
    // Lays out and draws the tree around person (null: an empty view). Tells
    // the delegate first. A person already shown keeps its place on the
    // screen, so the tree re-roots under the pointer; otherwise the root is
    // centred.
    void generateForRootPerson(Person* person);
    // A FamilySearch person as the root: it stands alone until the
    // FamilySearch interface knows its relatives.
    void generateForRootPerson(const QString& familySearchID);
    // The root element (a local or a FamilySearch person), or null.
    PersonContextViewPerson* rootPerson() const { return root_.get(); }
    // Every element, in the layout's order (the root first).
    const QList<Platform::Ref<PersonContextViewElement>>& elements() const { return elements_; }
    // The element drawn for person (never a placeholder), or null.
    PersonContextViewLocalPerson* personContextViewPersonForPerson(const Person* person) const;
    // The element whose box (or, for a family, edit button or line) is at a
    // point of the view's bounds space; hidden ghosts do not count.
    PersonContextViewElement* elementAtPoint(const QPointF& point) const;
    // The edit button of a person box or a family connection in the view's
    // bounds space; empty for other elements. A person's button is drawn
    // while the pointer is over the box (always on the root).
    QRectF editButtonFrameForElement(const PersonContextViewElement* element) const;
    // Lets go of the tree, its pictures and the context; the view is empty.
    void disposeAllContent();

    // --- display settings (each redraws at once; layout settings lay out again)
    void setMaxParentLevel(int levels);
    int maxParentLevel() const { return options_.maxParentLevel; }
    void setMaxChildLevel(int levels);
    int maxChildLevel() const { return options_.maxChildLevel; }
    // FamilySearch generations shown per local generation (kept for the
    // FamilySearch extension; 1 by default).
    void setLevelDividerForFamilySearchPersons(int divider) { levelDividerForFamilySearchPersons_ = std::max(1, divider); }
    int levelDividerForFamilySearchPersons() const { return levelDividerForFamilySearchPersons_; }
    // Vertical gap between generations, in points (at least 20).
    void setPersonYSpacing(double spacing);
    double personYSpacing() const { return options_.personYSpacing; }
    // Width of a person box, in points (at least 60).
    void setPersonXWidth(double width);
    double personXWidth() const { return options_.personXWidth; }
    void setShowPersonPictures(bool show);
    bool showPersonPictures() const { return showPictures_; }
    void setColoringMode(int mode);
    int coloringMode() const { return coloringMode_; }
    void setExtentTreeWithFamilySearchIfAvailable(bool extend);
    bool extentTreeWithFamilySearchIfAvailable() const { return extendWithFamilySearch_; }
    void setShowPersonBirthDates(bool show);
    bool showPersonBirthDates() const { return showBirthDates_; }
    void setShowPersonDeathDates(bool show);
    bool showPersonDeathDates() const { return showDeathDates_; }
    void setShowPersonKinships(bool show);
    bool showPersonKinships() const { return showKinships_; }
    void setGenerationBandMode(int mode);
    int generationBandMode() const { return generationBandMode_; }
    // Clamped to 0.35...2.0; the point at the view's centre stays put.
    void setZoomScale(double scale);
    double zoomScale() const { return zoom_; }
    // Around a run of zoom changes (a slider drag): pictures are drawn
    // quickly meanwhile and smoothly again at the end.
    void willBeginChangingZoom();
    void didEndChangingZoom();
    bool isChangingZoom() const { return changingZoom_; }

    // --- scrolling
    // Where the tree's origin stands in the view's bounds space.
    QPointF treeOrigin() const { return origin_; }
    // Moves the tree by delta (view points); userAction tells the delegate
    // the user moved it.
    void scrollTreeBy(const QPointF& delta, bool userAction);
    // Centres the element when its box is not wholly visible.
    void centerViewOnPersonIfPersonIsNotVisible(PersonContextViewElement* element);
    // Centres the root when no person box is visible at all.
    void centerViewIfNoPersonIsVisible();
    // Asks the delegate again and hides the ghosts when it now says no.
    void removeGhostPersonsIfNecessary();
    // Whether ghosts are drawn and clickable now.
    bool ghostsVisible() const;

    // --- FamilySearch
    // Makes the FamilySearch interface when the delegate's coordinator is
    // logged in and the tree may be extended, and drops it otherwise.
    void checkAndAllocateFamilySearchInterface();
    PersonContextViewFamilySearchInterface* familySearchInterface() const { return familySearch_.get(); }

    // --- overlay
    // A layer laid over the whole view (above the tree), taking the pointer
    // while it is there; null removes it.
    void setOverlayLayer(const Platform::Ref<Platform::Layer>& layer);
    Platform::Layer* overlayLayer() const { return overlay_.get(); }

    // The element under the pointer (hover highlight and edit button), if any.
    PersonContextViewElement* hoveredElement() const { return hovered_.get(); }

    // --- drawing, events
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void rightMouseDown(const Platform::Event& event) override;
    void mouseMoved(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;
    void scrollWheel(const Platform::Event& event) override;
    void keyDown(const Platform::Event& event) override;
    void updateTrackingAreas() override;

    // The full text lines drawn in a person box (name first), for tests and
    // accessibility.
    QStringList textLinesForElement(const PersonContextViewElement* element) const;

protected:
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

private:
    struct ElementInfo;
    struct Link;
    void generate(const Platform::ManagedObjectRef& person, const QString& familySearchID);
    void dropTree();
    void relayout(bool keepRootOnScreen);
    // Sets a setting that changes the layout; lays out again when it changed.
    template <class T>
    void changeLayoutSetting(T& setting, T value);
    void scheduleUpdate();
    void contextDidChange(const QVariantMap& userInfo);
    void shownPersonsDidChange(const QList<Platform::ManagedObjectRef>& persons, bool allPersons);
    void observeContext(Platform::ManagedObjectContext* context);
    void stopObservingContext();
    void refreshTexts();
    void refreshText(int index);
    QRectF personBoxFrame() const;
    double personBoxHeight() const;
    QRectF viewRectForTreeRect(const QRectF& rect) const;
    QRectF treeRectForViewRect(const QRectF& rect) const;
    QRectF editButtonRectInTree(int index) const;
    QRectF familyButtonFrameInView(int index) const;
    void setOrigin(const QPointF& origin, bool userAction);
    void centerOnTreeRect(const QRectF& rect);
    void bringTreeIntoSight();
    PersonContextViewElement* elementOfLastClick() const;
    int indexOf(const PersonContextViewElement* element) const;
    int indexAtPoint(const QPointF& point, bool* onEditButton) const;
    void setHovered(PersonContextViewElement* element, bool onEditButton);
    void drawBackground(QPainter* painter, const QRectF& bounds);
    void drawBands(QPainter* painter, const QRectF& visibleTree);
    void drawLinks(QPainter* painter, const QRectF& visibleTree);
    void drawElement(QPainter* painter, int index);
    QColor boxColor(int index) const;
    const QImage& pictureFor(int index);
    void layoutOverlay();

    Platform::Guarded<PersonContextViewDelegateProtocol> delegate_;
    PersonContextLayoutOptions options_;
    int levelDividerForFamilySearchPersons_ = 1;
    bool showPictures_ = true;
    int coloringMode_ = ColoringByGender;
    bool extendWithFamilySearch_ = true;
    bool showBirthDates_ = true;
    bool showDeathDates_ = false;
    bool showKinships_ = false;
    int generationBandMode_ = GenerationBandsLabelled;
    double zoom_ = 1.0;
    bool changingZoom_ = false;

    Platform::ManagedObjectRef rootObject_;     // the local root, if any
    QString rootFamilySearchID_;
    bool ghostsLaidOut_ = false;
    Platform::Ref<PersonContextViewPerson> root_;
    QList<Platform::Ref<PersonContextViewElement>> elements_;
    std::vector<ElementInfo> info_;
    std::vector<Link> links_;
    QRectF treeBounds_;
    QPointF origin_;
    bool hasPlacedTree_ = false;

    QPointer<Platform::ManagedObjectContext> context_;
    quint64 contextObserverToken_ = 0;
    quint64 personObserverToken_ = 0;
    bool updateScheduled_ = false;

    std::unique_ptr<PersonContextViewFamilySearchInterface> familySearch_;

    Platform::Ref<Platform::Layer> overlay_;
    BaseCALayerNSView* overlayView_ = nullptr;

    Platform::Ref<PersonContextViewElement> hovered_;
    bool hoveredEditButton_ = false;
    Platform::Ref<PersonContextViewElement> pressed_;
    bool pressedEditButton_ = false;
    qint64 pressClickCount_ = 0;
    // What the last single click hit (its person, when it was a person's box,
    // as the click may have re-rooted the tree).
    Platform::Ref<PersonContextViewElement> lastClicked_;
    Platform::ManagedObjectRef lastClickedPerson_;
    QPointF pressPoint_;
    QPointF lastDragPoint_;
    bool dragged_ = false;
    std::shared_ptr<Platform::TrackingArea> trackingArea_;
};
