#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace Platform {

// What travels between two instances of the application: an activity's
// type, title and user information (strings only). The wire form is one JSON
// object {"type": "...", "title": "...", "userInfo": {"key": "value", ...}}
// of at most MaximumSize bytes.
struct UserActivityMessage {
    static constexpr qint64 MaximumSize = 64 * 1024;
    static constexpr qint64 MaximumTypeLength = 256;
    static constexpr qint64 MaximumKeyLength = 256;
    static constexpr qint64 MaximumEntries = 256;

    QString type;
    QString title;
    QVariantMap userInfo; // every value a QString

    // Compact JSON; entries whose value is not a string are left out.
    QByteArray encode() const;
    // The message in data, or nothing with the reason in error (when given):
    // too large, not JSON, not an object, no type or a type that is not a
    // non-empty string, a title that is not a string, user information that
    // is not an object. Entries of the user information that are not strings
    // (or have overlong keys) are dropped; the rest of the message stands.
    static std::optional<UserActivityMessage> decode(const QByteArray& data, QString* error = nullptr);
};

// The stand-in for the system's user activities: the state of what the user
// is doing, offered to other instances while it is current. At most one
// activity is current in the process (currentActivity()); making another
// current replaces it, invalidating or destroying an activity ends it.
//
// The delegate is a QObject asked by name (each call only when it answers
// it): Q_INVOKABLE userActivityWillSave(Platform::UserActivity*) before the
// activity is encoded while it needs saving.
//
// Main thread only.
class UserActivity : public QObject {
    Q_OBJECT

public:
    explicit UserActivity(const QString& activityType, QObject* parent = nullptr);
    // An activity carrying what a message carries.
    explicit UserActivity(const UserActivityMessage& message, QObject* parent = nullptr);
    ~UserActivity() override;

    QString activityType() const { return activityType_; }
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QVariantMap userInfo() const { return userInfo_; }
    void setUserInfo(const QVariantMap& userInfo) { userInfo_ = userInfo; }
    void addUserInfoEntries(const QVariantMap& entries);
    // Set whenever the information changed and the delegate should be asked
    // to bring it up to date before it is handed on.
    bool needsSave() const { return needsSave_; }
    void setNeedsSave(bool needsSave) { needsSave_ = needsSave; }
    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // Makes this the process's current activity; nothing once invalidated.
    void becomeCurrent();
    // Stops being current (when it is); it may become current again.
    void resignCurrent();
    // Ends the activity for good: it is no longer current and cannot become so.
    void invalidate();
    bool isValid() const { return valid_; }
    bool isCurrent() const { return currentActivity() == this; }

    // The current activity of the process, or null. Not owned.
    static UserActivity* currentActivity();

    // What is handed to another instance. While needsSave() is set, the
    // delegate's userActivityWillSave runs first and the flag is cleared.
    UserActivityMessage message();

private:
    QString activityType_;
    QString title_;
    QVariantMap userInfo_;
    bool needsSave_ = false;
    bool valid_ = true;
    QPointer<QObject> delegate_;
};

} // namespace Platform
