/*
 * Reads the subscribed flag from the user defaults and answers a request for the sheet with a
 * deferred cancel.
 */
#include "OrvantaCore/Services/VLNewsletterSubscription.h"

#include "Platform/Base/UserDefaults.h"

#include "Platform/Base/RunLoop.h"

VLNewsletterSubscription::VLNewsletterSubscription(QObject* parent) : QObject(parent) {}

bool VLNewsletterSubscription::hasAlreadySubscribedToNewsletter()
{
    return Platform::UserDefaults::standardUserDefaults()->boolForKey(VLNewsletterSubscription_HasSubscribedKey);
}

void VLNewsletterSubscription::openAsSheet(QWidget* window)
{
    Q_UNUSED(window);
    // The delegate is looked up when the callback runs, so one destroyed meanwhile is skipped.
    Platform::RunLoop::main().performAfterDelay(this, 0, [this] {
        if (auto* d = dynamic_cast<VelmoraNewsletterDelegateProtocol*>(delegate_.data())) d->didCancelNewsletterSheet();
    });
}
