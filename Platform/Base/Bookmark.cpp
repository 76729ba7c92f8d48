/*
 * Turns a local path into a small property-list document and back into a URL. bookmarkData cleans
 * the path and stores it beside a kind marker; resolveBookmarkData accepts only data with that
 * marker and an absolute path in the same cleaned form. Both check that something exists at the
 * path, and report failure through an empty result plus an optional error.
 */
#include "Platform/Base/Bookmark.h"

#include "Platform/Base/Error.h"
#include "Platform/Base/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace Platform {

namespace BookmarkDetail {

// These strings are part of stored bookmarks: after a change to any of them, resolveBookmarkData
// would reject data written earlier as damaged.
const QString kindKey = QStringLiteral("kind");
const QString kindValue = QStringLiteral("orvanta.bookmark");
const QString pathKey = QStringLiteral("path");

Error bookmarkError(qint64 code, const QString& description, const QString& path = {})
{
    QVariantMap info;
    if (!path.isEmpty()) info.insert(FilePathErrorKey, path);
    return Error(CocoaErrorDomain, code, description, {}, info);
}

} // namespace BookmarkDetail

namespace Bookmark {

QByteArray bookmarkData(const QUrl& url, qint64 options, Error* error)
{
    Q_UNUSED(options);
    using namespace BookmarkDetail;
    if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile())) {
        if (error)
            *error = bookmarkError(FileReadUnsupportedSchemeError,
                                   QStringLiteral("Only local files and folders can be bookmarked."));
        return {};
    }
    // /a/../b is stored as /b. Without this step such a bookmark would be written but refused
    // later, since resolving requires an already clean path.
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = bookmarkError(FileReadNoSuchFileError,
                                   QStringLiteral("There is nothing at \u201c%1\u201d to bookmark.").arg(path), path);
        return {};
    }
    return PropertyList::encodeDocument(QVariantMap{{kindKey, kindValue}, {pathKey, path}});
}

QUrl resolveBookmarkData(const QByteArray& data, qint64 options, bool* isStale, Error* error)
{
    Q_UNUSED(options);
    using namespace BookmarkDetail;
    // Set before the first check, so the flag has a value on the failing returns as well.
    if (isStale) *isStale = false;
    // A decoded value that is not a map becomes an empty map here, and so fails the kind test
    // below.
    const QVariantMap map = PropertyList::decodeDocument(data).toMap();
    const QString path = map.value(pathKey).toString();
    if (map.value(kindKey).toString() != kindValue || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path) {
        if (error) *error = bookmarkError(FileReadCorruptFileError, QStringLiteral("The bookmark data is damaged."));
        return {};
    }
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = bookmarkError(FileReadNoSuchFileError,
                                   QStringLiteral("The bookmarked item \u201c%1\u201d no longer exists.").arg(path),
                                   path);
        return {};
    }
    return QUrl::fromLocalFile(path);
}

bool startAccessingSecurityScopedResource(const QUrl& url)
{
    return url.isLocalFile();
}

void stopAccessingSecurityScopedResource(const QUrl& url)
{
    Q_UNUSED(url);
}

} // namespace Bookmark

} // namespace Platform
