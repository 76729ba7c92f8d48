#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace Platform::SafeFile {

// Files that come from outside (a GEDCOM's media, a package made elsewhere,
// the settings, caches) are read only through these functions. A file is
// read only when it is a regular file: never a device (/dev/zero reads
// without end), a FIFO (blocks for good) or a socket, never larger than the
// caller's bound, and, when `within` is set, only when its real path (links
// resolved) lies inside that folder. The type and size are checked on the
// opened descriptor, so a file swapped after the check is still caught.
// The bound of a picture read from a file (a scan, a photo, an icon): far
// above any real one, so that only a file that is not a picture is refused.
inline constexpr qint64 MaxPictureBytes = qint64(1) << 30;

struct Rules {
    qint64 maxBytes = -1; // refuse larger files; -1: no bound
    QString within;       // when set, the resolved file must lie inside this folder
    bool followLinks = true; // false: a path that is a link is refused
};

// Why the file at path may not be read under the rules (a sentence naming the
// file), or an empty string when it may. Does not open the file; a device or
// FIFO is told apart without opening it.
QString refusal(const QString& path, const Rules& rules);

// The real path (links and dots resolved) of path, or empty when it does not
// exist. `isInside(path, folder)` tells whether that real path lies in the
// real path of folder (the folder itself does not count).
QString resolvedPath(const QString& path);
bool isInside(const QString& path, const QString& folder);

// Opens file's path for reading under the rules: the QFile is open and
// positioned at 0 on success; on failure it is closed and `why` says why.
bool open(QFile& file, const QString& path, const Rules& rules, QString* why = nullptr);

// The whole content of a file under the rules; `ok` false (and `why` set) on
// refusal or a read error, so an empty file reads as ok.
QByteArray read(const QString& path, const Rules& rules, bool* ok = nullptr, QString* why = nullptr);

// Copies a file under the rules to target, which must not exist (nothing is
// replaced). The copy is written beside target under a temporary name and
// renamed at the end, so a failure or a kill leaves nothing under target's
// name; the copy's permissions are the owner's only.
bool copy(const QString& source, const QString& target, const Rules& rules, QString* why = nullptr);

} // namespace Platform::SafeFile
