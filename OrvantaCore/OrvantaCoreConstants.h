#pragma once

#include <QString>

// Names the framework exports: settings keys, package metadata keys and
// notification names. The values are ours; callers use the names.

// Settings read by the framework's name formatting and date parser.
inline const QString coreDataPackageController_NameFormatUserDefaultsKey = QStringLiteral("CoreDataPackageController_NameFormat");
inline const QString coreDataPackageController_NameFormatForSortingUserDefaultsKey = QStringLiteral("CoreDataPackageController_NameFormatForSorting");
inline const QString coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey =
    QStringLiteral("CoreDataPackageController_NameFormatForSortingIncludesNamePrefix");
// An array of dictionaries, each with "formatString" (a date pattern such as "dd.MM.yyyy"), in the user's order.
inline const QString coreDataPackageController_DateFormatUserDefaultsKey = QStringLiteral("CoreDataPackageController_DateFormats");

// Package metadata.
inline const QString coreDataPackageController_MetadataDatabaseIDKey = QStringLiteral("databaseID");
inline const QString coreDataPackageController_MetadataPersonCount = QStringLiteral("personCount");
inline const QString coreDataPackageController_MetadataFamilyCount = QStringLiteral("familyCount");

// Notifications.
inline const QString CoreDataPackageControllerURLDidChange = QStringLiteral("CoreDataPackageControllerURLDidChange");
inline const QString AvailableDatabasesChangedNotification = QStringLiteral("AvailableDatabasesChangedNotification");
inline const QString DatabasesManager_iCloudAvailabilityChangedNotificationName =
    QStringLiteral("DatabasesManager_iCloudAvailabilityChangedNotificationName");
inline const QString FamilySearchDidLogInNotificationName = QStringLiteral("FamilySearchDidLogIn");
inline const QString FamilySearchDidLogOutNotificationName = QStringLiteral("FamilySearchDidLogOut");
