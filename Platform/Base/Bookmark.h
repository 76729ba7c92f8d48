#pragma once

#include <QByteArray>
#include <QUrl>

namespace Platform {

class Error;

// Bookmarks of files and folders: data, kept in the settings, that finds a
// location again later. Here a bookmark holds the location's absolute path
// (as a PropertyList document), so it resolves exactly while something is at
// that path, and it is never stale; there are no sandboxes, so starting and
// stopping access to a security-scoped location do nothing.
namespace Bookmark {

// Option bits callers pass; accepted and without effect here.
constexpr qint64 CreationWithSecurityScope = 0x800;
constexpr qint64 ResolutionWithSecurityScope = 0x400;

// The bookmark of a local file or folder that exists. Empty data with *error
// (CocoaErrorDomain) for a URL that is not a local absolute path
// (FileReadUnsupportedSchemeError) or names nothing (FileReadNoSuchFileError).
QByteArray bookmarkData(const QUrl& url, qint64 options = 0, Error* error = nullptr);

// The location a bookmark names. An invalid QUrl with *error for data that is
// not a bookmark (FileReadCorruptFileError) and for a location that no longer
// exists (FileReadNoSuchFileError). *isStale is always set to false.
QUrl resolveBookmarkData(const QByteArray& data, qint64 options = 0, bool* isStale = nullptr, Error* error = nullptr);

// True for a local file URL (access is always granted here); false otherwise.
bool startAccessingSecurityScopedResource(const QUrl& url);
void stopAccessingSecurityScopedResource(const QUrl& url);

} // namespace Bookmark

} // namespace Platform
