/*
 * Shows a family's children as tiles beneath the family sheet and carries out what their clicks
 * and menus ask for. buildContentViews() turns the family's child relations into tiles and appends
 * the add tile; layoutSubviewsForWidth() then places that same list by index. Clicks and menu
 * items reach the invokable methods by action name, and menu items carry the objects they concern
 * as represented object. Adding or removing a child checks that the objects are still live,
 * changes the store inside an undo group, then asks for a new bar instead of patching tiles. Other
 * families are opened through the pane, persons through the sheet.
 */
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_ChildsBorderBarView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPaneBarHost.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Popover.h"

#include <algorithm>
#include <cmath>

namespace EditFamilySheetPane_ChildsBorderBarViewDetail {

using Bar = EditFamilySheetPane_ChildsBorderBarView;

// Keys of the map that a child tile's menu items carry as represented object. FamilyKey is present
// only on the items that open one of the child's own families; the action methods read the map
// back with these same keys.
const QString PersonKey = QStringLiteral("person");
const QString FamilyKey = QStringLiteral("family");
const QString SubViewKey = QStringLiteral("subView");

QString text(const QString& key) { return Platform::localizedString(key, Bar::StringsTable); }

QString childRelationText(const QString& key)
{
    return Platform::localizedString(key, QStringLiteral("CoreChildRelations"), QStringLiteral("OrvantaCore"));
}

// A non-null pointer is not enough here, since the bar, a menu or a picker can still refer to an
// object after it was deleted. One that no longer belongs to a context counts as gone too.
bool isLive(const Platform::ManagedObject* object)
{
    return object && !object->isDeleted() && object->managedObjectContext();
}

// Lets the action methods treat an object that has gone since the menu or picker was made with a
// single null test.
template <class T>
T* liveObject(const QVariant& value)
{
    T* object = Platform::objectFromVariant<T>(value);
    return isLive(object) ? object : nullptr;
}

// A sender that is no menu item gives an invalid QVariant. toMap() on that is an empty map and
// value<QObject*>() is null, so the callers' own checks end the action.
QVariant representedObjectOf(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    return item ? item->representedObject() : QVariant();
}

Platform::View* subViewIn(const QVariantMap& data) { return qobject_cast<Platform::View*>(data.value(SubViewKey).value<QObject*>()); }

// The action is a method name with a trailing colon for the sender argument. It is tied to the
// target by text alone, so renaming an invokable method means changing its string in the menus as
// well; the compiler will not notice a mismatch.
Platform::MenuItem* addItem(Platform::Menu* menu, const QString& title, const char* action, QObject* target,
                            const QVariant& representedObject)
{
    Platform::MenuItem* item = menu->addItemWithTitle(title, QLatin1String(action));
    item->setTarget(target);
    item->setRepresentedObject(representedObject);
    return item;
}

} // namespace EditFamilySheetPane_ChildsBorderBarViewDetail

EditFamilySheetPane_ChildsBorderBarView::EditFamilySheetPane_ChildsBorderBarView(QObject* pane, Family* family)
    : editFamilySheetPane_(pane)
    , family_(family)
{
    setBottomSpacing(8);
    // One change can ask for replacement twice, once through the observer below and once through
    // the action's own replaceBar(), so repeated requests have to count as one.
    setAsksForReplacementOnce(true);
    if (family_)
        childRelationsToken_ = family_->addObserver(this, QStringLiteral("childRelations"), Platform::KeyValueObservingOptionNew,
                                                    [this](Platform::KeyValueCoding*, const QString&,
                                                           const Platform::KeyValueChange& change) {
                                                        // A prior notification comes before the change,
                                                        // while the relations are still the old ones; a bar
                                                        // rebuilt then would show the old children.
                                                        if (!change.isPrior) replaceBar();
                                                    });
}

EditFamilySheetPane_ChildsBorderBarView::~EditFamilySheetPane_ChildsBorderBarView()
{
    // The observer's closure captures this, so it must be gone before the bar is. A token of 0
    // means that nothing was registered.
    if (family_ && childRelationsToken_) family_->removeObserver(childRelationsToken_);
}

// --- building and layout ------------------------------------------------------------

void EditFamilySheetPane_ChildsBorderBarView::buildContentViews()
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    // Fills childSubViews_ in display order, which is the order the layout relies on. With no live
    // family only the base's content is built and the list stays empty, which
    // layoutSubviewsForWidth() accepts.
    PersonConnectionBorderBarView::buildContentViews();
    Family* family = isLive(family_.get()) ? family_.get() : nullptr;
    if (!family) return;

    // Sorts a copy held by the bar; the order of the relations in the family itself is not
    // touched.
    QList<Platform::ManagedObjectRef> relations = family->childRelations();
    // Latest-born first; children without a birth date go last.
    std::stable_sort(relations.begin(), relations.end(), [](const Platform::ManagedObjectRef& a, const Platform::ManagedObjectRef& b) {
        // A relation that fails the cast is compared like one without a birth date.
        const auto* left = dynamic_cast<const ChildRelation*>(a.get());
        const auto* right = dynamic_cast<const ChildRelation*>(b.get());
        // Greater than 0 turns the ascending comparison round: a child born in 1990 compared with
        // one born in 1985 gives a positive result and goes first. Children with equal dates
        // compare as 0, and the stable sort leaves them in the order the family gave.
        return Platform::SortDescriptor::compareValues(left ? left->childBirthDateAsDate() : QVariant(),
                                                       right ? right->childBirthDateAsDate() : QVariant(),
                                                       Platform::SortDescriptor::Compare)
               > 0;
    });
    for (const Platform::ManagedObjectRef& object : std::as_const(relations)) {
        const auto* relation = dynamic_cast<const ChildRelation*>(object.get());
        auto* child = relation ? dynamic_cast<Person*>(relation->child().get()) : nullptr;
        // A relation without a person gets no tile, so the number of tiles, not the number of
        // relations, decides the grid.
        if (!child) continue;
        auto* tile = new PersonConnectionBorderBarViewSubView(child, PersonConnectionBorderBarViewSubView::RoleParent, this);
        // Left and right click are separate actions on the same bar: the left one opens the
        // popover on the tile, the right one leaves for the person's own pane.
        tile->setTarget(this);
        tile->setAction(QStringLiteral("editChild:"));
        tile->setRightMouseTarget(this);
        tile->setRightMouseAction(QStringLiteral("openEditPersonSheetPane:"));
        // The tile goes into its own menu's represented objects, so that opening a family from the
        // menu can start from this tile's rectangle.
        tile->setActionsMenu(actionsMenuForPerson(child, tile));
        addPersonConnectionBorderBarSubView(tile);
        // The base gets the tile for display, this list for position. A tile added to only one of
        // the two would be shown but never placed, or placed but not shown.
        childSubViews_.append(tile);
    }

    // Comes after the loop because the layout goes by list position: the add tile always takes the
    // last cell, and it is the only one when the family has no children.
    auto* placeholder = new PlaceholderPersonConnectionBorderBarViewSubView(this);
    placeholder->setText(text(QStringLiteral("_EditPersonSheetPane_ChildsBorderBarView_AddChild")));
    placeholder->setTarget(this);
    placeholder->setAction(QStringLiteral("addNewChild:"));
    placeholder->setUserInfo(Platform::toVariant(family));
    placeholder->setActionsMenu(actionsMenuForPlaceholder(placeholder));
    addPersonConnectionBorderBarSubView(placeholder);
    childSubViews_.append(placeholder);
}

// For a width of 600 and 4 entries the unit is 200, so 584 / 200 = 2.92 gives 3 columns, and tiles
// are (600 - 24 - 16) / 3 = 186 wide. With 14 entries the unit is 140, 584 / 140 = 4.17 gives 5
// columns, and tiles are (600 - 40 - 16) / 5 = 108 wide.
EditFamilySheetPane_ChildsBorderBarView::Grid EditFamilySheetPane_ChildsBorderBarView::gridForWidth(qint64 width,
                                                                                                    qsizetype entries)
{
    // The count includes the add tile, so the narrower unit starts with the tenth child: 10
    // entries still use 200, 11 use 140.
    const qint64 unit = entries > 10 ? 140 : 200;
    Grid grid;
    // A sheet of 16 points or less has no inner width: one column all the same.
    grid.columns = std::max<qint64>(1, qint64(std::ceil(float(width - 2 * margin) / float(unit))));
    // One gap is taken off for each column, though a row has one fewer between its tiles. Integer
    // division rounds down, so a row does not outgrow the width until the minimum tile width takes
    // over.
    grid.tileWidth = std::max<qint64>(minimumTileWidth, (width - tileGap * grid.columns - 2 * margin) / grid.columns);
    return grid;
}

// Places the tiles from left to right and starts a new centred row when the next one would pass
// the right edge. At width 600 with 4 entries the step is 194: the first row starts at 300 - (582
// - 8) / 2 = 13 and goes on at 207 and 401, and the fourth tile stands alone at 300 - (194 - 8) /
// 2 = 207, one row lower.
void EditFamilySheetPane_ChildsBorderBarView::layoutSubviewsForWidth(qint64 width)
{
    PersonConnectionBorderBarView::layoutSubviewsForWidth(width);
    const qsizetype count = childSubViews_.size();
    if (count == 0) return;
    const Grid grid = gridForWidth(width, count);
    const qint64 step = grid.tileWidth + tileGap;
    const qint64 half = width / 2;
    qint64 y = margin;
    // Empty until the first tile, which therefore always opens a row, however narrow the sheet,
    // and does so without moving y down from the margin.
    std::optional<qint64> x;
    for (qsizetype i = 0; i < count; ++i) {
        // Entries still to place, this one included. A last row with fewer entries than columns is
        // centred on its own length because of it.
        const qint64 remaining = count - i;
        if (!x || *x + step > width) {
            if (x) y += rowDistance;
            x = half - (step * std::min<qint64>(grid.columns, remaining) - tileGap) / 2;
        }
        childSubViews_.at(i)->setFrame(QRectF(qreal(*x), qreal(y), qreal(grid.tileWidth), qreal(tileHeight)));
        *x += step;
    }
}

// --- menus ----------------------------------------------------------------------------

Platform::Menu* EditFamilySheetPane_ChildsBorderBarView::actionsMenuForPlaceholder(
    PlaceholderPersonConnectionBorderBarViewSubView* placeholder)
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    auto* menu = new Platform::Menu();
    // The add tile itself is the represented object here, not a map:
    // actionsMenuAddExistingPerson() needs it as the view to attach the picker to.
    const QVariant represented = QVariant::fromValue<QObject*>(placeholder);
    addItem(menu, text(QStringLiteral("_ActionsMenuAddNewPersonAsChild")), "actionsMenuAddNewChild:", this, represented);
    addItem(menu, text(QStringLiteral("_ActionsMenuAddExistingPersonAsChild")), "actionsMenuAddExistingPerson:", this,
            represented);
    return menu;
}

Platform::Menu* EditFamilySheetPane_ChildsBorderBarView::actionsMenuForPerson(Person* child, Platform::View* subView)
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    auto* menu = new Platform::Menu();
    const QVariantMap represented{{PersonKey, Platform::toVariant(child)}, {SubViewKey, QVariant::fromValue<QObject*>(subView)}};

    // The current type only decides which item starts with the check mark. Without a relation the
    // mark stands at biological, but choosing an item then changes nothing, as the action looks
    // the relation up again.
    const ChildRelationRef relation = family_ && child ? family_->childRelationForChild(child) : ChildRelationRef();
    const qint64 type = relation ? relation->type() : ChildRelationTypeBiological;
    auto* submenu = new Platform::Menu(text(QStringLiteral("_EditFamilySheetPane_ChildsBorderBarView_ChildRelation")));
    struct TypeItem {
        qint64 tag;
        const char* key;
    };
    // The tag carries the type to actionsMenuAssignChildRelationType(), which stores it unchanged,
    // so a new type needs only a row here and its text in the core table.
    static const TypeItem types[] = {
        {ChildRelationTypeBiological, "_ChildRelationType_Biological"},
        {ChildRelationTypeAdopted, "_ChildRelationType_Adopted"},
        {ChildRelationTypeStep, "_ChildRelationType_Step"},
        {ChildRelationTypeFoster, "_ChildRelationType_Foster"},
    };
    for (const TypeItem& entry : types) {
        Platform::MenuItem* item = addItem(submenu, childRelationText(QLatin1String(entry.key)),
                                           "actionsMenuAssignChildRelationType:", this, represented);
        item->setTag(entry.tag);
        item->setState(entry.tag == type ? Platform::ControlStateValueOn : Platform::ControlStateValueOff);
    }
    // This item has no action of its own; it only opens the submenu.
    menu->addItemWithTitle(submenu->title())->setSubmenu(submenu);
    menu->addItem(Platform::MenuItem::separatorItem());

    const QList<FamilyRef> ownFamilies = child ? PersonRelatives::familiesWithPersonAsParent(child) : QList<FamilyRef>();
    for (const FamilyRef& own : ownFamilies) {
        if (!own) continue;
        // Works on a copy, so that one family's entry does not leak into the next item or into the
        // shared map used by the items below.
        QVariantMap data = represented;
        data.insert(FamilyKey, Platform::toVariant(own));
        addItem(menu,
                Platform::format(text(QStringLiteral("_EditFamilySheetPane_ChildsBorderBarView_ActionsMenuEditFamily")),
                                 own->familyName()),
                "actionsMenuEditFamily:", this, data);
    }
    // A separator already stands above this block. Adding another without any family between them
    // would put two in a row.
    if (!ownFamilies.isEmpty()) menu->addItem(Platform::MenuItem::separatorItem());
    addItem(menu, text(QStringLiteral("_EditFamilySheetPane_ChildsBorderBarView_ActionsMenuNewFamily")), "actionsMenuNewFamily:",
            this, represented);
    menu->addItem(Platform::MenuItem::separatorItem());
    addItem(menu, text(QStringLiteral("_EditFamilySheetPane_ChildsBorderBarView_ActionsMenuEditPerson")),
            "actionsMenuEditPerson:", this, represented);
    menu->addItem(Platform::MenuItem::separatorItem());
    addItem(menu, text(QStringLiteral("_ActionsMenuDeletePerson")), "actionsMenuDeletePerson:", this, represented);
    addItem(menu, text(QStringLiteral("_ActionsMenuRemovePersonFromFamily")), "actionsMenuRemovePersonFromFamily:", this,
            represented);
    return menu;
}

// --- actions --------------------------------------------------------------------------

void EditFamilySheetPane_ChildsBorderBarView::editChild(QObject* sender)
{
    // The tile is both the source of the person and the view the popover opens from.
    if (auto* tile = qobject_cast<PersonConnectionBorderBarViewSubView*>(sender)) tile->openPersonEditWidget(tile);
}

void EditFamilySheetPane_ChildsBorderBarView::openEditPersonSheetPane(QObject* sender)
{
    if (auto* tile = qobject_cast<PersonConnectionBorderBarViewSubView*>(sender)) requestEdit(tile->person());
}

void EditFamilySheetPane_ChildsBorderBarView::addNewChild(QObject* sender)
{
    Q_UNUSED(sender);
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    // The sender is not needed, since the bar knows its family; that lets the add tile and the
    // menu item share this method.
    Family* family = isLive(family_.get()) ? family_.get() : nullptr;
    if (!family) return;
    Platform::ManagedObjectContext* context = family->managedObjectContext();
    {
        // The group closes at the end of this block, before replaceBar(), so that the new child
        // and its last name are undone together. The early return closes it as well.
        Platform::UndoGrouping group(context);
        auto* child = dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get());
        if (!child) return;
        family->addChildToFamily(child);
        // The man's last name comes first. If there is no man, or his last name is empty, the
        // woman's married name is tried; her own last name is not used. With neither, the child's
        // name is left as createNewPerson() made it.
        if (Platform::UserDefaults::standardUserDefaults()->boolForKey(AddLastNamesKey)) {
            const auto* man = dynamic_cast<const Person*>(family->man().get());
            const auto* woman = dynamic_cast<const Person*>(family->woman().get());
            if (man && !man->lastName().isEmpty())
                child->setLastName(man->lastName());
            else if (woman && !woman->marriedName().isEmpty())
                child->setLastName(woman->marriedName());
        }
        context->processPendingChanges();
    }
    replaceBar();
}

void EditFamilySheetPane_ChildsBorderBarView::actionsMenuAddNewChild(QObject* sender) { addNewChild(sender); }

void EditFamilySheetPane_ChildsBorderBarView::actionsMenuAddExistingPerson(QObject* sender)
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    // Taken from the menu item because the picker needs a view to attach to; without one nothing
    // is opened.
    auto* placeholder =
        qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(representedObjectOf(sender).value<QObject*>());
    Family* family = isLive(family_.get()) ? family_.get() : nullptr;
    if (!placeholder || !family) return;
    // Has to come before the picker is shown, or the picker itself could be the topmost widget
    // that gets closed.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* picker = new PersonSelectionWidget(family->managedObjectContext());
    picker->setCommitTarget(this);
    picker->setCommitAction(QStringLiteral("addExistingPersonWidgetDidCommit:"));
    // By value: the sheet may replace the bar while the picker is open.
    picker->BaseFloatingWidget::setUserData(Platform::toVariant(family));
    // Partners and present children are kept out of the list. The commit tests again, because the
    // family can change while the picker is open.
    QVariantList leftOut;
    for (const Platform::ManagedObjectRef& person : family->allPersonsInFamily()) leftOut.append(Platform::toVariant(person));
    picker->setFilteredPersons(leftOut);
    picker->showAttachedToView(placeholder, QSizeF(0, 0), Platform::RectEdge::MinY);
    // The bar gives up its own hold on the picker here and must not use the pointer afterwards;
    // the commit gets the picker back as its argument.
    picker->release();
}

void EditFamilySheetPane_ChildsBorderBarView::addExistingPersonWidgetDidCommit(QObject* widget)
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    // The family comes from the picker, not from family_, so the person joins the family the
    // picker was opened for. A cancelled choice, a deleted person or a deleted family ends here
    // without an undo step.
    auto* picker = qobject_cast<PersonSelectionWidget*>(widget);
    Person* child = picker ? picker->selectedPerson() : nullptr;
    Family* family = picker ? liveObject<Family>(picker->BaseFloatingWidget::userData()) : nullptr;
    if (!isLive(child) || !family) return;
    // Neither a partner nor a child already.
    if (family->man().get() == child || family->woman().get() == child || family->childRelationForChild(child)) return;
    Platform::ManagedObjectContext* context = family->managedObjectContext();
    {
        Platform::UndoGrouping group(context);
        family->addChildToFamily(child);
        context->processPendingChanges();
    }
    replaceBar();
}

void EditFamilySheetPane_ChildsBorderBarView::actionsMenuAssignChildRelationType(QObject* sender)
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    // The relation is looked up at the time of the click, so a child taken out of the family since
    // the menu was built gives none and nothing is stored.
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    Person* child = liveObject<Person>(representedObjectOf(sender).toMap().value(PersonKey));
    Family* family = isLive(family_.get()) ? family_.get() : nullptr;
    const ChildRelationRef relation = family && child ? family->childRelationForChild(child) : ChildRelationRef();
    if (!item || !relation) return;
    {
        // The type change alone is the undo step. This method does not call replaceBar(), which
        // would exchange the tile and its menu; the marks are moved in place below.
        Platform::UndoGrouping group(relation->managedObjectContext());
        relation->setType(item->tag());
    }
    // The check mark moves within the open menu; the sender's menu stays
    // alive, since it is the one being acted on.
    if (Platform::Menu* submenu = item->menu())
        for (Platform::MenuItem* entry : submenu->items())
            entry->setState(entry->tag() == relation->type() ? Platform::ControlStateValueOn : Platform::ControlStateValueOff);
}

void EditFamilySheetPane_ChildsBorderBarView::actionsMenuEditFamily(QObject* sender)
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    const QVariantMap data = representedObjectOf(sender).toMap();
    if (Family* own = liveObject<Family>(data.value(FamilyKey))) selectFamilyFromView(own, subViewIn(data));
}

void EditFamilySheetPane_ChildsBorderBarView::actionsMenuNewFamily(QObject* sender)
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    const QVariantMap data = representedObjectOf(sender).toMap();
    // Only the child must still exist; the bar's own family plays no part, since the new one is
    // made in the child's context.
    Person* child = liveObject<Person>(data.value(PersonKey));
    if (!child) return;
    Platform::ManagedObjectContext* context = child->managedObjectContext();
    // Declared outside the block so that the family is selected only after the undo group has
    // closed.
    Family* own = nullptr;
    {
        Platform::UndoGrouping group(context);
        own = dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get());
        if (!own) return;
        // Whoever is not recorded as female takes the man's place, a person without a recorded sex
        // included.
        if (child->isFemale())
            own->setWoman(child);
        else
            own->setMan(child);
        context->processPendingChanges();
    }
    // No replaceBar() is needed here: selecting the family makes the sheet rebuild for it.
    selectFamilyFromView(own, subViewIn(data));
}

void EditFamilySheetPane_ChildsBorderBarView::actionsMenuEditPerson(QObject* sender)
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    requestEdit(liveObject<Person>(representedObjectOf(sender).toMap().value(PersonKey)));
}

void EditFamilySheetPane_ChildsBorderBarView::actionsMenuDeletePerson(QObject* sender)
{
    // The inherited method does the deleting and reports whether it did; if it returns false the
    // bar stays as it is.
    if (deletePersonOfMenuItem(sender)) replaceBar();
}

void EditFamilySheetPane_ChildsBorderBarView::actionsMenuRemovePersonFromFamily(QObject* sender)
{
    using namespace EditFamilySheetPane_ChildsBorderBarViewDetail;
    Person* child = liveObject<Person>(representedObjectOf(sender).toMap().value(PersonKey));
    Family* family = isLive(family_.get()) ? family_.get() : nullptr;
    const ChildRelationRef relation = family && child ? family->childRelationForChild(child) : ChildRelationRef();
    // A relation can only have been found through a live family, so family needs no test of its
    // own below.
    if (!relation) return;
    Platform::ManagedObjectContext* context = family->managedObjectContext();
    {
        Platform::UndoGrouping group(context);
        context->deleteObject(relation.get());
        context->processPendingChanges();
    }
    replaceBar();
}

// --- the pane and the sheet -----------------------------------------------------------

void EditFamilySheetPane_ChildsBorderBarView::selectFamilyFromView(Family* family, Platform::View* view)
{
    // The pointer is null once the pane is gone, and the cast of null is null, so a vanished pane
    // and one that is no host end the same way.
    auto* host = dynamic_cast<EditFamilySheetPaneBarHost*>(editFamilySheetPane_.data());
    if (!host || !family) return;
    host->selectFamily(family, rectInEditSheetOfView(view));
}

void EditFamilySheetPane_ChildsBorderBarView::requestEdit(Person* person)
{
    // Callers pass on whatever they found, so person is null when the child was deleted; the sheet
    // can be missing as well.
    if (person && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(person));
}


#include "moc_EditFamilySheetPane_ChildsBorderBarView.cpp"
