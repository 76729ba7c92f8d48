/*
 * Reads and copies files under a set of rules: whether links are followed, which folder the file
 * must lie in and how large it may be. Path checks come first and yield the resolved path; open()
 * then repeats the type and size checks on the descriptor, so they hold for the very file that is
 * read. read() and copy() both go through open() and count bytes as they go, while refusal() gives
 * the same verdicts without opening anything. Failures are reported as sentences for the user.
 */
#include "Platform/Base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::SafeFile {

namespace {

// The last part of the path, for messages. A path such as "/a/b/" has no file name and is shown
// whole.
QString displayName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// What a file of this mode is, when it is not a regular file.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    if (S_ISFIFO(mode)) return QStringLiteral("a pipe");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

QString notRegular(const QString& path, mode_t mode)
{
    // Both texts go in with one arg() call, so a "%2" within the file name is left as it is.
    return QStringLiteral("“%1” is %2, not a file that can be read.").arg(displayName(path), kindOf(mode));
}

QString tooLarge(const QString& path, qint64 maxBytes)
{
    return QStringLiteral("“%1” is larger than the %2 bytes such a file may have.").arg(displayName(path)).arg(maxBytes);
}

QString outside(const QString& path)
{
    return QStringLiteral("“%1” lies outside the folder it must stay in.").arg(displayName(path));
}

// error is an errno value, taken by the caller right after the failed call, before other calls can
// change it.
QString systemError(const QString& path, int error)
{
    return QStringLiteral("“%1” could not be read: %2.").arg(displayName(path), QString::fromLocal8Bit(std::strerror(error)));
}

void setWhy(QString* why, const QString& text)
{
    if (why) *why = text;
}

// lstat() looks at the link itself, so this is also true for a link whose target is missing.
bool isLink(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Checks that need no descriptor: links, the folder.
QString pathRefusal(const QString& path, const Rules& rules, QString* resolved)
{
    // Only the last part of the path is tested; links among the folders above it are resolved
    // below.
    if (!rules.followLinks && isLink(path)) return QStringLiteral("“%1” is a link, which is not followed.").arg(displayName(path));
    *resolved = resolvedPath(path);
    if (resolved->isEmpty()) return QStringLiteral("“%1” does not exist.").arg(displayName(path));
    // Compares the resolved path, so a link or ".." that leads out of the folder is refused.
    if (!rules.within.isEmpty() && !isInside(*resolved, rules.within)) return outside(path);
    return QString();
}

} // namespace

// Absolute, with links and ".." resolved; empty when nothing exists at the path.
QString resolvedPath(const QString& path)
{
    if (path.isEmpty()) return QString();
    return QFileInfo(path).canonicalFilePath();
}

bool isInside(const QString& path, const QString& folder)
{
    const QString file = resolvedPath(path);
    const QString root = resolvedPath(folder);
    if (file.isEmpty() || root.isEmpty()) return false;
    // The closing slash makes whole folder names count: "/a/bc" is not inside "/a/b", because it
    // does not start with "/a/b/". The root folder already ends in one.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return file.startsWith(prefix) && file.size() > prefix.size();
}

// An empty answer means the file may be read at this moment. It can change afterwards, which is
// why open() checks again instead of relying on this.
QString refusal(const QString& path, const Rules& rules)
{
    QString resolved;
    const QString why = pathRefusal(path, rules, &resolved);
    if (!why.isEmpty()) return why;
    struct stat st;
    if (::stat(QFile::encodeName(resolved).constData(), &st) != 0) return systemError(path, errno);
    if (!S_ISREG(st.st_mode)) return notRegular(path, st.st_mode);
    // A negative maxBytes means no limit; 0 allows only an empty file.
    if (rules.maxBytes >= 0 && st.st_size > rules.maxBytes) return tooLarge(path, rules.maxBytes);
    return QString();
}

// On success, file is open for reading and owns the descriptor; on failure, *why is filled if
// given.
bool open(QFile& file, const QString& path, const Rules& rules, QString* why)
{
    if (file.isOpen()) file.close();
    QString resolved;
    const QString refused = pathRefusal(path, rules, &resolved);
    if (!refused.isEmpty()) {
        setWhy(why, refused);
        return false;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; O_NOFOLLOW: the
    // resolved path must not have become a link since it was resolved.
    const int fd = ::open(QFile::encodeName(resolved).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        setWhy(why, systemError(path, errno));
        return false;
    }
    struct stat st;
    QString failure;
    // Asks the descriptor, not the path, so replacing the file under its name cannot change the
    // answer. Non-blocking mode is dropped only once the file is known to be a regular one.
    if (::fstat(fd, &st) != 0) failure = systemError(path, errno);
    else if (!S_ISREG(st.st_mode)) failure = notRegular(path, st.st_mode);
    else if (rules.maxBytes >= 0 && st.st_size > rules.maxBytes) failure = tooLarge(path, rules.maxBytes);
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) failure = systemError(path, errno);
    if (!failure.isEmpty()) {
        ::close(fd);
        setWhy(why, failure);
        return false;
    }
    file.setFileName(resolved);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setWhy(why, systemError(path, EIO));
        return false;
    }
    return true;
}

// An empty result can be an empty file or a failure; *ok tells them apart. A partial read is not
// handed back.
QByteArray read(const QString& path, const Rules& rules, bool* ok, QString* why)
{
    if (ok) *ok = false;
    QFile file;
    if (!open(file, path, rules, why)) return QByteArray();
    // The size was checked when opened; a file that grows since is read only
    // up to the bound.
    const qint64 bound = rules.maxBytes >= 0 ? rules.maxBytes : std::numeric_limits<qint64>::max() - 1;
    QByteArray data;
    // Only a first guess, capped by the bound; the loop below decides how much is kept.
    data.reserve(qsizetype(std::min<qint64>(file.size(), bound)));
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) {
            setWhy(why, systemError(path, EIO));
            return QByteArray();
        }
        if (n == 0) break;
        // Example: with a bound of 100, a file that has grown to 150 bytes since it was opened is
        // refused, not cut off.
        if (qint64(data.size()) + n > bound) {
            setWhy(why, tooLarge(path, rules.maxBytes));
            return QByteArray();
        }
        data.append(buffer, qsizetype(n));
    }
    if (ok) *ok = true;
    return data;
}

// The data goes to a partial file beside the target, which gets its real name only when complete,
// so a reader never sees half a copy. The rules apply to the source; the target must not exist
// yet.
bool copy(const QString& source, const QString& target, const Rules& rules, QString* why)
{
    // exists() is false for a link whose target is missing, so links are tested separately.
    if (QFileInfo::exists(target) || isLink(target)) {
        setWhy(why, QStringLiteral("“%1” exists already.").arg(displayName(target)));
        return false;
    }
    QFile in;
    if (!open(in, source, rules, why)) return false;

    // In the target's own folder, because a rename cannot cross file systems. The random number is
    // padded to eight hex digits.
    const QString partial = target + QStringLiteral(".partial-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray partialName = QFile::encodeName(partial);
    // O_EXCL refuses a name already in use. The copy is readable and writable by its owner alone,
    // whatever the source's mode.
    const int out = ::open(partialName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        setWhy(why, QStringLiteral("“%1” could not be written: %2.").arg(displayName(target), QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // The message is built before this runs, so close() and unlink() cannot overwrite the errno it
    // describes.
    auto fail = [&](const QString& text) {
        ::close(out);
        ::unlink(partialName.constData());
        setWhy(why, text);
        return false;
    };
    const qint64 bound = rules.maxBytes >= 0 ? rules.maxBytes : std::numeric_limits<qint64>::max();
    qint64 copied = 0;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return fail(systemError(source, EIO));
        if (n == 0) break;
        copied += n;
        if (copied > bound) return fail(tooLarge(source, rules.maxBytes));
        // write() may take fewer bytes than asked or be interrupted by a signal, so it goes on
        // from done until the block is out.
        for (qint64 done = 0; done < n;) {
            const ssize_t written = ::write(out, buffer + done, size_t(n - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0)
                return fail(QStringLiteral("“%1” could not be written: %2.")
                                .arg(displayName(target), QString::fromLocal8Bit(std::strerror(errno ? errno : EIO))));
            done += written;
        }
    }
    // Some file systems report a failed write only on closing, so the copy does not count as
    // complete before this succeeds.
    if (::close(out) != 0) {
        ::unlink(partialName.constData());
        setWhy(why, QStringLiteral("“%1” could not be written.").arg(displayName(target)));
        return false;
    }
    // Never replaces what another writer put under the name meanwhile; link()
    // where the file system cannot rename so.
    const QByteArray targetName = QFile::encodeName(target);
    bool linked = ::renameat2(AT_FDCWD, partialName.constData(), AT_FDCWD, targetName.constData(), RENAME_NOREPLACE) == 0;
    // Saved at once, since the unlink() calls below may change errno.
    int linkError = errno;
    if (!linked && (linkError == EINVAL || linkError == ENOSYS)) {
        // link() also fails if the name is taken. When it succeeds, the file has two names, and
        // removing the partial one leaves the target.
        linked = ::link(partialName.constData(), targetName.constData()) == 0;
        linkError = errno;
        ::unlink(partialName.constData());
    } else if (!linked) {
        ::unlink(partialName.constData());
    }
    if (!linked) {
        setWhy(why, QStringLiteral("“%1” could not be written: %2.").arg(displayName(target), QString::fromLocal8Bit(std::strerror(linkError))));
        return false;
    }
    return true;
}

} // namespace Platform::SafeFile
