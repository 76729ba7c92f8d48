#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Services/Handoff/UserActivity.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

namespace Platform {

class ActivityChannelConnection;

// The per-user local socket through which a second start of the application
// hands an activity to the instance already running (the stand-in for the
// system passing an activity between devices).
//
// The running instance listens on a Unix domain socket in a folder only its
// user may enter (mode 0700, owned by the user; the socket itself 0600).
// A sender connects, writes one message (UserActivityMessage's JSON, at most
// UserActivityMessage::MaximumSize bytes), shuts down its writing side and
// reads the answer: "1" when the instance took the activity, "0" when it
// refused it. Connections from other users are closed unread; a message that
// is too large, malformed, or not complete within ConnectionTimeout seconds
// is answered "0" (or dropped) and reported to the failure handler.
//
// The listening side runs on the main thread's event loop; sendMessage()
// blocks and may run on any thread.
class ActivityChannel : public QObject {
    Q_OBJECT

public:
    static inline const QString ErrorDomain = QStringLiteral("ActivityChannel");
    enum ErrorCode : qint64 {
        PathTooLongError = 1,     // longer than a socket address may be
        UnsafeLocationError = 2,  // folder or socket not private to this user
        InstanceRunningError = 3, // another instance listens there already
        SocketError = 4,          // the system refused a socket operation
        MalformedMessageError = 5,
    };
    enum class SendResult {
        Taken,      // an instance took the activity
        Refused,    // an instance answered but did not take it, or gave no answer in time
        NoInstance, // nobody listens at the path
        Failed,     // the location is not safe or the message too large; nothing was sent
    };
    static constexpr int MaximumConnections = 8;
    static constexpr double ConnectionTimeout = 5.0;

    // "$XDG_RUNTIME_DIR/orvanta/handoff.sock" when the runtime folder is the
    // user's own, else "handoff.sock" in the application's per-user
    // temporary folder.
    static QString defaultSocketPath();

    // Hands message to the instance listening at socketPath.
    static SendResult sendMessage(const QString& socketPath, const QByteArray& message, QString* error = nullptr,
                                  int timeoutMilliseconds = 5000);

    explicit ActivityChannel(QObject* parent = nullptr);
    // Stops listening and removes the socket it made.
    ~ActivityChannel() override;

    // Creates the socket's folder when missing (0700), replaces a stale
    // socket nobody listens on, and listens. False with the reason when the
    // folder or something at the path is not this user's own, when another
    // instance listens there, or the socket cannot be made.
    bool listen(const QString& socketPath, Error* error = nullptr);
    void close();
    bool isListening() const { return fd_ >= 0; }
    QString socketPath() const { return socketPath_; }

    // Called on the main thread for each valid message; answers whether the
    // activity was taken. It must not block (continue the activity later).
    using Receiver = std::function<bool(const UserActivityMessage& message)>;
    void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
    // Called for each message that could not be read.
    using FailureHandler = std::function<void(const Error& error)>;
    void setFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }

    // Connections still reading their message.
    int openConnectionCount() const;

private:
    friend class ActivityChannelConnection;
    void acceptConnections();
    QByteArray receive(const QByteArray& data);

    int fd_ = -1;
    QString socketPath_;
    quint64 socketDevice_ = 0;
    quint64 socketInode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    Receiver receiver_;
    FailureHandler failureHandler_;
};

// One connection of the listening side: reads the message without blocking,
// answers and closes. Owned by its channel.
class ActivityChannelConnection : public QObject {
    Q_OBJECT

public:
    ActivityChannelConnection(int fd, ActivityChannel* channel);
    ~ActivityChannelConnection() override;
    // Answered (or dropped) and waiting to be deleted.
    bool isFinished() const { return finished_; }

private:
    void readAvailable();
    void finish(const QByteArray& answer);

    int fd_;
    ActivityChannel* channel_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray buffer_;
    bool finished_ = false;
};

} // namespace Platform
