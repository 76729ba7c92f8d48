#pragma once

#include <QPointer>
#include <QString>

namespace Platform { class ManagedObjectContext; }
class Person;

// A person's life told as readable sentences, for captions and reports:
// birth or christening, parents, occupation and residence, each marriage
// with its partner and children, death and burial. Written in one of the
// chart languages (LocalizationManager identifiers: "en", "de", "fr",
// "es"); dates keep their qualifiers ("about", "before") in words of the
// language, and missing dates or places are left out of the sentence.
//
// A living person (no death or burial, born within the last 100 years or
// without any birth year, or marked private) gets only the name-level
// sentence: no dates, places or relatives.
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
    // person set).
    QString generateNarrativeString() const;

private:
    QPointer<Platform::ManagedObjectContext> context_;
    Person* person_ = nullptr;
    QString language_;
};
