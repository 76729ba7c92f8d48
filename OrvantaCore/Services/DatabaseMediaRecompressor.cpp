/*
 * Finds and shrinks oversized picture bytes held in a tree's database. The static check opens the
 * store read-only through SQLite and looks at byte lengths alone, while recompressMedia() goes
 * through the package controller, passes both stored fields of each picture record to
 * recompressed() and writes back what it returns. An empty result from that helper means the field
 * stays as it is. The store is saved only when at least one record changed.
 */
#include "OrvantaCore/Services/DatabaseMediaRecompressor.h"

#include "OrvantaCore/Services/CoreDataModelHelper.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <sqlite3.h>

// User-visible texts of this file live in the "CoreServices" table.
namespace DatabaseMediaRecompressorTexts {
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}
} // namespace DatabaseMediaRecompressorTexts

namespace DatabaseMediaRecompressorDetail {

// The bytes of the picture re-encoded within the limits; empty when they are
// within them already, cannot be read, or would not get smaller.
QByteArray recompressed(const QByteArray& data, int maximumSide, qint64 maximumBytes)
{
    if (data.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // size() asks the format handler, usually without decoding the pixels, and is invalid when the
    // size cannot be told; tooLarge is then false and the byte limit alone decides.
    const QSize size = reader.size();
    const bool tooLarge = size.isValid() && (size.width() > maximumSide || size.height() > maximumSide);
    if (!tooLarge && data.size() <= maximumBytes) return {};
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.width() > maximumSide || image.height() > maximumSide)
        image = image.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Lower the JPEG quality first, then the size, until the bytes fit.
    const bool alpha = image.hasAlphaChannel();
    if (!alpha) image = image.convertToFormat(QImage::Format_RGB32);
    QByteArray result;
    // Opaque pictures go through qualities 85, 70, 55 and 40 at unchanged size, then stay at 40
    // while each further attempt shrinks the sides to three quarters. PNG has no quality steps
    // here, so it shrinks from the first miss: 4096 x 1024, then 3072 x 768. When the attempts run
    // out or a side is under 16 pixels, the last encoding stays in result.
    for (int attempt = 0; attempt < 12; ++attempt) {
        result.clear();
        QBuffer out(&result);
        out.open(QIODevice::WriteOnly);
        const int quality = alpha ? -1 : qMax(40, 85 - 15 * attempt);
        if (!image.save(&out, alpha ? "PNG" : "JPEG", quality)) return {};
        if (result.size() <= maximumBytes) break;
        if (alpha || quality == 40) {
            if (image.width() < 16 || image.height() < 16) break;
            image = image.scaled(image.width() * 3 / 4, image.height() * 3 / 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (result.isEmpty() || (!tooLarge && result.size() >= data.size())) return {};
    return result;
}

} // namespace DatabaseMediaRecompressorDetail

bool DatabaseMediaRecompressor::needsToRecompressMediaForDatabaseAtPath(const QString& path, int migratedFromVersion)
{
    // A negative version, or one that is already current, answers false before the store is
    // touched.
    if (migratedFromVersion < 0 || migratedFromVersion >= CoreDataModelHelper::currentDatabaseVersion()) return false;
    const QString store = CoreDataPackageController::storePathForPackage(path);
    if (!QFileInfo(store).isFile()) return false;
    QUrl url = QUrl::fromLocalFile(QFileInfo(store).absoluteFilePath());
    // immutable=1 makes SQLite skip locking and change detection, so it is added only when no -wal
    // file lies beside the store.
    url.setQuery(QFileInfo::exists(store + QStringLiteral("-wal")) ? QStringLiteral("mode=ro") : QStringLiteral("mode=ro&immutable=1"));
    sqlite3* db = nullptr;
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 usually hands back a handle even when it fails, and that handle has to
        // be closed as well.
        sqlite3_close_v2(db);
        return false;
    }
    // Byte sizes only: a picture within the byte limit but too many pixels is
    // found by recompressMedia itself, which reads every picture's size.
    sqlite3_stmt* statement = nullptr;
    bool needed = false;
    // length() of NULL is NULL, which no comparison makes true, so records without data do not
    // count. LIMIT 1 ends the search at the first hit; a statement that cannot be prepared leaves
    // the answer false.
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM e_MediaPicture WHERE length(a_pictureData) > ? OR length(a_thumbnailData) > ? LIMIT 1",
                           -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, MaximumPictureBytes);
        sqlite3_bind_int64(statement, 2, MaximumThumbnailBytes);
        needed = sqlite3_step(statement) == SQLITE_ROW;
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return needed;
}

qint64 DatabaseMediaRecompressor::recompressMedia()
{
    lastError_ = Platform::Error();
    CoreDataPackageController controller(path_);
    if (!QFileInfo(path_).isDir()) {
        lastError_ = Platform::Error(OrvantaErrorDomain, CoreDataPackageControllerNotAPackageError,
                                     Platform::format(DatabaseMediaRecompressorTexts::text("_DatabaseMediaRecompressor_Error_NotATree"), CoreDataPackageController::displayNameForPackageAtURL(path_)));
        return -1;
    }
    lastError_ = controller.open();
    if (!lastError_.isNull()) return -1;
    Platform::ManagedObjectContext* context = controller.managedObjectContext();
    qint64 count = 0;
    const auto pictures = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("MediaPicture")), &lastError_);
    if (!lastError_.isNull()) return -1;
    for (const auto& picture : pictures) {
        // One flag serves both fields: a record whose picture and thumbnail both shrink adds one
        // to count, not two.
        bool changed = false;
        const struct {
            const char* key;
            int side;
            qint64 bytes;
        } fields[] = {{"pictureData", MaximumPictureSide, MaximumPictureBytes}, {"thumbnailData", MaximumThumbnailSide, MaximumThumbnailBytes}};
        for (const auto& field : fields) {
            const QString key = QString::fromLatin1(field.key);
            const QByteArray smaller =
                DatabaseMediaRecompressorDetail::recompressed(picture->valueForKey(key).toByteArray(), field.side, field.bytes);
            if (smaller.isEmpty()) continue;
            picture->setValueForKey(smaller, key);
            changed = true;
        }
        if (changed) ++count;
    }
    if (count > 0) {
        lastError_ = controller.save();
        if (!lastError_.isNull()) return -1;
    }
    controller.close();
    Platform::logf(QStringLiteral("Recompressed Images: %d"), int(count));
    return count;
}
