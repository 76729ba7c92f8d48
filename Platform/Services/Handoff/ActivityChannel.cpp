/*
 * Carries one activity message from a sending process to a listening instance of the same user
 * over a Unix domain socket. The sender checks folder, socket and peer before it writes, then
 * half-closes and waits for a short answer. On the listening side a notifier leads to accepting,
 * and an object per connection gathers bytes until end of input, has the channel decode them and
 * ask the receiver, and sends back the result. Connections are QObject children of the channel, so
 * closing the channel ends them too.
 */
#include "Platform/Services/Handoff/ActivityChannel.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace ActivityChannelFile {

Error channelError(ActivityChannel::ErrorCode code, const QString& reason)
{
    return Error(ActivityChannel::ErrorDomain, code, reason);
}

void setError(Error* error, const Error& value)
{
    if (error) *error = value;
}

// Reads errno, so it has to run straight after the failing call, before a close() or another
// system call can overwrite the value.
QString systemReason(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The socket address of path; false when the path does not fit.
bool makeAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // The comparison is >= so that a terminating zero still fits: with Linux's 108-byte sun_path,
    // 107 bytes pass and 108 do not. The memset above supplies that zero, which lets callers hand
    // sun_path to lstat, chmod and unlink as a C string.
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// A folder that is this user's alone: a real folder (no link), owned by the
// user, closed to everyone else.
bool isPrivateFolder(const QString& folder, QString* reason)
{
    struct stat info;
    // lstat looks at the name itself, so a symbolic link to a folder fails the S_ISDIR test below
    // instead of being judged by its target.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        *reason = QStringLiteral("%1 cannot be read").arg(folder);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *reason = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *reason = QStringLiteral("%1 belongs to another user").arg(folder);
        return false;
    }
    // Any permission bit for group or others is enough to reject: 0750 & 077 leaves 050, while
    // 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        *reason = QStringLiteral("%1 is open to other users").arg(folder);
        return false;
    }
    return true;
}

// Creates the folder (0700) when missing and closes it to others when it is
// the user's own; false when it is not a folder of this user.
bool ensurePrivateFolder(const QString& folder, QString* reason)
{
    const QByteArray encoded = QFile::encodeName(folder);
    const QString parent = QFileInfo(folder).absolutePath();
    // Missing ancestors are made with default permissions; just the last folder is created as 0700
    // and checked.
    if (!QFileInfo(parent).isDir()) QDir().mkpath(parent);
    // Passing 0700 here means a new folder is never open to others, not even briefly. EEXIST is no
    // failure, because what exists is examined below.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        *reason = QStringLiteral("%1 cannot be created").arg(folder);
        return false;
    }
    struct stat info;
    // An existing folder such as 0755 is tightened only when it is a real folder of this user. The
    // result of chmod needs no check of its own: isPrivateFolder reads the state afresh and has
    // the last word.
    if (::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) != 0)
        ::chmod(encoded.constData(), 0700);
    return isPrivateFolder(folder, reason);
}

// Whether the other end of a connected socket runs as this user.
bool peerIsThisUser(int fd)
{
    struct ucred credentials;
    socklen_t length = sizeof(credentials);
    // The kernel supplies these credentials, so they do not depend on anything the peer sends. If
    // they cannot be obtained the peer counts as foreign.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::geteuid();
}

// Connects a blocking socket to path; -1 with errno set when nobody listens.
int connectTo(const sockaddr_un& address, int timeoutMilliseconds)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval timeout;
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 us. The limit
    // holds for each blocking call, not for the exchange as a whole, so several slow steps can add
    // up to more than one timeout.
    timeout.tv_sec = timeoutMilliseconds / 1000;
    timeout.tv_usec = (timeoutMilliseconds % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // close() may change errno, and callers decide by it whether nobody listens or something
        // else failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray& data)
{
    qint64 sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a vanished reader into an error return; without it SIGPIPE could end
        // the process. send may take only part of the data, so the loop continues from the offset
        // reached. A send timeout also arrives as a negative result and ends in false.
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

} // namespace ActivityChannelFile

using namespace ActivityChannelFile;

// --- where

QString ActivityChannel::defaultSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString reason;
    // The runtime folder itself must pass the privacy check, otherwise the temporary folder is
    // used. The subfolder is not created here; listen() does that. The result is empty when there
    // is no temporary folder either.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, &reason))
        return QDir(runtime).filePath(QStringLiteral("orvanta/handoff.sock"));
    const QString temporary = AppPaths::temporaryDirectory();
    return temporary.isEmpty() ? QString() : QDir(temporary).filePath(QStringLiteral("handoff.sock"));
}

// --- the sending side

ActivityChannel::SendResult ActivityChannel::sendMessage(const QString& socketPath, const QByteArray& message,
                                                         QString* error, int timeoutMilliseconds)
{
    QString reason;
    const auto failed = [&](SendResult result, const QString& why) {
        if (error) *error = why;
        return result;
    };
    // Checked before any connection is made, since the listener would refuse the same size.
    // Exactly MaximumSize bytes are still allowed.
    if (message.size() > UserActivityMessage::MaximumSize)
        return failed(SendResult::Failed, QStringLiteral("the activity is larger than %1 bytes").arg(UserActivityMessage::MaximumSize));
    sockaddr_un address;
    if (!makeAddress(socketPath, &address)) return failed(SendResult::Failed, QStringLiteral("the socket path is too long"));

    // Only an instance of this user may learn what the user is doing.
    const QString folder = QFileInfo(socketPath).absolutePath();
    // A missing folder means that no instance has made its socket there, which is an ordinary
    // outcome and kept apart from a folder that exists but is open to others.
    if (!QFileInfo(folder).exists()) return failed(SendResult::NoInstance, QStringLiteral("no instance is running"));
    if (!isPrivateFolder(folder, &reason)) return failed(SendResult::Failed, reason);
    struct stat info;
    if (::lstat(address.sun_path, &info) != 0) return failed(SendResult::NoInstance, QStringLiteral("no instance is running"));
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
        return failed(SendResult::Failed, QStringLiteral("%1 is not this user's socket").arg(socketPath));

    const int fd = connectTo(address, timeoutMilliseconds);
    if (fd < 0) {
        // ENOENT covers a socket removed after the lstat above, and ECONNREFUSED a socket file
        // left behind without a listener. Both mean the caller has no instance to hand the
        // activity to.
        if (errno == ECONNREFUSED || errno == ENOENT)
            return failed(SendResult::NoInstance, QStringLiteral("no instance is running"));
        return failed(SendResult::Failed, systemReason("connect"));
    }
    // The file checks concern the path; this one concerns the process that actually listens, and
    // it comes before the first byte is written.
    if (!peerIsThisUser(fd)) {
        ::close(fd);
        return failed(SendResult::Failed, QStringLiteral("the listening instance belongs to another user"));
    }
    // Once everything is sent, the writing side is shut down. The listener takes end of input as
    // the end of the message, so without that step it would keep waiting until its timeout.
    if (!sendAll(fd, message)) {
        ::close(fd);
        return failed(SendResult::Refused, QStringLiteral("the running instance did not read the activity"));
    }
    ::shutdown(fd, SHUT_WR);
    QByteArray answer;
    char buffer[16];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) continue;
        // End of input, an error and a receive timeout all end the loop; what has arrived so far
        // decides the result.
        if (n <= 0) break;
        answer.append(buffer, n);
        // Only the first byte matters, so a peer that keeps sending is cut off once more than 16
        // bytes have come.
        if (answer.size() > 16) break;
    }
    ::close(fd);
    if (answer.startsWith('1')) return SendResult::Taken;
    return failed(SendResult::Refused, answer.isEmpty() ? QStringLiteral("the running instance gave no answer")
                                                        : QStringLiteral("the running instance refused the activity"));
}

// --- the listening side

ActivityChannel::ActivityChannel(QObject* parent) : QObject(parent) {}

ActivityChannel::~ActivityChannel()
{
    close();
}

bool ActivityChannel::listen(const QString& socketPath, Error* error)
{
    // Lets a channel that is already listening move to another path: the former socket and its
    // connections go first.
    close();
    sockaddr_un address;
    if (!makeAddress(socketPath, &address)) {
        setError(error, channelError(PathTooLongError, QStringLiteral("The socket path %1 is too long.").arg(socketPath)));
        return false;
    }
    QString reason;
    if (!ensurePrivateFolder(QFileInfo(socketPath).absolutePath(), &reason)) {
        setError(error, channelError(UnsafeLocationError, reason));
        return false;
    }

    // Something there already: a live instance's socket stays, a stale one
    // goes, anything else is not ours to remove.
    struct stat info;
    if (::lstat(address.sun_path, &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
            setError(error, channelError(UnsafeLocationError, QStringLiteral("%1 is not this user's socket").arg(socketPath)));
            return false;
        }
        // A successful connect proves a live listener. The probe is closed without sending, which
        // the other instance sees as an empty message and drops without an answer or a failure
        // report.
        const int probe = connectTo(address, 1000);
        if (probe >= 0) {
            ::close(probe);
            setError(error, channelError(InstanceRunningError, QStringLiteral("Another instance listens on %1.").arg(socketPath)));
            return false;
        }
        ::unlink(address.sun_path);
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        setError(error, channelError(SocketError, systemReason("socket")));
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // Both lines read errno before close() can change it. EADDRINUSE here means something took
        // the path after the check above, so it is reported as a running instance.
        const bool inUse = errno == EADDRINUSE;
        const QString why = systemReason("bind");
        ::close(fd);
        setError(error, inUse ? channelError(InstanceRunningError, QStringLiteral("Another instance listens on %1.").arg(socketPath))
                              : channelError(SocketError, why));
        return false;
    }
    // The folder keeps others out meanwhile; the socket is closed to them as well.
    ::chmod(address.sun_path, 0600);
    // The lstat after bind fills info with the identity of the new socket file, which close()
    // later compares. Without it the channel could not recognise its own file, so a failure here
    // undoes the bind.
    if (::listen(fd, 16) != 0 || ::lstat(address.sun_path, &info) != 0) {
        const QString why = systemReason("listen");
        ::close(fd);
        ::unlink(address.sun_path);
        setError(error, channelError(SocketError, why));
        return false;
    }
    fd_ = fd;
    socketPath_ = socketPath;
    socketDevice_ = quint64(info.st_dev);
    socketInode_ = quint64(info.st_ino);
    notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { acceptConnections(); });
    // Success resets the caller's error, so a value from an earlier attempt does not linger.
    setError(error, Error());
    return true;
}

void ActivityChannel::close()
{
    // Runs before the descriptor test, so connections are ended even if the channel is not
    // listening. findChildren returns a list of its own, which stays valid while the children are
    // deleted.
    for (ActivityChannelConnection* connection : findChildren<ActivityChannelConnection*>(Qt::FindDirectChildrenOnly))
        delete connection;
    if (fd_ < 0) return;
    // The notifier goes before its descriptor is closed; otherwise the event loop could watch a
    // closed number, or one reused for another file.
    delete notifier_;
    notifier_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    // Removed only while it is still the socket this channel made.
    const QByteArray path = QFile::encodeName(socketPath_);
    struct stat info;
    // Another instance may have replaced the file at this path meanwhile. A different device or
    // inode leaves that file in place.
    if (::lstat(path.constData(), &info) == 0 && quint64(info.st_dev) == socketDevice_ && quint64(info.st_ino) == socketInode_)
        ::unlink(path.constData());
    socketPath_.clear();
}

int ActivityChannel::openConnectionCount() const
{
    int count = 0;
    // Finished connections remain children until their deferred deletion runs, so they are left
    // out and do not use up places in MaximumConnections.
    for (const ActivityChannelConnection* connection : findChildren<ActivityChannelConnection*>(Qt::FindDirectChildrenOnly))
        if (!connection->isFinished()) ++count;
    return count;
}

void ActivityChannel::acceptConnections()
{
    // Takes every waiting connection per notice. The listening socket is non-blocking, so the loop
    // ends with EAGAIN instead of stalling the event loop.
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return; // EAGAIN: all taken; anything else: try again on the next notice
        }
        if (!peerIsThisUser(fd)) {
            log(QStringLiteral("Handoff: refused a connection from another user"));
            ::close(fd);
            continue;
        }
        // With eight unfinished connections a ninth is closed without an answer, which
        // sendMessage() reports as Refused.
        if (openConnectionCount() >= MaximumConnections) {
            ::close(fd);
            continue;
        }
        // The parent owns the object, and no pointer is kept because the connection may already
        // finish inside its constructor.
        new ActivityChannelConnection(fd, this);
    }
}

// Turns a complete message into the answer byte. Undecodable data is reported to the failure
// handler; a valid message with no receiver set is answered "0" without such a report.
QByteArray ActivityChannel::receive(const QByteArray& data)
{
    QString reason;
    const std::optional<UserActivityMessage> message = UserActivityMessage::decode(data, &reason);
    if (!message) {
        logf(QStringLiteral("Handoff: refused an activity: %@"), reason);
        if (failureHandler_) failureHandler_(channelError(MalformedMessageError, reason));
        return QByteArrayLiteral("0");
    }
    const bool taken = receiver_ ? receiver_(*message) : false;
    return taken ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

// --- one connection

ActivityChannelConnection::ActivityChannelConnection(int fd, ActivityChannel* channel)
    : QObject(channel), fd_(fd), channel_(channel)
{
    // Notifier and timeout are set up before the first read, since that read may call finish(),
    // which disables the one and cancels the other.
    notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readAvailable(); });
    // A sender that never finishes its message does not keep the connection.
    RunLoop::main().performAfterDelay(this, ActivityChannel::ConnectionTimeout, [this] {
        log(QStringLiteral("Handoff: dropped a connection that sent no complete activity in time"));
        if (channel_->failureHandler_)
            channel_->failureHandler_(channelError(ActivityChannel::MalformedMessageError,
                                                  QStringLiteral("the activity did not arrive in time")));
        finish(QByteArray());
    }, RunLoopMode::Common);
    // Data may be waiting already.
    readAvailable();
}

ActivityChannelConnection::~ActivityChannelConnection()
{
    // Deleted by hand so that it is gone before the descriptor closes; the QObject parent would
    // delete it only afterwards. After finish() the descriptor is -1 and is not closed twice.
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

void ActivityChannelConnection::readAvailable()
{
    if (finished_) return;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (n > 0) {
            buffer_.append(chunk, n);
            // Tested after each chunk, so the buffer exceeds the 65536-byte limit by at most one
            // chunk of 4096 before the message is refused.
            if (buffer_.size() > UserActivityMessage::MaximumSize) {
                const QString reason = QStringLiteral("the activity is larger than %1 bytes").arg(UserActivityMessage::MaximumSize);
                logf(QStringLiteral("Handoff: refused an activity: %@"), reason);
                if (channel_->failureHandler_)
                    channel_->failureHandler_(channelError(ActivityChannel::MalformedMessageError, reason));
                finish(QByteArrayLiteral("0"));
                return;
            }
            continue;
        }
        if (n == 0) {
            // Nothing at all: another instance looking whether this one listens.
            finish(buffer_.isEmpty() ? QByteArray() : channel_->receive(buffer_));
            return;
        }
        if (errno == EINTR) continue;
        // Nothing more for now: the bytes stay in buffer_ and the notifier calls again when others
        // arrive.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        finish(QByteArray());
        return;
    }
}

void ActivityChannelConnection::finish(const QByteArray& answer)
{
    // The first outcome wins; later calls would otherwise use a closed descriptor.
    if (finished_) return;
    finished_ = true;
    notifier_->setEnabled(false);
    // MSG_DONTWAIT keeps a sender that does not read from blocking the main thread. An empty
    // answer means the connection is closed without a word.
    if (!answer.isEmpty()) ::send(fd_, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd_);
    fd_ = -1;
    RunLoop::main().cancelPreviousPerformRequests(this);
    // Deletion is deferred because this can run inside the notifier's signal, the delayed call or
    // the constructor, all of which still use the object.
    deleteLater();
}

} // namespace Platform

#include "moc_ActivityChannel.cpp"
