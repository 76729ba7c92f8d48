#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace Platform {

// An application-wide event: a name, the object that posted it (a Ref<Object>,
// a QObject*, a QVariantMap or nothing) and optional details.
struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

using NotificationHandler = std::function<void(const Notification&)>;

// Delivers notifications by name, synchronously, on the posting thread, to the
// observers in the order they registered.
//
// Removing an observer during a post takes effect at once: it is not called
// again in that post. Observers added during a post first hear the next post.
// Posts may nest.
//
// A sender filter names an object by identity and does not keep it alive: a
// model object is remembered by address, a QObject through a QPointer (so a
// destroyed sender matches nothing). Other values are compared by equality.
class NotificationCenter {
public:
    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Observes notifications called name (empty: every notification) posted by
    // sender (an invalid QVariant: any sender). The observation ends when owner
    // is destroyed; a null owner leaves only removeObserver(token) to end it.
    // Returns a token, never 0.
    quint64 addObserver(QObject* owner, const QString& name, const QVariant& sender, NotificationHandler handler);

    void removeObserver(quint64 token);
    // Every observation owner made.
    void removeObserver(QObject* owner);
    // Owner's observations of name (empty: any name) from sender (invalid: any
    // sender). A given name or sender removes only observations registered with
    // exactly that name or sender, not the catch-all ones.
    void removeObserver(QObject* owner, const QString& name, const QVariant& sender = QVariant());

    void postNotification(const Notification& notification);
    void postNotificationName(const QString& name, const QVariant& object = QVariant(), const QVariantMap& userInfo = {});

    // Observations currently registered (for diagnostics and tests).
    int observerCount() const;
    // Whether a notification of this name would reach anyone (senders not
    // considered); posters of costly notices check it first.
    bool hasObserversForName(const QString& name) const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace Platform
