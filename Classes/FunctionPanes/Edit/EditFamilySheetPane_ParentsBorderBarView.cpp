/*
 * Builds the tiles, menus and lines for the parents of a family's two partners, and turns clicks
 * on them into navigation or changes to the tree. A build fills one list of entries per partner,
 * and a layout pass places those entries and then draws the connecting lines from the frames just
 * set. Tiles and menu items carry persons and families in their user info or represented object,
 * and most actions look these up again and check them before use. The observers watch only the
 * family in the sheet, so actions that change a parent family in place ask for a new bar
 * themselves. Adding parents instead stops the observation first and leaves the rebuild to the
 * family selection.
 */
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_ParentsBorderBarView.h"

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
#include "Platform/UI/Menu.h"
#include "Platform/UI/Popover.h"

#include <algorithm>

namespace EditFamilySheetPane_ParentsBorderBarViewDetail {

using Bar = EditFamilySheetPane_ParentsBorderBarView;

// Keys of the maps that tiles and menu items carry. An add-parents tile holds only a person, a
// missing-parent tile holds a family and a role, and the menu of a parent tile holds person,
// family and sub view. Handlers tell the cases apart by which keys are there, so a new entry must
// keep to these shapes.
const QString FamilyKey = QStringLiteral("family");
const QString RoleKey = QStringLiteral("role");
const QString PersonKey = QStringLiteral("person");
const QString SubViewKey = QStringLiteral("subView");
// The role strings are also the family's own keys: buildParentFamiliesForPerson reads the parent
// with objectForKey(role), and the picker's commit writes with setObjectForKey(parent, role). They
// cannot be changed as mere labels.
const QString ManRole = QStringLiteral("man");
const QString WomanRole = QStringLiteral("woman");

QString text(const QString& key) { return Platform::localizedString(key, Bar::StringsTable); }

// False for null, for a deleted object and for one that has no context. Menus, tiles and an open
// picker can outlast a change to the tree, so an object is tested here before its relations are
// read or changed.
bool isLive(const Platform::ManagedObject* object)
{
    return object && !object->isDeleted() && object->managedObjectContext();
}

// Resolves a stored variant to an object that passes isLive, else null. A key that is absent from
// the map ends up as null too, which addParents uses to tell its two kinds of tile apart. The
// result is a plain pointer and passes no ownership.
template <class T>
T* liveObject(const QVariant& value)
{
    T* object = Platform::objectFromVariant<T>(value);
    return isLive(object) ? object : nullptr;
}

// A sender that is no menu item gives an invalid variant. Its toMap() is empty and its
// value<QObject*>() is null, so the handlers then find nothing to work on and stop.
QVariant representedObjectOf(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    return item ? item->representedObject() : QVariant();
}

// The action is the name of an invokable method of the target with a colon at the end, as in
// "addParents:". Nothing checks this text when compiling, so renaming a method means changing its
// string as well.
Platform::MenuItem* addItem(Platform::Menu* menu, const QString& title, const char* action, QObject* target,
                            const QVariant& representedObject)
{
    Platform::MenuItem* item = menu->addItemWithTitle(title, QLatin1String(action));
    item->setTarget(target);
    item->setRepresentedObject(representedObject);
    return item;
}

} // namespace EditFamilySheetPane_ParentsBorderBarViewDetail

QList<BasePersonConnectionBorderBarViewSubView*> EditFamilySheetPane_ParentsBorderBarView::ParentFamilyViews::views() const
{
    QList<BasePersonConnectionBorderBarViewSubView*> list;
    // The cast gives all three list elements the same pointer type, which a braced list in a
    // range-for needs. The members are weak pointers, so a view that has been destroyed reads as
    // null and is skipped.
    for (BasePersonConnectionBorderBarViewSubView* view : {man.data(), woman.data(),
                                                          static_cast<BasePersonConnectionBorderBarViewSubView*>(placeholder.data())})
        if (view) list.append(view);
    return list;
}

// Registers four observers on the family: two on the partner keys, which replace the whole bar,
// and two on the partners' names, which only rewrite texts. Without a family nothing is registered
// and the bar stays empty.
EditFamilySheetPane_ParentsBorderBarView::EditFamilySheetPane_ParentsBorderBarView(QObject* pane, Family* family)
    : editFamilySheetPane_(pane)
    , family_(family)
{
    setBottomSpacing(2);
    setAsksForReplacementOnce(true);
    if (!family_) return;
    for (const QString& key : {QStringLiteral("man"), QStringLiteral("woman")})
        observationTokens_.append(family_->addObserver(this, key, Platform::KeyValueObservingOptionNew,
                                                       [this](Platform::KeyValueCoding*, const QString&,
                                                              const Platform::KeyValueChange& change) {
                                                           // Prior notifications, sent before a change takes
                                                           // effect, are skipped so that the bar reacts to the
                                                           // new value only.
                                                           if (!change.isPrior) replaceBar();
                                                       }));
    for (const QString& key : {QStringLiteral("man.fullName"), QStringLiteral("woman.fullName")})
        observationTokens_.append(family_->addObserver(this, key, Platform::KeyValueObservingOptionNew,
                                                       [this](Platform::KeyValueCoding*, const QString&,
                                                              const Platform::KeyValueChange& change) {
                                                           if (!change.isPrior) updatePlaceholderLabels();
                                                       }));
}

// The observer callbacks capture this bar, so they must be removed before it is gone.
EditFamilySheetPane_ParentsBorderBarView::~EditFamilySheetPane_ParentsBorderBarView() { stopObservingFamilyAndRelease(); }

void EditFamilySheetPane_ParentsBorderBarView::stopObservingFamilyAndRelease()
{
    // The tokens mean something only to the family that issued them, so they are handed back while
    // family_ is still set, and the reference is dropped last. A second call finds no family and
    // no tokens and does nothing, which lets the destructor run after addParents has already
    // stopped the observation.
    if (family_)
        for (quint64 token : std::as_const(observationTokens_)) family_->removeObserver(token);
    observationTokens_.clear();
    family_ = FamilyRef();
}

// --- building ---------------------------------------------------------------------

void EditFamilySheetPane_ParentsBorderBarView::buildContentViews()
{
    // The base class builds first. A family that is deleted or out of its context is treated like
    // one without partners, so neither column gets tiles.
    PersonConnectionBorderBarView::buildContentViews();
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    Family* family = isLive(family_.get()) ? family_.get() : nullptr;
    buildParentFamiliesForPerson(family ? dynamic_cast<Person*>(family->man().get()) : nullptr, manParents_);
    buildParentFamiliesForPerson(family ? dynamic_cast<Person*>(family->woman().get()) : nullptr, womanParents_);
    // The add tiles are created without text, so their labels can be set only once both lists are
    // filled.
    updatePlaceholderLabels();
}

// Appends the entries of one partner's column to the list: a single add-parents entry when the
// partner is a child in no family, else one entry with two views for each parent family. It only
// appends and never clears, so it expects a list that does not yet hold this partner's entries.
void EditFamilySheetPane_ParentsBorderBarView::buildParentFamiliesForPerson(Person* partner, QList<ParentFamilyViews>& list)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    if (!partner) return;
    // Either partner creates both connections, and the second call finds them there. A family with
    // only a man therefore still has the woman's connection, which buildConnection leaves without
    // points.
    if (!manParentsConnection_) {
        auto* connection = new ConnectionPersonConnectionBorderBarViewSubView(this);
        addPersonConnectionBorderBarSubView(connection);
        manParentsConnection_ = connection;
    }
    if (!womanParentsConnection_) {
        auto* connection = new ConnectionPersonConnectionBorderBarViewSubView(this);
        addPersonConnectionBorderBarSubView(connection);
        womanParentsConnection_ = connection;
    }

    const QList<FamilyRef> parentFamilies = PersonRelatives::familiesWithPersonAsChild(partner);
    if (parentFamilies.isEmpty()) {
        auto* placeholder = new PlaceholderPersonConnectionBorderBarViewSubView(this);
        placeholder->setTarget(this);
        placeholder->setAction(QStringLiteral("addParents:"));
        // Only the person is stored, since there is no parent family yet. That is what makes
        // addParents create one.
        placeholder->setUserInfo(QVariantMap{{PersonKey, Platform::toVariant(partner)}});
        addPersonConnectionBorderBarSubView(placeholder);
        ParentFamilyViews entry;
        entry.placeholder = placeholder;
        list.append(entry);
        return;
    }

    for (const FamilyRef& parentFamily : parentFamilies) {
        if (!parentFamily) continue;
        ParentFamilyViews entry;
        entry.family = parentFamily;
        // The man comes first, so the father's tile is placed above the mother's: views() and the
        // layout keep this order.
        for (const QString& role : {ManRole, WomanRole}) {
            BasePersonConnectionBorderBarViewSubView* view = nullptr;
            // Held while used: the store keeps the person only while someone holds it.
            const Platform::ManagedObjectRef held = parentFamily->objectForKey(role);
            if (auto* parent = dynamic_cast<Person*>(held.get())) {
                auto* tile = new PersonConnectionBorderBarViewSubView(parent, PersonConnectionBorderBarViewSubView::RoleParent, this);
                tile->setTarget(this);
                tile->setAction(QStringLiteral("jumpToParent:"));
                tile->setRightMouseTarget(this);
                tile->setRightMouseAction(QStringLiteral("openEditPersonSheetPane:"));
                // Here the user info is the family itself and not a map. jumpToParent reads it in
                // that form.
                tile->setUserInfo(Platform::toVariant(parentFamily));
                tile->setActionsMenu(actionsMenuForPerson(parent, parentFamily.get(), tile));
                view = tile;
            } else {
                auto* placeholder = new PlaceholderPersonConnectionBorderBarViewSubView(this);
                placeholder->setTarget(this);
                placeholder->setAction(QStringLiteral("addParents:"));
                // Family and role say which place is empty. A click needs only the family, while
                // the picker's commit needs both to know where to put the picked person.
                placeholder->setUserInfo(QVariantMap{{FamilyKey, Platform::toVariant(parentFamily)}, {RoleKey, role}});
                placeholder->setActionsMenu(actionsMenuForPlaceholder(placeholder));
                view = placeholder;
            }
            addPersonConnectionBorderBarSubView(view);
            (role == ManRole ? entry.man : entry.woman) = view;
        }
        list.append(entry);
    }
}

void EditFamilySheetPane_ParentsBorderBarView::updatePlaceholderLabels()
{
    updatePlaceholderLabelsInList(manParents_, true);
    updatePlaceholderLabelsInList(womanParents_, false);
}

// Looks the partner up anew on each call, so the texts follow a renamed person without new tiles.
// Without a partner the name is empty.
void EditFamilySheetPane_ParentsBorderBarView::updatePlaceholderLabelsInList(QList<ParentFamilyViews>& list, bool asMan)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    Family* family = isLive(family_.get()) ? family_.get() : nullptr;
    const auto* partner = family ? dynamic_cast<const Person*>((asMan ? family->man() : family->woman()).get()) : nullptr;
    const QString name = partner ? partner->fullName() : QString();
    for (const ParentFamilyViews& entry : std::as_const(list)) {
        // The man's and woman's places hold either a parent tile or an add tile. The cast picks
        // out the add tiles and passes over parent tiles and views already destroyed.
        if (auto* placeholder = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(entry.man.data()))
            placeholder->setText(Platform::format(text(QStringLiteral("_EditFamilySheetPane_ParentsBorderBarView_AddFather")), name));
        if (auto* placeholder = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(entry.woman.data()))
            placeholder->setText(Platform::format(text(QStringLiteral("_EditFamilySheetPane_ParentsBorderBarView_AddMother")), name));
        if (entry.placeholder)
            entry.placeholder->setText(Platform::format(text(QStringLiteral("_EditFamilySheetPane_ParentsBorderBarView_AddParents")), name));
    }
}

// --- layout -----------------------------------------------------------------------

void EditFamilySheetPane_ParentsBorderBarView::layoutSubviewsForWidth(qint64 width)
{
    // The order matters: the tiles must have their frames before buildConnection reads them, and
    // both column heights must be known before either line is drawn. For a width of 600 a column
    // is 200 wide, the man's starts at x 8 and the woman's at 600 - 8 - 200 = 392.
    PersonConnectionBorderBarView::layoutSubviewsForWidth(width);
    const qint64 columnWidth = width / 3;
    const qint64 manBottom = layoutSubviewsInList(manParents_, margin, columnWidth);
    const qint64 womanBottom = layoutSubviewsInList(womanParents_, width - margin - columnWidth, columnWidth);
    const qint64 maximumHeight = std::max(manBottom, womanBottom);
    buildConnection(manParentsConnection_.data(), manParents_, maximumHeight);
    buildConnection(womanParentsConnection_.data(), womanParents_, maximumHeight);
}

// Stacks the views of all entries and returns the y below the last gap, not the bottom of the last
// tile. One parent family puts tiles at 8 and 56 and returns 56 + 48 + 8 = 112, a second adds
// tiles at 112 and 160 and returns 216, and a lone add-parents tile returns 64. An empty list
// returns the margin, 8.
qint64 EditFamilySheetPane_ParentsBorderBarView::layoutSubviewsInList(const QList<ParentFamilyViews>& list, qint64 x,
                                                                      qint64 width)
{
    qint64 y = margin;
    for (const ParentFamilyViews& entry : list) {
        const QList<BasePersonConnectionBorderBarViewSubView*> views = entry.views();
        for (BasePersonConnectionBorderBarViewSubView* view : views) {
            view->setFrame(QRectF(qreal(x), qreal(y), qreal(width), qreal(tileHeight)));
            y += tileDistance;
        }
        if (!views.isEmpty()) y += familyGap;
    }
    return y;
}

void EditFamilySheetPane_ParentsBorderBarView::buildConnection(ConnectionPersonConnectionBorderBarViewSubView* connection,
                                                               const QList<ParentFamilyViews>& list, qint64 maximumHeight)
{
    // No connection exists while the family has no partner.
    if (!connection) return;
    // Each layout pass draws the lines afresh, so the points of the pass before must go first. For
    // an empty column the frame is still adjusted, so that it fits the now missing points.
    connection->flushAllPoints();
    QList<BasePersonConnectionBorderBarViewSubView*> views;
    for (const ParentFamilyViews& entry : list) views += entry.views();
    if (views.isEmpty()) {
        connection->adjustFrameToPoints();
        return;
    }
    // Each line its own poly-line: from the previous view's bottom to the next one's top.
    for (qsizetype i = 1; i < views.size(); ++i) {
        const QRectF previous = views.at(i - 1)->frame();
        const QRectF current = views.at(i)->frame();
        // The first line needs no new start point. Each later one does, or it would be joined to
        // the line before and run across the tile between them.
        if (i > 1) connection->addNewStartPoint();
        // Two points of air are left at each tile. With tiles at 8 and 56, both 40 high, the line
        // runs from 50 to 54; between two parent families, from a tile ending at 96 to one at 112,
        // it runs from 98 to 110.
        connection->addPoint(QPointF(previous.center().x(), previous.bottom() + 2));
        connection->addPoint(QPointF(current.center().x(), current.top() - 2));
    }
    const QRectF last = views.last()->frame();
    // The tail runs from the last tile down to the common height, so a short column reaches as far
    // as a long one. With one parent family on this side and two on the other it goes from 98 to
    // 216. With a single tile the tail is the first line and needs no start point.
    if (views.size() > 1) connection->addNewStartPoint();
    connection->addPoint(QPointF(last.center().x(), last.bottom() + 2));
    connection->addPoint(QPointF(last.center().x(), qreal(maximumHeight)));
    connection->adjustFrameToPoints();
}

// --- menus ------------------------------------------------------------------------

Platform::Menu* EditFamilySheetPane_ParentsBorderBarView::actionsMenuForPlaceholder(
    PlaceholderPersonConnectionBorderBarViewSubView* placeholder)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    auto* menu = new Platform::Menu();
    // Stored as a QObject pointer because the handlers read it back with value<QObject*>() and
    // then cast it to the tile class. A variant of the tile's own pointer type would not match
    // that reading.
    const QVariant represented = QVariant::fromValue<QObject*>(placeholder);
    addItem(menu, text(QStringLiteral("_ActionsMenuAddNewPersonAsParent")), "actionsMenuAddNewParent:", this, represented);
    addItem(menu, text(QStringLiteral("_ActionsMenuAddExistingPersonAsParent")), "actionsMenuAddExistingParent:", this,
            represented);
    return menu;
}

Platform::Menu* EditFamilySheetPane_ParentsBorderBarView::actionsMenuForPerson(Person* parent, Family* parentFamily,
                                                                               Platform::View* subView)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    auto* menu = new Platform::Menu();
    // One map serves the menu's items, and each handler takes from it what it needs. The sub view
    // is the tile, from which the sheet rectangle is worked out when the family is opened.
    const QVariantMap represented{{PersonKey, Platform::toVariant(parent)},
                                  {FamilyKey, Platform::toVariant(parentFamily)},
                                  {SubViewKey, QVariant::fromValue<QObject*>(subView)}};
    addItem(menu,
            Platform::format(text(QStringLiteral("_EditFamilySheetPane_ParentsBorderBarView_ActionsMenuEditFamily")),
                             parentFamily ? parentFamily->familyName() : QString()),
            "actionsMenuEditFamily:", this, represented);
    menu->addItem(Platform::MenuItem::separatorItem());
    addItem(menu, text(QStringLiteral("_EditFamilySheetPane_ParentsBorderBarView_ActionsMenuEditPerson")),
            "actionsMenuEditPerson:", this, represented);
    menu->addItem(Platform::MenuItem::separatorItem());
    // Deleting concerns the person alone, so this item carries no family, unlike the item below
    // it, which needs to know the family to remove the person from.
    addItem(menu, text(QStringLiteral("_ActionsMenuDeletePerson")), "actionsMenuDeletePerson:", this,
            QVariantMap{{PersonKey, represented.value(PersonKey)}, {SubViewKey, represented.value(SubViewKey)}});
    addItem(menu, text(QStringLiteral("_ActionsMenuRemovePersonFromFamily")), "actionsMenuRemovePersonFromFamily:", this,
            represented);
    return menu;
}

// --- actions ----------------------------------------------------------------------

void EditFamilySheetPane_ParentsBorderBarView::jumpToParent(QObject* sender)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    auto* tile = qobject_cast<PersonConnectionBorderBarViewSubView*>(sender);
    if (!tile) return;
    // A parent family deleted since the tile was built resolves to null, and the click then does
    // nothing.
    if (Family* parentFamily = liveObject<Family>(tile->userInfo())) selectFamilyFromView(parentFamily, tile);
}

void EditFamilySheetPane_ParentsBorderBarView::openEditPersonSheetPane(QObject* sender)
{
    if (auto* tile = qobject_cast<PersonConnectionBorderBarViewSubView*>(sender)) requestEdit(tile->person());
}

// Serves both kinds of add tile. A tile with a person gets a new family with that person as child,
// and a tile with a family leads to that family without changing the tree. Both end in
// selectFamilyFromView.
void EditFamilySheetPane_ParentsBorderBarView::addParents(QObject* sender)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    auto* placeholder = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(sender);
    if (!placeholder) return;
    const QVariantMap userInfo = placeholder->userInfo().toMap();
    Family* parentFamily = nullptr;
    if (Person* partner = liveObject<Person>(userInfo.value(PersonKey))) {
        Platform::ManagedObjectContext* context = partner->managedObjectContext();
        // The bar is replaced with the sheet's rebuild; it must not react to the change it makes.
        stopObservingFamilyAndRelease();
        // The group lasts to the end of this branch, so creating the family and adding the child
        // are undone together. It is closed before the family is selected below.
        Platform::UndoGrouping group(context);
        parentFamily = dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get());
        if (!parentFamily) return;
        parentFamily->addChildToFamily(partner);
        context->processPendingChanges();
    } else {
        parentFamily = liveObject<Family>(userInfo.value(FamilyKey));
    }
    if (parentFamily) selectFamilyFromView(parentFamily, placeholder);
}

void EditFamilySheetPane_ParentsBorderBarView::actionsMenuAddNewParent(QObject* sender)
{
    // The parent family opens in the sheet, whose partner sections add the
    // new parent.
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    auto* placeholder =
        qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(representedObjectOf(sender).value<QObject*>());
    // Only missing-parent tiles have this menu, so addParents takes its second path here, the same
    // as for a click on the tile.
    if (placeholder) addParents(placeholder);
}

void EditFamilySheetPane_ParentsBorderBarView::actionsMenuAddExistingParent(QObject* sender)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    auto* placeholder =
        qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(representedObjectOf(sender).value<QObject*>());
    Family* family = isLive(family_.get()) ? family_.get() : nullptr;
    // After stopObservingFamilyAndRelease the bar has no family, and no picker opens.
    if (!placeholder || !family) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* picker = new PersonSelectionWidget(family->managedObjectContext());
    picker->setCommitTarget(this);
    picker->setCommitAction(QStringLiteral("addExistingPersonWidgetDidCommit:"));
    // By value: the sheet may replace the bar while the picker is open.
    picker->BaseFloatingWidget::setUserData(placeholder->userInfo());
    QVariantList leftOut;
    // The persons left out come from the family in the sheet, not from the parent family that will
    // get the pick, so a partner or child shown there is not offered. The commit checks the parent
    // family's children on its own.
    for (const Platform::ManagedObjectRef& person : family->allPersonsInFamily()) leftOut.append(Platform::toVariant(person));
    picker->setFilteredPersons(leftOut);
    picker->showAttachedToView(placeholder, QSizeF(0, 0), Platform::RectEdge::MinY);
    // This method gives up its hold on the picker as the last step, once it is set up and shown.
    picker->release();
}

void EditFamilySheetPane_ParentsBorderBarView::addExistingPersonWidgetDidCommit(QObject* widget)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    auto* picker = qobject_cast<PersonSelectionWidget*>(widget);
    Person* parent = picker ? picker->selectedPerson() : nullptr;
    // Covers a sender of another class and a commit without a selection as well, since parent is
    // null in both cases.
    if (!isLive(parent)) return;
    const QVariantMap userInfo = picker->BaseFloatingWidget::userData().toMap();
    Family* parentFamily = liveObject<Family>(userInfo.value(FamilyKey));
    const QString role = userInfo.value(RoleKey).toString();
    // The role is used as a key of the family below, so a text other than the two roles must not
    // get through. The family is checked again because the tree can change while the picker is
    // open.
    if (!parentFamily || (role != ManRole && role != WomanRole)) return;
    // A person cannot be its own parent.
    if (parentFamily->childRelationForChild(parent)) return;
    Platform::ManagedObjectContext* context = parentFamily->managedObjectContext();
    {
        // The inner block closes the undo group before the bar is replaced, and the pending
        // changes are processed while the group is still open.
        Platform::UndoGrouping group(context);
        parentFamily->setObjectForKey(parent, role);
        context->processPendingChanges();
    }
    // The observers do not see this change, as it is made to the parent family and not to the
    // family they watch.
    replaceBar();
}

void EditFamilySheetPane_ParentsBorderBarView::actionsMenuEditFamily(QObject* sender)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    const QVariantMap data = representedObjectOf(sender).toMap();
    Family* parentFamily = liveObject<Family>(data.value(FamilyKey));
    if (parentFamily) selectFamilyFromView(parentFamily, qobject_cast<Platform::View*>(data.value(SubViewKey).value<QObject*>()));
}

void EditFamilySheetPane_ParentsBorderBarView::actionsMenuEditPerson(QObject* sender)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    requestEdit(liveObject<Person>(representedObjectOf(sender).toMap().value(PersonKey)));
}

void EditFamilySheetPane_ParentsBorderBarView::actionsMenuDeletePerson(QObject* sender)
{
    // The bar is replaced only if a person was really deleted, else the tiles still fit the tree.
    if (deletePersonOfMenuItem(sender)) replaceBar();
}

void EditFamilySheetPane_ParentsBorderBarView::actionsMenuRemovePersonFromFamily(QObject* sender)
{
    using namespace EditFamilySheetPane_ParentsBorderBarViewDetail;
    const QVariantMap data = representedObjectOf(sender).toMap();
    Person* parent = liveObject<Person>(data.value(PersonKey));
    Family* parentFamily = liveObject<Family>(data.value(FamilyKey));
    if (!parent || !parentFamily) return;
    Platform::ManagedObjectContext* context = parentFamily->managedObjectContext();
    // Declared outside the block because the result is needed after the undo group has closed. If
    // the person was not in the family, nothing is processed and the bar stays.
    bool removed = false;
    {
        Platform::UndoGrouping group(context);
        removed = parentFamily->removePersonFromFamily(parent);
        if (removed) context->processPendingChanges();
    }
    if (removed) replaceBar();
}

// --- the pane and the sheet -----------------------------------------------------------

void EditFamilySheetPane_ParentsBorderBarView::selectFamilyFromView(Family* family, Platform::View* view)
{
    // The weak pointer reads as null once the pane is gone, and the cast then yields null too. A
    // pane that does not implement the host interface ends the same way, so no family is selected.
    // The cast is a dynamic_cast because the interface is reached across from QObject.
    auto* host = dynamic_cast<EditFamilySheetPaneBarHost*>(editFamilySheetPane_.data());
    if (!host || !family) return;
    // The host gets the rectangle in the sheet's coordinates, not the bar's.
    host->selectFamily(family, rectInEditSheetOfView(view));
}

void EditFamilySheetPane_ParentsBorderBarView::requestEdit(Person* person)
{
    // Without a person, or while the bar has no sheet view, the request is dropped.
    if (person && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(person));
}


#include "moc_EditFamilySheetPane_ParentsBorderBarView.cpp"
