/*
 * Checks that the settings keys in the list differ from one another and that the two login
 * notification names keep their exact text.
 */
#include "OrvantaCore/OrvantaCoreConstants.h"

#include <QSet>
#include <gtest/gtest.h>

// Settings keys and notification names must not collide: each names one thing.
TEST(OrvantaCoreConstants, NamesAreDistinct)
{
    const QStringList names = {coreDataPackageController_NameFormatUserDefaultsKey,
                               coreDataPackageController_NameFormatForSortingUserDefaultsKey,
                               coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey,
                               coreDataPackageController_DateFormatUserDefaultsKey};
    // A set drops duplicates, so two keys with the same text would make it smaller than the list.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(FamilySearchDidLogInNotificationName, QStringLiteral("FamilySearchDidLogIn"));
    EXPECT_EQ(FamilySearchDidLogOutNotificationName, QStringLiteral("FamilySearchDidLogOut"));
}
