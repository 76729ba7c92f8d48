/*
 * Builds a menu of labels with the records that carry them and carries out its items' actions. The
 * two helpers fetch and sort labels and records; the menu method turns them into items whose
 * represented object is the record and whose target is this controller. Choosing a record leads to
 * openObject, which reads that record back from the item and opens its edit pane in the document's
 * window. The document is held weakly, so each method checks it before use.
 */
#include "Classes/SharedSubViews/QuickAccess/LabelsQuickAccessController.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

#include <algorithm>

namespace LabelsQuickAccessControllerDetail {

// Shared by the label icons and the record icons, so both menu levels line up.
const QSizeF imageSize(14, 14);

QList<Platform::Ref<Label>> sortedLabels(Platform::ManagedObjectContext& context)
{
    QList<Platform::Ref<Label>> labels;
    for (const Platform::ManagedObjectRef& object : ContextAdditions::allLabelsInContext(context))
        if (auto* label = dynamic_cast<Label*>(object.get())) labels.append(Platform::Ref<Label>(label));
    // The comparison goes by character code, not by language rules: "Zoo" comes before "apple"
    // because 'Z' (90) is less than 'a' (97). Labels with equal titles keep the order they were
    // fetched in.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const auto& a, const auto& b) { return a->title().compare(b->title()) < 0; });
    return labels;
}

QList<BaseObjectRef> sortedRecords(const Label& label)
{
    QList<BaseObjectRef> records;
    // Deleted records are dropped here, so the count in the label's title, which is the size of
    // this list, agrees with the submenu.
    for (const Platform::ManagedObjectRef& object : label.objects())
        if (auto* record = dynamic_cast<BaseObject*>(object.get()); record && !record->isDeleted())
            records.append(BaseObjectRef(record));
    // Descriptions are computed: ask each once.
    QList<QPair<QString, BaseObjectRef>> keyed;
    keyed.reserve(records.size());
    for (const BaseObjectRef& record : records) keyed.append({record->objectDescription(), record});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    records.clear();
    for (const auto& entry : keyed) records.append(entry.second);
    return records;
}

} // namespace LabelsQuickAccessControllerDetail

LabelsQuickAccessController::LabelsQuickAccessController(MyDocument* document, QObject* parent)
    : QObject(parent), document_(document)
{
}

LabelsQuickAccessController::~LabelsQuickAccessController() = default;

Platform::Menu* LabelsQuickAccessController::menuForLabelsQuickAccessController()
{
    using namespace LabelsQuickAccessControllerDetail;
    auto menu = std::make_unique<Platform::Menu>();
    // Items keep the enabled state they are given instead of having it worked out by the menu.
    menu->setAutoenablesItems(false);
    Platform::ManagedObjectContext* context = document_ ? document_->managedObjectContext() : nullptr;
    // Without a document or context the loop is skipped and only the separator and the edit item
    // are added.
    if (context) {
        for (const Platform::Ref<Label>& label : sortedLabels(*context)) {
            const QList<BaseObjectRef> records = sortedRecords(*label);
            Platform::MenuItem* item =
                menu->addItemWithTitle(QStringLiteral("%1 (%2)").arg(label->title()).arg(records.size()));
            item->setImage(Platform::Images::imageNamed(label->icon(), imageSize));
            auto* submenu = new Platform::Menu(label->title());
            submenu->setAutoenablesItems(false);
            for (const BaseObjectRef& record : records) {
                Platform::MenuItem* recordItem =
                    submenu->addItemWithTitle(record->objectDescription(), QStringLiteral("openObject:"));
                // openObject finds its record only through this value; the item's title is for
                // display.
                recordItem->setRepresentedObject(Platform::toVariant(record));
                recordItem->setImage(Platform::Images::imageNamed(record->objectIcon(), imageSize));
                recordItem->setTarget(this);
            }
            // The placeholder gets neither an action nor a target, so choosing it does nothing.
            if (records.isEmpty())
                submenu->addItemWithTitle(
                    Platform::localizedString(QStringLiteral("_LabelsQuickAccessController_NoObjectsWithThisLabel")));
            item->setSubmenu(submenu);
        }
    }
    menu->addItem(Platform::MenuItem::separatorItem());
    Platform::MenuItem* edit = menu->addItemWithTitle(
        Platform::localizedString(QStringLiteral("_LabelsQuickAccessController_EditLabels")), QStringLiteral("editLabels:"));
    edit->setTarget(this);
    // Taking over the new menu destroys the previous one, so a pointer returned by an earlier call
    // is no longer valid after this line.
    menu_ = std::move(menu);
    return menu_.get();
}

void LabelsQuickAccessController::openObject(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    // A sender that is no menu item, or an item whose value holds no BaseObject, ends up as null
    // and is turned away by the next check.
    auto* record = item ? Platform::objectFromVariant<BaseObject>(item->representedObject()) : nullptr;
    if (!record || !document_) return;
    FunctionPaneDescriptionRef description = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(record);
    if (!description) return;
    if (PathPaneContainerController* path = document_->pathPaneContainerController())
        path->appendFunctionPaneWithFunctionPaneDescription(description);
}

void LabelsQuickAccessController::editLabels(QObject* sender)
{
    if (document_) document_->openEditLabelsSheet(sender);
}

#include "moc_LabelsQuickAccessController.cpp"
