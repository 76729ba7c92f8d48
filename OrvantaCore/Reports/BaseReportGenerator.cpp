/*
 * Keeps the report generator classes by name and gives a generator its shared state: context,
 * style, language, options and subject. A registered class is stored once, then announced to the
 * book registry and the class registry, which both make generators without a context. Options
 * arrive by key, from an options controller or from CBOR data, and are checked by
 * validatedOptionValue before they are stored; optionsData writes them out again. Generating asks
 * canGenerate first, then the subclass's generateElements, and hands back either elements or an
 * error.
 */
#include "OrvantaCore/Reports/BaseReportGenerator.h"

#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Book.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"
#include "OrvantaCore/Services/BaseOptionsController.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QCborMap>
#include <QCborValue>

#include <map>

namespace BaseReportGeneratorDetail {

const QString kUseTextualStyle = QStringLiteral("useTextualStyle");
const QString kIncludeCitations = QStringLiteral("includeCitations");

// Owns the class objects. Entries are added but not replaced or removed here, so the raw pointers
// given to books and the class registry stay valid.
struct Registry {
    std::map<QString, std::unique_ptr<ReportGeneratorClass>> classes;
    QStringList order; // registration order, for menus
};

// Built on the first call, so a registration that runs during static initialisation already finds
// it.
Registry& registry()
{
    static Registry r;
    return r;
}

const QString& bundle()
{
    static const QString name = QStringLiteral("OrvantaCore");
    return name;
}

// For example "en" gives "ReportTexts_en".
QString tableForLanguage(const QString& identifier)
{
    return QStringLiteral("ReportTexts_") + identifier;
}

// A book asks its generators by kind: what a report is made of decides
// where it may stand in a book.
BookGeneratorKind bookKindOf(const ReportGeneratorClass& cls)
{
    // The single subject is tested before the list of base objects: a class that names both
    // "Person" and supported base objects counts as PersonBased.
    if (cls.subjectEntityName() == QLatin1String("Person")) return BookGeneratorKind::PersonBased;
    if (cls.subjectEntityName() == QLatin1String("Family")) return BookGeneratorKind::FamilyBased;
    if (!cls.entityNamesOfSupportedBaseObjects().isEmpty()) return BookGeneratorKind::ObjectsBased;
    return BookGeneratorKind::Generic;
}

// Both lambdas outlive this call, so they may capture only what lasts: cls belongs to registry(),
// which does not drop it.
void registerWithBooks(const ReportGeneratorClass* cls)
{
    BookGeneratorClass book;
    book.className = cls->className();
    book.kind = bookKindOf(*cls);
    book.displayName = cls->reportName();
    book.iconName = cls->reportMaskIcon();
    book.hasOptions = true;
    book.isEditable = true;
    // A book's generator has no context of its own: it reads the tree
    // through the person or family the book gives it.
    book.factory = [cls](const QByteArray& optionsData) -> Platform::Ref<Platform::Object> {
        // With a null context the generator finds its tree later, through managedObjectContext's
        // fallback to the subject.
        Platform::Ref<BaseReportGenerator> generator = cls->create(nullptr);
        if (generator) generator->applyOptionsData(optionsData);
        // The Ref to the base type is made while the typed one still holds the generator.
        return Platform::Ref<Platform::Object>(generator.get());
    };
    // A null object or one that is no report generator gives empty data, which applyOptionsData
    // takes as "change nothing".
    book.optionsData = [](const Platform::Object* generator) -> QByteArray {
        const auto* report = dynamic_cast<const BaseReportGenerator*>(generator);
        return report ? report->optionsData() : QByteArray();
    };
    BookGeneratorRegistry::shared().registerGeneratorClass(std::move(book));
}

// The class registry makes generators by name too (without a context, as
// books do), and keeps their key-value description.
class GeneratorClassObject : public Platform::ClassObject {
public:
    explicit GeneratorClassObject(const ReportGeneratorClass* cls)
        : Platform::ClassObject(cls->className(), QStringLiteral("BaseReportGenerator")), cls_(cls)
    {
    }
    Platform::Ref<Platform::Object> createObject() const override
    {
        return Platform::Ref<Platform::Object>(cls_->create(nullptr).get());
    }

private:
    // Borrowed from registry().
    const ReportGeneratorClass* cls_;
};

// Runs on every registration, so it must cope with a class that is already there: only a missing
// entry, or one that is not a GeneratorClassObject, leads to a new one.
void registerWithClassRegistry(const ReportGeneratorClass* cls)
{
    Platform::ClassRegistry& classes = Platform::ClassRegistry::shared();
    // The base class comes first because GeneratorClassObject gives its name to ClassObject.
    classes.ensureClass(QStringLiteral("BaseReportGenerator"));
    const auto* known = dynamic_cast<const GeneratorClassObject*>(classes.classNamed(cls->className()));
    if (!known) classes.registerClass(std::make_unique<GeneratorClassObject>(cls));
}

// A negative type means an unknown key; being known for either persons or families is enough.
bool isEventKey(const QString& key)
{
    return EventCatalogue::eventTypeForKey(EventKind::Person, key) >= 0
        || EventCatalogue::eventTypeForKey(EventKind::Family, key) >= 0;
}

// A list of distinct non-empty strings from a list value; invalid for
// anything but a list. keep decides which strings stay.
QVariant stringList(const QVariant& value, const std::function<bool(const QString&)>& keep)
{
    // The flag tells an empty list from a value that is no list: the first gives a valid empty
    // list (nothing enabled), the second an invalid QVariant that leaves the option as it was.
    bool isList = false;
    const QVariantList list = Platform::listFromVariant(value, &isList);
    if (!isList) return {};
    QStringList strings;
    for (const QVariant& entry : list) {
        if (entry.typeId() != QMetaType::QString) continue;
        const QString s = entry.toString();
        // The first of equal strings stays and order is kept: "a", "", 5, "b", "a" becomes "a",
        // "b" when keep accepts both.
        if (!s.isEmpty() && keep(s) && !strings.contains(s)) strings.append(s);
    }
    return strings;
}

} // namespace BaseReportGeneratorDetail

struct BaseReportGenerator::Private {
    // Not owned; the QPointer turns null when the context is destroyed, and managedObjectContext
    // then looks further.
    QPointer<QObject> context; // the context (a QObject)
    Platform::Ref<BaseReportGeneratorBaseStyle> style;
    Platform::Ref<Person> person;
    Platform::Ref<Family> family;
    // Validated values only, written by applyValueForKey; the two switches live in fields of their
    // own.
    QVariantMap options;
};

BaseReportGenerator::BaseReportGenerator(Platform::ManagedObjectContext* context)
    : d(std::make_unique<Private>()), localizationIdentifier_(LocalizationManager::defaultLocalizationIdentifier())
{
    d->context = context;
}

BaseReportGenerator::~BaseReportGenerator() = default;

// --- classes by name

const ReportGeneratorClass* BaseReportGenerator::generatorClassNamed(const QString& className)
{
    // The framework's own generators are there whether or not the
    // application registered them at start.
    static const bool frameworkClassesRegistered = (registerOrvantaCoreReportsClasses(), true);
    Q_UNUSED(frameworkClassesRegistered);
    auto& classes = BaseReportGeneratorDetail::registry().classes;
    auto it = classes.find(className);
    return it == classes.end() ? nullptr : it->second.get();
}

// Names in registration order. The lookup with an empty name is made only for its side effect.
QStringList BaseReportGenerator::registeredClassNames()
{
    generatorClassNamed(QString()); // the framework's classes first
    return BaseReportGeneratorDetail::registry().order;
}

// Works on registry() directly. A call to generatorClassNamed from here could re-enter the
// initialisation of its static while the framework's classes are being registered.
void BaseReportGenerator::registerGeneratorClass(std::unique_ptr<ReportGeneratorClass> generatorClass)
{
    using namespace BaseReportGeneratorDetail;
    if (!generatorClass) return;
    Registry& r = registry();
    // Copied before the pointer is moved into the map.
    const QString name = generatorClass->className();
    // The first registration stays: panes and books may hold the class object.
    auto [it, added] = r.classes.try_emplace(name, std::move(generatorClass));
    // For a name already known, try_emplace leaves the new object alone and it dies with the
    // argument; what follows then uses the class registered first.
    if (added) r.order.append(name);
    // The other registries are told every time: a test may have emptied them.
    registerWithBooks(it->second.get());
    registerWithClassRegistry(it->second.get());
}

// --- context, style and language

Platform::ManagedObjectContext* BaseReportGenerator::managedObjectContext() const
{
    // The generator's own context wins, then the subject's, then that of the first base object
    // that has one. Null when none of them does, so callers must check.
    if (auto* own = dynamic_cast<Platform::ManagedObjectContext*>(d->context.data())) return own;
    if (Platform::ManagedObject* subject = subjectObject()) return subject->managedObjectContext();
    for (const Platform::ObjectRef& object : baseObjects_) {
        if (auto* managed = dynamic_cast<Platform::ManagedObject*>(object.get()); managed && managed->managedObjectContext())
            return managed->managedObjectContext();
    }
    return nullptr;
}

BaseReportGeneratorBaseStyle* BaseReportGenerator::style() const
{
    // Made on first use. Setting a null style therefore means going back to the default one.
    if (!d->style) d->style = BaseReportGeneratorBaseStyle::defaultStyle();
    return d->style.get();
}

void BaseReportGenerator::setStyle(const Platform::Ref<BaseReportGeneratorBaseStyle>& style)
{
    d->style = style;
}

void BaseReportGenerator::setLocalizationIdentifier(const QString& identifier)
{
    localizationIdentifier_ = LocalizationManager::allAvailableLocalizationsIdentifiers().contains(identifier)
        ? identifier
        : QStringLiteral("en");
}

// Tries the language's report table, then the English one, then the chart texts. An entry whose
// text equals its key counts as missing, so the search goes on.
QString BaseReportGenerator::localizedStringInLanguage(const QString& key, const QString& identifier)
{
    using namespace BaseReportGeneratorDetail;
    const QString language =
        LocalizationManager::allAvailableLocalizationsIdentifiers().contains(identifier) ? identifier : QStringLiteral("en");
    // Only a text that differs from its key proves that the table has it.
    const QString text = Platform::localizedString(key, tableForLanguage(language), bundle());
    if (text != key) return text;
    // For English the second lookup would only repeat the first.
    if (language != QLatin1String("en")) {
        const QString english = Platform::localizedString(key, tableForLanguage(QStringLiteral("en")), bundle());
        if (english != key) return english;
    }
    // The chart texts are asked in the chosen language again, not in English.
    return LocalizationManager::localizedString(key, language);
}

QString BaseReportGenerator::localizedString(const QString& key) const
{
    return localizedStringInLanguage(key, localizationIdentifier_);
}

QString BaseReportGenerator::localizedDateString(const QString& dateText) const
{
    return reformatDates_ ? LocalizationManager::localizedDateString(dateText, localizationIdentifier_) : dateText.trimmed();
}

// --- options

QStringList BaseReportGenerator::optionKeys() const
{
    // "includeCitations" can be written by key in any generator, but it is read from a controller
    // or saved in optionsData only if a subclass lists it here.
    return {BaseReportGeneratorDetail::kUseTextualStyle};
}

void BaseReportGenerator::configureWithOptionsController(BaseOptionsController* optionsController)
{
    if (!optionsController) return;
    for (const QString& key : optionKeys()) {
        // Checked here to skip unusable values; applyValueForKey checks again, because writes by
        // key can arrive by other ways.
        const QVariant value = validatedOptionValue(key, optionsController->valueForKey(key));
        if (value.isValid()) setValueForKey(value, key);
    }
}

QVariant BaseReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace BaseReportGeneratorDetail;
    if (key == kUseTextualStyle || key == kIncludeCitations) {
        // Switches come as booleans or as the numbers of check boxes.
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            // A number other than 0 switches on. Strings and floating-point values are refused, so
            // "true" as text changes nothing.
            return value.toBool();
        default:
            return {};
        }
    }
    if (key == QLatin1String("enabledEventIdentifiers"))
        // Unknown keys (a type of a later version, a typo) are dropped.
        return stringList(value, isEventKey);
    if (key == QLatin1String("enabledHistoryCategories"))
        return stringList(value, [](const QString&) { return true; });
    // A subclass must validate its own keys before calling the base: a key that ends up here is
    // refused by applyValueForKey and can't be stored.
    return {};
}

QVariantMap& BaseReportGenerator::optionValues()
{
    return d->options;
}

const QVariantMap& BaseReportGenerator::optionValues() const
{
    return d->options;
}

// The switches are answered from their fields, which always hold a value. Any other option that
// was never stored goes on to Platform::Object, unless a subclass answers it first.
QVariant BaseReportGenerator::valueForKey(const QString& key) const
{
    using namespace BaseReportGeneratorDetail;
    if (key == kUseTextualStyle) return useTextualStyle_;
    if (key == kIncludeCitations) return includeCitations_;
    if (d->options.contains(key)) return d->options.value(key);
    return Platform::Object::valueForKey(key);
}

// The one place where options are stored. Keys that are neither switches nor listed in
// optionKeys() go to the base class unchecked.
void BaseReportGenerator::applyValueForKey(const QVariant& value, const QString& key)
{
    using namespace BaseReportGeneratorDetail;
    if (key == kUseTextualStyle || key == kIncludeCitations || optionKeys().contains(key)) {
        // A value the key does not take keeps the one the generator has.
        const QVariant valid = validatedOptionValue(key, value);
        if (!valid.isValid()) return;
        if (key == kUseTextualStyle)
            useTextualStyle_ = valid.toBool();
        else if (key == kIncludeCitations)
            includeCitations_ = valid.toBool();
        else
            d->options.insert(key, valid);
        return;
    }
    Platform::Object::applyValueForKey(value, key);
}

// Writes each key of optionKeys(), whether it was set or still has its default.
QByteArray BaseReportGenerator::optionsData() const
{
    QVariantMap values;
    for (const QString& key : optionKeys()) values.insert(key, valueForKey(key));
    return QCborValue::fromVariant(values).toCbor();
}

void BaseReportGenerator::applyOptionsData(const QByteArray& data)
{
    if (data.isEmpty()) return;
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(data, &parseError);
    if (parseError.error != QCborError::NoError || !value.isMap()) return;
    // Types change on the way through CBOR: an int comes back as LongLong and a string list as a
    // QVariantList. Validation must accept these forms or a stored option is lost on reading.
    const QVariantMap values = value.toMap().toVariantMap();
    // Walks the generator's keys, not the data's: stored keys it doesn't know are ignored, and
    // keys absent from the data keep their present value.
    for (const QString& key : optionKeys()) {
        if (values.contains(key)) setValueForKey(values.value(key), key);
    }
}

// --- subject

Person* BaseReportGenerator::person() const
{
    return d->person.get();
}

void BaseReportGenerator::setPerson(Person* person)
{
    d->person = person;
}

Family* BaseReportGenerator::family() const
{
    return d->family.get();
}

void BaseReportGenerator::setFamily(Family* family)
{
    d->family = family;
}

// A family set while a person is still held does not become the subject; the person has to be
// cleared first.
Platform::ManagedObject* BaseReportGenerator::subjectObject() const
{
    if (d->person) return d->person.get();
    return d->family.get();
}

QString BaseReportGenerator::missingSubjectErrorKey() const
{
    return QStringLiteral("_Report_Error_NoSubject");
}

// --- generating

bool BaseReportGenerator::canGenerate(Platform::Error* error) const
{
    Platform::ManagedObject* subject = subjectObject();
    // Fills the error only if the caller wants one. The untranslated key goes into the user info,
    // so a caller can tell failures apart without reading the localized text.
    auto fail = [&](qint64 code, const QString& key) {
        if (error)
            *error = Platform::Error(ReportGeneratorErrorDomain, code, localizedString(key), QString(),
                                     {{GenerateErrorKey, key}});
        return false;
    };
    if (!subject) return fail(ReportGeneratorNothingToShowError, missingSubjectErrorKey());
    // A subject deleted since it was chosen (and saved away) has nothing left to report.
    if (subject->isDeleted() || !subject->managedObjectContext())
        return fail(ReportGeneratorObjectGoneError, QStringLiteral("_Report_Error_SubjectDeleted"));
    return true;
}

// Callers tell an empty report from a failed one by the error, since both return no elements.
ReportElementList BaseReportGenerator::generateReportElementsWithError(Platform::Error* error)
{
    Platform::Error failure;
    if (!canGenerate(&failure)) {
        if (error) *error = failure;
        return {};
    }
    // A local error, so generateElements gets a real pointer even when the caller passed null.
    Platform::Error generateError;
    ReportElementList elements = generateElements(&generateError);
    // Elements made before the failure are dropped.
    if (!generateError.isNull()) {
        if (error) *error = generateError;
        return {};
    }
    // Cleared on success, so an Error object used for an earlier report doesn't keep its old
    // failure.
    if (error) *error = Platform::Error();
    return elements;
}
