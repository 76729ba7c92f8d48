#pragma once

#include <QString>
#include <QStringList>

// The languages charts are drawn in: event names, date words and labels
// ("b.", "Ancestors of"). Identifiers are language codes ("en", "de", "fr",
// "es"); texts come from the chart text tables of each language.
class LocalizationManager {
public:
    LocalizationManager() = delete;

    // In the catalogue's order: English, German, French, Spanish.
    static QStringList allAvailableLocalizationsIdentifiers();
    // The language's own name ("English", "Deutsch", "Français", "Español");
    // the identifier itself for an unknown one.
    static QString localizationNameForIdentifier(const QString& identifier);
    // The system language when the catalogue has it, else "en".
    static QString defaultLocalizationIdentifier();

    // The text of key in the language (an unknown identifier takes
    // English; a key missing there answers the key).
    static QString localizedString(const QString& key, const QString& identifier);
    // A date text of the tree in the language's format ("12 March 1850" ->
    // "12. März 1850"); a text that is not a date, or only a partial or
    // qualified one the formats do not read, keeps its words translated
    // where known ("abt.", "bef.") and is otherwise unchanged.
    static QString localizedDateString(const QString& dateText, const QString& identifier);
};
