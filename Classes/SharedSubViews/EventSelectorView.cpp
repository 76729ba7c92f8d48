/*
 * Shows the person and family event types as a two-group outline with check boxes and keeps the
 * ticked keys in one set shared by both groups. Set-up sorts the keys, loads the nib that supplies
 * the outline and buttons, then ticks the standard events. The outline reads its rows and box
 * states from this object through the data source methods, so nothing is stored in the rows.
 * Clicks and buttons change the set first and then call enabledEventIdentifiersChanged, which
 * reloads, notifies the target and writes the binding. A list set from outside only replaces the
 * set and reloads.
 */
#include "Classes/SharedSubViews/EventSelectorView.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/Foundation/ListAboveButtonsView.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"

#include <QHeaderView>

#include <algorithm>

using namespace Platform;

namespace EventSelectorViewDetail {

const QString nibBaseName = QStringLiteral("EventSelectorView");

QString text(const char* key)
{
    return localizedString(QString::fromLatin1(key), QStringLiteral("EventSelectorView"));
}

// The catalogue's keys of one kind, by their text in the events table.
QStringList sortedIdentifiers(EventKind kind)
{
    QStringList identifiers = EventCatalogue::eventKeyDictionary(kind).values();
    QList<QString> titles;
    for (const QString& identifier : identifiers)
        titles.append(NSStringAdditions::localizedStringFromEventsStringTable(identifier));
    // Sorts positions instead of keys, so that each title stays matched to its identifier. With
    // titles "Death" and "birth", order goes from 0, 1 to 1, 0, and the identifiers are then read
    // in that order. Keys with equal titles keep the order in which the dictionary gave them.
    QList<int> order(identifiers.size());
    for (int i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&titles](int a, int b) {
        return SortDescriptor::compareValues(titles.at(a), titles.at(b),
                                             SortDescriptor::LocalizedCaseInsensitiveCompare) < 0;
    });
    QStringList sorted;
    for (int index : order) sorted.append(identifiers.at(index));
    return sorted;
}

} // namespace EventSelectorViewDetail

EventSelectorView::EventSelectorView(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

EventSelectorView::~EventSelectorView()
{
    // The outline must not ask a half-destroyed data source while it goes.
    if (eventsOutlineView_) eventsOutlineView_->setDataSource(nullptr);
    // Ends the binding while the object is still a complete selector, before its members and base
    // classes are destroyed.
    unbind(this, EnabledEventIdentifiersBinding);
}

EventSelectorView* EventSelectorView::create(const QRectF& frame, QWidget* parent)
{
    auto* view = new EventSelectorView(frame, parent);
    view->awakeFromNib();
    return view;
}

void EventSelectorView::setEventsOutlineView(QObject* outline)
{
    // An object of another class gives null here, and the code that uses the outline tests for
    // that.
    eventsOutlineView_ = qobject_cast<AquaSelectionOutlineView*>(outline);
}

void EventSelectorView::awakeFromNib()
{
    // The nib's own instantiation sends this again.
    if (setUp_ || contentView_) return;
    // Set before the nib is instantiated, because the instantiation calls this method again and
    // would otherwise start a second set-up.
    setUp_ = true;
    // Both lists must be filled before the outline gets its data source below, since it takes the
    // number and order of its rows from them.
    sortedPersonEventIdentifiers_ = EventSelectorViewDetail::sortedIdentifiers(EventKind::Person);
    sortedFamilyEventIdentifiers_ = EventSelectorViewDetail::sortedIdentifiers(EventKind::Family);
    // A flag stored before the set-up is cleared here, so setUsesAllEventsAsStandard has an effect
    // only when called afterwards.
    usesAllEventsAsStandard_ = false;

    registerNib();
    if (const std::shared_ptr<Nib> nib = NibCache::nibNamed(EventSelectorViewDetail::nibBaseName))
        nib->instantiateWithOwner(this, &topLevelObjectsFromNib_);
    else
        logf(QStringLiteral("Widget NIB %@ not found"), QStringLiteral("EventSelectorView.nib"));
    // The nib block has set both outlets by the time instantiateWithOwner returns. Without a nib
    // they stay null, and the view holds its set but shows nothing.
    if (View* content = contentView_.data()) {
        content->setFrame(QRectF(0, 0, frame().width(), frame().height()));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        addSubview(content);
    }
    if (eventsOutlineView_) {
        eventsOutlineView_->setDataSource(this);
        eventsOutlineView_->sizeLastColumnToFit();
        eventsOutlineView_->expandItem(PersonEventGroup);
        eventsOutlineView_->expandItem(FamilyEventGroup);
    }
    // Uses replaceSet and not reset(), so the set-up neither sends the changes action nor writes
    // the standard set to a binding.
    replaceSet(standardEvents());
    reloadOutline();
}

void EventSelectorView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // A resize can arrive before the set-up has added the content view, and a content view that
    // sits in another parent must not take this view's size.
    if (contentView_ && contentView_->superview() == this)
        contentView_->setFrame(QRectF(0, 0, frame().width(), frame().height()));
}

// --- The set ---------------------------------------------------------------------

void EventSelectorView::replaceSet(const QStringList& identifiers)
{
    // Duplicate keys collapse into one and the order of the list is lost, which is why
    // enabledEventIdentifiers promises no order.
    enabledEventIdentifiersSet_ = QSet<QString>(identifiers.begin(), identifiers.end());
}

QStringList EventSelectorView::enabledEventIdentifiers() const
{
    return QStringList(enabledEventIdentifiersSet_.begin(), enabledEventIdentifiersSet_.end());
}

void EventSelectorView::setEnabledEventIdentifiers(const QStringList& identifiers)
{
    replaceSet(identifiers);
    // Only the outline is refreshed. Calling enabledEventIdentifiersChanged here would write a
    // value that has just come from the binding straight back to it.
    reloadOutline();
}

void EventSelectorView::setEnabledEventIdentifiers(const QVariant& identifiers)
{
    bool isList = false;
    QStringList keys;
    for (const QVariant& value : listFromVariant(identifiers, &isList))
        if (value.metaType() == QMetaType::fromType<QString>()) keys.append(value.toString());
    // The QStringList argument selects the other overload, so this does not call itself.
    setEnabledEventIdentifiers(keys);
}

QStringList EventSelectorView::standardEvents() const
{
    if (usesAllEventsAsStandard_) return sortedPersonEventIdentifiers_ + sortedFamilyEventIdentifiers_;
    return BaseDiagramGenerator::standardEvents();
}

void EventSelectorView::setUsesAllEventsAsStandard(bool flag)
{
    // The flag has to be stored first, because standardEvents reads it to choose the list for the
    // next line.
    usesAllEventsAsStandard_ = flag;
    replaceSet(standardEvents());
    enabledEventIdentifiersChanged();
}

void EventSelectorView::activateAll(QObject*)
{
    replaceSet(sortedPersonEventIdentifiers_ + sortedFamilyEventIdentifiers_);
    enabledEventIdentifiersChanged();
}

void EventSelectorView::deactivateAll(QObject*)
{
    enabledEventIdentifiersSet_.clear();
    enabledEventIdentifiersChanged();
}

void EventSelectorView::reset(QObject*)
{
    replaceSet(standardEvents());
    enabledEventIdentifiersChanged();
}

void EventSelectorView::enabledEventIdentifiersChanged()
{
    // The set is already final when this runs. The outline is reloaded first, then the target is
    // told, and the binding is written last, so a target that needs the new keys should ask the
    // selector: the bound object may still hold the old list during the action.
    reloadOutline();
    if (changesTarget_ && !changesAction_.isEmpty() && Menu::answersAction(changesTarget_.data(), changesAction_))
        Menu::sendAction(changesAction_, changesTarget_.data(), this);
    // An unbound selector skips the write and reports through the target alone.
    if (!infoForBinding(this, EnabledEventIdentifiersBinding).isNull())
        writeBackBindingValue(this, EnabledEventIdentifiersBinding, QVariant(enabledEventIdentifiers()));
}

int EventSelectorView::checkEventIdentifiersArrayStatus(const QStringList& identifiers) const
{
    qsizetype ticked = 0;
    for (const QString& identifier : identifiers)
        if (enabledEventIdentifiersSet_.contains(identifier)) ++ticked;
    // Tested before the comparison with the size, so an empty list gives 0 and not 1. For three
    // identifiers, none ticked gives 0, one or two give -1, and three give 1.
    if (ticked == 0) return 0;
    return ticked == identifiers.size() ? 1 : -1;
}

void EventSelectorView::reloadOutline()
{
    if (!eventsOutlineView_) return;
    // Rows stay; their boxes show the set anew.
    eventsOutlineView_->reloadItem(QVariant(), true);
    eventsOutlineView_->expandItem(PersonEventGroup);
    eventsOutlineView_->expandItem(FamilyEventGroup);
}

// --- Outline ---------------------------------------------------------------------

const QStringList* EventSelectorView::identifiersOfGroup(const QVariant& item) const
{
    // Group items and event items are both strings, and a group is known only by its exact name.
    // The result points at the member list itself, so callers can compare the pointer to tell the
    // groups apart. Null means an event, the root or a foreign item.
    if (item.metaType() != QMetaType::fromType<QString>()) return nullptr;
    const QString name = item.toString();
    if (name == PersonEventGroup) return &sortedPersonEventIdentifiers_;
    if (name == FamilyEventGroup) return &sortedFamilyEventIdentifiers_;
    return nullptr;
}

int EventSelectorView::outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant& item)
{
    // An invalid item stands for the root, whose children are the two groups. Events have no group
    // list and so report no children.
    if (!item.isValid()) return 2;
    const QStringList* group = identifiersOfGroup(item);
    return group ? int(group->size()) : 0;
}

QVariant EventSelectorView::outlineViewChild(OutlineView*, int index, const QVariant& item)
{
    if (!item.isValid()) {
        if (index == 0) return PersonEventGroup;
        if (index == 1) return FamilyEventGroup;
        return {};
    }
    const QStringList* group = identifiersOfGroup(item);
    // An item that is no group, or an index outside the list, gives an invalid variant instead of
    // reading past the end.
    if (!group || index < 0 || index >= group->size()) return {};
    return group->at(index);
}

bool EventSelectorView::outlineViewIsItemExpandable(OutlineView*, const QVariant& item)
{
    return identifiersOfGroup(item) != nullptr;
}

QVariant EventSelectorView::outlineViewObjectValue(OutlineView*, const TableColumn& column, const QVariant& item)
{
    const QStringList* group = identifiersOfGroup(item);
    if (column.identifier == EventNameColumn) {
        if (group) {
            // Compares addresses, not contents: identifiersOfGroup returns a pointer to one of the
            // two member lists.
            const QString key = group == &sortedPersonEventIdentifiers_ ? QStringLiteral("_Common_PersonEvents")
                                                                        : QStringLiteral("_Common_FamilyEvents");
            return QVariant::fromValue(
                AttributedString(localizedString(key, QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore")),
                                 {{AttributeName::Font, Fonts::boldSystemFontOfSize(12)}}));
        }
        return EventCatalogue::localizedString(item.toString());
    }
    if (column.identifier == ShowColumn) {
        // A group answers a number, where -1 stands for the mixed state, while an event answers a
        // bool.
        if (group) return checkEventIdentifiersArrayStatus(*group);
        return enabledEventIdentifiersSet_.contains(item.toString());
    }
    return {};
}

void EventSelectorView::outlineViewSetObjectValue(OutlineView*, const QVariant&, const TableColumn& column,
                                                  const QVariant& item)
{
    if (column.identifier != ShowColumn) return;
    if (const QStringList* group = identifiersOfGroup(item)) {
        // All ticked: untick the group; none or some: tick all of it.
        const bool untick = checkEventIdentifiersArrayStatus(*group) == 1;
        // The direction is decided once before the loop, because each step changes the set that
        // the status is computed from. With two of five events ticked the status is -1 and all
        // five become ticked; the next click finds status 1 and removes all five. Keys outside
        // this group are left alone.
        for (const QString& identifier : *group) {
            if (untick)
                enabledEventIdentifiersSet_.remove(identifier);
            else
                enabledEventIdentifiersSet_.insert(identifier);
        }
    } else {
        const QString identifier = item.toString();
        // An invalid item or one that is no string can turn into an empty string, which would
        // otherwise enter the set and be written to the binding.
        if (identifier.isEmpty()) return;
        // The new state comes from the set and not from the value the outline passes, so each call
        // flips the event.
        if (enabledEventIdentifiersSet_.contains(identifier))
            enabledEventIdentifiersSet_.remove(identifier);
        else
            enabledEventIdentifiersSet_.insert(identifier);
    }
    enabledEventIdentifiersChanged();
}

bool EventSelectorView::outlineViewShouldEditTableColumn(OutlineView*, const TableColumn& column, const QVariant&)
{
    return column.identifier == ShowColumn;
}

double EventSelectorView::outlineViewHeightOfRowByItem(OutlineView*, const QVariant& item)
{
    return identifiersOfGroup(item) ? 18 : 14;
}

bool EventSelectorView::outlineViewRowsHaveUniformHeight(OutlineView*)
{
    // Group rows and event rows differ in height, so the outline has to ask for the height of each
    // row.
    return false;
}

// --- Nib -------------------------------------------------------------------------

void EventSelectorView::registerNib()
{
    using namespace EventSelectorViewDetail;
    // Called from every selector's set-up, so later calls must leave the existing registration in
    // place.
    if (Nib::hasNib(nibBaseName)) return;
    Nib::registerNib(nibBaseName, [](NibContext& nib) {
        auto* owner = qobject_cast<EventSelectorView*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no EventSelectorView"));
            return;
        }
        // The frame is only a starting size for the layout; awakeFromNib fits the content view to
        // the selector afterwards.
        auto* content = nib.make<ListAboveButtonsView>(QRectF(0, 0, 300, 320));
        auto* outline = new AquaSelectionOutlineView(content);
        TableColumn name(EventNameColumn, QString(), QString());
        name.width = 240;
        name.minWidth = 80;
        outline->addTableColumn(name);
        TableColumn show(ShowColumn, QString(), QString());
        show.dataCellKind = TableCellKind::CheckBox;
        show.editable = true;
        show.alignment = Qt::AlignCenter;
        // Equal minimum and maximum widths fix the check box column at 24, which leaves changes in
        // width to the name column.
        show.width = show.minWidth = show.maxWidth = 24;
        show.resizingMask = TableColumnNoResizing;
        outline->addTableColumn(show);
        outline->header()->hide();
        outline->setAllowsMultipleSelection(false);
        content->list = outline;

        const std::pair<const char*, const char*> buttons[] = {{"_EventSelectorView_ActivateAll", "activateAll:"},
                                                               {"_EventSelectorView_DeactivateAll", "deactivateAll:"},
                                                               {"_EventSelectorView_Reset", "reset:"}};
        for (const auto& [title, action] : buttons) {
            auto* button = new Button(QRectF(0, 0, 80, 24), content);
            button->setBezelStyle(BezelStyle::Rounded);
            button->setControlSize(ControlSize::Small);
            button->setTitle(text(title));
            // The actions name the owner's invokable methods, so a button press goes through the
            // same path as a call from code and reports the change.
            button->setTarget(owner);
            button->setAction(QString::fromLatin1(action));
            button->sizeToFit();
            content->buttons.append(button);
        }
        content->layOut();
        nib.addTopLevelObject(content);
        // Hands over the outlets inside the block, because awakeFromNib reads both as soon as the
        // instantiation returns.
        owner->setContentView(content);
        owner->setEventsOutlineView(outline);
    });
}

#include "moc_EventSelectorView.cpp"
