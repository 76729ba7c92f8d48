/*
 * Holds what the chart generators share: the registry of generator classes, the language, the
 * options, the subject persons and the title. Option values arrive from an options controller or
 * by key, and either way they are kept only after validatedOptionValue has accepted them. Style
 * configurations are stored apart from the other options and are filled up with defaults when set.
 * The title is placed by the bounds of the objects in the container, so it has to be added after
 * the chart itself.
 */
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/BaseOptionsController.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <map>

namespace BaseDiagramGeneratorDetail {

const QString kEnabledEventIdentifiers = QStringLiteral("enabledEventIdentifiers");
const QString kConfigurations = QStringLiteral("diagramObjectConfigurationDictionaries");

// Built on first use, so a registration made while other static objects are being initialised
// still finds the map. The map owns the class objects; generatorClassNamed hands out plain
// pointers to them.
std::map<QString, std::unique_ptr<DiagramGeneratorClass>>& generatorClasses()
{
    static std::map<QString, std::unique_ptr<DiagramGeneratorClass>> classes;
    return classes;
}

const QStringList& objectKinds()
{
    static const QStringList kinds{QStringLiteral("diagramPersonObject"), QStringLiteral("diagramLineObject"),
                                   QStringLiteral("diagramTextObject")};
    return kinds;
}

// An event type number can be 0, so only a negative answer from both catalogues means the key is
// unknown.
bool isEventKey(const QString& key)
{
    return EventCatalogue::eventTypeForKey(EventKind::Person, key) >= 0
        || EventCatalogue::eventTypeForKey(EventKind::Family, key) >= 0;
}

// The room between the chart and its title above it.
constexpr qreal kTitleGap = 28;
// A title is at least this wide, so that a chart of one box does not wrap
// its title into a column.
constexpr qreal kMinimumTitleWidth = 480;

} // namespace BaseDiagramGeneratorDetail

BaseDiagramGenerator::BaseDiagramGenerator()
    : localizationIdentifier_(LocalizationManager::defaultLocalizationIdentifier())
{
    // Written straight into the map: during this constructor a virtual call such as
    // validatedOptionValue would not reach a subclass.
    optionValues_.insert(BaseDiagramGeneratorDetail::kEnabledEventIdentifiers, standardEvents());
    setDiagramObjectConfigurationDictionaries({});
}

BaseDiagramGenerator::~BaseDiagramGenerator() = default;

QStringList BaseDiagramGenerator::standardEvents()
{
    // The life events a genealogical chart is read for; occupations,
    // residences and the rest only when the user asks for them.
    return {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
            QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Burial"),
            QStringLiteral("_FamilyEvent_Marriage")};
}

const DiagramGeneratorClass* BaseDiagramGenerator::generatorClassNamed(const QString& name)
{
    // The framework's own generators are there whether or not the
    // application registered them at start.
    static const bool frameworkClassesRegistered = (registerOrvantaCoreChartsClasses(), true);
    // The static makes the registration run once, before the first lookup. The registration must
    // not look up a class by name itself, as that would enter this initialisation a second time.
    Q_UNUSED(frameworkClassesRegistered);
    auto& classes = BaseDiagramGeneratorDetail::generatorClasses();
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : it->second.get();
}

// Takes ownership. If the name is already taken, try_emplace leaves its argument unmoved and the
// new class object is destroyed on return, so pointers given out earlier stay valid.
void BaseDiagramGenerator::registerGeneratorClass(std::unique_ptr<DiagramGeneratorClass> generatorClass)
{
    if (!generatorClass) return;
    // The first registration stays: panes may hold the class object.
    BaseDiagramGeneratorDetail::generatorClasses().try_emplace(generatorClass->name(), std::move(generatorClass));
}

void BaseDiagramGenerator::setLocalizationIdentifier(const QString& identifier)
{
    // An identifier that is not available does not keep the previous language; it switches to
    // English.
    localizationIdentifier_ = LocalizationManager::allAvailableLocalizationsIdentifiers().contains(identifier)
        ? identifier
        : QStringLiteral("en");
}

QString BaseDiagramGenerator::localizedString(const QString& key) const
{
    return LocalizationManager::localizedString(key, localizationIdentifier_);
}

QString BaseDiagramGenerator::localizedDateString(const QString& dateText) const
{
    return reformatDates_ ? LocalizationManager::localizedDateString(dateText, localizationIdentifier_) : dateText;
}

// Subclasses with options of their own have to extend this list: setValueForUndefinedKey hands a
// key that is not in it to the base class instead of storing it.
QStringList BaseDiagramGenerator::optionKeys() const
{
    return {BaseDiagramGeneratorDetail::kEnabledEventIdentifiers, BaseDiagramGeneratorDetail::kConfigurations};
}

void BaseDiagramGenerator::configureWithOptionsController(BaseOptionsController* optionsController)
{
    if (!optionsController) return;
    for (const QString& key : optionKeys()) {
        const QVariant value = validatedOptionValue(key, optionsController->valueForKey(key));
        // A value that fails validation comes back invalid and is skipped, so the generator keeps
        // the one it had.
        if (value.isValid()) setValueForKey(value, key);
    }
}

void BaseDiagramGenerator::setDiagramObjectConfigurationDictionaries(const QVariantMap& configurations)
{
    // Every kind starts complete, so that presenters editing the
    // dictionaries in place find each key.
    QVariantMap merged;
    for (const QString& kind : BaseDiagramGeneratorDetail::objectKinds())
        merged.insert(kind, DiagramStyles::mergedStyle(DiagramStyles::defaultStyleForKind(kind),
                                                       configurations.value(kind).toMap()));
    // Other kinds are kept as given, without defaults, provided their value is a map; anything
    // else is dropped. For the known kinds above, a value that is not a map turns into an empty
    // one and leaves the plain defaults.
    for (auto it = configurations.constBegin(); it != configurations.constEnd(); ++it) {
        if (!merged.contains(it.key()) && it.value().typeId() == QMetaType::QVariantMap) merged.insert(it.key(), it.value());
    }
    configurations_ = merged;
}

QVariantMap BaseDiagramGenerator::styleForKind(const QString& kind) const
{
    // Merged with the defaults again, because diagramObjectConfigurationDictionaries() hands out a
    // reference through which entries can be changed or removed after the setter completed them.
    return DiagramStyles::mergedStyle(DiagramStyles::defaultStyleForKind(kind), configurations_.value(kind).toMap());
}

QVariant BaseDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace BaseDiagramGeneratorDetail;
    if (key == kEnabledEventIdentifiers) {
        bool isList = false;
        const QVariantList list = Platform::listFromVariant(value, &isList);
        if (!isList) return {};
        // Unknown keys (a type of a later version, a typo) are dropped, and
        // each event is shown once.
        QStringList keys;
        for (const QVariant& entry : list) {
            if (entry.typeId() != QMetaType::QString) continue;
            const QString eventKey = entry.toString();
            if (isEventKey(eventKey) && !keys.contains(eventKey)) keys.append(eventKey);
        }
        // An empty list is still a valid value and replaces the current one, unlike the invalid
        // QVariant returned for something that is not a list.
        return keys;
    }
    if (key == kConfigurations) {
        if (value.typeId() != QMetaType::QVariantMap) return {};
        return value;
    }
    return {};
}

Person* BaseDiagramGenerator::person() const
{
    return person_.get();
}

void BaseDiagramGenerator::setPerson(Person* person)
{
    person_ = person;
}

Person* BaseDiagramGenerator::startPerson() const
{
    return startPerson_.get();
}

void BaseDiagramGenerator::setStartPerson(Person* person)
{
    startPerson_ = person;
}

Person* BaseDiagramGenerator::targetPerson() const
{
    return targetPerson_.get();
}

void BaseDiagramGenerator::setTargetPerson(Person* person)
{
    targetPerson_ = person;
}

Platform::ManagedObjectContext* BaseDiagramGenerator::managedObjectContext() const
{
    // The context is not owned. The QPointer turns null when the context is destroyed, and the
    // cast then answers null as well.
    return dynamic_cast<Platform::ManagedObjectContext*>(context_.data());
}

void BaseDiagramGenerator::setManagedObjectContext(Platform::ManagedObjectContext* context)
{
    context_ = context;
}

QString BaseDiagramGenerator::diagramName() const
{
    return QString();
}

void BaseDiagramGenerator::addTitleToDiagramObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace BaseDiagramGeneratorDetail;
    if (!container || headerTitle_.trimmed().isEmpty()) return;
    const QRectF bounds = container->boundsForAllObjects();
    const qreal width = std::max(bounds.width(), kMinimumTitleWidth);
    // This frame only sets the width for measuring; its origin and the height of 100 are
    // provisional. The style is applied before sizeToFitHeight so that the measured height belongs
    // to the styled text.
    Platform::Ref<DiagramTextObject> title = DiagramTextObject::textObject(headerTitle_, QRectF(0, 0, width, 100));
    title->setStyle(styleForKind(title->diagramObjectKind()));
    title->setAlignment(1);
    title->sizeToFitHeight();
    // Centred over the chart, a gap above its top edge (y up).
    const qreal top = bounds.isNull() ? 0 : bounds.y() + bounds.height();
    title->setFrame(QRectF(bounds.center().x() - width / 2, top + kTitleGap, width, title->frame().height()));
    container->addDiagramObject(title.get());
}

BaseDiagramObject* BaseDiagramGenerator::rootObject() const
{
    return rootObject_.get();
}

void BaseDiagramGenerator::setRootObject(BaseDiagramObject* object)
{
    rootObject_ = object;
}

QVariant BaseDiagramGenerator::valueForUndefinedKey(const QString& key) const
{
    // The configurations live in their own member and not in optionValues_, so this key needs its
    // own test.
    if (key == BaseDiagramGeneratorDetail::kConfigurations) return configurations_;
    if (optionValues_.contains(key)) return optionValues_.value(key);
    return KeyValueCoding::valueForUndefinedKey(key);
}

void BaseDiagramGenerator::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    if (!optionKeys().contains(key)) {
        KeyValueCoding::setValueForUndefinedKey(value, key);
        return;
    }
    // A value the key does not take keeps the one the generator has.
    const QVariant valid = validatedOptionValue(key, value);
    if (!valid.isValid()) return;
    // The setter is used here rather than a plain insert so that missing kinds and style keys are
    // filled from the defaults.
    if (key == BaseDiagramGeneratorDetail::kConfigurations)
        setDiagramObjectConfigurationDictionaries(valid.toMap());
    else
        optionValues_.insert(key, valid);
}
