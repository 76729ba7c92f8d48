#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Told how the newsletter sheet ended. All optional.
class VelmoraNewsletterDelegateProtocol {
public:
    virtual ~VelmoraNewsletterDelegateProtocol() = default;
    virtual void didSubscribeToNewsletter() {}
    virtual void didCancelNewsletterSheet() {}
    virtual void presentMessage(const QString& message, const QString& title) { Q_UNUSED(message); Q_UNUSED(title); }
};

// Set once the user subscribed (never in this build).
inline const QString VLNewsletterSubscription_HasSubscribedKey = QStringLiteral("VLNewsletterSubscription_HasSubscribed");

// The newsletter offer. This build sends nothing: the sheet shows nothing
// and ends as cancelled.
class VLNewsletterSubscription : public QObject {
public:
    explicit VLNewsletterSubscription(QObject* parent = nullptr);

    static bool hasAlreadySubscribedToNewsletter();

    // delegate derives from VelmoraNewsletterDelegateProtocol; not owned.
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    QObject* delegate() const { return delegate_; }

    // Shows nothing; the delegate hears didCancelNewsletterSheet on the next
    // pass of the run loop, as after a sheet the user closed.
    void openAsSheet(QWidget* window);

private:
    QPointer<QObject> delegate_;
};
