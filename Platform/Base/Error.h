#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace Platform {

// An error as a value: a domain, a code, texts for the user and a dictionary
// of further information. Operations that can fail take an `Error* error`
// out-parameter (may be null) and return false or null on failure.
class Error {
public:
    Error() = default; // the null error
    Error(QString domain, qint64 code, QString localizedDescription = {}, QString localizedRecoverySuggestion = {},
          QVariantMap userInfo = {});

    bool isNull() const { return domain_.isEmpty(); }
    explicit operator bool() const { return !isNull(); }

    const QString& domain() const { return domain_; }
    qint64 code() const { return code_; }

    // The description given, else userInfo's LocalizedDescriptionKey, else
    // "The operation couldn’t be completed." followed by the failure reason
    // or by "(<domain> error <code>.)".
    QString localizedDescription() const;
    // The suggestion given, else userInfo's LocalizedRecoverySuggestionErrorKey.
    QString localizedRecoverySuggestion() const;
    // userInfo's LocalizedFailureReasonErrorKey.
    QString localizedFailureReason() const;
    const QVariantMap& userInfo() const { return userInfo_; }

    // For logs: Error Domain=<domain> Code=<code> "<description>" UserInfo={...}
    // (the UserInfo part only when there is any).
    QString description() const;

    // Errors are the same error when domain and code agree.
    bool operator==(const Error& other) const { return code_ == other.code_ && domain_ == other.domain_; }

private:
    QString domain_;
    qint64 code_ = 0;
    QString localizedDescription_;
    QString localizedRecoverySuggestion_;
    QVariantMap userInfo_;
};

inline const QString CocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");

// userInfo keys.
inline const QString LocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
inline const QString LocalizedFailureReasonErrorKey = QStringLiteral("NSLocalizedFailureReason");
inline const QString LocalizedRecoverySuggestionErrorKey = QStringLiteral("NSLocalizedRecoverySuggestion");
inline const QString UnderlyingErrorKey = QStringLiteral("NSUnderlyingError");
inline const QString FilePathErrorKey = QStringLiteral("NSFilePath");
inline const QString URLErrorKey = QStringLiteral("NSURL");

// Codes of CocoaErrorDomain.
constexpr qint64 FileNoSuchFileError = 4;
constexpr qint64 FileLockingError = 255;
constexpr qint64 FileReadUnknownError = 256;
constexpr qint64 FileReadNoPermissionError = 257;
constexpr qint64 FileReadInvalidFileNameError = 258;
constexpr qint64 FileReadCorruptFileError = 259;
constexpr qint64 FileReadNoSuchFileError = 260;
constexpr qint64 FileReadUnsupportedSchemeError = 262;
constexpr qint64 FileReadTooLargeError = 263;
constexpr qint64 FileWriteUnknownError = 512;
constexpr qint64 FileWriteNoPermissionError = 513;
constexpr qint64 FileWriteInvalidFileNameError = 514;
constexpr qint64 FileWriteFileExistsError = 516;
constexpr qint64 FileWriteOutOfSpaceError = 640;
constexpr qint64 FileWriteVolumeReadOnlyError = 642;
constexpr qint64 KeyValueValidationError = 1024;
constexpr qint64 FormattingError = 2048;
constexpr qint64 UserCancelledError = 3072;
constexpr qint64 FeatureUnsupportedError = 3328;
constexpr qint64 PropertyListReadCorruptError = 3840;

// The error of an operation the user cancelled (CocoaErrorDomain, UserCancelledError).
Error userCancelledError();

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Error)
