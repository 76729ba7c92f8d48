/*
 * Shows the family tree around one root person as boxes joined by lines, and reports clicks,
 * scrolling and keys to a delegate. Choosing a root clears the old tree and runs relayout, which
 * turns the computed layout into element objects, drawing data and line pieces; painting and hit
 * testing read only these. elements_ and info_ run in parallel, so one index addresses both.
 * Frames, junctions and lines are in tree space, and origin_ and zoom_ map them to the view.
 * Changes in the observed object context are gathered into one delayed relayout that keeps
 * surviving element objects and the root's place on screen.
 */
#include "OrvantaCore/TreeView/PersonContextView.h"

#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>

using Platform::ManagedObject;
using Platform::ManagedObjectRef;
using Platform::Ref;
using Element = PersonContextLayoutElement;

namespace PersonContextViewDetail {

// Sizes from here to xSpacing are in tree units and grow with the zoom. The box height is summed
// from them, so drawElement has to advance by the same amounts.
constexpr double boxPadding = 6;
constexpr double pictureHeight = 44;
constexpr double pictureGap = 4;
constexpr double nameLineHeight = 14;
constexpr double smallLineHeight = 12;
constexpr double editButtonSize = 16;
// In view units this radius stops shrinking below zoom 0.7, so the button can still be hit in a
// small tree.
constexpr double familyButtonRadius = 7;
constexpr double xSpacing = 16;
// Measured in view units, so the hand has to move equally far at any zoom before a press becomes a
// drag.
constexpr double dragThreshold = 3;
// How far from the view's edges a re-rooted tree is kept.
constexpr double sightMargin = 10;

QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreTreeView"), QStringLiteral("OrvantaCore"));
}

// Made once (after the application exists): fonts and their metrics are
// asked for every box of every layout.
const QFont& nameFont()
{
    static const QFont font = [] {
        QFont f;
        // A pixel size fits the fixed line heights: 14 units per name line here, 12 per small line
        // below.
        f.setPixelSize(11);
        f.setBold(true);
        return f;
    }();
    return font;
}

const QFont& smallFont()
{
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(10);
        return f;
    }();
    return font;
}

const QFontMetricsF& nameMetrics()
{
    static const QFontMetricsF metrics(nameFont());
    return metrics;
}

const QFontMetricsF& smallMetrics()
{
    static const QFontMetricsF metrics(smallFont());
    return metrics;
}

// The name on at most two lines of width, the second elided.
QStringList nameLines(const QString& name, double width)
{
    // Words are added to the first line while they fit, and whatever is left becomes the second.
    // In a box 100 wide the text width is 88: words of 40 and 40 with a space of 3 make 83 and
    // share a line, and a third word goes to the second.
    const QFontMetricsF& metrics = nameMetrics();
    if (metrics.horizontalAdvance(name) <= width) return {name};
    // Skipping empty parts folds doubled spaces, so they take no room on the broken lines.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    qsizetype used = 0;
    for (; used < words.size(); ++used) {
        const QString candidate = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (metrics.horizontalAdvance(candidate) > width) break;
        first = candidate;
    }
    // The first word alone is too wide. There is no place to break, so the whole name becomes one
    // elided line.
    if (first.isEmpty()) return {metrics.elidedText(name, Qt::ElideRight, width)};
    const QString rest = words.mid(used).join(QLatin1Char(' '));
    return {first, metrics.elidedText(rest, Qt::ElideRight, width)};
}

// "Father", "Great-grandmother", "2× great-grandson", "Sister", "Wife", ...
QString kinship(const Element& e, bool female)
{
    using R = Element::Relation;
    // The sign of the level is dropped because the relation already tells whether the person is
    // above or below the root.
    const int depth = std::abs(e.level);
    auto lineal = [&](const char* one, const char* oneF, const char* two, const char* twoF, const char* three,
                      const char* threeF, const char* more, const char* moreF) {
        if (depth == 1) return text(female ? oneF : one);
        if (depth == 2) return text(female ? twoF : two);
        if (depth == 3) return text(female ? threeF : three);
        // From the fourth generation on, the text carries a count: depth 4 gives 2, as in "2×
        // great-grandson".
        return text(female ? moreF : more).arg(depth - 2);
    };
    switch (e.relation) {
    case R::Root:
        return {};
    case R::Ancestor:
        return lineal("_TreeView_Father", "_TreeView_Mother", "_TreeView_Grandfather", "_TreeView_Grandmother",
                      "_TreeView_GreatGrandfather", "_TreeView_GreatGrandmother", "_TreeView_GreatGrandfatherFormat",
                      "_TreeView_GreatGrandmotherFormat");
    case R::Descendant:
        return lineal("_TreeView_Son", "_TreeView_Daughter", "_TreeView_Grandson", "_TreeView_Granddaughter",
                      "_TreeView_GreatGrandson", "_TreeView_GreatGranddaughter", "_TreeView_GreatGrandsonFormat",
                      "_TreeView_GreatGranddaughterFormat");
    case R::Partner:
        // At depth 0 a partner is the root's own, at depth 1 the partner of a child. Further away
        // a neutral word is used, whatever the gender.
        if (depth == 0) return text(female ? "_TreeView_Wife" : "_TreeView_Husband");
        if (depth == 1) return text(female ? "_TreeView_DaughterInLaw" : "_TreeView_SonInLaw");
        return text("_TreeView_Partner");
    case R::Sibling:
        return text(female ? "_TreeView_Sister" : "_TreeView_Brother");
    }
    return {};
}

QString ghostTitle(int role)
{
    switch (role) {
    case Element::GhostSon: return text("_TreeView_AddSon");
    case Element::GhostDaughter: return text("_TreeView_AddDaughter");
    case Element::GhostFather: return text("_TreeView_AddFather");
    case Element::GhostMother: return text("_TreeView_AddMother");
    case Element::GhostHusband: return text("_TreeView_AddHusband");
    case Element::GhostWife: return text("_TreeView_AddWife");
    case Element::GhostBrother: return text("_TreeView_AddBrother");
    case Element::GhostSister: return text("_TreeView_AddSister");
    }
    return {};
}

// Blends channel by channel, alpha included: t = 0 gives a and t = 1 gives b. Qt::transparent is
// black with no alpha, so mixing halfway towards it also halves the colour: red 92 becomes 46 at
// half opacity.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Line styles of the connections, by child relation type.
enum LineStyle { Solid = 0, Adopted, Step, Foster, Ghost, StyleCount };

// The type is either the layout's own ghost marker or a child relation type of the model. Any type
// not listed is drawn solid.
LineStyle styleForType(qint64 type)
{
    switch (type) {
    case PersonContextLayoutLink::GhostLink: return Ghost;
    case ChildRelationTypeAdopted: return Adopted;
    case ChildRelationTypeStep: return Step;
    case ChildRelationTypeFoster: return Foster;
    default: return Solid;
    }
}

// Decides whether a change in the context can alter the tree. Names are matched loosely for events
// and media, so that entities with longer names of these kinds count too.
bool isRelevantEntity(const QString& name)
{
    static const QSet<QString> names = {QStringLiteral("Person"), QStringLiteral("Family"), QStringLiteral("ChildRelation")};
    return names.contains(name) || name.contains(QLatin1String("Event")) || name.startsWith(QLatin1String("Media"));
}

// What a person box shows of its person: the name, the gender's colour and
// picture, and the dates.
QStringList personBoxKeys()
{
    // These keys are what the person observer watches. A further value shown in the box has to be
    // added here, or a change to it on an unsaved person would not reach the view.
    return QStringList{QStringLiteral("fullName"), QStringLiteral("isFemale")} + PersonDates::cachedDateKeys();
}

} // namespace PersonContextViewDetail

using namespace PersonContextViewDetail;

// ---------------------------------------------------------------- elements

QRectF PersonContextViewElement::frameInView() const
{
    // An element dropped from its tree has no view any more and answers an empty rectangle.
    // Otherwise this is the same mapping as viewRectForTreeRect: scale by the zoom, then shift by
    // the origin.
    PersonContextView* view = view_.data();
    if (!view) return {};
    return QRectF(view->treeOrigin() + frame_.topLeft() * view->zoomScale(), frame_.size() * view->zoomScale());
}

PersonContextViewLocalPerson::PersonContextViewLocalPerson(Person* person) : person_(person) {}

// The constructor takes nothing but a Person, which is what makes the static cast valid. The
// result can be null.
Person* PersonContextViewLocalPerson::person() const { return static_cast<Person*>(person_.get()); }

QString PersonContextViewLocalPerson::personFullName() const { return person_ ? person()->fullName() : QString(); }

QList<Platform::Ref<Family>> PersonContextViewLocalPerson::associatedLocalFamilies() const
{
    if (!person_) return {};
    return PersonRelatives::familiesWithPerson(person_.get());
}

PersonContextViewFamilyConnection::PersonContextViewFamilyConnection(Family* family) : family_(family) {}

Family* PersonContextViewFamilyConnection::family() const { return static_cast<Family*>(family_.get()); }

QRectF PersonContextViewFamilyConnection::editButtonFrameInView() const
{
    // The view finds this element by identity and answers from its junction, because the button
    // does not sit at a fixed place in the element's own frame.
    PersonContextView* view = personContextView();
    return view ? view->editButtonFrameForElement(this) : QRectF();
}

PersonContextViewFamilySearchInterface::PersonContextViewFamilySearchInterface(FamilySearchCoordinator* coordinator)
    : coordinator_(coordinator)
{
}

FamilySearchCoordinator* PersonContextViewFamilySearchInterface::coordinator() const { return coordinator_.data(); }

QVariant PersonContextViewFamilySearchInterface::familySearchEntryForFamilySearchID(const QString& familySearchID) const
{
    // An ID that is not in the cache gives an invalid QVariant; nothing is fetched here.
    return cache_.value(familySearchID);
}

// ---------------------------------------------------------------- view

// What the view keeps per element beside the element object.
struct PersonContextView::ElementInfo {
    Element::Kind kind = Element::Kind::Person;
    // Has a meaning for ghosts only; it selects the title and the gender, and it is part of the
    // key by which relayout finds the element again.
    int ghostRole = 0;
    int duplicateOf = -1;
    // Generation counted from the root at 0. Smaller levels stand higher on the screen.
    int level = 0;
    Element::Relation relation = Element::Relation::Root;
    // Selects the wording of the kinship, the colour in gender mode and the silhouette. For a
    // ghost it follows from the role.
    bool female = false;
    // Marks the box of a root known only by its FamilySearch ID. Such a box has no local person
    // behind it, so it gets its own colour and an extra text line.
    bool familySearch = false;
    QStringList lines;                 // name lines, then dates and kinship
    // Lines before this index use the name font and its height, those from it on the small font.
    int nameLineCount = 0;
    // Prepared texts and their widths, one for each entry of lines. They are rebuilt together in
    // refreshText, so that painting measures nothing.
    std::vector<QStaticText> staticLines;
    std::vector<double> lineWidths;
    QImage picture;
    // Set on the first attempt, also when no picture was found, so that painting does not search
    // again each time. Clearing it makes the next paint read the picture anew.
    bool pictureLoaded = false;
    QPointF junction;                  // families: where the edit button sits
};

// A straight piece of a connection line.
struct PersonContextView::Link {
    // Both ends are in tree coordinates.
    QLineF line;
    // A LineStyle value, used by drawLinks as an array index, so it has to stay below StyleCount.
    int style = Solid;
};

PersonContextView::PersonContextView(const QRectF& frame, QWidget* parent) : Platform::View(frame, parent)
{
    // The tree pane's defaults.
    options_.maxParentLevel = 2;
    options_.maxChildLevel = 2;
    options_.personXWidth = 100;
    options_.personYSpacing = 75;
    options_.xSpacing = xSpacing;
    // The height follows from the show flags. relayout computes it again, so that a changed flag
    // takes effect.
    options_.personHeight = personBoxHeight();
    // The view needs the keyboard focus for its arrow, Home and Delete keys.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and hovering would not work.
    setMouseTracking(true);
}

PersonContextView::~PersonContextView()
{
    // The observers call back into this object, so they go before the tree does.
    stopObservingContext();
    dropTree();
}

void PersonContextView::dropTree()
{
    // Elements callers still hold answer no view from now on.
    for (const auto& element : std::as_const(elements_)) element->view_ = nullptr;
    if (root_) root_->view_ = nullptr;
    elements_.clear();
    info_.clear();
    links_.clear();
    root_ = nullptr;
    hovered_ = nullptr;
    // Clearing pressed_ ends a click whose tree went away between press and release. The last
    // click is left alone here, because the second click of a double click still has to find its
    // person after a re-root.
    pressed_ = nullptr;
}

void PersonContextView::setDelegate(PersonContextViewDelegateProtocol* delegate)
{
    delegate_ = delegate;
    // The background and the visibility of ghosts come from the delegate. Only a repaint follows:
    // whether ghosts are laid out at all is decided when a root is generated.
    setNeedsDisplay(true);
}

// ---------------------------------------------------------------- content

void PersonContextView::generateForRootPerson(Person* person) { generate(ManagedObjectRef(person), QString()); }

void PersonContextView::generateForRootPerson(const QString& familySearchID) { generate(ManagedObjectRef(), familySearchID); }

void PersonContextView::generate(const ManagedObjectRef& person, const QString& familySearchID)
{
    // The delegate is told first, while the old tree is still whole and can be asked for its
    // frames and elements.
    if (delegate_) delegate_->personContextViewWillRegenerateForPerson(this, static_cast<Person*>(person.get()));
    // A person already shown keeps its place on the screen.
    std::optional<QPointF> anchor;
    // The place has to be read before dropTree, since a dropped element no longer knows its view.
    if (person)
        if (PersonContextViewLocalPerson* shown = personContextViewPersonForPerson(static_cast<Person*>(person.get())))
            anchor = shown->frameInView().topLeft();

    dropTree();
    rootObject_ = person;
    // The root is either a local person or a FamilySearch ID. When both are given the person wins
    // and the ID is forgotten.
    rootFamilySearchID_ = person ? QString() : familySearchID;
    // Asked once per root and kept for its later layouts. A delegate that stops wanting ghosts
    // hides them without moving the other boxes.
    ghostsLaidOut_ = person && delegate_ && delegate_->shouldShowGhostPersons();
    observeContext(person ? person->managedObjectContext() : nullptr);

    // dropTree has emptied the old lists, so this pass reuses no element and has no former root
    // position to keep.
    relayout(false);
    if (root_) {
        // The origin moves by the distance between the old place and the new one. If the person
        // stood at (300, 200) and the new root would land at (120, 80), the tree shifts by (180,
        // 120). An old place outside the view is not worth keeping, and the root is centred.
        const QRectF rootFrame = viewRectForTreeRect(root_->frame_);
        if (anchor && bounds().intersects(QRectF(*anchor, rootFrame.size())))
            setOrigin(origin_ + (*anchor - rootFrame.topLeft()), false);
        else
            centerOnTreeRect(root_->frame_);
        // Runs after the root is placed, so it may move the root from that place when the tree
        // would otherwise be cut off needlessly.
        bringTreeIntoSight();
    }
    setNeedsDisplay(true);
}

void PersonContextView::disposeAllContent()
{
    // This needs context_ to take back the person observer, so the pointer is cleared afterwards.
    stopObservingContext();
    context_ = nullptr;
    // A pending update is cancelled together with its flag. If the flag stayed set, scheduleUpdate
    // would take later changes for already scheduled and drop them.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    updateScheduled_ = false;
    dropTree();
    lastClicked_ = nullptr;
    lastClickedPerson_ = nullptr;
    rootObject_ = nullptr;
    rootFamilySearchID_.clear();
    familySearch_.reset();
    setOverlayLayer(nullptr);
    setNeedsDisplay(true);
}

PersonContextViewLocalPerson* PersonContextView::personContextViewPersonForPerson(const Person* person) const
{
    // Finds the real box of a person by object identity. Duplicate placeholders are passed over,
    // and a FamilySearch root has no local person to match.
    if (!person) return nullptr;
    for (size_t i = 0; i < info_.size(); ++i)
        if (info_[i].kind == Element::Kind::Person)
            if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(elements_[qsizetype(i)].get()))
                if (local->person() == person) return local;
    return nullptr;
}

double PersonContextView::personBoxHeight() const
{
    // Two name lines are reserved even for a short name, so that all boxes share one height. The
    // bare box is 2 * 6 + 2 * 14 = 40; pictures add 48 to make 88, and both dates and the kinship
    // bring it to 124.
    double height = 2 * boxPadding + 2 * nameLineHeight;
    if (showPictures_) height += pictureHeight + pictureGap;
    if (showBirthDates_) height += smallLineHeight;
    if (showDeathDates_) height += smallLineHeight;
    if (showKinships_) height += smallLineHeight;
    return height;
}

// Rebuilds elements_, info_ and links_ for the current root and options. Old elements are filed
// under what they stand for and taken out again as the new layout asks for them, so pointers held
// by callers and loaded pictures survive. It does not repaint by itself unless the origin moves.
void PersonContextView::relayout(bool keepRootOnScreen)
{
    const bool keepRoot = keepRootOnScreen && root_;
    // Taken before anything changes, because both the root's frame and the box height may be
    // different afterwards.
    const QPointF rootBefore = keepRoot ? viewRectForTreeRect(root_->frame_).topLeft() : QPointF();

    // Old elements by what they stand for, so that the same person keeps its object.
    QHash<QString, Ref<PersonContextViewElement>> reusable;
    auto keyOf = [](Element::Kind kind, const ManagedObject* object, int role, int occurrence) {
        // The object's address serves as its identity within this one pass. Kind and role keep a
        // person's box apart from its placeholder, and one ghost from another.
        return QStringLiteral("%1:%2:%3:%4").arg(int(kind)).arg(quintptr(object)).arg(role).arg(occurrence);
    };
    // One person can have several placeholders. They are numbered in order of appearance, so the
    // second old one is matched with the second new one.
    QHash<const ManagedObject*, int> occurrences;
    for (size_t i = 0; i < info_.size(); ++i) {
        const ElementInfo& info = info_[i];
        const Ref<PersonContextViewElement>& element = elements_[qsizetype(i)];
        const ManagedObject* object = nullptr;
        if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(element.get())) object = local->person();
        else if (auto* family = dynamic_cast<PersonContextViewFamilyConnection*>(element.get())) object = family->family();
        else if (auto* duplicate = dynamic_cast<PersonContextViewDuplicatePlaceholderPerson*>(element.get()))
            if (auto* original = dynamic_cast<PersonContextViewLocalPerson*>(duplicate->placeholderForPerson())) object = original->person();
        const int occurrence = info.kind == Element::Kind::Duplicate ? occurrences[object]++ : 0;
        reusable.insert(keyOf(info.kind, object, info.ghostRole, occurrence), element);
    }
    // The same counters number the new elements, so they have to start from zero again.
    occurrences.clear();

    std::vector<ElementInfo> oldInfo;
    oldInfo.swap(info_);
    QHash<const PersonContextViewElement*, size_t> oldIndex;
    // Links each old element to its old data. This has to happen while elements_ and oldInfo still
    // share their indexes.
    for (size_t i = 0; i < oldInfo.size(); ++i) oldIndex.insert(elements_[qsizetype(i)].get(), i);
    const QList<Ref<PersonContextViewElement>> oldElements = elements_;
    elements_.clear();
    links_.clear();

    if (!rootObject_) {
        // Without a local root nothing is reused; elements that callers still hold lose their
        // view.
        for (const auto& element : oldElements) element->view_ = nullptr;
        if (root_ && rootFamilySearchID_.isEmpty()) root_ = nullptr;
        if (!rootFamilySearchID_.isEmpty()) {
            // A FamilySearch root stands alone until the interface knows its relatives.
            auto root = Platform::make<PersonContextViewFamilySearchPerson>(rootFamilySearchID_);
            // This element is made anew on every pass, so a pointer to the former one is detached
            // rather than carried over.
            root->view_ = this;
            root->frame_ = QRectF(0, 0, options_.personXWidth, options_.personHeight);
            ElementInfo info;
            info.familySearch = true;
            info_.push_back(std::move(info));
            elements_.append(root);
            root_ = root;
            // Needs the element and its data in their lists, as it looks both up by index.
            refreshText(0);
        }
        treeBounds_ = root_ ? root_->frame_ : QRectF();
        return;
    }

    // Takes the decision made when the root was generated, not the delegate's present answer.
    options_.ghosts = ghostsLaidOut_;
    options_.personHeight = personBoxHeight();
    const PersonContextLayoutResult result = PersonContextLayout::layoutTree(static_cast<Person*>(rootObject_.get()), options_);
    info_.resize(size_t(result.elements.size()));
    elements_.reserve(result.elements.size());
    treeBounds_ = QRectF();
    for (qsizetype i = 0; i < result.elements.size(); ++i) {
        const Element& e = result.elements[i];
        const ManagedObject* object = e.object.get();
        const int occurrence = e.kind == Element::Kind::Duplicate ? occurrences[object]++ : 0;
        // take removes the match from the table. What is left after the loop belongs to nobody in
        // the new tree.
        Ref<PersonContextViewElement> element = reusable.take(keyOf(e.kind, object, e.ghostRole, occurrence));
        ElementInfo& info = info_[size_t(i)];
        if (element) {
            // The loaded flag comes along with the picture. If contextDidChange has cleared it,
            // the picture is read again at the next paint.
            const ElementInfo& before = oldInfo[oldIndex.value(element.get())];
            info.picture = before.picture;
            info.pictureLoaded = before.pictureLoaded;
        } else {
            switch (e.kind) {
            case Element::Kind::Person:
                element = Platform::make<PersonContextViewLocalPerson>(static_cast<Person*>(e.object.get()));
                break;
            case Element::Kind::Family:
                element = Platform::make<PersonContextViewFamilyConnection>(static_cast<Family*>(e.object.get()));
                break;
            case Element::Kind::Duplicate:
                // The placeholder needs its original's element object, so the layout has to list
                // the original before its duplicates: elements_ is filled only up to the current
                // index here.
                element = Platform::make<PersonContextViewDuplicatePlaceholderPerson>(
                    static_cast<PersonContextViewPerson*>(elements_[e.duplicateOf].get()));
                break;
            case Element::Kind::Ghost:
                element = Platform::make<PersonContextViewGhostPerson>(e.ghostRole);
                break;
            }
        }
        element->view_ = this;
        element->frame_ = e.frame;
        element->level_ = e.level;
        info.kind = e.kind;
        info.ghostRole = e.ghostRole;
        info.duplicateOf = e.duplicateOf;
        info.level = e.level;
        info.relation = e.relation;
        // Families have no gender and ghosts have no object, so both come out false; ghosts are
        // then settled by their role.
        info.female = e.object && e.kind != Element::Kind::Family && e.object->valueForKey(QStringLiteral("isFemale")).toBool();
        if (e.kind == Element::Kind::Ghost)
            info.female = e.ghostRole == Element::GhostDaughter || e.ghostRole == Element::GhostMother ||
                          e.ghostRole == Element::GhostWife || e.ghostRole == Element::GhostSister;
        // One element is appended for each entry of info_, which keeps the shared index valid.
        elements_.append(element);
        // Family frames are left out: they describe the span between partners, not a box to be
        // brought into sight.
        if (e.kind != Element::Kind::Family) treeBounds_ = treeBounds_.isNull() ? e.frame : treeBounds_.united(e.frame);
    }
    // These elements have no place in the new tree. Clearing the view lets callers who hold them
    // notice.
    for (const auto& element : std::as_const(reusable)) element->view_ = nullptr;
    // The layout's first element is the root, and later code relies on that order.
    root_ = ref_cast<PersonContextViewPerson>(elements_.isEmpty() ? Ref<PersonContextViewElement>() : elements_.front());

    // Family connections: the partners' line, the button's place and the
    // bars down to the children.
    const double H = options_.personHeight;
    const double W = options_.personXWidth;
    QHash<int, int> familyOrdinal; // per person row block: how many brackets hang below it
    for (qsizetype i = 0; i < result.elements.size(); ++i) {
        const Element& e = result.elements[i];
        if (e.kind != Element::Kind::Family) continue;
        // A couple's frame runs from the centre of one partner to the centre of the other, and its
        // top lies at half the box height. Hence half a box width is taken off at each end for the
        // line between them, and half a box height leads to the row's lower edge.
        const QRectF f = e.frame;
        const double middleY = f.top();
        const double rowBottom = f.top() + H / 2;
        // Is a box standing between the partners on their row?
        bool blocked = false;
        // Direct neighbours have centres W + xSpacing apart, 116 with the defaults, so no box can
        // stand between them. The extra unit absorbs rounding.
        if (f.width() > W + options_.xSpacing + 1)
            for (qsizetype j = 0; j < result.elements.size() && !blocked; ++j) {
                const Element& o = result.elements[j];
                if (o.kind == Element::Kind::Family || o.level != e.level) continue;
                const double cx = o.frame.center().x();
                // The inset of one unit keeps the two partners themselves, whose centres lie on
                // the frame's ends, from counting as obstacles.
                blocked = cx > f.left() + 1 && cx < f.right() - 1;
            }
        QPointF junction;
        if (f.width() <= options_.xSpacing + 1) {
            // A lone partner: the line starts under its box.
            junction = QPointF(f.center().x(), rowBottom + 6);
            links_.push_back({QLineF(QPointF(f.center().x(), rowBottom), junction), Solid});
        } else if (!blocked) {
            junction = QPointF(f.center().x(), middleY);
            links_.push_back({QLineF(QPointF(f.left() + W / 2, middleY), QPointF(f.right() - W / 2, middleY)), Solid});
        } else {
            // Partners further apart: a bracket under the row, one depth per family.
            const int depth = familyOrdinal[int(std::lround(f.left()))]++;
            // Families that start at the same left edge get deeper brackets in turn: 6, 12 and 18
            // below the row. Their lines and buttons would coincide otherwise.
            const double y = rowBottom + 6 + 6 * depth;
            links_.push_back({QLineF(QPointF(f.left(), rowBottom), QPointF(f.left(), y)), Solid});
            links_.push_back({QLineF(QPointF(f.right(), rowBottom), QPointF(f.right(), y)), Solid});
            links_.push_back({QLineF(QPointF(f.left(), y), QPointF(f.right(), y)), Solid});
            junction = QPointF(f.center().x(), y);
        }
        // The button is drawn and hit here, and the lines to the children start here.
        info_[size_t(i)].junction = junction;
    }
    // Lines of descent: down from the junction (or a box) to a bar over the
    // children, then down to each child.
    QHash<int, int> barDepth;
    int familyBars = 0;
    // A child of several shown families (birth and adoptive parents) is
    // reached by one line per family, side by side.
    QHash<int, int> linksIntoChild, linksDrawnIntoChild;
    // Counted in a pass of its own, because the spread of the first line into a child already
    // depends on how many will follow.
    for (const PersonContextLayoutLink& link : result.links)
        if (result.elements[link.from].level != result.elements[link.to].level) ++linksIntoChild[link.to];
    for (const PersonContextLayoutLink& link : result.links) {
        const Element& from = result.elements[link.from];
        const Element& to = result.elements[link.to];
        const int style = styleForType(link.type);
        // Both ends are on one row, so a single stroke from the right edge of one box to the left
        // edge of the other is enough. It relies on the target standing to the right.
        if (from.level == to.level) {
            // The root and a ghost partner.
            const double y = from.frame.center().y();
            links_.push_back({QLineF(QPointF(from.frame.right(), y), QPointF(to.frame.left(), y)), style});
            continue;
        }
        // A family's line leaves from its junction. A link that starts at a box leaves from the
        // middle of its lower edge.
        QPointF start = from.kind == Element::Kind::Family ? info_[size_t(link.from)].junction
                                                          : QPointF(from.frame.center().x(), from.frame.bottom());
        auto depth = barDepth.constFind(link.from);
        // Bars cycle through three heights so that those of neighbouring families do not run into
        // one line. The height is stored per starting element, and all its children hang from one
        // bar.
        if (depth == barDepth.constEnd()) depth = barDepth.insert(link.from, familyBars++ % 3);
        // With a row spacing of 75 the bars lie 41.5, 37.5 or 33.5 above the children's boxes for
        // depths 0, 1 and 2.
        const double barY = to.frame.top() - options_.personYSpacing / 2 + 4 * (depth.value() - 1);
        const int slot = linksDrawnIntoChild[link.to]++;
        // Centres the lines on the box, 12 apart: a single one gets 0, two get -6 and 6, three get
        // -12, 0 and 12.
        const double spread = (slot - (linksIntoChild.value(link.to) - 1) / 2.0) * 12;
        const QPointF childTop(to.frame.center().x() + spread, to.frame.top());
        links_.push_back({QLineF(start, QPointF(start.x(), barY)), Solid});
        links_.push_back({QLineF(QPointF(start.x(), barY), QPointF(childTop.x(), barY)), style == Ghost ? Ghost : Solid});
        // Only this last piece belongs to one child alone, so it carries the style of an adopted,
        // step or foster relation.
        links_.push_back({QLineF(QPointF(childTop.x(), barY), childTop), style});
    }

    refreshTexts();
    // Shifting the origin by the root's displacement leaves its upper left corner where the user
    // saw it, whatever the new layout did around it.
    if (keepRoot && root_) setOrigin(origin_ + (rootBefore - viewRectForTreeRect(root_->frame_).topLeft()), false);
}

void PersonContextView::refreshTexts()
{
    for (size_t i = 0; i < info_.size(); ++i) refreshText(int(i));
}

// Works from the stored data and the current show flags, so it has to run after kind, level,
// relation and gender are set. The line order is fixed: name, notes on the kind of box, dates,
// kinship.
void PersonContextView::refreshText(int index)
{
    ElementInfo& info = info_[size_t(index)];
    PersonContextViewElement* element = elements_[index].get();
    const double width = options_.personXWidth - 2 * boxPadding;
    QStringList lines;
    info.nameLineCount = 0;
    if (info.kind == Element::Kind::Family) {
        info.lines.clear();
        info.staticLines.clear();
        info.lineWidths.clear();
        return;
    }
    if (info.kind == Element::Kind::Ghost) {
        lines = nameLines(ghostTitle(info.ghostRole), width);
        info.nameLineCount = int(lines.size());
    } else {
        auto* person = dynamic_cast<PersonContextViewPerson*>(element);
        QString name = person ? person->personFullName() : QString();
        // A name of nothing but spaces counts as missing too.
        if (name.trimmed().isEmpty()) name = text("_TreeView_Unnamed");
        lines = nameLines(name, width);
        info.nameLineCount = int(lines.size());
        const BaseObject* object = nullptr;
        if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(element)) object = local->person();
        if (info.familySearch) lines.append(text("_TreeView_FamilySearchPerson"));
        if (info.kind == Element::Kind::Duplicate) lines.append(text("_TreeView_ShownElsewhere"));
        // Placeholders and FamilySearch roots have no local person here, so they show neither
        // dates nor kinship.
        if (object) {
            const QFontMetricsF& metrics = smallMetrics();
            if (showBirthDates_) {
                const QString date = PersonDates::birthDate(object);
                // A missing date still adds an empty line. The death date thus stays on its own
                // row, and dates line up from box to box.
                lines.append(date.isEmpty() ? QString() : metrics.elidedText(QStringLiteral("* ") + date, Qt::ElideRight, width));
            }
            if (showDeathDates_) {
                const QString date = PersonDates::deathDate(object);
                lines.append(date.isEmpty() ? QString() : metrics.elidedText(QStringLiteral("† ") + date, Qt::ElideRight, width));
            }
            if (showKinships_) {
                // A temporary element with just the two values kinship reads.
                Element e;
                e.level = info.level;
                e.relation = info.relation;
                lines.append(metrics.elidedText(kinship(e, info.female), Qt::ElideRight, width));
            }
        }
    }
    info.lines = lines;
    info.staticLines.clear();
    info.staticLines.reserve(size_t(lines.size()));
    info.lineWidths.clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Capped at the text width, since the value is used to centre the line and must not push
        // its start out of the box.
        info.lineWidths.push_back(std::min(width, (i < info.nameLineCount ? nameMetrics() : smallMetrics()).horizontalAdvance(line)));
        QStaticText staticText(line);
        // Qt would otherwise guess the format, and a name with angle brackets could be read as
        // markup.
        staticText.setTextFormat(Qt::PlainText);
        staticText.setPerformanceHint(QStaticText::AggressiveCaching);
        info.staticLines.push_back(std::move(staticText));
    }
}

QStringList PersonContextView::textLinesForElement(const PersonContextViewElement* element) const
{
    const int index = indexOf(element);
    if (index < 0) return {};
    QStringList lines = info_[size_t(index)].lines;
    // The empty lines hold rows open in the box; a caller asking for the text has no use for them.
    lines.removeAll(QString());
    return lines;
}

int PersonContextView::indexOf(const PersonContextViewElement* element) const
{
    // Compares identities, so an element that a relayout has replaced gives -1 even if its person
    // is still shown.
    for (qsizetype i = 0; i < elements_.size(); ++i)
        if (elements_[i].get() == element) return int(i);
    return -1;
}

// ---------------------------------------------------------------- observation

void PersonContextView::observeContext(Platform::ManagedObjectContext* context)
{
    // A new root in the same context keeps the observers already in place.
    if (context == context_.data() && contextObserverToken_) return;
    // Must come before context_ changes, because the person observer has to be removed from the
    // context it was added to.
    stopObservingContext();
    context_ = context;
    if (!context) return;
    contextObserverToken_ = Platform::NotificationCenter::defaultCenter().addObserver(
        this, Platform::ManagedObjectContextObjectsDidChangeNotification, QVariant::fromValue<QObject*>(context),
        [this](const Platform::Notification& notification) { contextDidChange(notification.userInfo); });
    // The context reports a person it has not saved yet only as inserted, not
    // each time it changes afterwards; what a box shows is watched by key, so
    // a person named in a quick editor right after a ghost made it follows too.
    personObserverToken_ = context->addEntityObserver(
        this, QStringLiteral("Person"), personBoxKeys(), [this](const Platform::EntityChanges& changes) {
            shownPersonsDidChange(changes.objects, changes.allObjects);
        });
}

void PersonContextView::stopObservingContext()
{
    if (contextObserverToken_) Platform::NotificationCenter::defaultCenter().removeObserver(contextObserverToken_);
    contextObserverToken_ = 0;
    // The observer lives in the context, so there is nothing to remove it from once context_ is
    // empty.
    if (personObserverToken_ && context_) context_->removeEntityObserver(personObserverToken_);
    personObserverToken_ = 0;
}

void PersonContextView::shownPersonsDidChange(const QList<ManagedObjectRef>& persons, bool allPersons)
{
    if (!rootObject_) return;
    // When the context reports all persons as changed, the list need not be searched.
    bool shown = allPersons;
    for (qsizetype i = 0; !shown && i < persons.size(); ++i)
        shown = personContextViewPersonForPerson(dynamic_cast<const Person*>(persons[i].get())) != nullptr;
    if (shown) scheduleUpdate();
}

void PersonContextView::contextDidChange(const QVariantMap& userInfo)
{
    if (!rootObject_) return;
    bool relevant = false;
    QSet<const ManagedObject*> updated;
    // The loop goes on after a relevant entity is found, because the set of changed objects is
    // needed in full for the pictures below.
    for (const QString& key : {Platform::InsertedObjectsKey, Platform::UpdatedObjectsKey, Platform::DeletedObjectsKey})
        for (const QVariant& value : userInfo.value(key).toList()) {
            auto* object = Platform::objectFromVariant<ManagedObject>(value);
            if (!object) continue;
            updated.insert(object);
            if (!relevant && object->entity() && isRelevantEntity(object->entity()->name())) relevant = true;
        }
    if (!relevant) return;
    // Pictures of changed persons are read again.
    for (size_t i = 0; i < info_.size(); ++i)
        if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(elements_[qsizetype(i)].get()))
            if (updated.contains(local->person())) info_[i].pictureLoaded = false;
    // The update does not depend on a shown person being among the changes: a new relative has no
    // box yet but still changes the tree.
    scheduleUpdate();
}

void PersonContextView::scheduleUpdate()
{
    // A burst of changes ends in one update: the first call sets the flag, and the rest return
    // until the update has run.
    if (updateScheduled_) return;
    updateScheduled_ = true;
    // With a delay of 0 the layout waits for the run loop, so it is not computed in the middle of
    // the change being reported.
    Platform::RunLoop::main().performAfterDelay(this, 0, [this] {
        updateScheduled_ = false;
        // The root may have been given up between scheduling and running.
        if (!rootObject_) return;
        if (rootObject_->isDeleted() || !rootObject_->managedObjectContext()) {
            // A deleted root, or one that left its context, leaves an empty view. The cast selects
            // the overload for persons.
            generateForRootPerson(static_cast<Person*>(nullptr));
            return;
        }
        relayout(true);
        setNeedsDisplay(true);
        // setOrigin reports a scroll only when the origin moves. Here boxes may have moved around
        // an unmoved root, and the delegate has to hear of that too.
        if (delegate_) delegate_->personContextViewDidScroll();
    });
}

// ---------------------------------------------------------------- settings

template <class T>
void PersonContextView::changeLayoutSetting(T& setting, T value)
{
    // An unchanged value costs no layout. Callers pass values already limited, so asking twice for
    // a width of 40 stores 60 once and then does nothing.
    if (value == setting) return;
    setting = value;
    relayout(true);
    setNeedsDisplay(true);
}

void PersonContextView::setMaxParentLevel(int levels) { changeLayoutSetting(options_.maxParentLevel, std::max(0, levels)); }
void PersonContextView::setMaxChildLevel(int levels) { changeLayoutSetting(options_.maxChildLevel, std::max(0, levels)); }
void PersonContextView::setPersonYSpacing(double spacing) { changeLayoutSetting(options_.personYSpacing, std::max(20.0, spacing)); }
// The minimum of 60 leaves 48 units for text and picture after the padding.
void PersonContextView::setPersonXWidth(double width) { changeLayoutSetting(options_.personXWidth, std::max(60.0, width)); }
// The four show flags take effect through the box height, so each of them moves whole rows and
// needs a layout, not just a repaint.
void PersonContextView::setShowPersonPictures(bool show) { changeLayoutSetting(showPictures_, show); }
void PersonContextView::setShowPersonBirthDates(bool show) { changeLayoutSetting(showBirthDates_, show); }
void PersonContextView::setShowPersonDeathDates(bool show) { changeLayoutSetting(showDeathDates_, show); }
void PersonContextView::setShowPersonKinships(bool show) { changeLayoutSetting(showKinships_, show); }

void PersonContextView::setColoringMode(int mode)
{
    // Colours are chosen while painting, so no layout is needed. The clamp relies on ColoringNone
    // being the highest mode.
    coloringMode_ = std::clamp(mode, 0, int(ColoringNone));
    setNeedsDisplay(true);
}

void PersonContextView::setGenerationBandMode(int mode)
{
    generationBandMode_ = std::clamp(mode, 0, int(GenerationBandsLabelled));
    setNeedsDisplay(true);
}

void PersonContextView::setExtentTreeWithFamilySearchIfAvailable(bool extend)
{
    if (extend == extendWithFamilySearch_) return;
    extendWithFamilySearch_ = extend;
    checkAndAllocateFamilySearchInterface();
}

void PersonContextView::setZoomScale(double scale)
{
    // The clamp below would let a NaN through, and every position derived from the zoom would be
    // lost.
    if (!std::isfinite(scale)) return;
    scale = std::clamp(scale, minimumZoomScale, maximumZoomScale);
    if (scale == zoom_) return;
    // The tree point at the view's centre stays there.
    const QPointF centre = bounds().center();
    // Solves the mapping for the tree point at the centre. With the centre at 400, origin 100 and
    // zoom 1 that is 300; at zoom 2 the origin becomes 400 - 600 = -200, and the point is at 400
    // again.
    const QPointF treePoint = (centre - origin_) / zoom_;
    zoom_ = scale;
    setOrigin(centre - treePoint * zoom_, false);
    // Needed beside the repaint in setOrigin, which does nothing when the origin happens to stay
    // the same.
    setNeedsDisplay(true);
}

// While this is set, pictures are scaled without smoothing to keep zooming fluent. The end of the
// change repaints them smoothly, so the two calls have to be paired.
void PersonContextView::willBeginChangingZoom() { changingZoom_ = true; }

void PersonContextView::didEndChangingZoom()
{
    changingZoom_ = false;
    setNeedsDisplay(true);
}

// ---------------------------------------------------------------- scrolling

QRectF PersonContextView::viewRectForTreeRect(const QRectF& rect) const
{
    return QRectF(origin_ + rect.topLeft() * zoom_, rect.size() * zoom_);
}

QRectF PersonContextView::treeRectForViewRect(const QRectF& rect) const
{
    // The inverse of viewRectForTreeRect: the origin is taken off first, then the zoom divided
    // out.
    return QRectF((rect.topLeft() - origin_) / zoom_, rect.size() / zoom_);
}

void PersonContextView::setOrigin(const QPointF& origin, bool userAction)
{
    // Every move of the tree passes through here, which makes it the one place for the repaint and
    // the scroll messages. An unchanged origin stays silent.
    if (origin == origin_) return;
    origin_ = origin;
    setNeedsDisplay(true);
    if (!delegate_) return;
    // A move by the user is announced as such first, then reported like any other.
    if (userAction) delegate_->personContextViewDidScrollDueToUserAction(true);
    delegate_->personContextViewDidScroll();
}

void PersonContextView::scrollTreeBy(const QPointF& delta, bool userAction) { setOrigin(origin_ + delta, userAction); }

void PersonContextView::centerOnTreeRect(const QRectF& rect)
{
    const QRectF inView = viewRectForTreeRect(rect);
    setOrigin(origin_ + (bounds().center() - inView.center()), false);
}

void PersonContextView::bringTreeIntoSight()
{
    if (!root_ || treeBounds_.isEmpty()) return;
    const QRectF area = bounds().adjusted(sightMargin, sightMargin, -sightMargin, -sightMargin);
    // A view narrower or lower than its two margins has no room to arrange the tree in.
    if (area.isEmpty()) return;
    const QRectF tree = viewRectForTreeRect(treeBounds_);
    const QRectF root = viewRectForTreeRect(root_->frame_);
    // Along one axis: a tree that fits moves just far enough to be wholly
    // seen; a larger one leaves no empty margin on one side while it runs
    // out on the other, and keeps the root in sight.
    auto shift = [](double lo, double hi, double rootLo, double rootHi, double areaLo, double areaHi) {
        double d = 0;
        // With the area from 10 to 490, a tree from 470 to 600 fits and moves by -110, so that it
        // ends at 490. One already inside stays where it is.
        if (hi - lo <= areaHi - areaLo) {
            if (lo < areaLo) d = areaLo - lo;
            else if (hi > areaHi) d = areaHi - hi;
            return d;
        }
        // The tree is larger than the area. One from -300 to 400 moves by 90, which closes the gap
        // at the far end while the other end stays outside.
        if (lo > areaLo) d = areaLo - lo;
        else if (hi < areaHi) d = areaHi - hi;
        // Checked last, so keeping the root in sight wins over closing the gap.
        if (rootLo + d < areaLo) d = areaLo - rootLo;
        else if (rootHi + d > areaHi) d = areaHi - rootHi;
        return d;
    };
    const QPointF delta(shift(tree.left(), tree.right(), root.left(), root.right(), area.left(), area.right()),
                        shift(tree.top(), tree.bottom(), root.top(), root.bottom(), area.top(), area.bottom()));
    if (!delta.isNull()) setOrigin(origin_ + delta, false);
}

void PersonContextView::centerViewOnPersonIfPersonIsNotVisible(PersonContextViewElement* element)
{
    // Elements of another view, or of a tree already dropped, are ignored, since their frames mean
    // nothing here.
    if (!element || element->personContextView() != this) return;
    // A box that is partly cut off counts as not visible.
    if (!bounds().contains(element->frameInView())) centerOnTreeRect(element->frame_);
}

void PersonContextView::centerViewIfNoPersonIsVisible()
{
    if (!root_) return;
    // Here a person seen in part is enough to leave the view alone. Ghosts, placeholders and
    // family buttons do not count.
    for (size_t i = 0; i < info_.size(); ++i)
        if (info_[i].kind == Element::Kind::Person && bounds().intersects(elements_[qsizetype(i)]->frameInView())) return;
    centerOnTreeRect(root_->frame_);
}

// Ghosts need both: a place in the current layout and the delegate's consent at this moment.
// Painting and hit testing ask here, so they agree.
bool PersonContextView::ghostsVisible() const { return ghostsLaidOut_ && delegate_ && delegate_->shouldShowGhostPersons(); }

void PersonContextView::removeGhostPersonsIfNecessary()
{
    // The ghosts stay in the lists and are merely passed over from now on. Removing them for real
    // would move the other boxes.
    if (!ghostsVisible()) {
        if (hovered_ && dynamic_cast<PersonContextViewGhostPerson*>(hovered_.get())) hovered_ = nullptr;
        setNeedsDisplay(true);
    }
}

// Half of the growth goes to each side: a view that widens from 800 to 1000 moves its tree 100 to
// the right.
void PersonContextView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    Platform::View::resizeSubviewsWithOldSize(oldSize);
    // The centre of the tree stays in the centre of the view.
    setOrigin(origin_ + QPointF((bounds().width() - oldSize.width()) / 2, (bounds().height() - oldSize.height()) / 2), false);
    layoutOverlay();
}

// ---------------------------------------------------------------- FamilySearch

void PersonContextView::checkAndAllocateFamilySearchInterface()
{
    // The interface exists only while there is a logged-in coordinator and the extension is
    // switched on. The state is read just at this call, so it has to be called again after a login
    // or logout.
    FamilySearchCoordinator* coordinator = delegate_ ? delegate_->familySearchCoordinator() : nullptr;
    const bool wanted = coordinator && coordinator->isLoggedIn() && extendWithFamilySearch_;
    if (!wanted) {
        familySearch_.reset();
    } else if (!familySearch_ || familySearch_->coordinator() != coordinator) {
        // A different coordinator gets a new interface, and the entries cached for the old one go
        // with it.
        familySearch_ = std::make_unique<PersonContextViewFamilySearchInterface>(coordinator);
    }
}

// ---------------------------------------------------------------- overlay

void PersonContextView::setOverlayLayer(const Ref<Platform::Layer>& layer)
{
    if (layer == overlay_) return;
    if (overlay_) overlay_->removeFromSuperlayer();
    overlay_ = layer;
    if (!overlay_) {
        // The hosting view is kept for the next overlay and only hidden meanwhile.
        if (overlayView_) overlayView_->setHidden(true);
        return;
    }
    if (!overlayView_) {
        // Made when the first overlay arrives, so a tree without one carries no extra view.
        overlayView_ = new BaseCALayerNSView(bounds());
        overlayView_->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        addSubview(overlayView_);
    }
    overlayView_->setHidden(false);
    overlayView_->hostLayer()->addSublayer(overlay_.get());
    layoutOverlay();
    setNeedsDisplay(true);
}

void PersonContextView::layoutOverlay()
{
    if (!overlayView_ || !overlay_) return;
    overlayView_->setFrame(bounds());
    // The layer lies inside the hosting view, so its frame starts at zero and takes only the size
    // from the bounds.
    overlay_->setFrame(QRectF(QPointF(), bounds().size()));
}

// ---------------------------------------------------------------- hit testing

QRectF PersonContextView::editButtonRectInTree(int index) const
{
    // Upper right corner of the box, 3 units inside. In tree space it scales with the box, and
    // drawing and hit testing share it.
    const QRectF f = elements_[index]->frame_;
    return QRectF(f.right() - editButtonSize - 3, f.top() + 3, editButtonSize, editButtonSize);
}

QRectF PersonContextView::familyButtonFrameInView(int index) const
{
    if (index < 0 || size_t(index) >= info_.size() || info_[size_t(index)].kind != Element::Kind::Family) return {};
    const QPointF centre = origin_ + info_[size_t(index)].junction * zoom_;
    // In view units the radius is 7 at zoom 1 and stays at 4.9 from zoom 0.7 downwards.
    // drawElement arrives at the same size from tree space, and the two have to be changed
    // together.
    const double r = familyButtonRadius * std::max(zoom_, 0.7);
    return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

int PersonContextView::indexAtPoint(const QPointF& point, bool* onEditButton) const
{
    *onEditButton = false;
    const bool ghosts = ghostsVisible();
    // Family buttons lie over lines only, so they come first.
    for (size_t i = 0; i < info_.size(); ++i)
        if (info_[i].kind == Element::Kind::Family && familyButtonFrameInView(int(i)).adjusted(-2, -2, 2, 2).contains(point)) {
            *onEditButton = true;
            return int(i);
        }
    // Boxes are tested in tree space, which saves converting each frame to the view.
    const QPointF treePoint = (point - origin_) / zoom_;
    for (size_t i = 0; i < info_.size(); ++i) {
        const ElementInfo& info = info_[i];
        if (info.kind == Element::Kind::Family) continue;
        // A hidden ghost does not catch the mouse; whatever is behind it can.
        if (info.kind == Element::Kind::Ghost && !ghosts) continue;
        if (!elements_[qsizetype(i)]->frame_.contains(treePoint)) continue;
        // Placeholders and ghosts have no edit button, so for them the flag stays false.
        if (info.kind == Element::Kind::Person || info.familySearch)
            *onEditButton = editButtonRectInTree(int(i)).contains(treePoint);
        return int(i);
    }
    return -1;
}

QRectF PersonContextView::editButtonFrameForElement(const PersonContextViewElement* element) const
{
    const int index = indexOf(element);
    if (index < 0) return {};
    const ElementInfo& info = info_[size_t(index)];
    // A family's button rectangle is already in view coordinates, whereas a person's still has to
    // be converted.
    if (info.kind == Element::Kind::Family) return familyButtonFrameInView(index);
    if (info.kind == Element::Kind::Person || info.familySearch) return viewRectForTreeRect(editButtonRectInTree(index));
    return {};
}

PersonContextViewElement* PersonContextView::elementAtPoint(const QPointF& point) const
{
    bool onButton = false;
    const int index = indexAtPoint(point, &onButton);
    return index < 0 ? nullptr : elements_[index].get();
}

// ---------------------------------------------------------------- events

void PersonContextView::updateTrackingAreas()
{
    // The old area goes first, so that two of them never report the same movement.
    if (trackingArea_) removeTrackingArea(trackingArea_);
    trackingArea_ = Platform::TrackingArea::create(
        bounds(), Platform::TrackingMouseEnteredAndExited | Platform::TrackingMouseMoved | Platform::TrackingActiveAlways |
                      Platform::TrackingInVisibleRect,
        this);
    addTrackingArea(trackingArea_);
    Platform::View::updateTrackingAreas();
}

void PersonContextView::setHovered(PersonContextViewElement* element, bool onEditButton)
{
    // The mouse moves far more often than the hover changes; without this test each move would
    // repaint the tree.
    if (element == hovered_.get() && onEditButton == hoveredEditButton_) return;
    hovered_ = element;
    hoveredEditButton_ = onEditButton;
    setNeedsDisplay(true);
}

void PersonContextView::mouseMoved(const Platform::Event& event)
{
    // The event's location is in window coordinates, and a null source view stands for the window.
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    bool onButton = false;
    const int index = indexAtPoint(point, &onButton);
    setHovered(index < 0 ? nullptr : elements_[index].get(), onButton);
}

void PersonContextView::mouseExited(const Platform::Event& event)
{
    Q_UNUSED(event);
    setHovered(nullptr, false);
}

PersonContextViewElement* PersonContextView::elementOfLastClick() const
{
    // A clicked person is remembered by its object, because its box may have been replaced by a
    // re-root; it is looked up in the present tree. Anything else counts only while its element
    // still belongs to this view.
    if (lastClickedPerson_) return personContextViewPersonForPerson(static_cast<const Person*>(lastClickedPerson_.get()));
    return lastClicked_ && lastClicked_->personContextView() == this ? lastClicked_.get() : nullptr;
}

void PersonContextView::mouseDown(const Platform::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    bool onButton = false;
    const int index = indexAtPoint(point, &onButton);
    pressed_ = index < 0 ? nullptr : elements_[index].get();
    pressedEditButton_ = onButton;
    pressClickCount_ = event.clickCount();
    // The second click of a double click belongs to what the first one hit,
    // also when that click re-rooted the tree and moved its box.
    if (pressClickCount_ >= 2) {
        if (PersonContextViewElement* first = elementOfLastClick()) {
            pressed_ = first;
            // The second click counts as one on the box, even if the pointer now happens to be
            // over some edit button.
            pressedEditButton_ = false;
        }
    } else {
        // A new first click forgets the old one, also when it hits empty space.
        lastClicked_ = nullptr;
        lastClickedPerson_ = nullptr;
    }
    pressPoint_ = lastDragPoint_ = point;
    dragged_ = false;
}

void PersonContextView::mouseDragged(const Platform::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    // Small tremors of the hand do not turn a click into a drag. Once the threshold is passed the
    // test no longer applies, so dragging back to the start still counts as dragging.
    if (!dragged_ && QLineF(point, pressPoint_).length() < dragThreshold) return;
    dragged_ = true;
    // The first step measures from the press point, so the distance held back by the threshold is
    // made up and the tree does not lag behind the pointer.
    scrollTreeBy(point - lastDragPoint_, true);
    lastDragPoint_ = point;
}

void PersonContextView::mouseUp(const Platform::Event& event)
{
    Q_UNUSED(event);
    // A reference of its own keeps the element alive while the delegate works, which may well
    // replace the whole tree.
    const Ref<PersonContextViewElement> element = pressed_;
    pressed_ = nullptr;
    if (dragged_ || !element || !delegate_ || element->personContextView() != this) return;
    const bool doubleClick = pressClickCount_ >= 2;
    if (!doubleClick) {
        // Noted before the delegate is called: a click that re-roots the tree has to be known by
        // the time the second click arrives.
        lastClicked_ = element;
        if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(element.get())) lastClickedPerson_ = ManagedObjectRef(local->person());
    }
    // Special kinds are tested before the general person at the end, because a placeholder is a
    // PersonContextViewPerson as well. A double click arrives as a single click first and then as
    // the double one, so handlers of both have to go together.
    if (auto* ghost = dynamic_cast<PersonContextViewGhostPerson*>(element.get())) {
        if (!doubleClick) delegate_->didClickOnGhost(ghost);
    } else if (auto* family = dynamic_cast<PersonContextViewFamilyConnection*>(element.get())) {
        if (doubleClick) delegate_->didDoubleClickOnFamilyConnection(family);
        else delegate_->didClickEditButtonForFamilyConnection(family);
    } else if (auto* placeholder = dynamic_cast<PersonContextViewDuplicatePlaceholderPerson*>(element.get())) {
        if (!doubleClick) delegate_->didClickOnPlaceholerPerson(placeholder);
    } else if (auto* person = dynamic_cast<PersonContextViewPerson*>(element.get())) {
        if (pressedEditButton_ && !doubleClick) delegate_->didClickEditButtonForPerson(person);
        else if (doubleClick) delegate_->didDoubleClickOnPerson(person);
        else delegate_->didClickOnPerson(person);
    }
}

void PersonContextView::rightMouseDown(const Platform::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    bool onButton = false;
    const int index = indexAtPoint(point, &onButton);
    if (index < 0 || !delegate_) return;
    // Placeholders pass the cast to person and are therefore excluded by name.
    if (auto* person = dynamic_cast<PersonContextViewPerson*>(elements_[index].get()))
        if (!dynamic_cast<PersonContextViewDuplicatePlaceholderPerson*>(person)) delegate_->didRightClickOnPerson(person);
}

void PersonContextView::scrollWheel(const Platform::Event& event)
{
    // The wheel moves the tree (content follows the fingers).
    const double factor = event.hasPreciseScrollingDeltas() ? 1.0 : 10.0;
    // Devices without precise deltas count in coarse steps, each worth 10 units: a delta of 3
    // moves the tree by 30.
    const QPointF delta(event.scrollingDeltaX() * factor, event.scrollingDeltaY() * factor);
    if (delta.isNull()) return;
    scrollTreeBy(delta, true);
}

void PersonContextView::keyDown(const Platform::Event& event)
{
    const quint16 key = event.keyCode();
    // The view deletes nothing itself but passes the wish on. The key is used up even when the
    // root is no local person.
    if (key == Platform::KeyCodeDelete || key == Platform::KeyCodeForwardDelete) {
        if (delegate_)
            if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(root_.get()))
                delegate_->personContextViewWantsToDeletePerson(this, local->person());
        return;
    }
    const double step = 40;
    switch (key) {
    // The arrows move the view over the tree, so the tree goes the other way: Left shifts it right
    // and uncovers what lies on the left.
    case Platform::KeyCodeLeftArrow: scrollTreeBy(QPointF(step, 0), true); return;
    case Platform::KeyCodeRightArrow: scrollTreeBy(QPointF(-step, 0), true); return;
    case Platform::KeyCodeUpArrow: scrollTreeBy(QPointF(0, step), true); return;
    case Platform::KeyCodeDownArrow: scrollTreeBy(QPointF(0, -step), true); return;
    case Platform::KeyCodeHome:
        if (root_) centerOnTreeRect(root_->frame_);
        return;
    default:
        Platform::View::keyDown(event);
    }
}

// ---------------------------------------------------------------- drawing

void PersonContextView::drawBackground(QPainter* painter, const QRectF& rect)
{
    const bool dark = delegate_ && delegate_->personContextViewBackgroundHasDarkBackgroundStyle();
    // The delegate's answer tells whether it has painted the background; if so, the gradient is
    // left out.
    if (delegate_ && delegate_->drawPersonContextViewBackground(this, bounds(), Platform::GraphicsContext::current())) {
        // drawn by the owner
    } else {
        // The gradient spans the whole view although only the given part is filled, so a partial
        // repaint fits the colours around it.
        QLinearGradient gradient(bounds().topLeft(), bounds().bottomLeft());
        gradient.setColorAt(0, dark ? QColor(112, 116, 122) : QColor(252, 252, 253));
        gradient.setColorAt(1, dark ? QColor(86, 90, 96) : QColor(236, 238, 241));
        painter->fillRect(rect, gradient);
    }
    Q_UNUSED(rect);
}

void PersonContextView::drawBands(QPainter* painter, const QRectF& visibleTree)
{
    if (generationBandMode_ == GenerationBandsNone || info_.empty() || !rootObject_) return;
    const bool dark = delegate_ && delegate_->personContextViewBackgroundHasDarkBackgroundStyle();
    const double H = options_.personHeight;
    const double rowStep = H + options_.personYSpacing;
    // Both start at 0, the root's level, and widen to the levels found.
    int minLevel = 0, maxLevel = 0;
    for (const ElementInfo& info : info_) {
        minLevel = std::min(minLevel, info.level);
        maxLevel = std::max(maxLevel, info.level);
    }
    // Rows sit at (level - minLevel) * rowStep in tree space.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setFont(nameFont());
    for (int level = minLevel; level <= maxLevel; ++level) {
        // A band reaches half a row gap above and below its boxes. With boxes 88 high and a gap of
        // 75 the rows are 163 apart, so the second band runs from 125.5 to 288.5 around boxes from
        // 163 to 251.
        const double top = (level - minLevel) * rowStep - options_.personYSpacing / 2;
        const QRectF band(visibleTree.left(), top, visibleTree.width(), rowStep);
        if (!band.intersects(visibleTree)) continue;
        if ((level - minLevel) % 2 == 0) painter->fillRect(band, dark ? QColor(255, 255, 255, 18) : QColor(40, 60, 90, 12));
        if (generationBandMode_ == GenerationBandsLabelled) {
            painter->setPen(dark ? QColor(255, 255, 255, 140) : QColor(60, 70, 85, 120));
            // Positive levels get a plus sign; negative ones bring their own sign, and the root's
            // row reads 0.
            const QString label = text("_TreeView_GenerationFormat").arg(level > 0 ? QStringLiteral("+%1").arg(level) : QString::number(level));
            painter->drawText(QRectF(visibleTree.left() + 8 / zoom_, top + 4, 200, 14), Qt::AlignLeft | Qt::AlignTop, label);
            painter->setPen(Qt::NoPen);
        }
    }
    painter->restore();
}

void PersonContextView::drawLinks(QPainter* painter, const QRectF& visibleTree)
{
    const bool dark = delegate_ && delegate_->personContextViewBackgroundHasDarkBackgroundStyle();
    const bool ghosts = ghostsVisible();
    // Sorting the lines by style lets each style be drawn with one pen in one call.
    std::vector<QLineF> byStyle[StyleCount];
    for (const Link& link : links_) {
        if (link.style == Ghost && !ghosts) continue;
        const QLineF& l = link.line;
        // An exactly upright or level line has a box without area, which intersects nothing in Qt.
        // Growing it by one unit gives it area and allows for the pen's width.
        const QRectF box = QRectF(l.p1(), l.p2()).normalized().adjusted(-1, -1, 1, 1);
        if (box.intersects(visibleTree)) byStyle[link.style].push_back(l);
    }
    const QColor lineColor = dark ? QColor(235, 237, 240) : QColor(92, 100, 112);
    for (int style = 0; style < StyleCount; ++style) {
        if (byStyle[style].empty()) continue;
        QPen pen(style == Ghost ? mix(lineColor, Qt::transparent, 0.5) : lineColor, 1.5);
        // A pen that is not cosmetic scales with the painter, so lines keep their proportion to
        // the boxes.
        pen.setCosmetic(false);
        switch (style) {
        case Adopted: pen.setStyle(Qt::DashLine); break;
        case Step: pen.setStyle(Qt::DotLine); break;
        case Foster: pen.setStyle(Qt::DashDotLine); break;
        case Ghost: pen.setStyle(Qt::DashLine); break;
        default: break;
        }
        painter->setPen(pen);
        painter->drawLines(byStyle[style].data(), int(byStyle[style].size()));
    }
}

QColor PersonContextView::boxColor(int index) const
{
    const ElementInfo& info = info_[size_t(index)];
    switch (coloringMode_) {
    case ColoringByGender:
        return info.female ? CommonColorsHelper::womanColor() : CommonColorsHelper::manColor();
    case ColoringByLine: {
        using R = Element::Relation;
        // Each relation is tested in turn, and the root is what remains for the last colour.
        if (info.relation == R::Ancestor) return QColor(196, 176, 232);
        if (info.relation == R::Descendant) return CommonColorsHelper::childColor();
        if (info.relation == R::Sibling) return QColor(246, 214, 160);
        if (info.relation == R::Partner) return QColor(214, 220, 228);
        return QColor(250, 232, 140);
    }
    case ColoringByGeneration: {
        // Generations lie 47 degrees apart on the colour wheel. A remainder keeps its sign in C++,
        // so 360 is added before the last one: level -1 gives -47 + 360 + 200 = 513, which is hue
        // 153; level 0 gives 200.
        const int hue = ((info.level * 47) % 360 + 360 + 200) % 360;
        return QColor::fromHsv(hue, 70, 240);
    }
    default:
        return QColor(232, 234, 238);
    }
}

// Pictures are read when a box is first painted, so boxes outside the view cost nothing. A
// placeholder shows the picture of its original.
const QImage& PersonContextView::pictureFor(int index)
{
    ElementInfo& info = info_[size_t(index)];
    if (info.pictureLoaded) return info.picture;
    info.pictureLoaded = true;
    info.picture = QImage();
    const PersonContextViewElement* element = elements_[index].get();
    const Person* person = nullptr;
    if (auto* local = dynamic_cast<const PersonContextViewLocalPerson*>(element)) person = local->person();
    if (auto* duplicate = dynamic_cast<const PersonContextViewDuplicatePlaceholderPerson*>(element))
        if (auto* local = dynamic_cast<const PersonContextViewLocalPerson*>(duplicate->placeholderForPerson())) person = local->person();
    // Twice the box's picture size, so that zooming in stays sharp.
    const QSize size(int(2 * (options_.personXWidth - 2 * boxPadding)), int(2 * pictureHeight));
    if (person) info.picture = MediaContainer::bestThumbnailImageWithSize(person, size);
    if (info.picture.isNull()) {
        // The silhouette of the gender, shared by every box of one kind.
        static QHash<QString, QImage> silhouettes;
        // Without a person only the stored gender can choose the silhouette. The table is keyed by
        // image name and shared by all views.
        const QString name = person ? person->defaultSmallPersonPicture() : Person::genderIconForGender(info.female ? 1 : 0);
        auto found = silhouettes.find(name);
        if (found == silhouettes.end()) found = silhouettes.insert(name, Platform::Images::imageNamed(name, QSizeF(2 * pictureHeight, 2 * pictureHeight)));
        info.picture = found.value();
    }
    // Converted once here, so that the painter need not convert the image at each repaint.
    if (!info.picture.isNull() && info.picture.format() != QImage::Format_ARGB32_Premultiplied)
        info.picture = info.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return info.picture;
}

// Expects a painter already shifted and scaled to tree space. The order of drawing is the order of
// stacking: glow, box, picture, text, edit button.
void PersonContextView::drawElement(QPainter* painter, int index)
{
    const ElementInfo& info = info_[size_t(index)];
    const PersonContextViewElement* element = elements_[index].get();
    const QRectF f = element->frame_;
    const bool isRoot = element == root_.get();
    const bool hovered = element == hovered_.get();
    const bool dark = delegate_ && delegate_->personContextViewBackgroundHasDarkBackgroundStyle();

    if (info.kind == Element::Kind::Family) {
        const QPointF c = info.junction;
        // Dividing by the zoom undoes the painter's scaling below 0.7: at zoom 0.5 the radius is
        // 9.8 tree units, or 4.9 on the screen, the same as the rectangle used for hits.
        const double r = familyButtonRadius * std::max(1.0, 0.7 / zoom_);
        painter->setPen(QPen(hovered ? QColor(40, 90, 170) : QColor(92, 100, 112), 1.2));
        painter->setBrush(hovered ? QColor(220, 232, 250) : QColor(255, 255, 255));
        painter->drawEllipse(c, r, r);
        // Two rings: a couple.
        painter->setBrush(Qt::NoBrush);
        const double ring = r * 0.38;
        painter->drawEllipse(QPointF(c.x() - ring * 0.55, c.y()), ring, ring);
        painter->drawEllipse(QPointF(c.x() + ring * 0.55, c.y()), ring, ring);
        return;
    }

    QColor fill = boxColor(index);
    QColor border = fill.darker(150);
    Qt::PenStyle borderStyle = Qt::SolidLine;
    double opacity = 1;
    if (info.kind == Element::Kind::Ghost) {
        fill = dark ? QColor(255, 255, 255, 40) : QColor(255, 255, 255, 150);
        border = dark ? QColor(255, 255, 255, 150) : QColor(120, 128, 140);
        borderStyle = Qt::DashLine;
    } else if (info.kind == Element::Kind::Duplicate) {
        // Pales the colour of the original's box: a channel of 100 becomes 185.
        fill = mix(fill, Qt::white, 0.55);
        borderStyle = Qt::DashLine;
        opacity = 0.85;
    } else if (info.familySearch) {
        fill = QColor(214, 232, 206);
        border = QColor(96, 140, 80);
    }
    // Comes after the kinds have chosen their borders, so that hovering shows on each of them.
    if (hovered) border = QColor(40, 90, 170);

    painter->setOpacity(opacity);
    QPen pen(border, isRoot ? 2.5 : (hovered ? 2.0 : 1.0));
    pen.setStyle(borderStyle);
    painter->setPen(pen);
    if (isRoot) {
        // A soft glow sets the root apart.
        painter->setBrush(QColor(255, 200, 60, 70));
        // The glow has no outline; the pen is taken off for it and put back for the box itself.
        painter->setPen(Qt::NoPen);
        painter->drawRoundedRect(f.adjusted(-4, -4, 4, 4), 9, 9);
        painter->setPen(pen);
    }
    painter->setBrush(fill);
    painter->drawRoundedRect(f, 6, 6);

    double y = f.top() + boxPadding;
    const double innerWidth = f.width() - 2 * boxPadding;
    if (info.kind == Element::Kind::Ghost) {
        // A plus over the title.
        const QPointF c(f.center().x(), f.top() + boxPadding + (showPictures_ ? pictureHeight / 2 : 8));
        painter->setPen(QPen(border, 2));
        painter->drawLine(QLineF(c.x() - 7, c.y(), c.x() + 7, c.y()));
        painter->drawLine(QLineF(c.x(), c.y() - 7, c.x(), c.y() + 7));
        y = showPictures_ ? f.top() + boxPadding + pictureHeight + pictureGap : c.y() + 12;
    } else if (showPictures_) {
        const QImage& picture = pictureFor(index);
        if (!picture.isNull()) {
            QSizeF size = picture.size();
            // Fits the picture into the space without distorting it: a square one of 88 becomes 44
            // by 44 in a box with the default width.
            size.scale(innerWidth, pictureHeight, Qt::KeepAspectRatio);
            const QRectF target(f.center().x() - size.width() / 2, y + (pictureHeight - size.height()) / 2, size.width(), size.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform, !changingZoom_);
            painter->drawImage(target, picture);
        }
        // The room is skipped even when there is no picture, so the text starts at the same height
        // in every box.
        y += pictureHeight + pictureGap;
    }

    // A ghost on a dark background is nearly see-through, so its text has to be light; the other
    // boxes are filled with light colours.
    const QColor textColor = info.kind == Element::Kind::Ghost && dark ? QColor(255, 255, 255, 220) : QColor(24, 28, 34);
    painter->setPen(textColor);
    painter->setFont(nameFont());
    for (size_t i = 0; i < info.staticLines.size(); ++i) {
        const bool nameLine = int(i) < info.nameLineCount;
        if (int(i) == info.nameLineCount) {
            painter->setFont(smallFont());
            painter->setPen(info.kind == Element::Kind::Duplicate ? QColor(80, 86, 96) : QColor(52, 58, 66));
            // Small lines start below two name rows even if the name took one. With pictures that
            // is 6 + 48 + 28 = 82 below the top, where a single name line would have ended at 68.
            y = std::max(y, f.top() + boxPadding + (showPictures_ ? pictureHeight + pictureGap : 0) + 2 * nameLineHeight);
        }
        const QStaticText& line = info.staticLines[i];
        painter->drawStaticText(QPointF(f.center().x() - info.lineWidths[i] / 2, y), line);
        y += nameLine ? nameLineHeight : smallLineHeight;
    }

    // The edit button: on the hovered box, and always on the root.
    if ((hovered || isRoot) && (info.kind == Element::Kind::Person || info.familySearch)) {
        const QRectF button = editButtonRectInTree(index);
        const bool hot = hovered && hoveredEditButton_;
        painter->setPen(QPen(hot ? QColor(40, 90, 170) : QColor(92, 100, 112), 1));
        painter->setBrush(hot ? QColor(220, 232, 250) : QColor(255, 255, 255, 230));
        painter->drawEllipse(button);
        // A pencil.
        const QPointF c = button.center();
        painter->setPen(QPen(hot ? QColor(40, 90, 170) : QColor(60, 66, 76), 2, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QLineF(c.x() - 3.5, c.y() + 3.5, c.x() + 3.5, c.y() - 3.5));
    }
    // The painter is shared by all elements, so the opacity of a placeholder must not carry over
    // to the next.
    painter->setOpacity(1);
}

void PersonContextView::drawRect(const QRectF& dirtyRect)
{
    Platform::GraphicsContext* context = Platform::GraphicsContext::current();
    if (!context) return;
    QPainter* painter = context->painter();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The background is painted before the transformation, because it belongs to the view and does
    // not scroll with the tree.
    drawBackground(painter, dirtyRect);

    if (!elements_.isEmpty()) {
        painter->save();
        // Shift first, then scale: a tree point lands at origin_ + point * zoom_, exactly as in
        // viewRectForTreeRect.
        painter->translate(origin_);
        painter->scale(zoom_, zoom_);
        // The part to repaint, taken back to tree space, decides what is drawn at all. The 2 units
        // of slack cover pens and rounding at its edge.
        const QRectF visibleTree = treeRectForViewRect(dirtyRect.intersected(bounds())).adjusted(-2, -2, 2, 2);
        drawBands(painter, visibleTree);
        // Lines come before the boxes, which then cover their ends.
        drawLinks(painter, visibleTree);
        const bool ghosts = ghostsVisible();
        for (size_t i = 0; i < info_.size(); ++i) {
            const ElementInfo& info = info_[i];
            if (info.kind == Element::Kind::Ghost && !ghosts) continue;
            // The root's glow reaches 4 units beyond the frame, and a box just outside the
            // repainted part may still show it.
            QRectF area = elements_[qsizetype(i)]->frame_.adjusted(-5, -5, 5, 5);
            // The family's button can lie well away from its frame, as under a bracket, so the
            // test uses the junction.
            if (info.kind == Element::Kind::Family) area = QRectF(info.junction - QPointF(12, 12), QSizeF(24, 24));
            if (area.intersects(visibleTree)) drawElement(painter, int(i));
        }
        painter->restore();
    }

    // Drawn last and in view coordinates, so the shadow lies over the tree and stays at the edge
    // while the tree scrolls.
    if (delegate_ && delegate_->personContextViewBackgroundHasShadowOnLeftSide()) {
        QLinearGradient shadow(bounds().topLeft(), bounds().topLeft() + QPointF(10, 0));
        shadow.setColorAt(0, QColor(0, 0, 0, 70));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        painter->fillRect(QRectF(bounds().topLeft(), QSizeF(10, bounds().height())), shadow);
    }
    painter->restore();
}

#include "moc_PersonContextView.cpp"
