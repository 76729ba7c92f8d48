/*
 * Shows and edits the associate relations of one person or family as a three-column list. At
 * set-up the root object is taken as container, a watch is placed on its relation keys, and the
 * rows are read into allAssociateRelations_, which the count and the data source methods then use.
 * Menu actions and cell edits change only the model; the watch sees changes to the relation lists
 * and triggers a fresh read. Direction is worked out per relation by comparing the named person
 * with the container, and it decides the cell class, the value and whether the type can be edited.
 */
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_Associates.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"

#include <algorithm>

namespace SharedEditSheetContentSubView_AssociatesDetail {

using Section = SharedEditSheetContentSubView_Associates;

// Relations the container itself holds; read and watched for persons and families alike.
const QString heldKey = QStringLiteral("associateRelations");
// Relations that others hold about the container; read and watched only when it is a Person.
const QString namingKey = QStringLiteral("targetAssociateRelations");

inline QString text(const char* key)
{
    return SharedSectionTexts::sectionText(key);
}

using SharedSectionTexts::commonText;

AssociateRelation* relationOf(const QVariant& object)
{
    return Platform::objectFromVariant<AssociateRelation>(object);
}

AssociateRelation* relationOfSender(QObject* sender)
{
    return relationOf(Section::rowObjectOfSender(sender));
}

// The relation type a menu item carries; -1 without one.
qint64 typeOfSender(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    // −1 marks a missing type, and the add actions refuse anything below 0, so type 0 stays
    // usable.
    if (!item || !item->representedObject().isValid()) return -1;
    bool ok = false;
    const qint64 type = item->representedObject().toLongLong(&ok);
    return ok ? type : -1;
}

// Dereferences container unchecked, so callers must rule out null first, as
// updateAssociateRelations does through isLive. Objects under the key that are not
// AssociateRelation are left out.
QList<AssociateRelationRef> relationsForKey(const BaseObject* container, const QString& key)
{
    QList<AssociateRelationRef> relations;
    for (const Platform::ManagedObjectRef& object : container->objectsForKey(key))
        if (auto* relation = dynamic_cast<AssociateRelation*>(object.get())) relations.append(AssociateRelationRef(relation));
    return relations;
}

// False for null, for a deleted object and for one that has no context any more. Checked before
// relations are read or added, since the container can be deleted while the section still holds
// its reference.
bool isLive(const Platform::ManagedObject* object)
{
    return object && !object->isDeleted() && object->managedObjectContext();
}

} // namespace SharedEditSheetContentSubView_AssociatesDetail

SharedEditSheetContentSubView_Associates::SharedEditSheetContentSubView_Associates() = default;

SharedEditSheetContentSubView_Associates::~SharedEditSheetContentSubView_Associates()
{
    // The watch's callback captures this section, so its target is cleared before the members are
    // destroyed. After contentSubViewWillBeRemoved the pointer is already null and nothing is left
    // to do.
    if (associateContainerPropertyWatch_) associateContainerPropertyWatch_->setTarget(nullptr);
}

void SharedEditSheetContentSubView_Associates::initWithEditSheetView(EditSheetView* editSheetView,
                                                                     EditSheetViewContentView* contentView)
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    // Taken first: the base builds the title strip, whose add menu offers the
    // container's types.
    if (contentView) {
        auto* root = Platform::objectFromVariant<BaseObject>(contentView->rootObject());
        // Any other kind of root leaves the container null: the list then stays empty,
        // managedObjectContext gives null and the add actions return early.
        if (dynamic_cast<Person*>(root) || dynamic_cast<Family*>(root)) associateContainer_ = BaseObjectRef(root);
    }
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    // The callback ignores which object and key changed and reads everything again, so one path
    // serves additions, removals and both directions.
    associateContainerPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(
        this, [this](const QVariant&, const QString&) { updateAssociateRelations(); });
    if (associateContainer_) {
        QStringList keys{heldKey};
        if (dynamic_cast<Person*>(associateContainer_.get())) keys.append(namingKey);
        associateContainerPropertyWatch_->setObjectsToObserve({Platform::toVariant(associateContainer_)}, keys);
    }
    // Fills the rows for the first time; the watch only serves later changes.
    updateAssociateRelations();
}

void SharedEditSheetContentSubView_Associates::updateAssociateRelations()
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    // The badge text is derived from the list's size, so the will/did pair has to enclose the
    // whole change to the list. An early return between the two calls would leave them unbalanced.
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    // Cleared before the live check, so a container that has been deleted ends up with an empty
    // list instead of stale rows.
    allAssociateRelations_.clear();
    if (isLive(associateContainer_.get())) {
        allAssociateRelations_ = relationsForKey(associateContainer_.get(), heldKey);
        if (dynamic_cast<Person*>(associateContainer_.get()))
            allAssociateRelations_.append(relationsForKey(associateContainer_.get(), namingKey));
    }
    reloadData();
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

// Compares object identity, not names or ids. A null relation or a missing container counts as not
// incoming, so callers then take the outgoing branch.
bool SharedEditSheetContentSubView_Associates::isIncomingRelation(const AssociateRelation* relation) const
{
    return relation && associateContainer_ && relation->associatedPerson().get() == associateContainer_.get();
}

// For a relation held by P that names Q, P's sheet gets Q and Q's sheet gets P. May return null,
// which callers have to check.
Platform::ManagedObjectRef SharedEditSheetContentSubView_Associates::otherPartyOfRelation(
    const AssociateRelation* relation) const
{
    if (!relation) return Platform::ManagedObjectRef();
    return isIncomingRelation(relation) ? relation->associatedContainer() : relation->associatedPerson();
}

// ---------------------------------------------------------------- section

void SharedEditSheetContentSubView_Associates::contentSubViewWillBeRemoved()
{
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    if (associateContainerPropertyWatch_) {
        // Detached first and then destroyed, so no later change to the relations calls back into a
        // section that has left its sheet.
        associateContainerPropertyWatch_->setTarget(nullptr);
        associateContainerPropertyWatch_->flushObservedObjects();
        associateContainerPropertyWatch_.reset();
    }
}

QString SharedEditSheetContentSubView_Associates::title() const
{
    return SharedEditSheetContentSubView_AssociatesDetail::text("_SharedEditSheetContentSubView_Associates_Title");
}

QString SharedEditSheetContentSubView_Associates::countDisplayString() const
{
    const qint64 count = allAssociateRelations_.size();
    // No relations give an empty string rather than "0".
    return count < 1 ? QString() : Platform::format(QStringLiteral("%d"), count);
}

QString SharedEditSheetContentSubView_Associates::placeholderStringForEmptyList() const
{
    return SharedEditSheetContentSubView_AssociatesDetail::text("_NoAssociatesFound");
}

void SharedEditSheetContentSubView_Associates::buildButtons()
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    BaseEditSheetListContentSubView::buildButtons();
    Platform::PopUpButton* button = standardPopUpButton();
    addAssociateRelationshipButton_ = button;
    auto* menu = new Platform::Menu();
    // The pull-down's first item is its title.
    menu->addItemWithTitle(text("_AddNewAssociateRelationPopUpMenu"));
    // Read while the base's initWithEditSheetView is still running, which is why the container
    // must be set by then. The menu is not rebuilt when the relations change.
    const QList<qint64> types = AssociateContainer::availableAssociateRelationTypes(associateContainer_.get());
    for (qsizetype index = 0; index < types.size(); ++index) {
        // Separators go between types only. Two types give the title, two items, a separator and
        // two items, six entries in all.
        if (index > 0) menu->addItem(Platform::MenuItem::separatorItem());
        const qint64 type = types.at(index);
        const QString typeName = AssociateRelation::localizedAssociateRelationType(type);
        for (const auto& [key, action] : {std::pair{"_AddNewPersonAsAssociate", "addNewPersonAsAssociate:"},
                                          std::pair{"_AddExistingPersonAsAssociate", "addExistingPersonAsAssociate:"}}) {
            Platform::MenuItem* item =
                menu->addItemWithTitle(text(key) + QStringLiteral(": ") + typeName, QString::fromLatin1(action));
            // The action strings name this class's invokable methods, so renaming one of those
            // means changing its string as well. The represented object carries the type that
            // typeOfSender reads back.
            item->setTarget(this);
            item->setRepresentedObject(QVariant(type));
        }
    }
    button->setMenu(menu);
    addButton(button);
}

Platform::ManagedObjectContext* SharedEditSheetContentSubView_Associates::managedObjectContext() const
{
    // Follows the container, so without one there is no context and nothing can be added.
    return associateContainer_ ? associateContainer_->managedObjectContext() : nullptr;
}

// ---------------------------------------------------------------- data source

float SharedEditSheetContentSubView_Associates::columnWidthPercentageOfColumn(qint64 column, qint64) const
{
    // The three shares add up to the full width: 0.4 + 0.4 + 0.2 = 1.
    switch (column) {
    case 0:
    case 1: return 0.4f;
    case 2: return 0.2f;
    default: return 0.0f;
    }
}

QString SharedEditSheetContentSubView_Associates::headerTitleForColumn(qint64 column) const
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    switch (column) {
    case 0: return commonText("_Common_Type");
    case 1: return commonText("_Common_Person") + QStringLiteral(" / ") + commonText("_Common_Family");
    case 2: return commonText("_Common_Date");
    default: return QString();
    }
}

QString SharedEditSheetContentSubView_Associates::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                       qint64 column) const
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    const AssociateRelation* relation = relationOf(object);
    switch (column) {
    case 0:
        // An incoming row gets a plain label because its text is the inverted type, which is not
        // among the numbers the pop-up offers.
        return isIncomingRelation(relation) ? QStringLiteral("EditSheetListLabelControl")
                                            : QStringLiteral("EditSheetListPopUpMenuControl");
    case 1:
        // The family cell is also the fallback when there is no other party or no relation.
        return dynamic_cast<Person*>(otherPartyOfRelation(relation).get()) ? QStringLiteral("EditSheetListPersonControl")
                                                                             : QStringLiteral("EditSheetListFamilyControl");
    case 2: return QStringLiteral("EditSheetListDateControl");
    default: return QString();
    }
}

// Each item's tag is the raw type number, the same number valueForRowWithRepresentedObject returns
// for an outgoing row. Every call makes a new menu, so cells do not share one.
Platform::Menu* SharedEditSheetContentSubView_Associates::typeMenuForRow() const
{
    auto* menu = new Platform::Menu();
    for (const qint64 type : AssociateContainer::availableAssociateRelationTypes(associateContainer_.get())) {
        Platform::MenuItem* item = menu->addItemWithTitle(AssociateRelation::localizedAssociateRelationType(type));
        item->setTag(type);
    }
    return menu;
}

void SharedEditSheetContentSubView_Associates::configureControl(BaseEditSheetListControl* control, const QVariant&,
                                                                qint64 column)
{
    if (column != 0) return;
    // The control's class tells the direction here: controlClassForRowWithRepresentedObject gives
    // the pop-up to outgoing rows and the label to incoming ones.
    if (auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(control))
        popUp->setMenu(typeMenuForRow());
    else if (auto* label = qobject_cast<EditSheetListLabelControl*>(control))
        label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
}

QVariant SharedEditSheetContentSubView_Associates::representedObjectForRow(qint64 row) const
{
    if (row < 0 || row >= allAssociateRelations_.size()) return QVariant();
    return Platform::toVariant(allAssociateRelations_.at(row));
}

QVariant SharedEditSheetContentSubView_Associates::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                         qint64 column) const
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    // Only dates need a sorting value of their own. Compared as text, "10 Jan 1900" would come
    // before "2 Jan 1900"; parsed dates compare by time.
    if (column != 2) return BaseEditSheetListContentSubView::sortingValueForRowWithRepresentedObject(object, column);
    const AssociateRelation* relation = relationOf(object);
    if (!relation || relation->isDeleted()) return QVariant();
    const QDateTime date = DateParser::dateFromString(relation->date());
    return date.isValid() ? QVariant(date) : QVariant();
}

QVariant SharedEditSheetContentSubView_Associates::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                  qint64 column) const
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    const AssociateRelation* relation = relationOf(object);
    // A row can outlive its relation until the next refresh, so a deleted relation yields no value
    // instead of being read.
    if (!relation || relation->isDeleted()) return QVariant();
    switch (column) {
    case 0:
        // An incoming relation is described from this sheet's side, and the text also depends on
        // the holder, which is why it is passed along. An outgoing one returns the bare number for
        // the pop-up.
        if (isIncomingRelation(relation))
            return AssociateRelation::localizedInvertedAssociateRelationType(relation->type(),
                                                                             relation->associatedContainer().get());
        return relation->type();
    case 1: return Platform::toVariant(otherPartyOfRelation(relation));
    case 2: return relation->date();
    default: return QVariant();
    }
}

void SharedEditSheetContentSubView_Associates::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                const QVariant& object, qint64 column)
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    AssociateRelation* relation = relationOf(object);
    if (!relation || relation->isDeleted()) return;
    if (column == 0) {
        // An incoming row shows its type read-only; its holder's sheet changes it.
        bool ok = false;
        const qint64 type = value.toLongLong(&ok);
        // A value that is not a number leaves the type as it was. The direction is tested again
        // here, so the rule does not rest on the cell class alone.
        if (ok && !isIncomingRelation(relation)) relation->setType(type);
    } else if (column == 2) {
        // The text is stored as typed, without parsing; one that cannot be read is kept and merely
        // sorts as having no date.
        relation->setDate(value.toString());
    }
}

QList<Platform::View*> SharedEditSheetContentSubView_Associates::buttonsForRowWithRepresentedObject(const QVariant& object)
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    auto* menu = new Platform::Menu();
    Platform::MenuItem* item = menu->addItemWithTitle(text("_RemoveAssociateRelationButton"),
                                                      QStringLiteral("removeAssociateButton:"));
    item->setTarget(this);
    // Both the item and the button carry the row's object, so the removal works on that relation
    // and not on a row number, which may shift after a refresh or sort.
    item->setRepresentedObject(object);
    // The 16-point button fits the 28 points that spaceForRowButtonsAtRight reserves.
    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    button->setUserData(object);
    button->setMenu(menu);
    return {button};
}

void SharedEditSheetContentSubView_Associates::rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object)
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    const Platform::ManagedObjectRef other = otherPartyOfRelation(relationOf(object));
    // Does nothing when the relation has no other party or the section no longer knows its sheet.
    if (other && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(other));
}

// ---------------------------------------------------------------- actions

void SharedEditSheetContentSubView_Associates::addNewPersonAsAssociate(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    Platform::ManagedObjectContext* context = managedObjectContext();
    const qint64 type = typeOfSender(sender);
    // All conditions are tested before the person is made, so a refused call leaves no unrelated
    // person in the context.
    if (!context || !isLive(associateContainer_.get()) || type < 0) return;
    const BaseObjectRef person = ContextAdditions::createNewPerson(*context);
    Platform::Error error;
    if (!person
        || !AssociateContainer::createNewAssociateRelationToPerson(associateContainer_.get(), person.get(), type, &error)) {
        Platform::log(QStringLiteral("Associates section: the new person could not be related: %1")
                          .arg(error.localizedDescription()));
        // The person was made only for this relation, so it is deleted again when relating fails.
        if (person) context->deleteObject(person.get());
        return;
    }
    // Comes before the request to edit, so the context has processed the new person and relation
    // by the time another sheet is asked for.
    context->processPendingChanges();
    if (editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(person));
}

void SharedEditSheetContentSubView_Associates::addExistingPersonAsAssociate(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    Platform::ManagedObjectContext* context = managedObjectContext();
    const qint64 type = typeOfSender(sender);
    if (!context || !isLive(associateContainer_.get()) || type < 0) return;
    Platform::View* anchor = addAssociateRelationshipButton_.data();
    // The button is held weakly; if it is gone, the picker attaches to the section itself.
    if (!anchor) anchor = this;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new PersonSelectionWidget(context);
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("addExistingPersonWidgetDidCommit:"));
    // The type has to survive until the user commits, so it travels on the widget.
    // addExistingPersonWidgetDidCommit reads it through the same BaseFloatingWidget accessor; keep
    // both qualified alike.
    widget->BaseFloatingWidget::setUserData(QVariant(type));
    // A person cannot be its own associate.
    if (dynamic_cast<Person*>(associateContainer_.get()))
        widget->setFilteredPersons({Platform::toVariant(associateContainer_)});
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up this method's own hold on the picker, so it comes last and widget must not be used
    // after it.
    widget->release();
}

void SharedEditSheetContentSubView_Associates::addExistingPersonWidgetDidCommit(QObject* widget)
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    auto* picker = qobject_cast<PersonSelectionWidget*>(widget);
    Person* person = picker ? picker->selectedPerson() : nullptr;
    // Tested again because the container may have been deleted while the picker was open.
    // Committing without a choice ends here too.
    if (!person || !isLive(associateContainer_.get())) return;
    bool ok = false;
    const qint64 type = picker->BaseFloatingWidget::userData().toLongLong(&ok);
    if (!ok) return;
    Platform::Error error;
    // Unlike a new person, the chosen one existed before, so a failure is only logged and the
    // person is left alone. On success the sheet stays where it is, and the watch brings in the
    // new row.
    if (!AssociateContainer::createNewAssociateRelationToPerson(associateContainer_.get(), person, type, &error))
        Platform::log(QStringLiteral("Associates section: the chosen person could not be related: %1")
                          .arg(error.localizedDescription()));
}

void SharedEditSheetContentSubView_Associates::removeAssociateButton(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_AssociatesDetail;
    AssociateRelation* relation = relationOfSender(sender);
    // Guards against a menu used after its relation was deleted elsewhere.
    if (!relation || relation->isDeleted()) return;
    // Taken from its holder: for an incoming row that is the other person or
    // family, not this sheet's object.
    const Platform::ManagedObjectRef holder = relation->associatedContainer();
    Platform::Error error;
    // A relation without a holder takes the same path as a failed removal and is logged. The row
    // itself is not touched here; it goes when the watch reports the change.
    if (!holder || !AssociateContainer::removeAssociateRelation(holder.get(), relation, &error))
        Platform::log(QStringLiteral("Associates section: the relation could not be removed: %1")
                          .arg(error.localizedDescription()));
}

#include "moc_SharedEditSheetContentSubView_Associates.cpp"
