#pragma once

#include "OrvantaCore/Model/Person.h"

#include <QPointer>
#include <QString>

namespace Platform { class ManagedObjectContext; }

// A person's life told as readable sentences, for captions and reports:
// birth or christening, parents, occupation and residence, each marriage
// with its partner and children, death and burial. Written in one of the
// chart languages (LocalizationManager identifiers: "en", "de", "fr",
// "es"); dates keep their qualifiers ("about", "before") in words of the
// language, and missing dates or places are left out of the sentence.
//
// A living person (no death, burial or cremation, and born within the
// "maxPersonAge" years, 100 by default), and a person marked private, get
// their name only: no dates, places or relatives. Private events are left
// out, and a private family shows its partner and children by name only.
//
// The text is built from the person's loaded relationships only; nothing
// is fetched per sentence.
class NarrativeReportGenerator {
public:
    explicit NarrativeReportGenerator(Platform::ManagedObjectContext* context);
    ~NarrativeReportGenerator();

    Platform::ManagedObjectContext* managedObjectContext() const;

    Person* person() const;
    void setPerson(Person* person);

    // The charts' default language until set; an unknown identifier takes
    // English.
    QString language() const { return language_; }
    void setLanguage(const QString& identifier);

    // The narrative, or an empty string when there is nothing to say (no
    // person set). The texts come from the tables "NarrativeTexts_<language>"
    // of the framework.
    QString generateNarrativeString() const;

private:
    QPointer<Platform::ManagedObjectContext> context_;
    Platform::Ref<Person> person_;
    QString language_;
};
