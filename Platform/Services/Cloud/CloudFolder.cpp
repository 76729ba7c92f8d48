/*
 * Manages packages in a "Databases" folder below a root path kept in the user defaults, together
 * with their transfer status and conflicting versions. A state folder beside the packages holds a
 * JSON file per item that needs one, and a folder of numbered conflict copies. Calls that take an
 * item path mostly go through checkItemPath first; itemAtPath then merges the state file with what
 * is on disk. Methods that change something write to disk first and post a notification
 * afterwards, so that receivers reading the folder again find the new state. Progress figures come
 * from the caller.
 */
#include "Platform/Services/Cloud/CloudFolder.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Cloud/PackageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>

// User-visible texts of this file live in the "CoreServices" table.
namespace CloudFolderTexts {
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}
} // namespace CloudFolderTexts

namespace Platform {

namespace CloudFolderDetail {

const QString stateFolderName = QStringLiteral(".orvanta-cloud");
const QString conflictsFolderName = QStringLiteral("Conflicts");
const QString stateSuffix = QStringLiteral(".json");
constexpr qint64 maximumStateFileSize = 64 * 1024;

// These names are the stored format and must match the table in statusFromName, or a written state
// file could not be read back. Current leaves the switch and shares the final return.
QString statusName(CloudItemStatus status)
{
    switch (status) {
    case CloudItemStatus::NotDownloaded: return QStringLiteral("notDownloaded");
    case CloudItemStatus::Downloading: return QStringLiteral("downloading");
    case CloudItemStatus::Uploading: return QStringLiteral("uploading");
    case CloudItemStatus::Current: break;
    }
    return QStringLiteral("current");
}

// The match is exact and case-sensitive. An unknown name returns false and leaves *status alone,
// which makes readState reject the whole file.
bool statusFromName(const QString& name, CloudItemStatus* status)
{
    static const QMap<QString, CloudItemStatus> statuses = {
        {QStringLiteral("current"), CloudItemStatus::Current},
        {QStringLiteral("notDownloaded"), CloudItemStatus::NotDownloaded},
        {QStringLiteral("downloading"), CloudItemStatus::Downloading},
        {QStringLiteral("uploading"), CloudItemStatus::Uploading},
    };
    const auto it = statuses.constFind(name);
    if (it == statuses.constEnd()) return false;
    *status = it.value();
    return true;
}

// A small JSON object from a file; empty (and logged) when missing, too big or damaged.
QJsonObject readSmallJson(const QString& path)
{
    // An item without a state file is ordinary, so a missing file returns without a log line.
    // exists() follows links and is false for a dangling one; the second test sends such a link on
    // to the read instead of passing it off as missing.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return {};
    bool ok = false;
    QString why;
    const QByteArray bytes = SafeFile::read(path, {maximumStateFileSize, QString(), false}, &ok, &why);
    if (!ok) {
        log(QStringLiteral("Ignored the cloud state file %1: %2").arg(path, why));
        return {};
    }
    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &problem);
    if (problem.error != QJsonParseError::NoError || !document.isObject()) {
        log(QStringLiteral("Ignored the damaged cloud state file %1").arg(path));
        return {};
    }
    return document.object();
}

// QSaveFile writes to a temporary file and puts it in place on commit(). If opening, writing or
// committing fails, an earlier file at path keeps its contents. error may be null.
bool writeSmallJson(const QString& path, const QJsonObject& object, Error* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 ||
        !file.commit()) {
        if (error)
            *error = PackageFiles::fileError(FileWriteUnknownError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_StateFileNotWritten"), path), path);
        return false;
    }
    return true;
}

double clampedPercent(double percent)
{
    // Comparisons with NaN are false, so a plain "percent < 0" would let NaN through. Here -5
    // gives 0, 42.5 stays, and 130 is cut to 100 below.
    if (!(percent >= 0)) return 0; // NaN too
    return std::min(percent, 100.0);
}

} // namespace CloudFolderDetail

CloudFolder& CloudFolder::sharedCloudFolder()
{
    // The object is never deleted, so code that runs during static destruction can still reach it.
    static CloudFolder* shared = new CloudFolder; // lives for the whole run
    return *shared;
}

// --- availability

bool CloudFolder::isEnabled() const { return UserDefaults::standardUserDefaults()->boolForKey(CloudFolderEnabledKey); }

void CloudFolder::setEnabled(bool enabled)
{
    // Setting the same value again posts nothing. The new value is stored before the notification,
    // so an observer calling isEnabled() sees it.
    if (enabled == isEnabled()) return;
    UserDefaults::standardUserDefaults()->setBool(enabled, CloudFolderEnabledKey);
    NotificationCenter::defaultCenter().postNotificationName(CloudFolderAvailabilityDidChangeNotification);
}

QString CloudFolder::rootPath() const
{
    return PackageFiles::pathFromURLString(UserDefaults::standardUserDefaults()->stringForKey(CloudFolderPathKey));
}

void CloudFolder::setRootPath(const QString& path)
{
    // The path is normalised here and again in rootPath(), so the comparison is between like forms
    // and an equivalent spelling causes no notification. An empty path removes the key, which
    // makes the folder unavailable.
    const QString clean = PackageFiles::pathFromURLString(path);
    if (clean == rootPath()) return;
    if (clean.isEmpty()) UserDefaults::standardUserDefaults()->removeObjectForKey(CloudFolderPathKey);
    else UserDefaults::standardUserDefaults()->setObject(clean, CloudFolderPathKey);
    NotificationCenter::defaultCenter().postNotificationName(CloudFolderAvailabilityDidChangeNotification);
}

// Looks at the disk on each call, so the answer can change without a notification when the root
// directory appears or goes away.
bool CloudFolder::isAvailable() const
{
    if (!isEnabled()) return false;
    const QString root = rootPath();
    return !root.isEmpty() && QFileInfo(root).isDir();
}

// An empty result means that the folder cannot be used, either because it is unavailable or
// because the directory could not be ensured. Other methods test for this empty string before they
// build paths.
QString CloudFolder::databasesFolderPath() const
{
    if (!isAvailable()) return QString();
    return AppPaths::ensureDirectory(rootPath() + QStringLiteral("/Databases"));
}

// Only builds the path. writeState ensures the directory when there is something to store, so
// looking up a state does not need it to exist.
QString CloudFolder::stateFolderPath() const
{
    const QString databases = databasesFolderPath();
    return databases.isEmpty() ? QString() : databases + QLatin1Char('/') + CloudFolderDetail::stateFolderName;
}

// name is the full file name including the package extension, and ".json" is added after it. Call
// this only when stateFolderPath() is not empty; otherwise the result would be a path at the root
// of the file system.
QString CloudFolder::stateFilePath(const QString& name) const
{
    return stateFolderPath() + QLatin1Char('/') + name + CloudFolderDetail::stateSuffix;
}

// Each item has its own folder here, in which version 2 is a package with the base name "2" beside
// an info file "2.json". The precondition of stateFilePath applies here as well.
QString CloudFolder::conflictsFolderPath(const QString& name) const
{
    return stateFolderPath() + QLatin1Char('/') + CloudFolderDetail::conflictsFolderName + QLatin1Char('/') + name;
}

void CloudFolder::postChange() const
{
    // The notification names no item, so receivers have to read the list again.
    NotificationCenter::defaultCenter().postNotificationName(CloudFolderDidChangeNotification);
}

// --- items

bool CloudFolder::checkItemPath(const QString& path, QString* name, Error* error) const
{
    // Shared entry check for item paths. On success *name receives the file name with its
    // extension, so name must not be null; error may be. The package itself need not exist:
    // placeholders pass too.
    const QString folder = databasesFolderPath();
    if (folder.isEmpty()) {
        if (error) *error = PackageFiles::fileError(FeatureUnsupportedError, CloudFolderTexts::text("_CloudFolder_Error_Unavailable"));
        return false;
    }
    const QString clean = PackageFiles::pathFromURLString(path);
    const QFileInfo info(clean);
    // The suffix is compared with case, and the package must lie directly in the databases folder.
    // Methods after this check join paths from the name alone, which holds only for direct
    // children.
    if (clean.isEmpty() || info.suffix() != PackageFiles::packageExtension ||
        !PackageFiles::isValidItemName(PackageFiles::displayName(clean)) || !PackageFiles::isDirectChildOfFolder(clean, folder)) {
        if (error)
            *error = PackageFiles::fileError(FileReadInvalidFileNameError,
                                             Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NotADatabase"), path), path);
        return false;
    }
    *name = info.fileName();
    return true;
}

// Fills in the stored fields only; path and isPresent are left to the caller. The status is parsed
// before anything is assigned, so on false the item is untouched.
bool CloudFolder::readState(const QString& name, CloudItem* item) const
{
    const QJsonObject state = CloudFolderDetail::readSmallJson(stateFilePath(name));
    // The name inside must equal the one asked for. A state file that was merely copied or renamed
    // is therefore ignored, which is why renameItemState writes a new one.
    if (state.isEmpty() || state.value(QStringLiteral("name")).toString() != name) return false;
    CloudItemStatus status;
    if (!CloudFolderDetail::statusFromName(state.value(QStringLiteral("state")).toString(), &status)) return false;
    item->status = status;
    item->percent = CloudFolderDetail::clampedPercent(state.value(QStringLiteral("percent")).toDouble());
    item->size = std::max<qint64>(0, state.value(QStringLiteral("size")).toInteger());
    item->modificationDate =
        QDateTime::fromString(state.value(QStringLiteral("modificationDate")).toString(), Qt::ISODate).toUTC();
    item->downloadRequested = state.value(QStringLiteral("downloadRequested")).toBool();
    return true;
}

// Replaces the whole state file, so the item must already carry every field that is to survive.
// path and isPresent are not stored, as itemAtPath derives them from the disk. No notification is
// posted here; callers do that after success.
bool CloudFolder::writeState(const CloudItem& item, Error* error)
{
    if (!AppPaths::ensureDirectory(stateFolderPath()).isEmpty()) {
        QJsonObject state{
            {QStringLiteral("name"), item.name},
            {QStringLiteral("state"), CloudFolderDetail::statusName(item.status)},
            {QStringLiteral("percent"), item.percent},
            {QStringLiteral("size"), item.size},
            {QStringLiteral("downloadRequested"), item.downloadRequested},
        };
        // Leaving the key out makes an unknown date read back as invalid.
        if (item.modificationDate.isValid())
            state.insert(QStringLiteral("modificationDate"), item.modificationDate.toUTC().toString(Qt::ISODateWithMs));
        return CloudFolderDetail::writeSmallJson(stateFilePath(item.name), state, error);
    }
    if (error) *error = PackageFiles::fileError(FileWriteUnknownError, CloudFolderTexts::text("_CloudFolder_Error_StateFolderNotMade"));
    return false;
}

// Returns false when the path is refused or when there is neither a package nor a readable state.
// item may be null for a plain existence test and is written only on success. Corrections made
// below affect the returned item, not the state file.
bool CloudFolder::itemAtPath(const QString& path, CloudItem* item) const
{
    QString name;
    if (!checkItemPath(path, &name, nullptr)) return false;
    CloudItem result;
    result.name = name;
    result.path = databasesFolderPath() + QLatin1Char('/') + name;
    const QFileInfo package(result.path);
    // A symbolic link to a directory does not count as a present package.
    result.isPresent = package.isDir() && !package.isSymLink();
    const bool hasState = readState(name, &result);
    if (!hasState && !result.isPresent) return false;
    // A placeholder whose package has arrived whole is simply here now.
    if (result.status == CloudItemStatus::NotDownloaded && PackageFiles::looksLikePackage(result.path))
        result.status = CloudItemStatus::Current;
    // Without a package there is nothing left here to upload.
    if (result.status == CloudItemStatus::Uploading && !result.isPresent) result.status = CloudItemStatus::NotDownloaded;
    // The disk is the better source for a package that is here. While it is downloading, though,
    // the package may be incomplete, so the size from the state file stays.
    if (result.isPresent) {
        result.modificationDate = PackageFiles::modificationDate(result.path);
        if (result.status != CloudItemStatus::Downloading) result.size = PackageFiles::itemSize(result.path);
    }
    if (item) *item = result;
    return true;
}

// Lists the union of packages on disk and items known only by a state file, so placeholders appear
// as well. Returns an empty list when the folder is unavailable.
QList<CloudItem> CloudFolder::items() const
{
    QList<CloudItem> result;
    const QString folder = databasesFolderPath();
    if (folder.isEmpty()) return result;
    QStringList names;
    const QFileInfoList packages =
        QDir(folder).entryInfoList({QStringLiteral("*.") + PackageFiles::packageExtension}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : packages)
        if (!info.isSymLink()) names.append(info.fileName());
    const QFileInfoList states =
        QDir(stateFolderPath()).entryInfoList({QStringLiteral("*.") + PackageFiles::packageExtension + CloudFolderDetail::stateSuffix}, QDir::Files);
    for (const QFileInfo& info : states) {
        // Removes the last five characters, ".json", which leaves the package's file name. A name
        // already found as a package is not added twice.
        const QString name = info.fileName().chopped(CloudFolderDetail::stateSuffix.size());
        if (!names.contains(name)) names.append(name);
    }
    // Sorts by character code, not by the rules of a language, so "Zoo" comes before "apple".
    std::sort(names.begin(), names.end());
    for (const QString& name : std::as_const(names)) {
        CloudItem item;
        // itemAtPath has the last word: a state file that cannot be used and has no package beside
        // it drops out here.
        if (itemAtPath(folder + QLatin1Char('/') + name, &item)) result.append(item);
    }
    return result;
}

// Records the wish for a download in the state file and tells observers; no contents are fetched
// here. An item already downloaded succeeds without a write or a notification.
bool CloudFolder::requestDownload(const QString& path, Error* error)
{
    CloudItem item;
    if (!itemAtPath(path, &item)) {
        // checkItemPath runs again to find the reason. If it fails, it has filled in its own
        // error; if it passes, the path is fine but no such item is known, and that is reported
        // instead.
        if (error && checkItemPath(path, &item.name, error))
            *error = PackageFiles::fileError(FileReadNoSuchFileError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NotInCloud"), path), path);
        return false;
    }
    if (item.isDownloaded()) return true;
    if (item.status == CloudItemStatus::NotDownloaded) item.status = CloudItemStatus::Downloading;
    item.downloadRequested = true;
    // With no package here progress starts at 0, while a partly present one keeps its figure.
    if (!item.isPresent) item.percent = 0;
    if (!writeState(item, error)) return false;
    postChange();
    return true;
}

// Announces an item whose contents are not here. name is the bare name without the extension,
// unlike the paths other methods take. A negative size is stored as 0.
bool CloudFolder::setPlaceholder(const QString& name, qint64 size, const QDateTime& modificationDate, Error* error)
{
    QString reason;
    if (!PackageFiles::isValidItemName(name, &reason)) {
        if (error) *error = PackageFiles::fileError(FileWriteInvalidFileNameError, reason);
        return false;
    }
    QString fileName;
    // If the folder is unavailable this path is meaningless, but checkItemPath tests availability
    // first and returns before it is used.
    const QString path = databasesFolderPath() + QLatin1Char('/') + name + QLatin1Char('.') + PackageFiles::packageExtension;
    if (!checkItemPath(path, &fileName, error)) return false;
    // A placeholder must not hide contents that are already here. An earlier state file without a
    // package is simply overwritten.
    if (QFileInfo(path).exists()) {
        if (error) *error = PackageFiles::fileError(FileWriteFileExistsError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_AlreadyHere"), fileName), path);
        return false;
    }
    CloudItem item;
    item.name = fileName;
    item.status = CloudItemStatus::NotDownloaded;
    item.size = std::max<qint64>(0, size);
    item.modificationDate = modificationDate;
    if (!writeState(item, error)) return false;
    postChange();
    return true;
}

// The item must be known already, as a package or by its state file; this call does not create new
// ones. downloadRequested survives because it comes along in the item that itemAtPath read.
bool CloudFolder::setDownloading(const QString& path, double percent, Error* error)
{
    QString name;
    if (!checkItemPath(path, &name, error)) return false;
    CloudItem item;
    if (!itemAtPath(path, &item)) {
        if (error) *error = PackageFiles::fileError(FileReadNoSuchFileError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NotInCloud"), name), path);
        return false;
    }
    // A placeholder keeps what it announced; a present package keeps its own date.
    CloudItem stored;
    // For a present package itemAtPath has put the date on disk over the announced one, so the
    // state file is read again. The result can be ignored: an invalid date or a size that is not
    // positive falls back to the item's value.
    readState(name, &stored);
    item.modificationDate = stored.modificationDate.isValid() ? stored.modificationDate : item.modificationDate;
    item.size = stored.size > 0 ? stored.size : item.size;
    item.status = CloudItemStatus::Downloading;
    item.percent = CloudFolderDetail::clampedPercent(percent);
    if (!writeState(item, error)) return false;
    postChange();
    return true;
}

bool CloudFolder::setUploading(const QString& path, double percent, Error* error)
{
    QString name;
    if (!checkItemPath(path, &name, error)) return false;
    CloudItem item;
    // A placeholder is refused because it has no contents to send.
    if (!itemAtPath(path, &item) || !item.isPresent) {
        if (error) *error = PackageFiles::fileError(FileReadNoSuchFileError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NothingToUpload"), name), path);
        return false;
    }
    item.status = CloudItemStatus::Uploading;
    item.percent = CloudFolderDetail::clampedPercent(percent);
    if (!writeState(item, error)) return false;
    postChange();
    return true;
}

// An item counts as current when it has a package and no state file, so this deletes the state
// file instead of writing one. Conflict versions are not touched.
bool CloudFolder::markCurrent(const QString& path, Error* error)
{
    QString name;
    if (!checkItemPath(path, &name, error)) return false;
    if (!QFileInfo(path).isDir()) {
        if (error) *error = PackageFiles::fileError(FileReadNoSuchFileError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NotHere"), name), path);
        return false;
    }
    if (!PackageFiles::removeItem(stateFilePath(name), false, error)) return false;
    postChange();
    return true;
}

bool CloudFolder::completeDownload(const QString& path, const QString& contentsPackage, Error* error)
{
    QString name;
    if (!checkItemPath(path, &name, error)) return false;
    CloudItem item;
    // Only a known item that still lacks its download is accepted, so a finished package is not
    // overwritten by a late delivery.
    if (!itemAtPath(path, &item) || item.isDownloaded()) {
        if (error) *error = PackageFiles::fileError(FileReadNoSuchFileError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NotWaitingForDownload"), name), path);
        return false;
    }
    if (!PackageFiles::looksLikePackage(contentsPackage)) {
        if (error) *error = PackageFiles::fileError(FileReadCorruptFileError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NotATreePackage"), contentsPackage), contentsPackage);
        return false;
    }
    const QString target = databasesFolderPath() + QLatin1Char('/') + name;
    // The package goes in before the state file is removed. If the replacement fails, the state
    // remains and the item still waits for its download.
    if (!PackageFiles::replaceItem(target, contentsPackage, error)) return false;
    return markCurrent(target, error);
}

// Drops the records about an item, meaning its state and conflict versions, but not the package.
// Only the file name of path is used, so it also works after the package is gone. Failures are
// ignored and no notification is posted.
void CloudFolder::forgetItem(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // The name becomes part of paths that are deleted. With an empty one, conflictsFolderPath()
    // would mean the conflicts of all items, hence the test beforehand.
    if (stateFolderPath().isEmpty() || !PackageFiles::isValidItemName(PackageFiles::displayName(name))) return;
    PackageFiles::removeItem(stateFilePath(name), false);
    PackageFiles::removeItem(conflictsFolderPath(name), false);
}

void CloudFolder::renameItemState(const QString& oldPath, const QString& newPath)
{
    const QString oldName = QFileInfo(oldPath).fileName(), newName = QFileInfo(newPath).fileName();
    if (stateFolderPath().isEmpty() || !PackageFiles::isValidItemName(PackageFiles::displayName(oldName)) ||
        !PackageFiles::isValidItemName(PackageFiles::displayName(newName)))
        return;
    CloudItem item;
    if (readState(oldName, &item)) {
        item.name = newName;
        Error ignored;
        // The new file is written before the old one goes, so a failed write leaves the state
        // under the old name.
        if (writeState(item, &ignored)) PackageFiles::removeItem(stateFilePath(oldName), false);
    }
    // The info files of versions do not contain the item's name, so moving the folder is enough. A
    // conflicts folder already under the new name is neither merged nor replaced.
    if (QFileInfo(conflictsFolderPath(oldName)).isDir() && !QFileInfo::exists(conflictsFolderPath(newName)))
        QDir().rename(conflictsFolderPath(oldName), conflictsFolderPath(newName));
}

// --- versions

CloudFileVersion CloudFolder::currentVersionOfItem(const QString& path) const
{
    CloudItem item;
    // A placeholder has no contents to offer as a version, so the result is a default one.
    if (!itemAtPath(path, &item) || !item.isPresent) return {};
    CloudFileVersion version;
    version.itemPath = item.path;
    version.contentPath = item.path;
    version.localizedNameOfSavingComputer = QSysInfo::machineHostName();
    version.modificationDate = item.modificationDate;
    return version;
}

// The packages in the conflicts folder decide which versions exist. If an info file is missing or
// damaged, its version is still listed, with no computer name, an invalid date and as unresolved.
QList<CloudFileVersion> CloudFolder::otherVersionsOfItem(const QString& path) const
{
    QList<CloudFileVersion> result;
    QString name;
    if (!checkItemPath(path, &name, nullptr)) return result;
    const QString folder = conflictsFolderPath(name);
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.") + PackageFiles::packageExtension}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        bool ok = false;
        // The base name is the version number: "3" is accepted, while "0", "-1" and "copy" are
        // skipped.
        const int number = entry.completeBaseName().toInt(&ok);
        if (!ok || number <= 0 || entry.isSymLink()) continue;
        const QJsonObject info = CloudFolderDetail::readSmallJson(folder + QStringLiteral("/%1.json").arg(number));
        CloudFileVersion version;
        version.itemPath = databasesFolderPath() + QLatin1Char('/') + name;
        version.contentPath = entry.filePath();
        version.number = number;
        version.isConflict = true;
        version.localizedNameOfSavingComputer = info.value(QStringLiteral("savingComputer")).toString();
        version.modificationDate = QDateTime::fromString(info.value(QStringLiteral("modificationDate")).toString(), Qt::ISODate).toUTC();
        version.isResolved = info.value(QStringLiteral("resolved")).toBool();
        result.append(version);
    }
    // The directory listing sorts names as text, with "10" before "2"; this restores the numeric
    // order.
    std::sort(result.begin(), result.end(), [](const CloudFileVersion& a, const CloudFileVersion& b) { return a.number < b.number; });
    return result;
}

QList<CloudFileVersion> CloudFolder::unresolvedConflictVersionsOfItem(const QString& path) const
{
    QList<CloudFileVersion> result;
    for (const CloudFileVersion& version : otherVersionsOfItem(path))
        if (!version.isResolved) result.append(version);
    return result;
}

CloudFileVersion CloudFolder::addConflictVersion(const QString& path, const QString& contentsPackage,
                                                 const QString& savingComputer, const QDateTime& modificationDate,
                                                 Error* error)
{
    QString name;
    if (!checkItemPath(path, &name, error)) return {};
    if (!PackageFiles::looksLikePackage(contentsPackage)) {
        if (error) *error = PackageFiles::fileError(FileReadCorruptFileError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NotATreePackage"), contentsPackage), contentsPackage);
        return {};
    }
    const QString folder = AppPaths::ensureDirectory(conflictsFolderPath(name));
    if (folder.isEmpty()) {
        if (error) *error = PackageFiles::fileError(FileWriteUnknownError, CloudFolderTexts::text("_CloudFolder_Error_ConflictsFolderNotMade"));
        return {};
    }
    int number = 1;
    // Takes one more than the highest number in use: versions 1 and 3 lead to 4, and gaps are not
    // filled. With no versions it stays 1.
    for (const CloudFileVersion& version : otherVersionsOfItem(path)) number = std::max(number, version.number + 1);
    const QString contentPath = folder + QStringLiteral("/%1.").arg(number) + PackageFiles::packageExtension;
    if (!PackageFiles::copyItem(contentsPackage, contentPath, error)) return {};
    const QJsonObject info{
        {QStringLiteral("savingComputer"), savingComputer},
        {QStringLiteral("modificationDate"), modificationDate.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("resolved"), false},
    };
    if (!CloudFolderDetail::writeSmallJson(folder + QStringLiteral("/%1.json").arg(number), info, error)) {
        // Contents without their info file would be listed as a version of unknown origin, so the
        // copy is taken back.
        PackageFiles::removeItem(contentPath, false);
        return {};
    }
    postChange();
    // Reads the version back from disk, so the caller gets the same values a later listing would
    // give.
    for (const CloudFileVersion& version : otherVersionsOfItem(path))
        if (version.number == number) return version;
    return {};
}

bool CloudFolder::replaceItem(const CloudFileVersion& version, const QString& target, Error* error)
{
    if (version.isNull() || !QFileInfo(version.contentPath).isDir()) {
        if (error) *error = PackageFiles::fileError(FileReadNoSuchFileError, CloudFolderTexts::text("_CloudFolder_Error_VersionGone"));
        return false;
    }
    // Replacing a package with itself is a success with nothing to do; no copy is made and no
    // notification is posted.
    if (PackageFiles::canonicalPath(version.contentPath) == PackageFiles::canonicalPath(target)) return true;
    if (!PackageFiles::replaceItem(target, version.contentPath, error)) return false;
    postChange();
    return true;
}

bool CloudFolder::setResolved(const CloudFileVersion& version, bool resolved, Error* error)
{
    if (!version.isConflict) return true; // the current version is never in conflict
    QString name;
    if (!checkItemPath(version.itemPath, &name, error)) return false;
    const QString infoPath = conflictsFolderPath(name) + QStringLiteral("/%1.json").arg(version.number);
    // The existing info is read first so that the saving computer and the date survive, since the
    // file is written anew as a whole.
    QJsonObject info = CloudFolderDetail::readSmallJson(infoPath);
    if (!QFileInfo(version.contentPath).isDir()) {
        if (error) *error = PackageFiles::fileError(FileReadNoSuchFileError, CloudFolderTexts::text("_CloudFolder_Error_VersionGone"));
        return false;
    }
    info.insert(QStringLiteral("resolved"), resolved);
    if (!CloudFolderDetail::writeSmallJson(infoPath, info, error)) return false;
    postChange();
    return true;
}

bool CloudFolder::removeVersion(const CloudFileVersion& version, Error* error)
{
    if (!version.isConflict) {
        if (error) *error = PackageFiles::fileError(FeatureUnsupportedError, CloudFolderTexts::text("_CloudFolder_Error_CurrentVersionNotRemovable"));
        return false;
    }
    QString name;
    if (!checkItemPath(version.itemPath, &name, error)) return false;
    const QString folder = conflictsFolderPath(name);
    // contentPath comes from the caller and is about to be deleted, so it must lie directly in
    // this item's own conflicts folder.
    if (!PackageFiles::isDirectChildOfFolder(version.contentPath, folder)) {
        if (error) *error = PackageFiles::fileError(FileReadInvalidFileNameError, CloudFolderTexts::text("_CloudFolder_Error_ForeignVersion"));
        return false;
    }
    if (!PackageFiles::removeItem(version.contentPath, false, error)) return false;
    // The result is ignored because versions are found by their packages; a leftover info file
    // alone is not listed.
    PackageFiles::removeItem(folder + QStringLiteral("/%1.json").arg(version.number), false);
    QDir().rmdir(folder); // only when empty
    postChange();
    return true;
}

// --- working copies

QString CloudFolder::checkOutItem(const QString& path, Error* error)
{
    CloudItem item;
    QString name;
    if (!checkItemPath(path, &name, error)) return QString();
    // Only complete contents are handed out; a placeholder or a partial download is refused.
    if (!itemAtPath(path, &item) || !item.isDownloaded() || !PackageFiles::looksLikePackage(item.path)) {
        if (error) *error = PackageFiles::fileError(FileReadNoSuchFileError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NotDownloaded"), name), path);
        return QString();
    }
    // A new folder with a unique name for each check-out lets the copy keep the item's file name
    // without colliding with earlier copies.
    const QString folder = AppPaths::ensureDirectory(AppPaths::cacheDirectory() + QStringLiteral("/Cloud Working Copies/") +
                                                     QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (folder.isEmpty()) {
        if (error) *error = PackageFiles::fileError(FileWriteUnknownError, CloudFolderTexts::text("_CloudFolder_Error_NoWorkingCopyFolder"));
        return QString();
    }
    const QString copy = folder + QLatin1Char('/') + name;
    if (!PackageFiles::copyItem(item.path, copy, error)) return QString();
    return copy;
}

// Puts the working copy in place of the whole package. The item need not exist yet, as only the
// path is checked, and its state file is left as it is.
bool CloudFolder::checkInItem(const QString& workingCopy, const QString& path, Error* error)
{
    QString name;
    if (!checkItemPath(path, &name, error)) return false;
    if (!PackageFiles::looksLikePackage(workingCopy)) {
        if (error) *error = PackageFiles::fileError(FileReadCorruptFileError, Platform::format(CloudFolderTexts::text("_CloudFolder_Error_NotATreePackage"), workingCopy), workingCopy);
        return false;
    }
    if (!PackageFiles::replaceItem(databasesFolderPath() + QLatin1Char('/') + name, workingCopy, error)) return false;
    postChange();
    return true;
}

} // namespace Platform
