/*
 * Derives the single picture a record shows for its labels, and makes, deletes and repaints labels
 * in a context. Icon names are checked against one fixed list, both when an icon is set and again
 * when it is read. A changed icon name passes through applyValueForKey, which tells observed
 * records that their pictures change. The computed keys exist only once registerLabelClasses has
 * run, and those for records also need the "BaseObject" class to be registered by then.
 */
#include "OrvantaCore/Model/Label.h"

#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"

namespace LabelFile {

const QString labelsKey = QStringLiteral("labels");
const QString iconNameKey = QStringLiteral("iconName");
const QString titleKey = QStringLiteral("title");

QString text(const QString& key)
{
    return Platform::localizedString(key, QStringLiteral("CoreLabels"), QStringLiteral("OrvantaCore"));
}

// Goes by the exact entity name, and answers false for null or an object without an entity.
bool isLabel(const Platform::ManagedObject* object)
{
    return object && object->entity() && object->entity()->name() == QLatin1String("Label");
}

// The standard labels of a new tree: title key and icon.
struct StandardLabel {
    const char* titleKey;
    const char* iconName;
};
// Labels are made in this order. Each icon must be in availableIconNames(), because createNewLabel
// refuses others and addStandardLabels stops at the first refusal.
const StandardLabel standardLabels[] = {
    {"_Label_Standard_Important", "LabelIcon_Red"},
    {"_Label_Standard_ToResearch", "LabelIcon_Orange"},
    {"_Label_Standard_Uncertain", "LabelIcon_Yellow"},
    {"_Label_Standard_Verified", "LabelIcon_Green"},
    {"_Label_Standard_DirectLine", "LabelIcon_Blue"},
};

QString iconOfLabel(const Platform::ManagedObjectRef& label)
{
    const Label* l = dynamic_cast<const Label*>(label.get());
    return l ? l->icon() : Label::defaultIconName();
}

// nil without labels, so the caller decides about the empty mark.
QVariant labelImageOf(const Platform::ManagedObject* record)
{
    // Entities without a "labels" property count as having no labels, so the key is not asked of
    // them.
    if (!record || !record->entity() || !record->entity()->property(labelsKey)) return {};
    // The count decides first, and the label list is read only for exactly one: 0 gives nil, 1
    // that label's icon, 3 "LabelIcon_Multiple".
    const qint64 count = record->countForKey(labelsKey);
    if (count == 0) return {};
    if (count > 1) return Label::multipleLabelsImage();
    const QList<Platform::ManagedObjectRef> labels = record->objectsForKey(labelsKey);
    return labels.isEmpty() ? QVariant() : QVariant(iconOfLabel(labels.first()));
}

} // namespace LabelFile

// --- Label

QStringList Label::availableIconNames()
{
    // Taking a name out makes labels that store it show the default icon.
    static const QStringList names = {
        QStringLiteral("LabelIcon_Red"),   QStringLiteral("LabelIcon_Orange"), QStringLiteral("LabelIcon_Yellow"),
        QStringLiteral("LabelIcon_Green"), QStringLiteral("LabelIcon_Blue"),   QStringLiteral("LabelIcon_Purple"),
        QStringLiteral("LabelIcon_Gray"),
    };
    return names;
}

// Must stay in availableIconNames(), since createNewLabel checks the default like any other name.
QString Label::defaultIconName() { return QStringLiteral("LabelIcon_Gray"); }
// This mark and the one for several labels are not in availableIconNames(), so setIcon refuses
// them.
QString Label::emptyLabelImage() { return QStringLiteral("LabelIcon_None"); }
QString Label::multipleLabelsImage() { return QStringLiteral("LabelIcon_Multiple"); }

// An unknown stored name is replaced in the answer only; iconName() still returns what is stored.
QString Label::icon() const
{
    const QString name = iconName();
    return availableIconNames().contains(name) ? name : defaultIconName();
}

bool Label::setIcon(const QString& iconName)
{
    if (!availableIconNames().contains(iconName)) return false;
    // Compares with the stored name, not with icon(). A label storing an unknown name already
    // shows grey, yet setting "LabelIcon_Gray" still writes it. An equal name is not written,
    // which spares the records a change notice.
    if (this->iconName() != iconName) setIconName(iconName);
    return true;
}

void Label::awakeFromInsert()
{
    ManagedObject::awakeFromInsert();
    // Part of the insertion: undoing it removes the label, so no undo of its own.
    setPrimitiveValue(LabelFile::text(QStringLiteral("_Label_NewLabelTitle")), LabelFile::titleKey);
    setPrimitiveValue(defaultIconName(), LabelFile::iconNameKey);
}

void Label::applyValueForKey(const QVariant& value, const QString& key)
{
    // Other keys do not affect the records' pictures, and without a context no records are
    // notified.
    if (key != LabelFile::iconNameKey || !managedObjectContext()) {
        ManagedObject::applyValueForKey(value, key);
        return;
    }
    // Must match the key names registered on "BaseObject" in registerLabelClasses.
    static const QStringList imageKeys = {QStringLiteral("labelImage"), QStringLiteral("labelImageExcludingEmptyMark")};
    // Collected once before the change, so that each record told of the coming change is also told
    // when it is done.
    QList<Platform::ManagedObjectRef> observed;
    for (const Platform::ManagedObjectRef& record : objects())
        if (record->hasObservers()) observed.append(record);
    for (const Platform::ManagedObjectRef& record : observed)
        for (const QString& k : imageKeys) record->willChangeValueForKey(k);
    ManagedObject::applyValueForKey(value, key);
    for (const Platform::ManagedObjectRef& record : observed)
        for (const QString& k : imageKeys) record->didChangeValueForKey(k);
}

// --- context operations

namespace ContextAdditions {

LabelRef createNewLabel(Platform::ManagedObjectContext& context, const QString& title, const QString& iconName,
                        Platform::Error* error)
{
    const QString icon = iconName.isEmpty() ? Label::defaultIconName() : iconName;
    // Checked before the insertion, so a refused name leaves no label behind in the context.
    if (!Label::availableIconNames().contains(icon)) {
        if (error)
            *error = Platform::Error(LabelErrorDomain, LabelUnknownIconError,
                                     QStringLiteral("There is no label icon named \"%1\".").arg(iconName));
        return {};
    }
    LabelRef label(dynamic_cast<Label*>(context.insertNewObject(QStringLiteral("Label")).get()));
    // This leaves error untouched, so callers should test the returned label rather than error.
    if (!label) return {};
    label->setTitle(title);
    // The name was checked above, so it is stored directly without going through setIcon.
    label->setIconName(icon);
    return label;
}

bool removeLabel(Platform::ManagedObjectContext& context, Platform::ManagedObject* label, Platform::Error* error)
{
    // isLabel comes first because it also rejects null, which the calls after it depend on.
    if (!LabelFile::isLabel(label) || label->managedObjectContext() != &context || label->isDeleted()) {
        if (error)
            *error = Platform::Error(LabelErrorDomain, LabelWrongObjectError,
                                     QStringLiteral("The object to remove is not a label of this tree."));
        return false;
    }
    // The records' side is nullified by the model: they keep existing.
    return context.deleteObject(label, error);
}

QList<LabelRef> addStandardLabels(Platform::ManagedObjectContext& context)
{
    QSet<QString> existing;
    // Deleted labels do not count, so a standard label the user removed is made again. So is one
    // whose title was changed.
    for (const Platform::ManagedObjectRef& label : allLabelsInContext(context))
        if (!label->isDeleted()) existing.insert(label->valueForKey(LabelFile::titleKey).toString());
    QList<LabelRef> made;
    for (const LabelFile::StandardLabel& standard : LabelFile::standardLabels) {
        const QString title = LabelFile::text(QLatin1String(standard.titleKey));
        if (existing.contains(title)) continue;
        LabelRef label = createNewLabel(context, title, QLatin1String(standard.iconName));
        // Labels made before the failure are still answered.
        if (!label) break;
        // Two standard titles with the same translation thus give only one label.
        existing.insert(title);
        made.append(label);
    }
    return made;
}

} // namespace ContextAdditions

// --- images of records

namespace LabelImages {

QVariant labelImage(const Platform::ManagedObject* record)
{
    const QVariant image = LabelFile::labelImageOf(record);
    // Tests for nil, the answer for a record without labels, and only then puts in the empty mark.
    return image.isValid() ? image : QVariant(Label::emptyLabelImage());
}

QVariant labelImageExcludingEmptyMark(const Platform::ManagedObject* record)
{
    return LabelFile::labelImageOf(record);
}

} // namespace LabelImages

void registerLabelClasses()
{
    using namespace LabelFile;
    Platform::ClassObject* label = registerModelClass<Label>(QStringLiteral("Label"));
    Platform::ComputedKey icon;
    icon.getter = [](const Platform::KeyValueCoding* object) -> QVariant {
        const Label* l = dynamic_cast<const Label*>(object);
        return l ? QVariant(l->icon()) : QVariant();
    };
    // The result of setIcon is dropped, so a refused name leaves the label as it was without any
    // report.
    icon.setter = [](Platform::KeyValueCoding* object, const QVariant& value) {
        if (Label* l = dynamic_cast<Label*>(object)) l->setIcon(value.toString());
    };
    icon.dependentKeyPaths = {iconNameKey};
    label->addComputedKey(QStringLiteral("icon"), std::move(icon));

    Platform::ClassObject* base = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("BaseObject"));
    // Without the "BaseObject" class only the label's own "icon" key is registered.
    if (!base) return;
    // Gives null for an object of another kind, which labelImageOf treats as a record without
    // labels.
    const auto record = [](const Platform::KeyValueCoding* object) {
        return dynamic_cast<const Platform::ManagedObject*>(object);
    };
    // The first path covers labels added to or taken from a record, the second a new icon on a
    // label it already carries.
    const QStringList labelDependencies = {labelsKey, labelsKey + QLatin1String(".") + iconNameKey};
    base->addComputedKey(
        QStringLiteral("labelImage"),
        [record](const Platform::KeyValueCoding* object) { return LabelImages::labelImage(record(object)); },
        labelDependencies);
    base->addComputedKey(
        QStringLiteral("labelImageExcludingEmptyMark"),
        [record](const Platform::KeyValueCoding* object) { return LabelImages::labelImageExcludingEmptyMark(record(object)); },
        labelDependencies);
    base->addComputedKey(
        QStringLiteral("hasNoteIcon"),
        [](const Platform::KeyValueCoding* object) -> QVariant {
            const BaseObject* r = dynamic_cast<const BaseObject*>(object);
            return r && r->hasNote() ? QVariant(QStringLiteral("HasNoteIcon")) : QVariant();
        },
        {QStringLiteral("hasNote")});
}
