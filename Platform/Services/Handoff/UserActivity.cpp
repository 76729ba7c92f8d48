/*
 * Holds the state of a user's activity and converts it to and from the JSON message handed to
 * another instance. An activity gives its delegate a chance to refresh it and then yields a
 * message, which is encoded for sending; on arrival the bytes are decoded, and an activity can be
 * built from the result. Decoding is strict about the outer structure but lenient about single
 * entries. One process-wide pointer, shared by all activities, records which is current.
 */
#include "Platform/Services/Handoff/UserActivity.h"

#include "Platform/Base/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaMethod>

namespace Platform {

namespace UserActivityFile {

// A QPointer becomes null by itself when its object is destroyed, so the current activity is never
// a dangling pointer.
QPointer<UserActivity>& current()
{
    static QPointer<UserActivity> activity;
    return activity;
}

bool fail(QString* error, const QString& reason)
{
    if (error) *error = reason;
    return false;
}

} // namespace UserActivityFile

// --- the message

QByteArray UserActivityMessage::encode() const
{
    QJsonObject info;
    // Skips values of other types rather than converting them: a number 3 in userInfo does not
    // appear in the output.
    for (auto it = userInfo.constBegin(); it != userInfo.constEnd(); ++it)
        if (it.value().typeId() == QMetaType::QString) info.insert(it.key(), it.value().toString());
    QJsonObject object;
    object.insert(QStringLiteral("type"), type);
    // An empty title is omitted, and decode() reads a missing title as empty, so the round trip
    // agrees.
    if (!title.isEmpty()) object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("userInfo"), info);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<UserActivityMessage> UserActivityMessage::decode(const QByteArray& data, QString* error)
{
    using UserActivityFile::fail;
    // The size is checked before parsing, so oversized input costs no JSON work.
    if (data.size() > MaximumSize) {
        fail(error, QStringLiteral("the activity is larger than %1 bytes").arg(MaximumSize));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, QStringLiteral("the activity is not valid JSON: %1").arg(parseError.errorString()));
        return std::nullopt;
    }
    if (!document.isObject()) {
        fail(error, QStringLiteral("the activity is not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QStringLiteral("type"));
    // The length counts UTF-16 units; 256 is still accepted.
    if (!type.isString() || type.toString().isEmpty() || type.toString().size() > MaximumTypeLength) {
        fail(error, QStringLiteral("the activity has no valid \"type\""));
        return std::nullopt;
    }
    const QJsonValue title = object.value(QStringLiteral("title"));
    // Missing and null both pass here and in the userInfo check, and become an empty title and an
    // empty map through toString() and toObject().
    if (!title.isUndefined() && !title.isNull() && !title.isString()) {
        fail(error, QStringLiteral("the activity's \"title\" is not a string"));
        return std::nullopt;
    }
    const QJsonValue info = object.value(QStringLiteral("userInfo"));
    if (!info.isUndefined() && !info.isNull() && !info.isObject()) {
        fail(error, QStringLiteral("the activity's \"userInfo\" is not an object"));
        return std::nullopt;
    }

    UserActivityMessage message;
    message.type = type.toString();
    message.title = title.toString();
    const QJsonObject entries = info.toObject();
    qint64 dropped = 0;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        // The limit counts accepted entries only: of 300 valid ones 256 are kept and 44 dropped,
        // while a dropped entry takes no place from a later one.
        if (!it.value().isString() || it.key().isEmpty() || it.key().size() > MaximumKeyLength
            || message.userInfo.size() >= MaximumEntries) {
            ++dropped;
            continue;
        }
        message.userInfo.insert(it.key(), it.value().toString());
    }
    if (dropped > 0) logf(QStringLiteral("Handoff: ignored %d entries of an activity's user information"), int(dropped));
    return message;
}

// --- the activity

UserActivity::UserActivity(const QString& activityType, QObject* parent) : QObject(parent), activityType_(activityType) {}

UserActivity::UserActivity(const UserActivityMessage& message, QObject* parent)
    : QObject(parent), activityType_(message.type), title_(message.title), userInfo_(message.userInfo)
{
}

UserActivity::~UserActivity()
{
    resignCurrent();
}

void UserActivity::addUserInfoEntries(const QVariantMap& entries)
{
    // An existing key gets the new value and other keys stay. needsSave_ is not touched.
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) userInfo_.insert(it.key(), it.value());
}

void UserActivity::becomeCurrent()
{
    if (valid_) UserActivityFile::current() = this;
}

void UserActivity::resignCurrent()
{
    // The comparison keeps an activity that is not current from clearing another's place, which
    // matters because the destructor and invalidate() call this unconditionally.
    if (UserActivityFile::current() == this) UserActivityFile::current() = nullptr;
}

void UserActivity::invalidate()
{
    valid_ = false;
    resignCurrent();
}

UserActivity* UserActivity::currentActivity()
{
    return UserActivityFile::current().data();
}

UserActivityMessage UserActivity::message()
{
    if (needsSave_) {
        // Cleared before the delegate runs, so a delegate that calls message() does not start a
        // second round, and one that sets the flag again has it kept for the next call.
        needsSave_ = false;
        if (QObject* target = delegate_.data()) {
            const QMetaObject* meta = target->metaObject();
            // The lookup is by exact signature text, including the namespace; a delegate without
            // such an invokable method is passed over.
            const int index = meta->indexOfMethod("userActivityWillSave(Platform::UserActivity*)");
            // A direct connection finishes the delegate's work before the fields are read below,
            // so its changes are part of the returned message.
            if (index >= 0) meta->method(index).invoke(target, Qt::DirectConnection, Q_ARG(Platform::UserActivity*, this));
        }
    }
    return UserActivityMessage{activityType_, title_, userInfo_};
}

} // namespace Platform

#include "moc_UserActivity.cpp"
