#pragma once

#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/Menu.h"

#include <QList>
#include <QObject>

namespace Platform {
class ManagedObjectContext;
}

// The labels menus: the plain list of the tree's labels for pop-up buttons,
// and the check-item form that shows and toggles the labels of some records
// (context menus of lists, the labels section and the labels quick access).
namespace LabelMenus {

// The tag of the "remove all labels" item.
inline constexpr qint64 RemoveAllLabelsTag = 1000;

// Every label of the context sorted by title (plain comparison): title = the
// label's title (empty when it has none), image = its icon at 16×16,
// represented object = the label (Ref<Object>), tag = position from 1. A
// failed fetch gives an empty menu. A new menu the caller owns.
Platform::Menu* labelMenuWithManagedObjectContext(Platform::ManagedObjectContext& context);

// The same with each item a check item over objects (records): on when all
// of them carry the label, mixed when some do, off when none do (and always
// off without objects). Each item sends labelItemClicked: to
// labelClassTarget() with the represented object {"label": the label,
// "objects": the records as a QVariantList}. When at least one record carries
// a label, a separator and a "remove all labels" item follow (tag 1000,
// action removeAllLabels: to labelClassTarget(), represented object
// {"objects": the records}).
Platform::Menu* labelMenuWithManagedObjectContext(Platform::ManagedObjectContext& context,
                                                  const QList<Platform::ManagedObjectRef>& objects);

// The same; when editTarget answers editLabels:, a separator and an "edit
// labels" item sending editLabels: to it are appended.
Platform::Menu* labelMenuWithManagedObjectContext(Platform::ManagedObjectContext& context,
                                                  const QList<Platform::ManagedObjectRef>& objects,
                                                  QObject* editTarget);

// The action of a label's check item: with no objects nothing happens; when
// every object carries the label it is taken off all of them, otherwise it is
// given to all of them (so a mixed item turns on for all, an on item off).
void labelItemClicked(Platform::MenuItem* item);
// The action of the "remove all labels" item: every object loses every label.
void removeAllLabels(Platform::MenuItem* item);

// The receiver of the two actions above, which the menus name as their items'
// target: one object per application (owned by it).
QObject* labelClassTarget();

// The class of labelClassTarget(): its actions forward to the functions above.
class LabelClassTarget : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void labelItemClicked(Platform::MenuItem* sender) { LabelMenus::labelItemClicked(sender); }
    Q_INVOKABLE void removeAllLabels(Platform::MenuItem* sender) { LabelMenus::removeAllLabels(sender); }
};

} // namespace LabelMenus
