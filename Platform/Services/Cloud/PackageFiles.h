#pragma once

#include "Platform/Base/Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// File operations on tree packages and the folders that hold them, shared by
// the cloud folder and the databases manager. Every decision whether a path
// lies inside a folder is made on canonical path components (symbolic links
// resolved), never on string prefixes, so "Databases-evil" is not inside
// "Databases" and a link out of a folder does not count as inside it.
namespace Platform::PackageFiles {

inline const QString packageExtension = QStringLiteral("qvzpkg");

// A plain path from a path or a "file:" URL string, absolute and cleaned; empty for anything else.
QString pathFromURLString(const QString& pathOrURL);

// The canonical form of path, which need not exist: its deepest existing
// ancestor resolved, the rest appended. Empty when a missing part is "..", or
// when an existing part is a link that leads nowhere.
QString canonicalPath(const QString& path);

// path lies strictly below folder.
bool isInsideFolder(const QString& path, const QString& folder);
// path is an entry of folder itself (not deeper) and is not a symbolic link.
bool isDirectChildOfFolder(const QString& path, const QString& folder);

// Whether a name typed by a user may become a file name in our folders:
// not empty or blank, no "/", "\", "..", no leading dot, no control or
// line-separator characters, and not longer than a file name may be.
// *reason says why not.
bool isValidItemName(const QString& name, QString* reason = nullptr);

// "<folder>/<base>.<ext>", else "<base> 2.<ext>", "<base> 3.<ext>", ... the
// first that does not exist (ext may be empty).
QString uniquePath(const QString& folder, const QString& baseName, const QString& extension);

// The name shown for a package or file: its file name without the extension.
QString displayName(const QString& path);

// A folder with the package extension holding the store file.
bool looksLikePackage(const QString& path);

// Copies a file or folder (recursively, symbolic links inside skipped) to
// destination, which must not exist. The copy is built under a hidden name
// beside the destination and renamed into place, so a failed copy leaves
// nothing at destination and removes its half-made copy.
bool copyItem(const QString& source, const QString& destination, Error* error = nullptr);
// Copies the entries of folder source (recursively, symbolic links skipped)
// into destination, which is made when missing; a missing source copies
// nothing. For copies into a folder that is itself still being built under a
// hidden name, so no hidden name of its own is needed.
bool copyFolderContents(const QString& source, const QString& destination, Error* error = nullptr);
// Copies one file of a package (Info.json and the like) to destination, which
// must not exist: only a regular file of at most maxBytes (-1: any size)
// lying inside its folder, never through a link. A file that is not so is
// left out with a log line naming it, and the answer is still true; false
// only when such a file could not be copied.
bool copyPackageFile(const QString& source, const QString& destination, qint64 maxBytes = -1, Error* error = nullptr);
// Renames, or copies and then removes the source when the two lie on different
// file systems. destination must not exist.
bool moveItem(const QString& source, const QString& destination, Error* error = nullptr);
// Puts a copy of source at target, which may exist: the copy is made beside
// target first, then swapped in; the old target is removed only after that.
bool replaceItem(const QString& target, const QString& source, Error* error = nullptr);
// Removes a file or folder (a link itself, never what it points to); to the
// desktop trash when useTrash and the desktop has one.
bool removeItem(const QString& path, bool useTrash, Error* error = nullptr);

// Whether an open tree holds the package's lock (".orvanta-lock").
bool isPackageInUse(const QString& packagePath);

// The package's modification date: Info.json's "modificationDate", else the
// store file's, else the folder's (or the file's).
QDateTime modificationDate(const QString& path);
// Bytes of a file or of every file below a folder.
qint64 itemSize(const QString& path);

// An error of CocoaErrorDomain with a description and the path.
Error fileError(qint64 code, const QString& description, const QString& path = QString());

} // namespace Platform::PackageFiles
