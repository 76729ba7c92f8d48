/*
 * Shows a person's parents as rows of tiles, one row per family in which the person is a child,
 * with an add tile wherever a parent is missing. Tiles and menu items carry their family, role or
 * person as variant data and name their action by a string; the action methods read that data back
 * from the sender and change the store inside an undo grouping. They leave the tiles alone
 * afterwards: initWithEditSheetView starts observing the person's families, and a reported change
 * replaces the whole bar. Layout works on the two parallel tile lists that buildContentViews
 * fills, so the building has to come first.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_ParentsBorderBarView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/FunctionPanes/Edit/BorderBarViewButtons.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/ViewAnimation.h"

#include <cmath>

namespace EditPersonSheetPane_ParentsBorderBarViewDetail {

using Platform::ManagedObjectRef;

// Keys of the data maps carried by add tiles and by the menu items of parent tiles. An add tile's
// map holds a role and perhaps a family; a parent's menu items hold a person and a family.
const QString FamilyKey = QStringLiteral("family");
const QString RoleKey = QStringLiteral("role");
const QString PersonKey = QStringLiteral("person");
// The role values double as the family's own property keys: addNewParent passes them to
// objectForKey and setObjectForKey. Changing their text would therefore break the storing of
// parents, not just the lookup in the maps.
const QString ManRole = QStringLiteral("man");
const QString WomanRole = QStringLiteral("woman");
// Keys of the map that travels with the duplicate question, from
// checkForDuplicateFamiliesWithEditedFamily to mergeFamiliesDidEnd. The edited family is the one
// that goes in a merge, the preexisting one stays.
const QString EditedFamilyKey = QStringLiteral("editedFamily");
const QString PreexistingFamilyKey = QStringLiteral("preexistingFamily");

QString text(const QString& key)
{
    return Platform::localizedString(key, EditPersonSheetPane_ParentsBorderBarView::StringsTable);
}

QString coreCommon(const QString& key)
{
    return Platform::localizedString(key, QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// The smallest rectangle on whole points that holds rect.
QRectF integralRect(const QRectF& rect)
{
    // Rounds the near edges down and the far edges up, then derives the size from the rounded
    // edges. With x 10.4 and width 50.3 the right edge is 60.7, so the result runs from 10 to 61
    // and is 51 wide; rounding the width by itself could cut off the far edge.
    const qreal left = std::floor(rect.left());
    const qreal top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

// False for null, for a deleted object and for one that has no context. Callers rely on the last
// part: after a true result they dereference managedObjectContext() without another test.
bool isLive(const Platform::ManagedObject* object)
{
    return object && !object->isDeleted() && object->managedObjectContext();
}

// Null when the reference is empty or holds something other than a Person, so one test covers both
// cases.
Person* personOf(const ManagedObjectRef& object) { return dynamic_cast<Person*>(object.get()); }

// What an action's sender carries: an add tile's user info, a menu item's represented object.
QVariant dataOfSender(QObject* sender)
{
    // The two casts exclude each other in practice: a tile hands over its user info, a menu item
    // its represented object. Other senders give an invalid variant, which turns into an empty map
    // in addNewParent and so means "no family given".
    if (auto* subView = qobject_cast<BasePersonConnectionBorderBarViewSubView*>(sender)) return subView->userInfo();
    if (auto* item = qobject_cast<Platform::MenuItem*>(sender)) return item->representedObject();
    return {};
}

// Unlike dataOfSender, this accepts menu items only; a tile as sender yields an invalid variant.
QVariant representedObjectOf(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    return item ? item->representedObject() : QVariant();
}

// A family that is no longer live is reported as null, just like a missing entry, so callers need
// a single null test. The key defaults to the one used by tiles and menus; the merge passes its
// own two keys.
Family* familyIn(const QVariantMap& data, const QString& key = FamilyKey)
{
    Family* family = Platform::objectFromVariant<Family>(data.value(key));
    return isLive(family) ? family : nullptr;
}

// The action is a method name with a trailing colon, to be found on target. Without a represented
// object the item carries an invalid variant, which the adding actions take as "choose the family
// yourself".
Platform::MenuItem* addItem(Platform::Menu* menu, const QString& title, const QString& action, QObject* target,
                            const QVariant& representedObject = QVariant())
{
    Platform::MenuItem* item = menu->addItemWithTitle(title, action);
    item->setTarget(target);
    item->setRepresentedObject(representedObject);
    return item;
}

// A new person in the context, female on request.
Person* newPerson(Platform::ManagedObjectContext& context, bool female)
{
    auto* person = dynamic_cast<Person*>(ContextAdditions::createNewPerson(context).get());
    if (person && female) person->setIsFemale(true);
    return person;
}

// The child is added at once, so the new family already belongs to the person when the caller sets
// a parent in it. Returns null if no family could be created. Callers open the undo grouping.
Family* newFamilyWithChild(Platform::ManagedObjectContext& context, Person* child)
{
    auto* family = dynamic_cast<Family*>(ContextAdditions::createNewFamily(context).get());
    if (family) family->addChildToFamily(child);
    return family;
}

} // namespace EditPersonSheetPane_ParentsBorderBarViewDetail

namespace ParentsBarDetail = EditPersonSheetPane_ParentsBorderBarViewDetail;

// Observes the person's full name because the add tiles' labels may contain it. The families are
// not observed yet; that starts in initWithEditSheetView. A null person is accepted and leaves the
// token unset.
EditPersonSheetPane_ParentsBorderBarView::EditPersonSheetPane_ParentsBorderBarView(EditPersonSheetPane* pane,
                                                                                   Person* person)
    : editPersonSheetPane_(pane)
    , person_(person)
{
    setBottomSpacing(2);
    if (person_)
        fullNameToken_ = person_->addObserver(this, QStringLiteral("fullName"), Platform::KeyValueObservingOptionNew,
                                              [this](Platform::KeyValueCoding*, const QString&,
                                                     const Platform::KeyValueChange& change) {
                                                  // A prior notification arrives before the value
                                                  // changes, when fullName() would still give the old
                                                  // name, so it is skipped.
                                                  if (!change.isPrior) updatePlaceholderLabels();
                                              });
}

// The observer's callback captures this, so it has to be removed before the bar goes away;
// otherwise a later change of name would call into a destroyed object.
EditPersonSheetPane_ParentsBorderBarView::~EditPersonSheetPane_ParentsBorderBarView()
{
    if (person_ && fullNameToken_) person_->removeObserver(fullNameToken_);
}

// The base is set up first, then the observation of the person's families starts. Its reports
// arrive in observedPersonFamilyDidChange.
void EditPersonSheetPane_ParentsBorderBarView::initWithEditSheetView(EditSheetView* editSheetView)
{
    PersonConnectionBorderBarView::initWithEditSheetView(editSheetView);
    observeAllFamiliesOfPersonForChanges(person_.get());
}

// --- building ---------------------------------------------------------------------

PlaceholderPersonConnectionBorderBarViewSubView* EditPersonSheetPane_ParentsBorderBarView::makePlaceholder(ParentRole role,
                                                                                                           Family* family)
{
    // Creates the tile that stands in for a missing parent. A null family means the person has no
    // family yet as a child; the map then lacks the family key, and the action that is run has to
    // find or create one.
    auto* placeholder = new PlaceholderPersonConnectionBorderBarViewSubView(this);
    placeholder->setTarget(this);
    placeholder->setAction(role == ParentRole::Father ? QStringLiteral("addNewFather:") : QStringLiteral("addNewMother:"));
    QVariantMap userInfo{{ParentsBarDetail::RoleKey, role == ParentRole::Father ? ParentsBarDetail::ManRole : ParentsBarDetail::WomanRole}};
    if (family) userInfo.insert(ParentsBarDetail::FamilyKey, Platform::toVariant(family));
    // The user info must be set before the actions menu is built, because
    // actionsMenuForPlaceholder reads the role and the family back from the tile.
    placeholder->setUserInfo(userInfo);
    // Just a first text for the mother's tile. buildContentViews ends with
    // updatePlaceholderLabels, which sets the final text on the add tiles of both roles.
    if (role == ParentRole::Mother) placeholder->setText(ParentsBarDetail::text(QStringLiteral("_EditPersonSheetPane_ParentsBorderBarView_AddMother")));
    placeholder->setActionsMenu(actionsMenuForPlaceholder(placeholder));
    addPersonConnectionBorderBarSubView(placeholder);
    return placeholder;
}

// The tile's click jumps to the parent, while its menu also needs the family, since one person can
// be a parent in several of the rows.
PersonConnectionBorderBarViewSubView* EditPersonSheetPane_ParentsBorderBarView::makeParentTile(Person* parent, Family* family)
{
    auto* tile = new PersonConnectionBorderBarViewSubView(parent, PersonConnectionBorderBarViewSubView::RoleParent, this);
    addPersonConnectionBorderBarSubView(tile);
    tile->setTarget(this);
    tile->setAction(QStringLiteral("jumpToParent:"));
    tile->setActionsMenu(actionsMenuForPerson(parent, family));
    return tile;
}

// Fills the bar from the person's families. The father and mother lists grow together, one entry
// each per family, so the same index in both is one row; layoutSubviewsForWidth depends on that
// pairing.
void EditPersonSheetPane_ParentsBorderBarView::buildContentViews()
{
    PersonConnectionBorderBarView::buildContentViews();
    auto* bottomToTop = new ConnectionPersonConnectionBorderBarViewSubView(this);
    addPersonConnectionBorderBarSubView(bottomToTop);
    bottomToTopConnection_ = bottomToTop;
    auto* fatherToMother = new ConnectionPersonConnectionBorderBarViewSubView(this);
    addPersonConnectionBorderBarSubView(fatherToMother);
    fatherToMotherConnection_ = fatherToMother;

    // Tiles of an earlier build are taken out of the bar before the lists are cleared, as the
    // lists are what this method finds them by.
    for (BasePersonConnectionBorderBarViewSubView* subView : fatherSubViews_ + motherSubViews_)
        removePersonConnectionBorderBarSubView(subView);
    fatherSubViews_.clear();
    motherSubViews_.clear();
    families_.clear();

    bool hasParent = false;
    const QList<FamilyRef> families = person_ ? PersonRelatives::familiesWithPersonAsChild(person_.get()) : QList<FamilyRef>();
    for (const FamilyRef& family : families) {
        if (!family) continue;
        // A family contributes a pair of tiles even when one or both parents are missing. A family
        // with a man and no woman gives a parent tile on the left and, on the right, an add tile
        // that already knows this family.
        if (Person* man = ParentsBarDetail::personOf(family->man())) {
            fatherSubViews_.append(makeParentTile(man, family.get()));
            hasParent = true;
        } else {
            fatherSubViews_.append(makePlaceholder(ParentRole::Father, family.get()));
        }
        if (Person* woman = ParentsBarDetail::personOf(family->woman())) {
            motherSubViews_.append(makeParentTile(woman, family.get()));
            hasParent = true;
        } else {
            motherSubViews_.append(makePlaceholder(ParentRole::Mother, family.get()));
        }
        families_.append(family);
    }
    // Without any family there is still one row, made of two add tiles that carry no family. These
    // are the only add tiles without one.
    if (families_.isEmpty()) {
        fatherSubViews_.append(makePlaceholder(ParentRole::Father, nullptr));
        motherSubViews_.append(makePlaceholder(ParentRole::Mother, nullptr));
    }

    // The ancestors button and the options menu exist only if at least one real parent was found;
    // elsewhere their pointers are tested before use. Both start fully transparent and are faded
    // in by mouseEntered.
    if (hasParent) {
        auto* button = new BorderBarViewButton(QRectF(0, 0, 100, 24));
        button->setAutoresizingMask(Platform::ViewMinYMargin);
        button->setTarget(this);
        button->setAction(QStringLiteral("showOldestAncestors:"));
        button->setTitle(ParentsBarDetail::text(QStringLiteral("_OldestAncestorsButton")));
        button->setAlphaValue(0);
        addSubview(button);
        oldestAncestorsButton_ = button;

        auto* options = new BorderBarViewConfigurationPopUpButton(QRectF(0, 0, 18, 18));
        options->setAutoresizingMask(Platform::ViewMinYMargin);
        options->setAlphaValue(0);
        // The menu is filled here once, from the families as they are now. It stays current
        // because a change to the families replaces the bar and with it the menu.
        options->setMenu(parentsOptionsMenu());
        addSubview(options);
        parentsOptionsPopUpButton_ = options;
    }
    updatePlaceholderLabels();
}

// Runs at the end of building and again after each change of the person's full name. With an empty
// name the plain label is used, since the other one has a place for the name that would stay
// blank.
void EditPersonSheetPane_ParentsBorderBarView::updatePlaceholderLabels()
{
    const QString name = person_ ? person_->fullName() : QString();
    const auto label = [&name](const char* plain, const char* withName) {
        return name.isEmpty() ? ParentsBarDetail::text(QLatin1String(plain)) : Platform::format(ParentsBarDetail::text(QLatin1String(withName)), name);
    };
    const QString fatherText = label("_EditPersonSheetPane_ParentsBorderBarView_AddFather",
                                     "_EditPersonSheetPane_ParentsBorderBarView_AddFatherWithName");
    const QString motherText = label("_EditPersonSheetPane_ParentsBorderBarView_AddMother",
                                     "_EditPersonSheetPane_ParentsBorderBarView_AddMotherWithName");
    // The lists mix both kinds of tile. The cast picks out the add tiles, and tiles of real
    // parents are left as they are.
    for (BasePersonConnectionBorderBarViewSubView* subView : std::as_const(fatherSubViews_))
        if (auto* placeholder = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(subView))
            placeholder->setText(fatherText);
    for (BasePersonConnectionBorderBarViewSubView* subView : std::as_const(motherSubViews_))
        if (auto* placeholder = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(subView))
            placeholder->setText(motherText);
}

// --- layout ---------------------------------------------------------------------

void EditPersonSheetPane_ParentsBorderBarView::layoutSubviewsForWidth(qint64 width)
{
    // Splits the width inside the margins into thirds: fathers take the first, mothers the last.
    // If margin were 10, a width of 620 would give an inner width of 600 and columns of 200, with
    // fathers from 10 to 210 and mothers from 410 to 610, ending one margin before the edge.
    PersonConnectionBorderBarView::layoutSubviewsForWidth(width);
    const qreal inner = qreal(width) - 2 * margin;
    const qreal column = inner / 3;   // the middle third stays free for the buttons
    qreal y = margin;
    for (qsizetype row = 0; row < fatherSubViews_.size() && row < motherSubViews_.size(); ++row) {
        fatherSubViews_[row]->setFrame(ParentsBarDetail::integralRect(QRectF(margin, y, column, tileHeight)));
        motherSubViews_[row]->setFrame(ParentsBarDetail::integralRect(QRectF(margin + 2 * column, y, column, tileHeight)));
        // Dropping the fraction makes the next row start on a whole point, so that integralRect
        // does not have to move its top edge.
        y = std::trunc(y + tileHeight + rowGap);
    }

    // Gives each tile a short vertical stroke of 8 points, from 11 to 3 points past its height,
    // which leaves a gap of 3 to the tile. The old points are flushed first because layout runs
    // again for each new width, and the frame is adjusted last because it depends on the points.
    if (bottomToTopConnection_) {
        bottomToTopConnection_->flushAllPoints();
        for (qsizetype row = 0; row < fatherSubViews_.size() && row < motherSubViews_.size(); ++row) {
            for (const BasePersonConnectionBorderBarViewSubView* tile : {fatherSubViews_[row], motherSubViews_[row]}) {
                const QRectF frame = tile->frame();
                bottomToTopConnection_->addNewStartPoint();
                bottomToTopConnection_->addPoint(QPointF(frame.center().x(), frame.y() + tileHeight + 11));
                bottomToTopConnection_->addPoint(QPointF(frame.center().x(), frame.y() + tileHeight + 3));
            }
        }
        bottomToTopConnection_->adjustFrameToPoints();
    }
    // Joins the two tiles of a row by a line through their middles, 2 points clear of both. It
    // reads the frames set above, so it has to follow the loop that places the tiles.
    if (fatherToMotherConnection_) {
        fatherToMotherConnection_->flushAllPoints();
        for (qsizetype row = 0; row < fatherSubViews_.size() && row < motherSubViews_.size(); ++row) {
            const QRectF father = fatherSubViews_[row]->frame();
            const QRectF mother = motherSubViews_[row]->frame();
            fatherToMotherConnection_->addNewStartPoint();
            fatherToMotherConnection_->addPoint(QPointF(father.right() + 2, father.center().y()));
            fatherToMotherConnection_->addPoint(QPointF(mother.left() - 2, mother.center().y()));
        }
        fatherToMotherConnection_->adjustFrameToPoints();
    }

    if (oldestAncestorsButton_) {
        const QSizeF size = oldestAncestorsButton_->requiredSize();
        const qreal barHeight = bounds().height();
        // Measured from the far end of the bar: with a bar height of 120 and a button height of 24
        // the button starts at 91 and ends at 115, 5 points before the edge. This needs the bar's
        // height to be set already.
        const QRectF buttonFrame = ParentsBarDetail::integralRect(
            QRectF(inner / 2 - size.width() / 2 - margin, barHeight - size.height() - 5, size.width(), size.height()));
        oldestAncestorsButton_->setFrame(buttonFrame);
        // The options button takes its place from the rounded frame of the ancestors button, 8
        // points to its right and centred on its middle: next to a button from 91 to 115, a height
        // of 18 starts at 94.
        if (parentsOptionsPopUpButton_) {
            const qreal h = parentsOptionsPopUpButton_->frame().height();
            parentsOptionsPopUpButton_->setFrame(
                ParentsBarDetail::integralRect(QRectF(buttonFrame.right() + 8, buttonFrame.center().y() - h / 2, 18, h)));
        }
    }
}

// The two buttons show only while the pointer is over the bar. They are absent when no parent is
// known, hence the tests.
void EditPersonSheetPane_ParentsBorderBarView::mouseEntered(const Platform::Event& event)
{
    PersonConnectionBorderBarView::mouseEntered(event);
    if (oldestAncestorsButton_) oldestAncestorsButton_->animator().setAlphaValue(1);
    if (parentsOptionsPopUpButton_) parentsOptionsPopUpButton_->animator().setAlphaValue(1);
}

void EditPersonSheetPane_ParentsBorderBarView::mouseExited(const Platform::Event& event)
{
    PersonConnectionBorderBarView::mouseExited(event);
    if (oldestAncestorsButton_) oldestAncestorsButton_->animator().setAlphaValue(0);
    if (parentsOptionsPopUpButton_) parentsOptionsPopUpButton_->animator().setAlphaValue(0);
}

// The bar is replaced as a whole instead of being patched, so tiles, menus and connections are all
// built anew from the store. Undo and redo of a family change can come back the same way, without
// code of their own here.
void EditPersonSheetPane_ParentsBorderBarView::observedPersonFamilyDidChange() { replaceBar(); }

// --- menus ---------------------------------------------------------------------

Platform::Menu* EditPersonSheetPane_ParentsBorderBarView::actionsMenuForPlaceholder(
    PlaceholderPersonConnectionBorderBarViewSubView* placeholder)
{
    // The tile's user info must already be set. A null tile gives an empty menu, not a null
    // pointer.
    auto* menu = new Platform::Menu();
    if (!placeholder) return menu;
    const QVariantMap userInfo = placeholder->userInfo().toMap();
    const bool father = userInfo.value(ParentsBarDetail::RoleKey).toString() == ParentsBarDetail::ManRole;
    // This item carries the same map as the tile, so addNewParent finds the same family whether
    // the tile or its menu item was used.
    ParentsBarDetail::addItem(menu, ParentsBarDetail::text(QStringLiteral("_ActionsMenuAddNewPersonAsParent")),
            father ? QStringLiteral("addNewFather:") : QStringLiteral("addNewMother:"), this, userInfo);
    // Carries the tile itself instead of its map: the picker is attached to the tile, and the
    // commit later reads role and family from it.
    ParentsBarDetail::addItem(menu, ParentsBarDetail::text(QStringLiteral("_ActionsMenuAddExistingPersonAsParent")), QStringLiteral("actionsMenuAddExistingPerson:"),
            this, QVariant::fromValue<QObject*>(placeholder));
    return menu;
}

// All three actions share one map with the person and the family; editing the family uses only the
// latter. Removal needs both, because the parent may appear in other families too.
Platform::Menu* EditPersonSheetPane_ParentsBorderBarView::actionsMenuForPerson(Person* parent, Family* family)
{
    auto* menu = new Platform::Menu();
    const QVariantMap data{{ParentsBarDetail::PersonKey, Platform::toVariant(parent)}, {ParentsBarDetail::FamilyKey, Platform::toVariant(family)}};
    ParentsBarDetail::addItem(menu, ParentsBarDetail::text(QStringLiteral("_ActionsMenuEditFamily")), QStringLiteral("actionsMenuEditFamily:"), this, data);
    menu->addItem(Platform::MenuItem::separatorItem());
    ParentsBarDetail::addItem(menu, ParentsBarDetail::text(QStringLiteral("_ActionsMenuDeletePerson")), QStringLiteral("actionsMenuDeletePerson:"), this, data);
    ParentsBarDetail::addItem(menu, ParentsBarDetail::text(QStringLiteral("_ActionsMenuRemovePersonFromFamily")),
            QStringLiteral("actionsMenuRemovePersonFromFamily:"), this, data);
    return menu;
}

Platform::Menu* EditPersonSheetPane_ParentsBorderBarView::parentsOptionsMenu()
{
    auto* menu = new Platform::Menu();
    // These two items carry no data on purpose. addNewParent then takes the first family where the
    // role is free, or creates a further family if there is none.
    ParentsBarDetail::addItem(menu, ParentsBarDetail::text(QStringLiteral("_AddFurtherFatherButton")), QStringLiteral("addNewFather:"), this);
    ParentsBarDetail::addItem(menu, ParentsBarDetail::text(QStringLiteral("_AddFurtherMotherButton")), QStringLiteral("addNewMother:"), this);
    const QList<FamilyRef> families = person_ ? PersonRelatives::familiesWithPersonAsChild(person_.get()) : QList<FamilyRef>();
    if (families.isEmpty()) return menu;

    menu->addItem(Platform::MenuItem::separatorItem());
    // Has neither action nor target; it serves as a heading for the family submenus below.
    menu->addItemWithTitle(Platform::format(ParentsBarDetail::text(QStringLiteral("_BrotherOrSisterOfFamilyMenuItem")), person_->fullName()),
                           QString());
    for (const FamilyRef& family : families) {
        if (!family) continue;
        // One submenu per family: first the other children, which jump to the sibling, then the
        // items that add a brother or sister to this very family. The separator is put in only if
        // a sibling was listed, so a submenu never begins with one.
        auto* submenu = new Platform::Menu(family->familyName());
        bool hasSiblings = false;
        for (const Platform::ManagedObjectRef& object : family->allChildsInFamily()) {
            Person* child = ParentsBarDetail::personOf(object);
            // The person is among the family's children as well and must not be offered as its own
            // sibling.
            if (!child || child == person_.get()) continue;
            Platform::MenuItem* item = ParentsBarDetail::addItem(submenu, child->fullNameWithBirthDateIfAvailable(),
                                               QStringLiteral("showSiblingFromMenu:"), this, Platform::toVariant(child));
            item->setImage(Platform::Images::imageNamed(child->genderIcon()), QSizeF(16, 16));
            hasSiblings = true;
        }
        if (hasSiblings) submenu->addItem(Platform::MenuItem::separatorItem());
        ParentsBarDetail::addItem(submenu, ParentsBarDetail::text(QStringLiteral("_AddBrotherMenuItem")), QStringLiteral("addBrotherFromMenu:"), this,
                Platform::toVariant(family));
        ParentsBarDetail::addItem(submenu, ParentsBarDetail::text(QStringLiteral("_AddSisterMenuItem")), QStringLiteral("addSisterFromMenu:"), this,
                Platform::toVariant(family));
        Platform::MenuItem* familyItem = menu->addItemWithTitle(family->familyName(), QString());
        familyItem->setSubmenu(submenu);
    }
    return menu;
}

// --- adding parents ---------------------------------------------------------------

void EditPersonSheetPane_ParentsBorderBarView::addNewFather(QObject* sender) { addNewParent(ParentRole::Father, sender); }

// Reached through the string "addNewMother:" held by tiles and menu items; a new name for the
// method has to be carried over to those strings.
void EditPersonSheetPane_ParentsBorderBarView::addNewMother(QObject* sender) { addNewParent(ParentRole::Mother, sender); }

// Creates a person, puts it into a family as father or mother and then goes to its page. All
// changes to the store lie in the inner block, so the undo grouping is closed before the page
// changes.
void EditPersonSheetPane_ParentsBorderBarView::addNewParent(ParentRole role, QObject* sender)
{
    Person* person = person_.get();
    Platform::ManagedObjectContext* context = ParentsBarDetail::isLive(person) ? person->managedObjectContext() : nullptr;
    if (!context) return;
    const QString key = role == ParentRole::Father ? ParentsBarDetail::ManRole : ParentsBarDetail::WomanRole;
    Person* parent = nullptr;
    {
        Platform::UndoGrouping group(context);
        parent = ParentsBarDetail::newPerson(*context, role == ParentRole::Mother);
        if (!parent) return;
        // The family is chosen in three steps: the one the sender carries, else the first one
        // where this role is free, else a new one. Take a person with family A, complete, and
        // family B with just a man: "add mother" from the options menu fills B, while "add father"
        // finds no gap and creates a third family.
        Family* family = ParentsBarDetail::familyIn(ParentsBarDetail::dataOfSender(sender).toMap());
        if (!family) {
            for (const FamilyRef& candidate : PersonRelatives::familiesWithPersonAsChild(person)) {
                if (candidate && !candidate->objectForKey(key)) {
                    family = candidate.get();
                    break;
                }
            }
        }
        if (!family) family = ParentsBarDetail::newFamilyWithChild(*context, person);
        if (family) family->setObjectForKey(parent, key);
        // The person's last name goes to a new father or mother alike, provided the user setting
        // is on. An empty name is not passed on.
        const QString lastName = person->lastName();
        if (Platform::UserDefaults::standardUserDefaults()->boolForKey(AddLastNamesKey) && !lastName.isEmpty())
            parent->setLastName(lastName);
        // Has to happen before the block ends, so that the pending changes are processed while the
        // undo grouping is still open.
        context->processPendingChanges();
    }
    // A clicked tile is a view and serves as the starting point of the jump. A menu item is not,
    // so the options button stands in for it; that pointer is null if the person had no parents
    // when the bar was built.
    auto* view = qobject_cast<Platform::View*>(sender);
    selectPersonFromView(parent, view ? view : parentsOptionsPopUpButton_.data());
}

// Opens a picker on the add tile whose menu was used. Nothing is changed in the store here; that
// waits for the commit action.
void EditPersonSheetPane_ParentsBorderBarView::actionsMenuAddExistingPerson(QObject* sender)
{
    auto* placeholder =
        qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(ParentsBarDetail::representedObjectOf(sender).value<QObject*>());
    Person* person = person_.get();
    if (!placeholder || !ParentsBarDetail::isLive(person)) return;
    auto* picker = new PersonSelectionWidget(person->managedObjectContext());
    picker->setCommitTarget(this);
    // The string must match the name of the method below letter for letter, its spelling included.
    picker->setCommitAction(QStringLiteral("addExistingPersonWidgetDidCommig:"));
    // The tile travels with the picker, so that the commit knows which role and family the choice
    // is meant for.
    picker->BaseFloatingWidget::setUserData(QVariant::fromValue<QObject*>(placeholder));
    // Neither the person nor its descendants-to-be nor its partners can be its parent.
    QVariantList leftOut{Platform::toVariant(person)};
    for (const Platform::ManagedObjectRef& child : PersonRelatives::allChildren(person)) leftOut.append(Platform::toVariant(child));
    for (const Platform::ManagedObjectRef& partner : PersonRelatives::allPartners(person)) leftOut.append(Platform::toVariant(partner));
    picker->setFilteredPersons(leftOut);
    picker->showAttachedToView(placeholder, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up the reference held since the creation; after this line the picker must not be used
    // here.
    picker->release();
}

// Puts the chosen person into the family and role of the tile the picker was opened from. The
// choice is tested again: it must still be live and must not be the person itself.
void EditPersonSheetPane_ParentsBorderBarView::addExistingPersonWidgetDidCommig(QObject* sender)
{
    auto* picker = qobject_cast<PersonSelectionWidget*>(sender);
    Person* person = person_.get();
    if (!picker || !ParentsBarDetail::isLive(person)) return;
    auto* placeholder =
        qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(picker->BaseFloatingWidget::userData().value<QObject*>());
    Person* parent = picker->selectedPerson();
    if (!placeholder || !ParentsBarDetail::isLive(parent) || parent == person) return;
    Platform::ManagedObjectContext* context = person->managedObjectContext();
    const QVariantMap userInfo = placeholder->userInfo().toMap();
    Family* family = nullptr;
    {
        Platform::UndoGrouping group(context);
        family = ParentsBarDetail::familyIn(userInfo);
        // No search for a free role is needed, unlike in addNewParent: a tile carries no family
        // only if the person had none when the bar was built.
        if (!family) family = ParentsBarDetail::newFamilyWithChild(*context, person);
        if (!family) return;
        // Anything but the man's role counts as the woman's, so the parent is always stored under
        // one of the two valid keys.
        family->setObjectForKey(parent, userInfo.value(ParentsBarDetail::RoleKey).toString() == ParentsBarDetail::ManRole ? ParentsBarDetail::ManRole : ParentsBarDetail::WomanRole);
        context->processPendingChanges();
    }
    // Asked only after the undo grouping is closed. Choosing an existing person can bring together
    // a couple that already has a family; addNewParent skips this check, as a person just created
    // has no other family.
    checkForDuplicateFamiliesWithEditedFamily(family);
}

// Asks whether to merge when the same couple now has two families. Nothing is asked while a parent
// is missing, because a couple is needed for the comparison.
void EditPersonSheetPane_ParentsBorderBarView::checkForDuplicateFamiliesWithEditedFamily(Family* family)
{
    if (!ParentsBarDetail::isLive(family) || !person_) return;
    Platform::ManagedObjectRef man = family->man();
    Platform::ManagedObjectRef woman = family->woman();
    if (!man || !woman) return;
    const QList<Platform::ManagedObjectRef> families =
        ContextAdditions::allFamiliesWithMan(*family->managedObjectContext(), man.get(), woman.get());
    // A single hit is the edited family alone, so there is no duplicate. With three or more it
    // would be unclear which family to merge into, and no question is put.
    if (families.size() != 2) return;
    // The order of the result is not relied on: if the edited family comes first the second is
    // taken, otherwise the first.
    const Platform::ManagedObjectRef preexisting = families.at(0).get() == family ? families.at(1) : families.at(0);
    const QVariantMap contextInfo{{ParentsBarDetail::EditedFamilyKey, Platform::toVariant(family)},
                                  {ParentsBarDetail::PreexistingFamilyKey, Platform::toVariant(preexisting)}};
    auto* manPerson = ParentsBarDetail::personOf(man);
    auto* womanPerson = ParentsBarDetail::personOf(woman);
    Platform::Alert* alert = Platform::Alert::alertWithMessageText(
        ParentsBarDetail::text(QStringLiteral("_EditPersonSheetPane_ParentsBorderBarView_DuplicateFamilyInformative")),
        ParentsBarDetail::text(QStringLiteral("_EditPersonSheetPane_ParentsBorderBarView_DuplicateFamilyMergeButton")),
        ParentsBarDetail::coreCommon(QStringLiteral("_Common_CancelButton")), QString(),
        Platform::format(ParentsBarDetail::text(QStringLiteral("_EditPersonSheetPane_ParentsBorderBarView_DuplicateFamilyMessage")),
                         manPerson ? manPerson->fullName() : QString(), womanPerson ? womanPerson->fullName() : QString()));
    // The sheet may replace this bar while the question is open: the answer
    // holds what it needs itself.
    const Platform::Ref<Person> person = person_;
    // The callback captures the person and the map by value and not this, which is why
    // mergeFamiliesDidEnd gets everything through its arguments and uses no member.
    alert->beginSheetModalForWindow(window(), [person, contextInfo](int returnCode) {
        mergeFamiliesDidEnd(person.get(), returnCode, contextInfo);
    });
}

// Moves the children of the edited family to the preexisting one and removes the edited family, as
// one undo step. Any answer other than the default button leaves both families as they are.
void EditPersonSheetPane_ParentsBorderBarView::mergeFamiliesDidEnd(Person* person, int returnCode,
                                                                   const QVariantMap& contextInfo)
{
    if (returnCode != Platform::AlertDefaultReturn || !ParentsBarDetail::isLive(person)) return;
    // Both families are looked up afresh, since either may have been deleted while the question
    // was open. In that case nothing is merged.
    Family* edited = ParentsBarDetail::familyIn(contextInfo, ParentsBarDetail::EditedFamilyKey);
    Family* preexisting = ParentsBarDetail::familyIn(contextInfo, ParentsBarDetail::PreexistingFamilyKey);
    if (!edited || !preexisting || edited == preexisting) return;
    Platform::ManagedObjectContext* context = person->managedObjectContext();
    Platform::UndoGrouping group(context);
    // The person first, then the edited family's other children, so that no
    // child loses its parents with the family that goes.
    QList<Person*> children{person};
    for (const Platform::ManagedObjectRef& object : edited->allChildsInFamily())
        if (Person* child = ParentsBarDetail::personOf(object); child && !children.contains(child)) children.append(child);
    // If the edited family has the children P, S and T and the preexisting one already has S, then
    // P and T are added and S is skipped, which avoids a second relation for S. The type of the
    // relation is taken along; biological is used if the edited family has no relation for the
    // child.
    for (Person* child : children) {
        if (preexisting->childRelationForChild(child)) continue;
        const ChildRelationRef relation = edited->childRelationForChild(child);
        preexisting->addChildToFamily(child, relation ? relation->type() : ChildRelationTypeBiological);
    }
    // Must come after the loop, which still reads the children's relations from the edited family.
    ContextAdditions::removeFamily(*context, edited);
    context->processPendingChanges();
}

// --- other actions -----------------------------------------------------------------

void EditPersonSheetPane_ParentsBorderBarView::actionsMenuEditFamily(QObject* sender)
{
    Family* family = ParentsBarDetail::familyIn(ParentsBarDetail::representedObjectOf(sender).toMap());
    if (!family) return;
    if (EditSheetView* sheet = editSheetView()) sheet->requestEditForObject(Platform::toVariant(family));
}

void EditPersonSheetPane_ParentsBorderBarView::actionsMenuDeletePerson(QObject* sender) { deletePersonOfMenuItem(sender); }

// Takes the parent out of this one family. Both objects are tested first, as the menu may be older
// than the last change to the store; a live family also guarantees the context used below.
void EditPersonSheetPane_ParentsBorderBarView::actionsMenuRemovePersonFromFamily(QObject* sender)
{
    const QVariantMap data = ParentsBarDetail::representedObjectOf(sender).toMap();
    Person* parent = Platform::objectFromVariant<Person>(data.value(ParentsBarDetail::PersonKey));
    Family* family = ParentsBarDetail::familyIn(data);
    if (!ParentsBarDetail::isLive(parent) || !family) return;
    Platform::ManagedObjectContext* context = family->managedObjectContext();
    Platform::UndoGrouping group(context);
    family->removePersonFromFamily(parent);
    context->processPendingChanges();
}

// --- navigation ---------------------------------------------------------------------

void EditPersonSheetPane_ParentsBorderBarView::selectPersonFromView(Person* person, Platform::View* view)
{
    // All jumps to another person pass through here. The pane turns the view's rectangle within
    // the sheet into the starting place of the change of page; without a pane or a person nothing
    // happens.
    EditPersonSheetPane* pane = editPersonSheetPane_.data();
    if (!pane || !person) return;
    pane->selectPerson(person, rectInEditSheetOfView(view));
}

void EditPersonSheetPane_ParentsBorderBarView::jumpToParent(QObject* sender)
{
    auto* tile = qobject_cast<PersonConnectionBorderBarViewSubView*>(sender);
    if (tile && tile->person()) selectPersonFromView(tile->person(), tile);
}

void EditPersonSheetPane_ParentsBorderBarView::showOldestAncestors(QObject* sender)
{
    // The button is needed as the anchor, so without it nothing opens. A floating widget that is
    // already on top is closed first, and the choice made in the new one comes back through
    // oldestAncestorsWidget.
    Q_UNUSED(sender);
    if (!person_ || !oldestAncestorsButton_) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new OldestAncestorsWidget(person_.get());
    widget->setOldestAncestorsWidgetDelegate(this);
    widget->showAttachedToView(oldestAncestorsButton_, QSizeF(0, 0), Platform::RectEdge::MaxY);
    widget->release();
}

void EditPersonSheetPane_ParentsBorderBarView::oldestAncestorsWidget(OldestAncestorsWidget* widget, Person* person)
{
    Q_UNUSED(widget);
    selectPersonFromView(person, oldestAncestorsButton_.data());
}

void EditPersonSheetPane_ParentsBorderBarView::showSiblingFromMenu(QObject* sender)
{
    // The represented object is the sibling itself, not a map. It is tested because it may have
    // been deleted since the menu was built.
    Person* sibling = Platform::objectFromVariant<Person>(ParentsBarDetail::representedObjectOf(sender));
    if (ParentsBarDetail::isLive(sibling)) selectPersonFromView(sibling, parentsOptionsPopUpButton_.data());
}

void EditPersonSheetPane_ParentsBorderBarView::addBrotherFromMenu(QObject* sender) { addSibling(false, sender); }

void EditPersonSheetPane_ParentsBorderBarView::addSisterFromMenu(QObject* sender) { addSibling(true, sender); }

// Here the represented object is the family itself, so it is read directly and not through
// familyIn, which expects a map. The new person becomes a child of that family; in contrast to
// addNewParent, no last name is set here.
void EditPersonSheetPane_ParentsBorderBarView::addSibling(bool female, QObject* sender)
{
    Family* family = Platform::objectFromVariant<Family>(ParentsBarDetail::representedObjectOf(sender));
    if (!ParentsBarDetail::isLive(family)) return;
    Platform::ManagedObjectContext* context = family->managedObjectContext();
    // Declared outside the block so that the undo grouping closes before the page of the new
    // sibling is opened. If no person could be created, the method ends without a jump.
    Person* sibling = nullptr;
    {
        Platform::UndoGrouping group(context);
        sibling = ParentsBarDetail::newPerson(*context, female);
        if (!sibling) return;
        family->addChildToFamily(sibling);
        context->processPendingChanges();
    }
    selectPersonFromView(sibling, parentsOptionsPopUpButton_.data());
}

#include "moc_EditPersonSheetPane_ParentsBorderBarView.cpp"
