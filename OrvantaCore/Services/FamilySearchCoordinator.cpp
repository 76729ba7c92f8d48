/*
 * Keeps one logged-in flag and posts a notification for each change of it, with the coordinator as
 * the object. The flag is set before the post, so an observer that asks isLoggedIn() gets the new
 * state; a repeated call changes and posts nothing.
 */
#include "OrvantaCore/Services/FamilySearchCoordinator.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Store/ManagedObjectContext.h"

FamilySearchCoordinator::FamilySearchCoordinator(Platform::ManagedObjectContext* context, QObject* parent)
    : QObject(parent), context_(context)
{
}

void FamilySearchCoordinator::logout()
{
    if (!loggedIn_) return;
    loggedIn_ = false;
    Platform::NotificationCenter::defaultCenter().postNotificationName(FamilySearchDidLogOutNotificationName,
                                                                       QVariant::fromValue<QObject*>(this));
}

void FamilySearchCoordinator::simulateLoginForTesting()
{
    if (loggedIn_) return;
    loggedIn_ = true;
    Platform::NotificationCenter::defaultCenter().postNotificationName(FamilySearchDidLogInNotificationName,
                                                                       QVariant::fromValue<QObject*>(this));
}
