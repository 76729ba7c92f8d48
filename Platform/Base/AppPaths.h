#pragma once

#include <QString>
#include <QtGlobal>

// Every place the application reads its resources from or writes to, in one
// spot, so that tests can move all writable paths into a fresh temporary folder
// and never touch the user's home.
namespace Platform::AppPaths {

// "Orvanta"
QString applicationName();

// Settings: $XDG_CONFIG_HOME/orvanta (default ~/.config/orvanta).
QString configurationDirectory();
// $XDG_DATA_HOME/orvanta (default ~/.local/share/orvanta). The databases
// folder ("<data>/Databases"), backups and the like live below it.
QString dataDirectory();
// "<data>/Application Support": custom history events, website theme images.
QString applicationSupportDirectory();
// $XDG_CACHE_HOME/orvanta (default ~/.cache/orvanta).
QString cacheDirectory();
// A per-user folder below QDir::tempPath() ("orvanta-<uid>"), created with
// mode 0700. Empty (with a log line) when it cannot be made safely.
QString temporaryDirectory();

// The read-only resources: $ORVANTA_RESOURCES if set, else
// <executable's folder>/../share/orvanta/Resources if it exists, else the
// resources folder of the source tree the program was built from.
QString resourcesDirectory();
// Increments whenever the resources override changes, so that caches of
// resource files notice they must reload.
quint64 resourcesDirectoryGeneration();

// Creates path and its parents if needed; returns path, or an empty string
// (with a log line) when it cannot be created.
QString ensureDirectory(const QString& path);

// Moves every writable path below root: root/config, root/data, root/cache,
// root/tmp. An empty string restores the normal paths.
void setRootForTesting(const QString& root);
// The current test root (empty when none), so that a test can restore it.
QString rootForTesting();
// Replaces the resources directory; an empty string restores the normal one.
void setResourcesDirectoryForTesting(const QString& dir);
// The current resources override (empty when none), so that a test can restore it.
QString resourcesDirectoryForTesting();

} // namespace Platform::AppPaths
