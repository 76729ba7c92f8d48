/*
 * Builds the texts of an error value. localizedDescription tries its sources from the most to the
 * least specific, ending in a generic sentence, and description puts the outcome into one piece of
 * text for logs. Texts given to the constructor win over the matching userInfo entries, with an
 * empty string counting as not given.
 */
#include "Platform/Base/Error.h"

#include "Platform/Base/Format.h"

#include <utility>

namespace Platform {

Error::Error(QString domain, qint64 code, QString localizedDescription, QString localizedRecoverySuggestion,
             QVariantMap userInfo)
    : domain_(std::move(domain))
    , code_(code)
    , localizedDescription_(std::move(localizedDescription))
    , localizedRecoverySuggestion_(std::move(localizedRecoverySuggestion))
    , userInfo_(std::move(userInfo))
{
}

QString Error::localizedDescription() const
{
    if (!localizedDescription_.isEmpty()) return localizedDescription_;
    const QString fromUserInfo = userInfo_.value(LocalizedDescriptionKey).toString();
    if (!fromUserInfo.isEmpty()) return fromUserInfo;
    const QString reason = localizedFailureReason();
    if (!reason.isEmpty()) return QStringLiteral("The operation couldn\u2019t be completed. ") + reason;
    // Cocoa names its own domain "Cocoa" here.
    const QString domainName = domain_ == CocoaErrorDomain ? QStringLiteral("Cocoa") : domain_;
    // Code 260 in CocoaErrorDomain ends in "(Cocoa error 260.)", while another domain appears
    // under its own full name.
    return format(QStringLiteral("The operation couldn\u2019t be completed. (%@ error %lld.)"), domainName, code_);
}

QString Error::localizedRecoverySuggestion() const
{
    if (!localizedRecoverySuggestion_.isEmpty()) return localizedRecoverySuggestion_;
    return userInfo_.value(LocalizedRecoverySuggestionErrorKey).toString();
}

QString Error::localizedFailureReason() const
{
    return userInfo_.value(LocalizedFailureReasonErrorKey).toString();
}

QString Error::description() const
{
    // Tested first, because a null error would otherwise be printed with an empty domain and the
    // generic text. The domain alone decides: a code without one is still null.
    if (isNull()) return QStringLiteral("(null)");
    QString text = format(QStringLiteral("Error Domain=%@ Code=%lld \"%@\""), domain_, code_, localizedDescription());
    if (!userInfo_.isEmpty()) {
        text += QStringLiteral(" UserInfo={");
        bool first = true;
        // QVariantMap iterates in key order, so the same keys are logged in the same order.
        for (auto it = userInfo_.constBegin(); it != userInfo_.constEnd(); ++it) {
            if (!first) text += QStringLiteral(", ");
            first = false;
            text += it.key();
            text += QLatin1Char('=');
            text += describeValue(it.value());
        }
        text += QLatin1Char('}');
    }
    return text;
}

Error userCancelledError()
{
    // No text is given, so localizedDescription falls through to the generic sentence with code
    // 3072.
    return Error(CocoaErrorDomain, UserCancelledError);
}

} // namespace Platform
