#pragma once

#include <QString>

class Person;

// A person's life told as readable sentences, for captions and the
// narrative report's reading of one person: birth or christening, parents,
// occupation and residence, each marriage with its partner and children,
// death and burial. Written in one of the chart languages
// (LocalizationManager identifiers: "en", "de", "fr", "es"; an unknown one
// reads English); dates keep their qualifiers ("about", "before") in words
// of the language, and missing dates or places are left out of the sentence.
//
// A living person (no death, burial or cremation, and born within the
// "maxPersonAge" years, 100 by default), and a person marked private, get
// their name only: no dates, places or relatives. Private events are left
// out, and a private family shows its partner and children by name only.
//
// The text is built from the person's loaded relationships only; nothing
// is fetched per sentence. The texts come from the framework's tables
// "NarrativeTexts_<language>".
namespace NarrativeLifeStory {

// The sentences, or an empty string for no person or a deleted one.
QString tell(Person* person, const QString& languageIdentifier);

// Whether the sentences are written in the language.
bool isLanguage(const QString& identifier);

} // namespace NarrativeLifeStory
