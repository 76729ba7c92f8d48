#pragma once

#include <QString>

// Localised texts. User-visible texts are keys looked up in string tables,
// Resources/strings/<bundle>/<table>.json, each a flat JSON object mapping a
// key to its text. The bundles are "main" (the application) and "OrvantaCore"
// (the framework); the default table is "Localizable".
namespace Platform {

// The text for key in table of bundle; an empty table means "Localizable", an
// empty bundle "main". Falls back to the key itself when the bundle, the table
// or the key is missing. Tables load on first use and stay cached; safe to
// call from any thread.
QString localizedString(const QString& key, const QString& table = QString(), const QString& bundle = QString());

// The text for key in table of the main bundle.
QString localizedStringFromTable(const QString& key, const QString& table);

// Lets a bundle be named by its identifier as well (the framework's
// "com.velmora.orvanta7core" for "OrvantaCore"). Lookups with the identifier
// read the bundle's tables; unknown identifiers stay plain bundle names.
void registerBundleIdentifier(const QString& identifier, const QString& bundle);

// Drops every cached table, so that the next lookups read the files again.
// Changing the resources override through AppPaths does this by itself.
void resetLocalizationCache();

} // namespace Platform
