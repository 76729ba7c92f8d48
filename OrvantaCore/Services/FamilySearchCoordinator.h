#pragma once

#include "OrvantaCore/OrvantaCoreConstants.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace Platform { class ManagedObjectContext; }

// Posted by a coordinator when the results of its background tasks changed (object: the coordinator).
inline const QString FamilySearchBackgroundTaskDidUpdateResultsNotificationName =
    QStringLiteral("FamilySearchBackgroundTaskDidUpdateResults");

// One per open tree, made on the tree's context. This stand-in is never
// logged in by itself and runs no background tasks; tests and the later
// client drive its log-in state, and it posts FamilySearchDidLogIn and
// FamilySearchDidLogOut (object: the coordinator) exactly when that state changes.
class FamilySearchCoordinator : public QObject {
public:
    explicit FamilySearchCoordinator(Platform::ManagedObjectContext* context, QObject* parent = nullptr);

    Platform::ManagedObjectContext* managedObjectContext() const { return context_; }
    bool isLoggedIn() const { return loggedIn_; }
    // Whether the logged-in user may change FamilySearch; never while logged out.
    bool supportsUploadingOfInformation() const { return loggedIn_ && uploadingSupported_; }
    // Logs out; posts FamilySearchDidLogOut only when it was logged in.
    void logout();
    qint64 totalNumberOfResultsFromBackgroundTasks() const { return 0; }

    // Marks the coordinator logged in and posts FamilySearchDidLogIn (nothing
    // when it already was). For tests of the callers.
    void simulateLoginForTesting();
    // The upload rights a log-in reports (on unless a test takes them away).
    void setSupportsUploadingOfInformationForTesting(bool supported) { uploadingSupported_ = supported; }

private:
    QPointer<Platform::ManagedObjectContext> context_;
    bool loggedIn_ = false;
    bool uploadingSupported_ = true;
};
