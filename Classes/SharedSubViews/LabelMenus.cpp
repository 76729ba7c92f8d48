/*
 * Builds menus of the labels in a context and carries out the choices made in them. The three menu
 * builders stack: the first lists the labels, the second adds check marks, actions and the
 * affected objects, and the third appends an edit item. Each clickable label item carries its
 * label and objects in a dictionary as its represented object, and labelItemClicked and
 * removeAllLabels read that dictionary back, so they need no other state.
 */
#include "Classes/SharedSubViews/LabelMenus.h"

#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace LabelMenusDetail {

// These keys link the menu builders to the click handlers; both sides have to use the same ones.
const QString labelKey = QStringLiteral("label");
const QString objectsKey = QStringLiteral("objects");

QList<Platform::Ref<Label>> sortedLabels(Platform::ManagedObjectContext& context)
{
    QList<Platform::Ref<Label>> labels;
    for (const Platform::ManagedObjectRef& object : ContextAdditions::allLabelsInContext(context)) {
        if (auto* label = dynamic_cast<Label*>(object.get())) labels.append(Platform::Ref<Label>(label));
    }
    // Compares titles by character code, so "Zebra" comes before "apple". Labels with equal titles
    // keep the order in which the context gave them.
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        return a->title().compare(b->title(), Qt::CaseSensitive) < 0;
    });
    return labels;
}

QVariantList variantList(const QList<Platform::ManagedObjectRef>& objects)
{
    QVariantList list;
    list.reserve(objects.size());
    for (const Platform::ManagedObjectRef& object : objects) list.append(Platform::toVariant(object));
    return list;
}

// The records of a represented dictionary's "objects" (anything else in it is
// skipped).
QList<BaseObject*> recordsOf(const QVariantMap& dictionary)
{
    QList<BaseObject*> records;
    for (const QVariant& value : dictionary.value(objectsKey).toList()) {
        if (auto* record = Platform::objectFromVariant<BaseObject>(value)) records.append(record);
    }
    return records;
}

bool carries(const BaseObject* record, const Platform::ManagedObject* label)
{
    // Compares object identity, not titles, so two labels with the same title count as different.
    for (const Platform::ManagedObjectRef& carried : record->labels()) {
        if (carried.get() == label) return true;
    }
    return false;
}

} // namespace LabelMenusDetail

namespace LabelMenus {

using namespace LabelMenusDetail;

Platform::Menu* labelMenuWithManagedObjectContext(Platform::ManagedObjectContext& context)
{
    auto* menu = new Platform::Menu;
    // Tags number the labels from 1 in sorted order. They depend on the current titles, so the
    // represented object is what identifies a label.
    qint64 tag = 1;
    for (const Platform::Ref<Label>& label : sortedLabels(context)) {
        Platform::MenuItem* item = menu->addItemWithTitle(label->title());
        item->setImage(Platform::Images::imageNamed(label->icon(), QSizeF(16, 16)));
        item->setRepresentedObject(Platform::toVariant(label));
        item->setTag(tag++);
    }
    return menu;
}

Platform::Menu* labelMenuWithManagedObjectContext(Platform::ManagedObjectContext& context,
                                                  const QList<Platform::ManagedObjectRef>& objects)
{
    Platform::Menu* menu = labelMenuWithManagedObjectContext(context);

    // Each record's labels once, not once per menu item.
    QList<QSet<const Platform::ManagedObject*>> carried;
    carried.reserve(objects.size());
    for (const Platform::ManagedObjectRef& object : objects) {
        QSet<const Platform::ManagedObject*> labels;
        if (const auto* record = dynamic_cast<const BaseObject*>(object.get())) {
            for (const Platform::ManagedObjectRef& label : record->labels()) labels.insert(label.get());
        }
        // Appended for every object, even one that is no BaseObject, which gets an empty set.
        carried.append(labels);
    }

    const QVariantList objectList = variantList(objects);
    bool anyLabelCarried = false;
    // Runs before the separator and the remove item are added, so it meets label items only.
    for (Platform::MenuItem* item : menu->items()) {
        const QVariant label = item->representedObject();
        const Platform::ManagedObject* labelObject = Platform::objectFromVariant<Platform::ManagedObject>(label);
        qint64 count = 0;
        for (const auto& labels : carried) {
            if (labels.contains(labelObject)) ++count;
        }
        if (count > 0) {
            // With three objects, a label on all three is shown as on, and a label on one or two
            // as mixed. At a count of 0 the item keeps its initial state.
            item->setState(count == objects.size() ? Platform::ControlStateValueOn : Platform::ControlStateValueMixed);
            anyLabelCarried = true;
        }
        item->setTarget(labelClassTarget());
        item->setAction(QStringLiteral("labelItemClicked:"));
        // Replaces the plain label set by the first builder with the dictionary the click handler
        // expects. The label has to be read from the item before this, as is done above.
        item->setRepresentedObject(QVariantMap{{labelKey, label}, {objectsKey, objectList}});
    }

    if (anyLabelCarried) {
        menu->addItem(Platform::MenuItem::separatorItem());
        Platform::MenuItem* removeAll = menu->addItemWithTitle(
            Platform::localizedString(QStringLiteral("_Label_RemoveAllLabels")), QStringLiteral("removeAllLabels:"));
        removeAll->setTag(RemoveAllLabelsTag);
        removeAll->setTarget(labelClassTarget());
        // No label entry is stored, since removeAllLabels reads only the objects.
        removeAll->setRepresentedObject(QVariantMap{{objectsKey, objectList}});
    }
    return menu;
}

Platform::Menu* labelMenuWithManagedObjectContext(Platform::ManagedObjectContext& context,
                                                  const QList<Platform::ManagedObjectRef>& objects,
                                                  QObject* editTarget)
{
    Platform::Menu* menu = labelMenuWithManagedObjectContext(context, objects);
    const QString action = QStringLiteral("editLabels:");
    // The edit item appears only for a target that answers the action with a menu item as sender;
    // otherwise the menu ends without a further separator.
    if (Platform::Menu::answersAction(editTarget, action, &Platform::MenuItem::staticMetaObject)) {
        menu->addItem(Platform::MenuItem::separatorItem());
        Platform::MenuItem* edit =
            menu->addItemWithTitle(Platform::localizedString(QStringLiteral("_Label_EditLabelsPopUpItem")), action);
        edit->setTarget(editTarget);
    }
    return menu;
}

void labelItemClicked(Platform::MenuItem* item)
{
    if (!item) return;
    const QVariantMap dictionary = item->representedObject().toMap();
    auto* label = Platform::objectFromVariant<Platform::ManagedObject>(dictionary.value(labelKey));
    const QList<BaseObject*> records = recordsOf(dictionary);
    // The test for no records matters because all_of is true for an empty list.
    if (!label || records.isEmpty()) return;
    // Decided before any record changes, so all records go the same way. If one of two records
    // carries the label, the click adds it and both end up with it; the next click removes it from
    // both.
    const bool allCarry = std::all_of(records.begin(), records.end(),
                                      [label](const BaseObject* record) { return carries(record, label); });
    for (BaseObject* record : records) {
        if (allCarry)
            record->removeLabel(label);
        else
            record->addLabel(label);
    }
}

void removeAllLabels(Platform::MenuItem* item)
{
    if (!item) return;
    // A represented object that is no dictionary gives an empty map, so there are no records and
    // nothing happens.
    for (BaseObject* record : recordsOf(item->representedObject().toMap())) {
        for (const Platform::ManagedObjectRef& label : record->labels()) record->removeLabel(label.get());
    }
}

QObject* labelClassTarget()
{
    // Owned by the application, so it goes with it; made again for a later one.
    static QPointer<LabelClassTarget> target;
    // The QPointer becomes null when the application object deletes the target, so the next call
    // makes a new one instead of returning a dangling pointer.
    if (!target) target = new LabelClassTarget(QCoreApplication::instance());
    return target;
}

} // namespace LabelMenus

#include "moc_LabelMenus.cpp"
