/*
 * Ties model classes to the panes that edit them by means of a computed key on their class
 * objects. Registration gives BaseObject a getter that answers nil, then gives each listed entity
 * found in the registry a getter that builds a new description around the record. The lookup
 * function goes through the record's own class object, so callers need not know which entity they
 * hold.
 */
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"

#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/ClassRegistry.h"

namespace ObjectEditFunctionPaneDescriptions {

const QList<EditPane>& editPanes()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The entity names are looked up in the class registry and must match the names
    // registered there. The media entities share one attribute key and differ only in their pane.
    static const QList<EditPane> panes = {
        {QStringLiteral("Person"), QStringLiteral("EditPersonSheetPane"), QStringLiteral("personObject")},
        {QStringLiteral("Family"), QStringLiteral("EditFamilySheetPane"), QStringLiteral("familyObject")},
        {QStringLiteral("PersonEvent"), QStringLiteral("EditPersonEventSheetPane"), QStringLiteral("personEventObject")},
        {QStringLiteral("FamilyEvent"), QStringLiteral("EditFamilyEventSheetPane"), QStringLiteral("familyEventObject")},
        {QStringLiteral("PersonFact"), QStringLiteral("EditPersonFactSheetPane"), QStringLiteral("personFactObject")},
        {QStringLiteral("Place"), QStringLiteral("EditPlaceSheetPane"), QStringLiteral("placeObject")},
        {QStringLiteral("Source"), QStringLiteral("EditSourceSheetPane"), QStringLiteral("sourceObject")},
        {QStringLiteral("ToDo"), QStringLiteral("EditToDoSheetPane"), QStringLiteral("toDoObject")},
        {QStringLiteral("MediaPicture"), QStringLiteral("EditPictureMediaSheetPane"), QStringLiteral("mediaObject")},
        {QStringLiteral("MediaPDF"), QStringLiteral("EditPDFMediaSheetPane"), QStringLiteral("mediaObject")},
        {QStringLiteral("MediaAudio"), QStringLiteral("EditAudioMediaSheetPane"), QStringLiteral("mediaObject")},
        {QStringLiteral("MediaVideo"), QStringLiteral("EditVideoMediaSheetPane"), QStringLiteral("mediaObject")},
        {QStringLiteral("MediaURL"), QStringLiteral("EditURLMediaSheetPane"), QStringLiteral("mediaObject")},
    };
    return panes;
}

void registerObjectEditFunctionPaneDescriptions()
{
    auto& registry = Platform::ClassRegistry::shared();
    // Every other record answers nil.
    registry.ensureClass(QStringLiteral("BaseObject"))
        ->addComputedKey(ObjectEditFunctionPaneDescriptionKey, [](const Platform::KeyValueCoding*) { return QVariant(); });
    for (const EditPane& pane : editPanes()) {
        Platform::ClassObject* classObject = registry.mutableClassNamed(pane.entityName);
        if (!classObject) continue; // model classes not registered: nothing to extend
        // The getter outlives this loop, so it captures its own copy of the pane entry.
        classObject->addComputedKey(ObjectEditFunctionPaneDescriptionKey,
                                    [pane](const Platform::KeyValueCoding* object) -> QVariant {
            // The getter receives a const object, but the description has to carry the record as
            // an editable one, hence the const_cast. Anything that is not a managed object answers
            // nil.
            auto* record = const_cast<Platform::ManagedObject*>(dynamic_cast<const Platform::ManagedObject*>(object));
            if (!record) return QVariant();
            FunctionPaneDescriptionRef description =
                FunctionPaneDescription::create(pane.functionPaneName, record->managedObjectContext());
            // For a Family record, this stores the record under familyObject in a description that
            // names EditFamilySheetPane.
            description->localFunctionPaneAttributes().insert(pane.attributeKey, Platform::toVariant(record));
            return Platform::toVariant(description);
        });
    }
}

FunctionPaneDescriptionRef objectEditFunctionPaneDescription(const BaseObject* object)
{
    if (!object) return {};
    const Platform::ClassObject* classObject = object->classObject();
    const Platform::ComputedKey* key = classObject ? classObject->computedKey(ObjectEditFunctionPaneDescriptionKey) : nullptr;
    // A class without the key gives null just as a null object does, so callers need only one
    // test.
    if (!key || !key->getter) return {};
    return FunctionPaneDescriptionRef(Platform::objectFromVariant<FunctionPaneDescription>(key->getter(object)));
}

} // namespace ObjectEditFunctionPaneDescriptions
