#pragma once

#include "Platform/Base/Error.h"

#include <QString>

// Shrinks picture bytes stored inside a tree's records, which earlier
// versions kept at full size. Files in the media folder are left alone.
//
// Limits: stored picture data is kept at most MaximumPictureSide pixels on
// the long side and MaximumPictureBytes in size; thumbnails at most
// MaximumThumbnailSide pixels and MaximumThumbnailBytes. Oversized data is
// scaled to fit and encoded as JPEG (quality 85), or PNG when the picture has
// transparency. Data too large only in bytes is replaced only when the new
// bytes are smaller.
// Data that cannot be read as a picture is kept as it is.
class DatabaseMediaRecompressor {
public:
    static constexpr int MaximumPictureSide = 4096;
    static constexpr qint64 MaximumPictureBytes = 4 * 1024 * 1024;
    static constexpr int MaximumThumbnailSide = 256;
    static constexpr qint64 MaximumThumbnailBytes = 64 * 1024;

    // True when the tree (a package path) was migrated from an older database
    // version and holds stored picture data above the limits. Reads only.
    static bool needsToRecompressMediaForDatabaseAtPath(const QString& path, int migratedFromVersion);

    explicit DatabaseMediaRecompressor(const QString& databasePath) : path_(databasePath) {}

    // Opens the tree (it must not be open elsewhere), recompresses, saves and
    // closes it. Answers the number of pictures changed; -1 on failure, with
    // the error in lastError().
    qint64 recompressMedia();
    const Platform::Error& lastError() const { return lastError_; }

private:
    QString path_;
    Platform::Error lastError_;
};
