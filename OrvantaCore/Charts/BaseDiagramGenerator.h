#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Ref.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class BaseDiagramGenerator;
class BaseDiagramObject;
class BaseOptionsController;
class DiagramObjectsContainer;
class Person;
namespace Platform {
class ManagedObjectContext;
}

// A generator class as a value: what the chart panes name as their
// generatorClass, ask supportsBackdrop of and make their one generator from.
class DiagramGeneratorClass {
public:
    virtual ~DiagramGeneratorClass() = default;
    virtual QString name() const = 0;
    virtual bool supportsBackdrop() const = 0;
    virtual std::unique_ptr<BaseDiagramGenerator> create() const = 0;
};

template <class G>
class DiagramGeneratorClassOf final : public DiagramGeneratorClass {
public:
    explicit DiagramGeneratorClassOf(QString name) : name_(std::move(name)) {}
    QString name() const override { return name_; }
    bool supportsBackdrop() const override { return G::supportsBackdrop(); }
    std::unique_ptr<BaseDiagramGenerator> create() const override { return std::make_unique<G>(); }

private:
    QString name_;
};

inline const QString DiagramGeneratorErrorDomain = QStringLiteral("Orvanta_DiagramGenerator");
// Codes of DiagramGeneratorErrorDomain.
constexpr qint64 DiagramGeneratorNoPersonError = 1001;     // a person chart without a person
constexpr qint64 DiagramGeneratorPersonNotFoundError = 1002; // made by the panes: a person search found nobody
constexpr qint64 DiagramGeneratorNoTreeError = 1003;       // a chart of the whole tree without a tree
constexpr qint64 DiagramGeneratorNoRelationError = 1004;   // two persons with no chain of relationship

// The base of the chart generators. A pane configures one (language,
// backdrop, options, subject, title) and lets it build the chart into an
// objects container; options are key-value coded on the generator (the
// options controller reads and writes them by key).
class BaseDiagramGenerator : public QObject, public Platform::KeyValueCoding {
    Q_OBJECT

public:
    BaseDiagramGenerator();
    ~BaseDiagramGenerator() override;

    // Event keys of the catalogues, person events first: birth, christening,
    // death and burial, then marriage. Every key names an event type of
    // PersonEvent or FamilyEvent.
    static QStringList standardEvents();

    // The generator classes by name ("AncestorDiagramGenerator", ...); null
    // for a name not registered.
    static const DiagramGeneratorClass* generatorClassNamed(const QString& name);
    static void registerGeneratorClass(std::unique_ptr<DiagramGeneratorClass> generatorClass);
    template <class G>
    static void registerGeneratorClass(const QString& name)
    {
        registerGeneratorClass(std::make_unique<DiagramGeneratorClassOf<G>>(name));
    }

    static bool supportsBackdrop() { return false; }

    // --- language
    QString localizationIdentifier() const { return localizationIdentifier_; }
    void setLocalizationIdentifier(const QString& identifier);
    bool shouldReformatAllDatesToLocalized() const { return reformatDates_; }
    void setShouldReformatAllDatesToLocalized(bool reformat) { reformatDates_ = reformat; }
    // A chart text ("Ancestors", "b.", event names) in the chart's language.
    QString localizedString(const QString& key) const;
    // A date text of the tree in the chart's language (reformatted only when
    // shouldReformatAllDatesToLocalized).
    QString localizedDateString(const QString& dateText) const;

    // --- backdrop (drawn behind the chart where the generator supports it)
    bool enableBackdrop() const { return enableBackdrop_; }
    void setEnableBackdrop(bool enable) { enableBackdrop_ = enable; }
    QString pathToBackdropImage() const { return pathToBackdropImage_; }
    void setPathToBackdropImage(const QString& path) { pathToBackdropImage_ = path; }
    double backdropPadding() const { return backdropPadding_; }
    void setBackdropPadding(double padding) { backdropPadding_ = padding; }
    double backdropOpacity() const { return backdropOpacity_; }
    void setBackdropOpacity(double opacity) { backdropOpacity_ = opacity; }
    QColor backdropTintingPlatformColor() const { return backdropTint_; }
    void setBackdropTintingPlatformColor(const QColor& color) { backdropTint_ = color; }
    int backdropBorderMode() const { return backdropBorderMode_; }
    void setBackdropBorderMode(int mode) { backdropBorderMode_ = mode; }

    // --- options: optionKeys() are read from the controller (a value it
    // holds replaces the generator's; invalid values are ignored) and
    // written by the controller through key-value coding.
    virtual QStringList optionKeys() const;
    void configureWithOptionsController(BaseOptionsController* optionsController);
    // Kind -> style values ("diagramPersonObject", "diagramLineObject",
    // "diagramTextObject"), starting from DiagramStyles' defaults; edited in
    // place by the options presenters and stored as a pane setting.
    QVariantMap& diagramObjectConfigurationDictionaries() { return configurations_; }
    void setDiagramObjectConfigurationDictionaries(const QVariantMap& configurations);
    // The style for objects of kind: the defaults overlaid with the configured values.
    QVariantMap styleForKind(const QString& kind) const;

    // --- subject
    Person* person() const;
    void setPerson(Person* person);
    Person* startPerson() const;
    void setStartPerson(Person* person);
    Person* targetPerson() const;
    void setTargetPerson(Person* person);
    Platform::ManagedObjectContext* managedObjectContext() const;
    void setManagedObjectContext(Platform::ManagedObjectContext* context);
    void setContext(Platform::ManagedObjectContext* context) { setManagedObjectContext(context); }

    // --- title
    // The chart's name in the chart's language.
    virtual QString diagramName() const;
    QString headerTitle() const { return headerTitle_; }
    void setHeaderTitle(const QString& title) { headerTitle_ = title; }

    // --- building
    // Fills the container (which the caller brackets with changes) and
    // answers an error or the null error; a failed build may leave objects.
    virtual Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) = 0;
    // A title text object above the chart's objects, centred over them.
    virtual void addTitleToDiagramObjectsContainer(DiagramObjectsContainer* container);
    // The object to centre on (the subject person's box), or null; valid
    // after a build.
    BaseDiagramObject* rootObject() const;

    QVariant valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;

protected:
    void setRootObject(BaseDiagramObject* object);
    // The value to keep for an option key, or an invalid QVariant for a
    // value the key does not take (a wrong type, out of range). Subclasses
    // check their own keys and call the base for the others.
    virtual QVariant validatedOptionValue(const QString& key, const QVariant& value) const;
    // Options a subclass keeps as plain values (read back by key).
    QVariantMap& optionValues() { return optionValues_; }
    const QVariantMap& optionValues() const { return optionValues_; }

private:
    QString localizationIdentifier_;
    bool reformatDates_ = false;
    bool enableBackdrop_ = false;
    QString pathToBackdropImage_;
    double backdropPadding_ = 24;
    double backdropOpacity_ = 0.5;
    QColor backdropTint_ = Qt::white;
    int backdropBorderMode_ = 0;
    QVariantMap configurations_;
    QVariantMap optionValues_;
    Platform::Ref<Person> person_;
    Platform::Ref<Person> startPerson_;
    Platform::Ref<Person> targetPerson_;
    QPointer<QObject> context_; // the context (a QObject)
    QString headerTitle_;
    Platform::Ref<BaseDiagramObject> rootObject_;
};
