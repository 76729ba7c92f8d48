#pragma once

#include "OrvantaCore/Reports/ReportElements.h"

#include "Platform/Base/Error.h"
#include "Platform/Base/Object.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

#include <memory>

class BaseOptionsController;
class BaseReportGenerator;
class BaseReportGeneratorBaseStyle;
class Family;
class Person;
namespace Platform {
class ManagedObject;
class ManagedObjectContext;
}

inline const QString ReportGeneratorErrorDomain = QStringLiteral("Orvanta_ReportGenerator");
// Codes of ReportGeneratorErrorDomain.
constexpr qint64 ReportGeneratorNothingToShowError = 1001; // no subject, or nothing of it to report
constexpr qint64 ReportGeneratorObjectGoneError = 1002;    // the subject was deleted

// User-info keys of canGenerate's error (books).
inline const QString GenerateErrorKey = QStringLiteral("GenerateErrorKey");
inline const QString ResolveActionKey = QStringLiteral("ResolveAction");

// A generator class as a value: what panes name as their generator class and
// books list, ask and make generators of.
class ReportGeneratorClass {
public:
    virtual ~ReportGeneratorClass() = default;
    virtual QString className() const = 0;
    // The report's name in the application's language ("Person Report").
    virtual QString reportName() const = 0;
    // Image name of the report's mask icon.
    virtual QString reportMaskIcon() const = 0;
    virtual bool supportsTextualStyle() const = 0;
    virtual bool supportsGraphicalStyle() const = 0;
    // "Person", "Family" for generators of a list of objects; empty otherwise.
    virtual QStringList entityNamesOfSupportedBaseObjects() const = 0;
    // The entity of the one object a report is about ("Person" for setPerson,
    // "Family" for setFamily); empty for reports of a list or of nothing.
    virtual QString subjectEntityName() const = 0;
    virtual Platform::Ref<BaseReportGenerator> create(Platform::ManagedObjectContext* context) const = 0;
};

template <class G>
class ReportGeneratorClassOf final : public ReportGeneratorClass {
public:
    explicit ReportGeneratorClassOf(QString className) : className_(std::move(className)) {}
    QString className() const override { return className_; }
    QString reportName() const override { return G::reportName(); }
    QString reportMaskIcon() const override { return G::reportMaskIcon(); }
    bool supportsTextualStyle() const override { return G::supportsTextualStyle(); }
    bool supportsGraphicalStyle() const override { return G::supportsGraphicalStyle(); }
    QStringList entityNamesOfSupportedBaseObjects() const override { return G::entityNamesOfSupportedBaseObjects(); }
    QString subjectEntityName() const override { return G::subjectEntityName(); }
    Platform::Ref<BaseReportGenerator> create(Platform::ManagedObjectContext* context) const override
    {
        return Platform::Ref<BaseReportGenerator>(new G(context));
    }

private:
    QString className_;
};

// The base of the report generators (docs/reports.md): context, style,
// language, citations, title images, options by key and the subject; makes
// a new element tree on each generateReportElementsWithError.
class BaseReportGenerator : public Platform::Object {
public:
    explicit BaseReportGenerator(Platform::ManagedObjectContext* context);
    ~BaseReportGenerator() override;

    // --- classes by name (also registered with the books' generator registry)
    static const ReportGeneratorClass* generatorClassNamed(const QString& className);
    static QStringList registeredClassNames();
    static void registerGeneratorClass(std::unique_ptr<ReportGeneratorClass> generatorClass);
    template <class G>
    static void registerGeneratorClass(const QString& className)
    {
        registerGeneratorClass(std::make_unique<ReportGeneratorClassOf<G>>(className));
    }
    // Defaults a subclass hides with its own static functions.
    static QString reportMaskIcon() { return QStringLiteral("ReportMaskIcon"); }
    static bool supportsTextualStyle() { return true; }
    static bool supportsGraphicalStyle() { return true; }
    static QStringList entityNamesOfSupportedBaseObjects() { return {}; }
    static QString subjectEntityName() { return {}; }

    // The context given, else the subject's (a generator a book made from
    // its stored options has none of its own).
    Platform::ManagedObjectContext* managedObjectContext() const;

    // --- appearance and language
    BaseReportGeneratorBaseStyle* style() const;
    void setStyle(const Platform::Ref<BaseReportGeneratorBaseStyle>& style);
    QString localizationIdentifier() const { return localizationIdentifier_; }
    void setLocalizationIdentifier(const QString& identifier);
    bool shouldReformatAllDatesToLocalized() const { return reformatDates_; }
    void setShouldReformatAllDatesToLocalized(bool reformat) { reformatDates_ = reformat; }
    bool includeCitations() const { return includeCitations_; }
    void setIncludeCitations(bool include) { includeCitations_ = include; }
    QImage titleFirstImage() const { return titleFirstImage_; }
    void setTitleFirstImage(const QImage& image) { titleFirstImage_ = image; }
    QImage titleSecondImage() const { return titleSecondImage_; }
    void setTitleSecondImage(const QImage& image) { titleSecondImage_ = image; }
    // Prose (true) or boxed sections and tables (false); the option "useTextualStyle".
    bool useTextualStyle() const { return useTextualStyle_; }
    void setUseTextualStyle(bool textual) { useTextualStyle_ = textual; }

    // A report text in the report's language; a date of the tree in it
    // (reformatted only with shouldReformatAllDatesToLocalized).
    QString localizedString(const QString& key) const;
    QString localizedDateString(const QString& dateText) const;
    // A report text in a language: the report tables of the language, then
    // the English ones, then the chart texts (months, event names).
    static QString localizedStringInLanguage(const QString& key, const QString& identifier);

    // --- options: optionKeys() are read from the controller (a value it
    // holds replaces the generator's; invalid values are ignored) and
    // written by it through key-value coding.
    virtual QStringList optionKeys() const;
    void configureWithOptionsController(BaseOptionsController* optionsController);
    // The option values as data a book keeps with its item, and back
    // (values a key does not take are ignored; damaged data changes nothing).
    QByteArray optionsData() const;
    void applyOptionsData(const QByteArray& data);

    // --- subject (each generator uses the one it needs)
    Person* person() const;
    void setPerson(Person* person);
    Family* family() const;
    void setFamily(Family* family);
    QList<Platform::ObjectRef> baseObjects() const { return baseObjects_; }
    void setBaseObjects(const QList<Platform::ObjectRef>& objects) { baseObjects_ = objects; }

    // --- generating
    // Whether a report can be made now; false with an error (user info may
    // hold GenerateErrorKey and ResolveActionKey).
    virtual bool canGenerate(Platform::Error* error) const;
    // A new element tree (possibly empty); an error, and no elements, when
    // the report cannot be made.
    ReportElementList generateReportElementsWithError(Platform::Error* error);

    // KVC: the option keys and "useTextualStyle".
    QVariant valueForKey(const QString& key) const override;

protected:
    // The subclass's elements; called after canGenerate answered true.
    virtual ReportElementList generateElements(Platform::Error* error) = 0;
    // The object the report is about (checked by canGenerate); the base
    // answers the person, else the family.
    virtual Platform::ManagedObject* subjectObject() const;
    // The error text key of a report without its subject.
    virtual QString missingSubjectErrorKey() const;
    // The value to keep for an option key, or an invalid QVariant for one
    // the key does not take. Subclasses check their keys and call the base.
    virtual QVariant validatedOptionValue(const QString& key, const QVariant& value) const;
    // Options kept as plain values (read back by key).
    QVariantMap& optionValues();
    const QVariantMap& optionValues() const;
    // Writes by key: "useTextualStyle", "includeCitations" and the option keys.
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString localizationIdentifier_;
    bool reformatDates_ = false;
    bool includeCitations_ = true;
    bool useTextualStyle_ = false;
    QImage titleFirstImage_;
    QImage titleSecondImage_;
    QList<Platform::ObjectRef> baseObjects_;
};
