/*
 * Copies, moves, replaces, removes and inspects packages on disk, and answers questions about
 * paths and names. A copy passes canPlace, then copyTree and copyEntries call each other down the
 * folder tree, and every regular file is read through SafeFile with the copied item's folder as
 * its root. copyItem builds under a hidden sibling name and publishes the result with one rename;
 * replaceItem and the fallback of moveItem build on it. Containment tests compare the output of
 * canonicalPath part by part. Nothing is remembered between calls, and a failed file operation
 * returns false with the details in the optional Error.
 */
#include "Platform/Services/Cloud/PackageFiles.h"

#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QUrl>
#include <QUuid>

// User-visible texts of this file live in the "CoreServices" table.
namespace PackageFilesTexts {
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}
} // namespace PackageFilesTexts

namespace Platform::PackageFiles {

namespace PackageFilesDetail {

// Empty parts are dropped, so "/" gives an empty list and "/data/Databases" gives two parts. The
// containment tests rely on these counts.
QStringList pathComponents(const QString& canonical)
{
    return canonical.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// A hidden sibling name for a half-made copy or a swapped-out original.
QString hiddenSiblingPath(const QString& path, const QString& purpose)
{
    const QFileInfo info(path);
    // For "/data/Miller.qvzpkg" and "partial" this gives "/data/.Miller.qvzpkg.partial-" plus
    // eight characters of a fresh UUID. Staying in the same folder lets the later rename work
    // within one file system, and the random tail keeps leftovers of an earlier run from
    // colliding.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + purpose + QLatin1Char('-') +
           QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

// Copies one regular file lying inside root, read through the safe opener on
// the path itself (a link is never followed) and written without replacing.
bool copyFileKeepingDate(const QString& source, const QString& destination, const QString& root, Error* error)
{
    QString why;
    if (!SafeFile::copy(source, destination, SafeFile::Rules{-1, root, false}, &why)) {
        if (error)
            *error = fileError(FileWriteUnknownError,
                               Platform::format(PackageFilesTexts::text("_PackageFiles_Error_FileNotCopied"), QFileInfo(source).fileName(), why),
                               source);
        return false;
    }
    // setFileTime needs an open file, and ReadWrite opens it without emptying it, which WriteOnly
    // alone would do. The date is a best effort: if the copy cannot be reopened, it still counts
    // as copied and keeps its new date.
    QFile out(destination);
    if (out.open(QIODevice::ReadWrite)) {
        out.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
        out.close();
    }
    return true;
}

// Declared ahead because copyEntries and copyTree call each other, one level of folders per round.
bool copyTree(const QString& source, const QString& destination, const QString& root, Error* error);

// Copies the entries of the folder source into the existing folder destination.
bool copyEntries(const QString& source, const QString& destination, const QString& root, Error* error)
{
    // Hidden brings in the dot files, which would otherwise be missing from the copy. System makes
    // pipes and devices show up, so that they are skipped with a log line instead of silently.
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // This test has to come first: isDir and isFile answer for the target of a link, so a link
        // to a folder would otherwise be copied as that folder.
        if (entry.isSymLink()) {
            // A link inside a package could lead anywhere; a copy never follows it.
            log(QStringLiteral("Skipped the symbolic link %1 while copying %2").arg(entry.filePath(), source));
            continue;
        }
        if (!entry.isDir() && !entry.isFile()) {
            // A device reads without end and a pipe blocks; neither belongs in a package.
            log(QStringLiteral("Skipped %1, which is not a regular file, while copying %2").arg(entry.filePath(), source));
            continue;
        }
        // The first failure ends the whole copy. Entries already written stay where they are, and
        // root is handed down unchanged so that files at every depth are checked against the same
        // folder.
        if (!copyTree(entry.filePath(), destination + QLatin1Char('/') + entry.fileName(), root, error)) return false;
    }
    return true;
}

// Copies a single file directly, or makes the folder and lets copyEntries fill it. mkdir fails on
// a folder that already exists, so two trees are never merged here. A failed copy is not cleaned
// up at this level; copyItem removes the partial tree.
bool copyTree(const QString& source, const QString& destination, const QString& root, Error* error)
{
    const QFileInfo info(source);
    if (!info.isDir()) return copyFileKeepingDate(source, destination, root, error);
    if (!QDir().mkdir(destination)) {
        if (error) *error = fileError(FileWriteUnknownError, Platform::format(PackageFilesTexts::text("_PackageFiles_Error_FolderNotCreated"), destination), destination);
        return false;
    }
    return copyEntries(source, destination, root, error);
}

// A copy or move needs a real source and a free destination.
bool canPlace(const QString& source, const QString& destination, Error* error)
{
    const QFileInfo from(source);
    if (!from.exists() || from.isSymLink()) {
        if (error) *error = fileError(FileReadNoSuchFileError, Platform::format(PackageFilesTexts::text("_PackageFiles_Error_Missing"), source), source);
        return false;
    }
    // exists() follows links and is false for one that leads nowhere, so the link test is needed
    // to see that the name is taken.
    if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink()) {
        if (error) *error = fileError(FileWriteFileExistsError, Platform::format(PackageFilesTexts::text("_PackageFiles_Error_AlreadyExists"), destination), destination);
        return false;
    }
    return true;
}

} // namespace PackageFilesDetail

// The path goes into the info map only when there is one, so a reader of the error finds either a
// real path or no entry.
Error fileError(qint64 code, const QString& description, const QString& path)
{
    QVariantMap info;
    if (!path.isEmpty()) info.insert(FilePathErrorKey, path);
    return Error(CocoaErrorDomain, code, description, QString(), info);
}

QString pathFromURLString(const QString& pathOrURL)
{
    QString path = pathOrURL;
    if (path.startsWith(QStringLiteral("file:"))) path = QUrl(pathOrURL).toLocalFile();
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return QString();
    return QDir::cleanPath(path);
}

QString canonicalPath(const QString& path)
{
    if (path.isEmpty()) return QString();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Components are walked without lexical clean-up: "a/link/.." must be
    // resolved through the link, which only the file system can do.
    QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int existing = parts.size();
    QString prefix;
    // Shortens the path from its end until something exists. With only "/data/Databases" present,
    // "/data/Databases/New/x" stops at two parts, and "New" and "x" are appended below. A dangling
    // link also stops the walk, so that it is refused instead of being taken for a missing name.
    while (existing > 0) {
        prefix = QLatin1Char('/') + parts.mid(0, existing).join(QLatin1Char('/'));
        const QFileInfo info(prefix);
        if (info.exists() || info.isSymLink()) break;
        --existing;
    }
    QString result = existing > 0 ? QFileInfo(prefix).canonicalFilePath() : QStringLiteral("/");
    if (result.isEmpty()) return QString(); // a dangling link
    for (int i = existing; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part == QLatin1String(".")) continue;
        // Below the deepest existing folder there is nothing on disk to resolve ".." against, so
        // the path is refused rather than guessed.
        if (part == QLatin1String("..")) return QString();
        result += (result.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    }
    return result;
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString p = canonicalPath(path), f = canonicalPath(folder);
    if (p.isEmpty() || f.isEmpty()) return false;
    const QStringList pc = PackageFilesDetail::pathComponents(p), fc = PackageFilesDetail::pathComponents(f);
    // An equal count is refused too, because a folder does not lie inside itself.
    // "/data/Databases-evil/a" passes this test against "/data/Databases" but fails below, where
    // the second parts differ.
    if (pc.size() <= fc.size()) return false;
    for (int i = 0; i < fc.size(); ++i)
        if (pc.at(i) != fc.at(i)) return false;
    return true;
}

bool isDirectChildOfFolder(const QString& path, const QString& folder)
{
    // The link test must use the path as given: canonicalPath would replace the link by its
    // target, which may well be an entry of the same folder.
    if (path.isEmpty() || QFileInfo(path).isSymLink()) return false;
    const QString p = canonicalPath(path), f = canonicalPath(folder);
    if (p.isEmpty() || f.isEmpty()) return false;
    return PackageFilesDetail::pathComponents(p).size() == PackageFilesDetail::pathComponents(f).size() + 1 && isInsideFolder(p, f);
}

bool isValidItemName(const QString& name, QString* reason)
{
    auto refuse = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    if (name.trimmed().isEmpty()) return refuse(PackageFilesTexts::text("_PackageFiles_Error_NameEmpty"));
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return refuse(PackageFilesTexts::text("_PackageFiles_Error_NameHasSlash"));
    if (name.contains(QLatin1String(".."))) return refuse(PackageFilesTexts::text("_PackageFiles_Error_NameHasDots"));
    if (name.startsWith(QLatin1Char('.'))) return refuse(PackageFilesTexts::text("_PackageFiles_Error_NameBeginsWithDot"));
    for (const QChar c : name) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return refuse(PackageFilesTexts::text("_PackageFiles_Error_NameHasControlCharacters"));
    }
    // Room for the extension within the 255 bytes a file name may have.
    if (name.toUtf8().size() + 1 + packageExtension.size() > 255) return refuse(PackageFilesTexts::text("_PackageFiles_Error_NameTooLong"));
    return true;
}

QString uniquePath(const QString& folder, const QString& baseName, const QString& extension)
{
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    QString candidate = folder + QLatin1Char('/') + baseName + suffix;
    // Numbering starts at 2 because the plain name counts as the first. The path is only found,
    // not reserved, so the later copy or move still has to check that it is free.
    for (int n = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder + QLatin1Char('/') + baseName + QLatin1Char(' ') + QString::number(n) + suffix;
    return candidate;
}

QString displayName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is no extension, so ".state" stays whole, while "Miller.old.qvzpkg"
    // loses only its last part and becomes "Miller.old".
    return dot > 0 ? name.left(dot) : name;
}

bool looksLikePackage(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && info.suffix() == packageExtension &&
           QFileInfo(path + QStringLiteral("/Tree.sqlite")).isFile();
}

bool copyItem(const QString& source, const QString& destination, Error* error)
{
    if (!PackageFilesDetail::canPlace(source, destination, error)) return false;
    const QFileInfo from(source);
    // Copying "/data/A" to "/data/A/B" would put the partial folder inside the source, where the
    // listing would find it and copy it into itself.
    if (from.isDir() && isInsideFolder(destination, source)) {
        if (error) *error = fileError(FileWriteInvalidFileNameError, PackageFilesTexts::text("_PackageFiles_Error_CopyIntoItself"), destination);
        return false;
    }
    const QString partial = PackageFilesDetail::hiddenSiblingPath(destination, QStringLiteral("partial"));
    Error copyError;
    // What is copied must stay inside the item copied (or, for a file, its folder).
    const QString root = from.isDir() ? source : from.absolutePath();
    // The rename runs only after a complete copy. If copyError is still null afterwards, it was
    // the rename that failed, and the message for that is made here.
    if (!PackageFilesDetail::copyTree(source, partial, root, &copyError) || !QDir().rename(partial, destination)) {
        if (copyError.isNull())
            copyError = fileError(FileWriteUnknownError, Platform::format(PackageFilesTexts::text("_PackageFiles_Error_CopyNotPlaced"), destination), destination);
        // Deletes without the trash, since a half-made copy is of no use to the user. It is
        // harmless when nothing was created, because removeItem treats a missing path as done.
        removeItem(partial, false);
        if (error) *error = copyError;
        return false;
    }
    return true;
}

bool copyFolderContents(const QString& source, const QString& destination, Error* error)
{
    // The destination is made before the source is looked at, so it exists after a true answer
    // even when there was nothing to copy. On failure the entries copied so far remain, and the
    // caller has to discard the folder it is building.
    if (!QDir().mkpath(destination)) {
        if (error) *error = fileError(FileWriteUnknownError, Platform::format(PackageFilesTexts::text("_PackageFiles_Error_FolderNotCreated"), destination), destination);
        return false;
    }
    const QFileInfo from(source);
    if (!from.isDir() || from.isSymLink()) return true;
    return PackageFilesDetail::copyEntries(source, destination, source, error);
}

bool copyPackageFile(const QString& source, const QString& destination, qint64 maxBytes, Error* error)
{
    const QString folder = QFileInfo(source).absolutePath();
    // Asking for a refusal first separates a file that does not qualify, which is skipped with
    // true, from one that qualifies but fails to copy, which is an error. The copy below applies
    // the same rules again.
    const QString refused = SafeFile::refusal(source, SafeFile::Rules{maxBytes, folder, false});
    if (!refused.isEmpty()) {
        log(QStringLiteral("Left out %1 while copying %2: %3").arg(source, folder, refused));
        return true;
    }
    QString why;
    if (SafeFile::copy(source, destination, SafeFile::Rules{maxBytes, folder, false}, &why)) return true;
    if (error)
        *error = fileError(FileWriteUnknownError,
                           Platform::format(PackageFilesTexts::text("_PackageFiles_Error_FileNotCopied"), QFileInfo(source).fileName(), why),
                           source);
    return false;
}

bool moveItem(const QString& source, const QString& destination, Error* error)
{
    if (!PackageFilesDetail::canPlace(source, destination, error)) return false;
    // Any failed rename leads to the copy, not only one across file systems; if the cause also
    // affects the copy, the error of copyItem is what the caller sees.
    if (QDir().rename(source, destination)) return true;
    // Another file system: copy, then remove the original only once the copy is in place.
    if (!copyItem(source, destination, error)) return false;
    // The move counts as done once the copy is in place. When the original cannot be removed, both
    // exist and only the log tells.
    if (!removeItem(source, false))
        log(QStringLiteral("Moved %1 to %2 but could not remove the original").arg(source, destination));
    return true;
}

bool replaceItem(const QString& target, const QString& source, Error* error)
{
    const QString incoming = PackageFilesDetail::hiddenSiblingPath(target, QStringLiteral("incoming"));
    // The slow and most fallible step comes first, while target is still untouched; a missing
    // source or a full disk therefore leaves the old contents in place.
    if (!copyItem(source, incoming, error)) return false;
    const bool hadTarget = QFileInfo(target).exists();
    const QString old = PackageFilesDetail::hiddenSiblingPath(target, QStringLiteral("old"));
    // The old target is moved aside rather than deleted, because a folder cannot be renamed over
    // one that has contents, and because the next step may need it back.
    if (hadTarget && !QDir().rename(target, old)) {
        removeItem(incoming, false);
        if (error) *error = fileError(FileWriteUnknownError, Platform::format(PackageFilesTexts::text("_PackageFiles_Error_NotReplaced"), target), target);
        return false;
    }
    if (!QDir().rename(incoming, target)) {
        // Puts the original back under its own name before the unused copy is removed.
        if (hadTarget) QDir().rename(old, target);
        removeItem(incoming, false);
        if (error) *error = fileError(FileWriteUnknownError, Platform::format(PackageFilesTexts::text("_PackageFiles_Error_NotReplaced"), target), target);
        return false;
    }
    if (hadTarget && !removeItem(old, false)) log(QStringLiteral("Could not remove the replaced copy %1").arg(old));
    return true;
}

bool removeItem(const QString& path, bool useTrash, Error* error)
{
    const QFileInfo info(path);
    // A path that is already gone counts as removed, so callers can clean up without checking
    // first. The link test keeps a dangling link from passing as gone.
    if (!info.exists() && !info.isSymLink()) return true;
    // When the trash does not take the item, it is deleted for good below instead of failing.
    if (useTrash && !info.isSymLink() && QFile::moveToTrash(path)) return true;
    bool ok = false;
    // A link to a folder must go to QFile::remove, which deletes the link; removeRecursively would
    // empty the folder it points to.
    if (info.isDir() && !info.isSymLink()) ok = QDir(path).removeRecursively();
    else ok = QFile::remove(path);
    if (!ok && error) *error = fileError(FileWriteNoPermissionError, Platform::format(PackageFilesTexts::text("_PackageFiles_Error_NotRemoved"), path), path);
    return ok;
}

bool isPackageInUse(const QString& packagePath)
{
    const QString lockPath = packagePath + QStringLiteral("/.orvanta-lock");
    if (!QFileInfo::exists(lockPath)) return false;
    // Reading the lock of a package made elsewhere must not block: anything
    // but a small plain file is no lock of ours.
    if (!SafeFile::refusal(lockPath, {64 * 1024, packagePath, false}).isEmpty()) return false;
    qint64 pid = 0;
    QString host, application;
    QLockFile lock(lockPath);
    lock.setStaleLockTime(0); // only a lock of a process that has ended is stale, never one by age
    if (!lock.getLockInfo(&pid, &host, &application)) return false;
    // A lock of a process still running (this one included) means the tree is open.
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return true;
}

QDateTime modificationDate(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        bool ok = false;
        // A missing, oversized or unreadable Info.json, or one without a valid date, is no error:
        // the date then comes from the store file and at last from the folder itself.
        const QByteArray bytes = SafeFile::read(path + QStringLiteral("/Info.json"), {64 * 1024, path, false}, &ok);
        if (ok) {
            const QJsonObject object = QJsonDocument::fromJson(bytes).object();
            const QDateTime date = QDateTime::fromString(object.value(QStringLiteral("modificationDate")).toString(), Qt::ISODate);
            // Converted so that dates from different zones compare directly: a time of 12:00 with
            // offset +02:00 is returned as 10:00 UTC.
            if (date.isValid()) return date.toUTC();
        }
        const QFileInfo store(path + QStringLiteral("/Tree.sqlite"));
        if (store.isFile()) return store.lastModified().toUTC();
    }
    return info.exists() ? info.lastModified().toUTC() : QDateTime();
}

qint64 itemSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir()) return info.size();
    qint64 total = 0;
    // Links are left out and linked folders are not entered, so the total covers only what lies in
    // the package, in line with what copyItem copies. Folders add nothing themselves, and an empty
    // one gives 0.
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace Platform::PackageFiles
