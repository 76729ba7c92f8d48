/*
 * Converts trees stored in three older layouts into a package folder that holds Tree.sqlite, a
 * Media folder and Info.json. The layout, judged from path and suffix, decides how the store is
 * extracted into a working copy; a ManagedObjectContext then updates that copy, and a read-only
 * StoreReader counts its rows before and after. Items in the temporary folder carry an owner id
 * backed by a lock file, which lets the clean-up tell the remains of ended processes from work in
 * progress. A conversion runs its steps in a fixed order, looks for cancellation between them, and
 * leaves through one closure that tidies up.
 */
#include "OrvantaCore/Services/DatabaseConverter.h"

#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/BackupManager.h"
#include "OrvantaCore/Services/CoreDataModelHelper.h"
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Services/Cloud/PackageFiles.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SqliteStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <memory>

#include <sqlite3.h>
#include <zlib.h>

// User-visible texts of this file live in the "CoreServices" table.
namespace DatabaseConverterTexts {
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}
} // namespace DatabaseConverterTexts

namespace DatabaseConverterDetail {

const QByteArray CompressedMagic = QByteArrayLiteral("ORVZQVZ1");
// Beyond this a compressed tree is not one of ours.
constexpr qint64 MaximumCompressedSize = qint64(2) << 30;
// The largest store a compressed tree may uncompress to: the stores of that
// layout were far smaller, and a file declaring more (or producing more than
// it declares) is refused before its bytes fill the disk.
constexpr qint64 MaximumUncompressedSize = qint64(2) << 30;

// When this process started: leftovers of no known owner made before it are
// an earlier run's.
const QDateTime ProcessStart = QDateTime::currentDateTimeUtc();

// The items a process makes in the temporary folder carry its owner id in
// their names; the owner holds a lock file named after the id while it runs,
// so that a second running instance leaves them alone.
const QRegularExpression& ownedItemPattern()
{
    // The optional leading dot also catches the hidden build folder of a conversion whose target
    // came from randomIntermediateTargetPathForMigration, such as
    // ".Migration-<id>-<uuid>.qvzpkg.converting-<uuid>". The captured 32 hex digits are the owner
    // id, so this pattern and the names made in ownedItemPath must change together.
    static const QRegularExpression pattern(QStringLiteral("^\\.?(?:check|convert|Migration)-([0-9a-f]{32})-"));
    return pattern;
}

QString ownerLockPath(const QString& folder, const QString& id)
{
    return QDir(folder).filePath(QStringLiteral(".owner-%1.lock").arg(id));
}

// This process's owner id, with its lock taken in folder (once per folder).
QString ownerId(const QString& folder)
{
    // Id128 gives 32 hex digits without braces or dashes, the form ownedItemPattern captures. The
    // id is the same for every folder; only the lock is taken per folder.
    static const QString id = QUuid::createUuid().toString(QUuid::Id128);
    static QMutex mutex;
    // The locks stay in this static map because a QLockFile gives up its lock when destroyed. They
    // are thus held until the process ends, and the mutex guards the map when several threads ask
    // for names.
    static QHash<QString, std::shared_ptr<QLockFile>> locks;
    const QMutexLocker locker(&mutex);
    if (!locks.contains(folder)) {
        auto lock = std::make_shared<QLockFile>(ownerLockPath(folder, id));
        lock->setStaleLockTime(0); // only a lock of a process that is gone is stale
        if (!lock->tryLock(0)) Platform::log(QStringLiteral("The temporary folder %1 could not be claimed").arg(folder));
        locks.insert(folder, lock);
    }
    return id;
}

// A fresh name in the temporary folder for an item of this process.
QString ownedItemPath(const QString& folder, const QString& kind, const QString& suffix)
{
    QString path;
    do {
        // Calling ownerId here takes the lock before the caller can create anything under the new
        // name, so an item of this process does not appear before its claim. Only a path is
        // returned; nothing is created.
        path = QDir(folder).filePath(QStringLiteral("%1-%2-%3%4")
                                         .arg(kind, ownerId(folder), QUuid::createUuid().toString(QUuid::Id128), suffix));
    } while (QFileInfo::exists(path));
    return path;
}

// Whether the process that owns id still runs: its lock is held.
bool ownerIsRunning(const QString& folder, const QString& id)
{
    QLockFile lock(ownerLockPath(folder, id));
    lock.setStaleLockTime(0);
    // This test has to come before tryLock, which would otherwise create the missing lock file
    // itself. No lock file means no running owner.
    if (!QFileInfo::exists(ownerLockPath(folder, id))) return false;
    // LockFailedError is the answer when the lock is held elsewhere, and that includes the lock
    // this process holds through ownerId, so its own items count as in use too.
    if (!lock.tryLock(0)) return lock.error() == QLockFile::LockFailedError;
    lock.unlock(); // removes the lock of the process that is gone
    return false;
}

enum class Layout { Unknown, BareStore, CompressedStore, Package };

// Looks only at the kind of item and its suffix, without opening it; whether the content is a
// store is found out later by StoreReader. Case is ignored, so "Tree.QVZ" is a CompressedStore,
// while a folder named "Tree.qvz" or a path that does not exist is Unknown.
Layout layoutOfPath(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (info.isDir()) return suffix == QLatin1String("qvzpkg") ? Layout::Package : Layout::Unknown;
    if (!info.isFile()) return Layout::Unknown;
    if (suffix == QLatin1String("qvzsql")) return Layout::BareStore;
    if (suffix == QLatin1String("qvz")) return Layout::CompressedStore;
    return Layout::Unknown;
}

Platform::Error converterError(const QString& description, int code = DatabaseConverter::ErrorCode)
{
    return Platform::Error(QStringLiteral("Orvanta"), code, description);
}

// Reads a store with a connection of its own that never writes.
class StoreReader {
public:
    explicit StoreReader(const QString& path)
    {
        // A failed open leaves db_ null. The methods below check for that and report failure in
        // their own way, so callers need no separate test, and sqlite3_close accepts null.
        db_ = Platform::SqliteStore::openConnectionForReading(path);
        if (!db_) return;
        // Waits up to five seconds for a lock held by another connection instead of failing at
        // once.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~StoreReader() { sqlite3_close(db_); }
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

    // The application_id is a number in the SQLite file header, so a database made by some other
    // program is told apart without looking at its tables. A file SQLite cannot read fails the
    // query and is likewise no store.
    bool isStore()
    {
        bool ok = false;
        return db_ && integer(QStringLiteral("PRAGMA application_id"), &ok) == 0x4F52565A && ok;
    }

    // Returns the first column of the first row. Zero is both a valid count and the value returned
    // on failure, so callers must look at ok to tell them apart.
    qint64 integer(const QString& sql, bool* ok)
    {
        *ok = false;
        if (!db_) return 0;
        sqlite3_stmt* statement = nullptr;
        qint64 value = 0;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
            *ok = true;
        }
        sqlite3_finalize(statement);
        return value;
    }

    // An invalid QVariant stands for a closed database, a missing table and a missing key alike;
    // the caller chooses what absence means.
    QVariant metadata(const QString& key)
    {
        if (!db_) return {};
        sqlite3_stmt* statement = nullptr;
        QVariant value;
        if (sqlite3_prepare_v2(db_, "SELECT value FROM orvanta_metadata WHERE key = ?", -1, &statement, nullptr) == SQLITE_OK) {
            const QByteArray k = key.toUtf8();
            sqlite3_bind_text(statement, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                // The bytes are copied into the QByteArray because SQLite's pointer stops being
                // valid once the statement is finalized.
                const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                                       sqlite3_column_bytes(statement, 0));
                value = Platform::PropertyList::decodeDocument(bytes);
            }
        }
        sqlite3_finalize(statement);
        return value;
    }

    // Rows per concrete entity of the current model; entities without a
    // table count zero. False when the store cannot be read.
    bool countObjects(QHash<QString, qint64>* counts)
    {
        for (const Platform::EntityDescription* entity : orvantaModel()->entities()) {
            if (entity->isAbstract()) continue;
            bool ok = false;
            const QString table = QStringLiteral("e_") + entity->name();
            // Asking sqlite_master first keeps a missing table apart from an unreadable store:
            // counting rows of a table that is not there would fail to prepare and look like
            // damage.
            const qint64 exists = integer(
                QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table), &ok);
            if (!ok) return false;
            qint64 rows = 0;
            if (exists) {
                rows = integer(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table), &ok);
                if (!ok) return false;
            }
            // The entry is inserted even for zero rows, so two successful counts have the same
            // keys whichever tables exist. A source without the table of some entity then equals a
            // converted store where that table exists but is empty, as the comparison in
            // convertDatabaseAtPath needs.
            counts->insert(entity->name(), rows);
        }
        return true;
    }

private:
    sqlite3* db_ = nullptr;
};

// Uncompresses a compressed tree (the magic, then qCompress's format: the
// length as four big-endian bytes and a zlib stream) into the file at raw, a
// piece at a time. Refused, with nothing left at raw: a length above
// MaximumUncompressedSize, a stream producing more or fewer bytes than the
// length, a damaged or cut stream.
bool uncompressStore(const QString& path, const QString& raw, Platform::Error* e)
{
    // Shared exit for failures that name the source path. It may run before raw has been created,
    // in which case the removal simply does nothing.
    auto fail = [&](const char* key) {
        *e = converterError(Platform::format(DatabaseConverterTexts::text(key), path));
        QFile::remove(raw);
        return false;
    };
    QFile file;
    QString why;
    if (!Platform::SafeFile::open(file, path, {MaximumCompressedSize, {}, true}, &why)) {
        Platform::log(why);
        return fail("_DatabaseConverter_Error_NotRead");
    }
    if (file.read(CompressedMagic.size()) != CompressedMagic) return fail("_DatabaseConverter_Error_NotCompressed");
    const QByteArray header = file.read(4);
    if (header.size() != 4) return fail("_DatabaseConverter_Error_NotUncompressed");
    // The bytes 00 01 00 00 give 1 << 16, a length of 65536. Going through quint8 keeps a byte of
    // 0x80 or more from being sign-extended where char is signed, and widening to qint64 before
    // the shift keeps the top byte from overflowing an int.
    const qint64 declared = qint64(quint8(header[0])) << 24 | qint64(quint8(header[1])) << 16 | qint64(quint8(header[2])) << 8
                            | qint64(quint8(header[3]));
    // The limit itself is still accepted: 80 00 00 00 is exactly 2 GiB, and 80 00 00 01 is
    // refused. Both length tests come before raw is opened, so a refused header costs no disk
    // space.
    if (declared > MaximumUncompressedSize) return fail("_DatabaseConverter_Error_UncompressedTooLarge");
    if (declared == 0) return fail("_DatabaseConverter_Error_NotUncompressed");

    QFile out(raw);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *e = converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotWritten"), raw));
        return false;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return fail("_DatabaseConverter_Error_NotUncompressed");
    // Runs inflateEnd on each return from here on. It is set up only after inflateInit has
    // succeeded, and being declared after stream it is destroyed first.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&stream, inflateEnd);
    QByteArray input(64 * 1024, Qt::Uninitialized);
    QByteArray output(256 * 1024, Qt::Uninitialized);
    qint64 produced = 0;
    // Each turn offers inflate an empty output buffer, and input is read only when the last piece
    // is used up. A highly compressed piece can therefore fill the output several times before the
    // next read. The loop ends only at Z_STREAM_END, which zlib reports after the stream's
    // checksum has matched.
    for (int result = Z_OK; result != Z_STREAM_END;) {
        if (stream.avail_in == 0) {
            const qint64 got = file.read(input.data(), input.size());
            if (got < 0) return fail("_DatabaseConverter_Error_NotRead");
            if (got == 0) return fail("_DatabaseConverter_Error_NotUncompressed"); // the stream is cut
            stream.next_in = reinterpret_cast<Bytef*>(input.data());
            stream.avail_in = uInt(got);
        }
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = uInt(output.size());
        result = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this call could make no progress, which zlib does not treat
        // as fatal, so the loop goes on with more input or a fresh output buffer.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return fail("_DatabaseConverter_Error_NotUncompressed");
        const qint64 piece = output.size() - qint64(stream.avail_out);
        produced += piece;
        // Tested before the write, so bytes beyond the declared length do not reach the disk. With
        // 300000 declared, a first piece of 262144 and a second of 37856 pass; one byte more and
        // the second piece is refused unwritten.
        if (produced > declared) return fail("_DatabaseConverter_Error_UncompressedSizeWrong");
        if (piece > 0 && out.write(output.constData(), piece) != piece) {
            *e = converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotWritten"), raw));
            QFile::remove(raw);
            return false;
        }
    }
    if (produced != declared) return fail("_DatabaseConverter_Error_UncompressedSizeWrong");
    // QFile buffers its writes, so a full disk may show only here. Without this test a short file
    // could be passed on as complete.
    if (!out.flush()) {
        *e = converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotWritten"), raw));
        QFile::remove(raw);
        return false;
    }
    return true;
}

// The store file of a tree in an earlier layout, written as a plain file
// into workFolder (the original is only read).
bool extractStore(const QString& path, Layout layout, const QString& destination, Platform::Error* e)
{
    switch (layout) {
    case Layout::Package:
        // Only the store is taken from a package; convertDatabaseAtPath copies the Media folder
        // itself when it builds the new package.
        return BackupManagerFiles::copyStore(QDir(path).filePath(QStringLiteral("Tree.sqlite")), destination, e);
    case Layout::BareStore:
        return BackupManagerFiles::copyStore(path, destination, e);
    case Layout::CompressedStore: {
        // Uncompressed beside the destination, then copied through SQLite so
        // that the store is checked like the other layouts.
        const QString raw = destination + QStringLiteral(".raw");
        // The second step is skipped when the first fails, so e keeps the error of the step that
        // went wrong.
        const bool ok = uncompressStore(path, raw, e) && BackupManagerFiles::copyStore(raw, destination, e);
        QFile::remove(raw);
        return ok;
    }
    case Layout::Unknown:
        break;
    }
    *e = converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotATree"), path));
    return false;
}

// Writes the package's Info.json from values the caller has already settled, so the file agrees
// with the store's metadata. QSaveFile puts the content in place only on commit; a failure before
// that leaves no partial Info.json.
bool writeInfo(const QString& package, const QString& databaseID, qint64 persons, qint64 families, Platform::Error* e)
{
    QJsonObject info;
    info.insert(QStringLiteral("format"), QStringLiteral("orvanta-tree"));
    info.insert(QStringLiteral("packageVersion"), 1);
    info.insert(QStringLiteral("databaseVersion"), CoreDataModelHelper::currentDatabaseVersion());
    info.insert(QStringLiteral("databaseID"), databaseID);
    info.insert(QStringLiteral("personCount"), persons);
    info.insert(QStringLiteral("familyCount"), families);
    info.insert(QStringLiteral("applicationVersion"), QCoreApplication::applicationVersion());
    info.insert(QStringLiteral("modificationDate"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    QSaveFile file(QDir(package).filePath(QStringLiteral("Info.json")));
    if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(info).toJson()) >= 0 && file.commit()) return true;
    *e = converterError(DatabaseConverterTexts::text("_DatabaseConverter_Error_InfoNotWritten"));
    return false;
}

} // namespace DatabaseConverterDetail

namespace DatabaseConverterDetailNs = DatabaseConverterDetail;

QString DatabaseConverter::temporaryFolder()
{
    // Only names the folder. Code that is about to write there creates it through ensureDirectory.
    return QDir(Platform::AppPaths::cacheDirectory()).filePath(QStringLiteral("orvanta-temp"));
}

void DatabaseConverter::removeLeftovers()
{
    namespace Detail = DatabaseConverterDetail;
    const QString folder = temporaryFolder();
    if (!QFileInfo(folder).isDir()) return;
    // Remembers the answer per owner id, so an owner with several items is asked about once and
    // the second loop can skip the ids already settled.
    QHash<QString, bool> running;
    // Names with a leading dot are hidden on Unix, and both the owner locks and the hidden build
    // folders have one, so they would be missed without the Hidden flag. The list is taken once,
    // and both loops work from it.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Lock files do not match ownedItemPattern and would fall to the test by date below, which
        // could delete the lock of an instance that started earlier and still runs.
        if (name.startsWith(QLatin1String(".owner-"))) continue;
        const QRegularExpressionMatch match = Detail::ownedItemPattern().match(name);
        bool leftover = false;
        if (match.hasMatch()) {
            const QString id = match.captured(1);
            if (!running.contains(id)) running.insert(id, Detail::ownerIsRunning(folder, id));
            leftover = !running.value(id);
        } else {
            // Of no known owner: an earlier version's, unless made since this process started.
            leftover = entry.lastModified().toUTC() < Detail::ProcessStart;
        }
        if (!leftover) continue;
        // isDir follows symbolic links. A link to a folder must be removed as a link, since
        // removing it recursively would reach into the folder it points to.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath());
        Platform::log(removed ? QStringLiteral("Removed the leftover %1").arg(entry.filePath())
                              : QStringLiteral("The leftover %1 could not be removed").arg(entry.filePath()));
    }
    // The locks of owners that are gone.
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(QLatin1String(".owner-")) || !name.endsWith(QLatin1String(".lock"))) continue;
        // The prefix ".owner-" has 7 characters and ".lock" has 5, so a name of 44 characters
        // yields the 32 of the id.
        const QString id = name.mid(7, name.size() - 7 - 5);
        // Called for its side effect: it deletes the lock file when the owner is gone and leaves a
        // held one alone.
        if (!running.contains(id)) Detail::ownerIsRunning(folder, id);
    }
}

int DatabaseConverter::checkIfDatabaseAtPathNeedsMigration(const QString& path)
{
    const DatabaseConverterDetailNs::Layout layout = DatabaseConverterDetailNs::layoutOfPath(path);
    if (layout == DatabaseConverterDetailNs::Layout::Unknown) return -1;
    const int current = CoreDataModelHelper::currentDatabaseVersion();
    // Gives -1 for a file that is not a store, and the given absent value for a store without a
    // version entry. The layouts differ in that value: a package without one counts as current, a
    // bare store as version 0.
    auto versionOf = [&](const QString& storePath, int absent) {
        DatabaseConverterDetailNs::StoreReader reader(storePath);
        if (!reader.isStore()) return -1;
        const QVariant version = reader.metadata(CoreDataModelHelper::DatabaseVersionKey);
        return version.isValid() ? int(version.toLongLong()) : absent;
    };
    switch (layout) {
    case DatabaseConverterDetailNs::Layout::Package: {
        const int version = versionOf(QDir(path).filePath(QStringLiteral("Tree.sqlite")), current);
        // A version above the current one is passed on unchanged so that the caller can refuse it.
        // A package whose store cannot be recognised also ends as -1.
        return version == current ? -1 : version;
    }
    case DatabaseConverterDetailNs::Layout::BareStore:
        return versionOf(path, 0);
    case DatabaseConverterDetailNs::Layout::CompressedStore: {
        // Bare layouts always convert; their version is read from a copy.
        const QString work = Platform::AppPaths::ensureDirectory(temporaryFolder());
        if (work.isEmpty()) return 0;
        const QString copy = DatabaseConverterDetailNs::ownedItemPath(work, QStringLiteral("check"), QStringLiteral(".sqlite"));
        Platform::Error e;
        int version = 0;
        // An archive that cannot be extracted, or whose content is no store, gives 0 instead of
        // -1. The tree is then still reported as needing conversion, and convertDatabaseAtPath
        // extracts it again and returns the actual error; e is dropped here.
        if (DatabaseConverterDetailNs::extractStore(path, layout, copy, &e)) version = qMax(0, versionOf(copy, 0));
        QFile::remove(copy);
        return version;
    }
    case DatabaseConverterDetailNs::Layout::Unknown:
        break;
    }
    return -1;
}

QString DatabaseConverter::changesStringForConversionFromVersion(int version)
{
    // Only versions from 0 up to just below the current one have a text, so the -1 of
    // checkIfDatabaseAtPathNeedsMigration gives an empty string. The text is the same for all of
    // them.
    if (version < 0 || version >= CoreDataModelHelper::currentDatabaseVersion()) return QString();
    return DatabaseConverterTexts::text("_DatabaseConverter_Changes_PackageLayout");
}

QString DatabaseConverter::randomIntermediateTargetPathForMigration()
{
    const QString folder = Platform::AppPaths::ensureDirectory(temporaryFolder());
    // The ".qvzpkg" suffix is required: convertDatabaseAtPath refuses a target with any other, and
    // also one that already exists, so the path is returned without creating the package.
    return DatabaseConverterDetailNs::ownedItemPath(folder, QStringLiteral("Migration"), QStringLiteral(".qvzpkg"));
}

bool DatabaseConverter::isCancelled() const
{
    // A cancellation can come from cancel() on this object or from the window proxy. The flag is
    // not set back, so another conversion with the same object would stop at its first check.
    if (cancelled_.load()) return true;
    if (auto* proxy = dynamic_cast<const ProgressWindowProxy*>(progressWindow_)) return proxy->isCancelled();
    return false;
}

Platform::Error DatabaseConverter::convertDatabaseAtPath(const QString& path, int version, const QString& targetPath)
{
    ProgressWindowProtocol* window = progressWindow_;
    // An empty text leaves the previous message standing and moves only the bar.
    auto progress = [&](float value, const QString& text) {
        if (!window) return;
        if (!text.isEmpty()) window->setInformativeTextString(text);
        window->setProgress(value);
    };
    // The action captures this, so finish takes it away again; the window could otherwise call
    // into a converter that no longer exists.
    if (window) window->setCancelAction([this] { cancel(); });

    // Cleaning drops a trailing slash. For "/a/Tree.qvzpkg/" QFileInfo would report an empty file
    // name, and both the suffix test and the name of the build folder rely on it.
    const QString source = QDir::cleanPath(path);
    const QString target = QDir::cleanPath(targetPath);
    const QString work = DatabaseConverterDetailNs::ownedItemPath(Platform::AppPaths::ensureDirectory(temporaryFolder()),
                                                                  QStringLiteral("convert"), QString());
    // Built in the target's own folder so that the last step is a rename within one directory and
    // not a copy that could stop half-way. For "Tree.qvzpkg" the name is
    // ".Tree.qvzpkg.converting-" and 32 hex digits.
    const QString building = QFileInfo(target).dir().filePath(
        QStringLiteral(".%1.converting-%2").arg(QFileInfo(target).fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    // True only while a build folder made by this call exists under its hidden name, so finish
    // deletes nothing this call did not create.
    bool madeBuilding = false;

    // Each return goes through here, success included. Errors with a foreign code are rewrapped as
    // ErrorCode with their text kept, so callers see only the two codes of this class. Removing
    // the work folder does no harm when it was not made yet.
    auto finish = [&](Platform::Error result) {
        // Failures of the shared file work are reported as conversion failures.
        if (result && result.code() != CancelledErrorCode && result.code() != ErrorCode)
            result = DatabaseConverterDetailNs::converterError(result.localizedDescription());
        QDir(work).removeRecursively();
        if (madeBuilding) QDir(building).removeRecursively();
        if (window) window->setCancelAction({});
        if (result) Platform::log(QStringLiteral("Conversion of %1 failed: %2").arg(source, result.localizedDescription()));
        else Platform::log(QStringLiteral("Converted %1 (database version %2) to %3").arg(source).arg(version).arg(target));
        return result;
    };
    auto cancelled = [&] { return finish(DatabaseConverterDetailNs::converterError(DatabaseConverterTexts::text("_DatabaseConverter_Error_Cancelled"), CancelledErrorCode)); };

    const DatabaseConverterDetailNs::Layout layout = DatabaseConverterDetailNs::layoutOfPath(source);
    if (layout == DatabaseConverterDetailNs::Layout::Unknown) return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotATree"), path)));
    // The version is the caller's, normally from checkIfDatabaseAtPathNeedsMigration. It is not
    // read again here and serves only for this refusal and the log.
    if (version > CoreDataModelHelper::currentDatabaseVersion())
        return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NewerVersion"), path)));
    // An existing target is refused, never replaced. The suffix must be lower case here, although
    // layoutOfPath ignores case for sources.
    if (target.isEmpty() || QFileInfo::exists(target) || QFileInfo(target).suffix() != QLatin1String("qvzpkg"))
        return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_TargetNotWritable"), targetPath)));
    if (!QFileInfo(target).dir().exists())
        return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_TargetFolderMissing"), targetPath)));
    if (!QDir().mkpath(work)) return finish(DatabaseConverterDetailNs::converterError(DatabaseConverterTexts::text("_DatabaseConverter_Error_TemporaryFolderNotMade")));

    // 1. A working copy of the store.
    progress(0, DatabaseConverterTexts::text("_DatabaseConverter_Progress_Copying"));
    Platform::Error e;
    const QString copy = QDir(work).filePath(QStringLiteral("Tree.sqlite"));
    if (!DatabaseConverterDetailNs::extractStore(source, layout, copy, &e)) return finish(e);
    QHash<QString, qint64> sourceCounts;
    {
        // The counts are taken before the context touches the copy, so they describe the source as
        // it was. The block closes this connection before the store is opened for writing.
        DatabaseConverterDetailNs::StoreReader reader(copy);
        if (!reader.isStore() || !reader.countObjects(&sourceCounts))
            return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_Damaged"), path)));
    }
    if (isCancelled()) return cancelled();

    // 2. Brought up to the current model and database version.
    progress(25, DatabaseConverterTexts::text("_DatabaseConverter_Progress_Converting"));
    QString databaseID;
    {
        Platform::ManagedObjectContext context(orvantaModel());
        if (!context.openStore(copy, Platform::ManagedObjectContext::OpenMode::OpenExisting, &e))
            return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotConverted"), path, e.localizedDescription())));
        databaseID = context.metadataValueForKey(coreDataPackageController_MetadataDatabaseIDKey).toString();
        // An id already in the store is kept, so the converted tree keeps its identity; only a
        // store without one gets a new id.
        if (databaseID.isEmpty()) databaseID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        context.setMetadataValueForKey(databaseID, coreDataPackageController_MetadataDatabaseIDKey);
        // With this entry a later checkIfDatabaseAtPathNeedsMigration on the new package finds the
        // current version and returns -1.
        context.setMetadataValueForKey(qint64(CoreDataModelHelper::currentDatabaseVersion()), CoreDataModelHelper::DatabaseVersionKey);
        context.setMetadataValueForKey(sourceCounts.value(QStringLiteral("Person")), coreDataPackageController_MetadataPersonCount);
        context.setMetadataValueForKey(sourceCounts.value(QStringLiteral("Family")), coreDataPackageController_MetadataFamilyCount);
        if (!context.save(&e))
            return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotConverted"), path, e.localizedDescription())));
        // Closed before step 3 copies the file, so the copy is made from a saved store that this
        // context no longer has open.
        context.closeStore();
    }
    if (isCancelled()) return cancelled();

    // 3. The new package, beside the target under a hidden name.
    progress(50, DatabaseConverterTexts::text("_DatabaseConverter_Progress_Writing"));
    // mkdir fails if the folder already exists, so success proves it is new. The flag is set only
    // after that.
    if (!QDir().mkdir(building)) return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotMade"), building)));
    madeBuilding = true;
    if (!BackupManagerFiles::copyStore(copy, QDir(building).filePath(QStringLiteral("Tree.sqlite")), &e)) return finish(e);
    const QString media = QDir(building).filePath(QStringLiteral("Media"));
    // Only a package brings media along. The other layouts get an empty Media folder, so the
    // result has the same shape whatever the source was.
    if (layout == DatabaseConverterDetailNs::Layout::Package) {
        if (!Platform::PackageFiles::copyFolderContents(QDir(source).filePath(QStringLiteral("Media")), media, &e)) return finish(e);
    } else if (!QDir().mkpath(media)) {
        return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotMade"), media)));
    }
    if (!DatabaseConverterDetailNs::writeInfo(building, databaseID, sourceCounts.value(QStringLiteral("Person")),
                   sourceCounts.value(QStringLiteral("Family")), &e))
        return finish(e);
    if (isCancelled()) return cancelled();

    // 4. It opens with the current model and holds every object.
    progress(75, DatabaseConverterTexts::text("_DatabaseConverter_Progress_Checking"));
    {
        // The copy inside the build folder is checked, not the working copy, because this is the
        // file that will be moved to the target.
        const QString store = QDir(building).filePath(QStringLiteral("Tree.sqlite"));
        {
            Platform::ManagedObjectContext context(orvantaModel());
            if (!context.openStore(store, Platform::ManagedObjectContext::OpenMode::OpenExisting, &e))
                return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_ConvertedDoesNotOpen"), e.localizedDescription())));
            context.closeStore();
        }
        QHash<QString, qint64> counts;
        DatabaseConverterDetailNs::StoreReader reader(store);
        // The maps must match entity by entity: 120 rows of Person before and 119 after refuse the
        // conversion, even if another entity gained one.
        if (!reader.countObjects(&counts) || counts != sourceCounts)
            return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_ObjectsMissing"), path)));
    }
    if (isCancelled()) return cancelled();

    // 5. Into place.
    if (QFileInfo::exists(target) || !QDir().rename(building, target))
        return finish(DatabaseConverterDetailNs::converterError(Platform::format(DatabaseConverterTexts::text("_DatabaseConverter_Error_NotMovedToTarget"), targetPath)));
    // The build folder now bears the target's name, so finish has nothing left to delete there. No
    // cancellation is looked for after the move, and a finished conversion stays finished.
    madeBuilding = false;
    progress(100, QString());
    return finish(Platform::Error());
}
