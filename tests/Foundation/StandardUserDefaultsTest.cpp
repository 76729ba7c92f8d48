/*
 * Exercises the routine that fills in missing application settings, by running it against the
 * shared standard defaults store and reading the results back. One ordered table of keys and
 * expected values serves both the value checks and the write-order check. The tests seed or
 * observe the store first, then run the setup and inspect what was stored. Because the store is
 * shared, the fresh-values and write-order tests need it to hold no earlier settings when they
 * start.
 */
#include "Classes/Foundation/StandardUserDefaults.h"
#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/ResearchAssistant.h"
#include "Platform/Base/UserDefaults.h"
#include "support/TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>

using Platform::UserDefaults;

namespace StandardUserDefaultsTestSupport {

// One expected setting. The type held by the variant is part of the expectation, so integer
// entries are wrapped as qint64 and flags as bool; a plain int would be a different variant type.
struct Default {
    QString key;
    QVariant value;
};

// The application's settings after "maxPersonAge", in the order they are written.
QList<Default> remainingDefaults()
{
    const QVariant yes(true), no(false);
    // Order matters here: the write-order test compares this sequence with the observed writes, so
    // a new setting must be inserted at the position where it is written. The sorting name format
    // is 0 because on a fresh store it copies the name format, itself 0. The date picker entry is
    // asked from DateParser instead of being fixed as text.
    return {
        {"reduceLargePictureSizesForMedia", no},
        {"showHelpTextInEmptyList", yes},
        {"alwaysSizeToFitCharts", yes},
        {"AutoStartSlideShowInMediaPane", yes},
        {"adjustDateDateFormat", QStringLiteral("MM/dd/yyyy")},
        {"AutoCompletitionEnabled", yes},
        {"showCompleteLocationString", yes},
        {"dateFormatForDatePicker", DateParser::standardSystemDateFormat()},
        {coreDataPackageController_NameFormatUserDefaultsKey, qint64(0)},
        {coreDataPackageController_NameFormatForSortingUserDefaultsKey, qint64(0)},
        {coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey, yes},
        {"reopenStartupWindowOnLastDocumentClose", yes},
        {"imagesViewerReflectionEnabled", yes},
        {"EditSheetView_ShowCounts", yes},
        {"automaticallyAddLastNamesToInsertedChildrenAndParents", yes},
        {"automaticallyAddLastNamesToInsertedPartners", yes},
        {"SharedSubView_SectionedPersonList_UsesSections", yes},
        {"SharedSubView_SectionedFamilyList_UsesSections", yes},
        {"SharedSubView_SectionedPlaceList_UsesSections", yes},
        {"EditSheetView_AnimationsEnabled", yes},
        {"iCloudLinkExpirationDays", qint64(14)},
        {"useContextSpecificWindowTintColor", yes},
        {"EditSheetViewAutomaticallySetFirstResponder", yes},
        {"familySearchStartBackgroundTaskMatch", yes},
        {"familySearchStartBackgroundTaskCheckUpdate", yes},
        {"familySearchStartBackgroundTaskCheckFurtherInfo", yes},
        {"familySearchBackgroundTaskCheckFurtherInfoParents", yes},
        {"familySearchBackgroundTaskCheckFurtherInfoParters", yes},
        {"familySearchBackgroundTaskCheckFurtherInfoEvents", yes},
        {"familySearchOnlyShowPendingRecordMatchesCount", no},
        {"AutoSaveActive", no},
        {"AutoSaveInterval", qint64(10)},
        {"CreateAutomaticBackups", yes},
    };
}

QList<Default> allDefaults()
{
    // These two come first because they are written before the rest; "panesBackgroundColor"
    // belongs to the colour step, which can also be run on its own.
    QList<Default> all = {{"panesBackgroundColor", qint64(0)}, {"maxPersonAge", qint64(100)}};
    all += remainingDefaults();
    return all;
}

UserDefaults* defaults() { return UserDefaults::standardUserDefaults(); }

} // namespace StandardUserDefaultsTestSupport

using namespace StandardUserDefaultsTestSupport;

TEST(StandardUserDefaults, FreshDefaultsGetEveryKeyWithItsTypedValue)
{
    // An assertion that ends the test, since leftover values would be kept by the setup and make
    // the comparisons below meaningless.
    ASSERT_TRUE(defaults()->persistentDomain().isEmpty());
    StandardUserDefaults::setStandardUserDefaults();

    for (const Default& d : allDefaults())
        EXPECT_TRUE(Testing::sameTypedValue(defaults()->objectForKey(d.key), d.value)) << d.key.toStdString();
    // Persisted as chosen values, not registered ones.
    for (const Default& d : allDefaults()) EXPECT_TRUE(defaults()->hasPersistentValueForKey(d.key)) << d.key.toStdString();
    // An empty registration domain rules out that the values read above came from registered
    // fallbacks.
    EXPECT_TRUE(defaults()->volatileRegistrationDomain().isEmpty());

    // The framework's own settings are there too.
    EXPECT_TRUE(defaults()->hasPersistentValueForKey(EventCatalogue::eventInfosUserDefaultsKey()));
    EXPECT_TRUE(defaults()->hasPersistentValueForKey(EventCatalogue::creationOrderUserDefaultsKey(EventKind::Person)));
    EXPECT_TRUE(defaults()->hasPersistentValueForKey(EventCatalogue::creationOrderUserDefaultsKey(EventKind::Family)));
    // Only the presence of these preferences is checked, not their values.
    for (const QString& key : ResearchAssistant::standardPreferences().keys())
        EXPECT_TRUE(defaults()->hasPersistentValueForKey(key)) << key.toStdString();
    EXPECT_TRUE(defaults()->hasPersistentValueForKey(QStringLiteral("manColor")));
    // Compares counts only: the parser must end up with one date format for each standard format
    // string.
    EXPECT_EQ(DateParser::dateFormats().size(), DateParser::standardDateFormatStrings().size());
}

TEST(StandardUserDefaults, WritesInTheDocumentedOrder)
{
    QObject owner;
    QStringList written;
    // Serves both as the list of keys to observe and as the exact expected sequence. The 4 keys
    // here plus the 35 from allDefaults() give 39 entries, so a key reported twice would make 40
    // and fail. Settings outside the list, such as the other colours, may be written at any point.
    QStringList watched = {EventCatalogue::eventInfosUserDefaultsKey(),
                           EventCatalogue::creationOrderUserDefaultsKey(EventKind::Person),
                           EventCatalogue::creationOrderUserDefaultsKey(EventKind::Family),
                           QStringLiteral("manColor")};
    for (const Default& d : allDefaults()) watched << d.key;
    // The callback appends to a local list by reference, so it must not run after this test has
    // returned. Observers are added before the setup call so that its first write is recorded.
    for (const QString& key : watched)
        defaults()->addObserver(&owner, key, 0, [&written](Platform::KeyValueCoding*, const QString& k,
                                                           const Platform::KeyValueChange&) { written << k; });

    StandardUserDefaults::setStandardUserDefaults();

    // Framework settings, the colours with "panesBackgroundColor", "maxPersonAge", then the rest.
    EXPECT_EQ(written, watched);
}

TEST(StandardUserDefaults, StoredValuesAreNeverReplaced)
{
    // Each value differs from its default, and several are zero or false on purpose: a stored
    // "maxPersonAge" of 0 must stay 0 and not become 100, which fails if the setup tests for a
    // zero value instead of a missing key. The name format of 2 also feeds the sorting check
    // below, where a fresh store would give 0.
    const QList<Default> stored = {
        {"panesBackgroundColor", qint64(3)},
        {"maxPersonAge", qint64(0)},
        {"showHelpTextInEmptyList", false},
        {"adjustDateDateFormat", QStringLiteral("dd.MM.yyyy")},
        {coreDataPackageController_NameFormatUserDefaultsKey, qint64(2)},
        {"AutoSaveActive", true},
        {"AutoSaveInterval", qint64(0)},
        {"familySearchOnlyShowPendingRecordMatchesCount", true},
        {"manColor", VLDrawing_ColorsHelper::stringFromPlattformColor(QColor(10, 20, 30))},
    };
    for (const Default& d : stored) defaults()->setObject(d.value, d.key);

    StandardUserDefaults::setStandardUserDefaults();

    for (const Default& d : stored)
        EXPECT_TRUE(Testing::sameTypedValue(defaults()->objectForKey(d.key), d.value)) << d.key.toStdString();
    // The sorting name format copies the stored name format when it is absent.
    EXPECT_TRUE(Testing::sameTypedValue(
        defaults()->objectForKey(coreDataPackageController_NameFormatForSortingUserDefaultsKey), qint64(2)));

    // A deleted key gets its default again at the next call.
    defaults()->removeObjectForKey(QStringLiteral("maxPersonAge"));
    // The second run must fill just the gap: "maxPersonAge" was removed and returns as 100, while
    // the stored false for the help text survives although its default is true.
    StandardUserDefaults::setStandardUserDefaults();
    EXPECT_EQ(defaults()->integerForKey(QStringLiteral("maxPersonAge")), 100);
    EXPECT_FALSE(defaults()->boolForKey(QStringLiteral("showHelpTextInEmptyList")));
}

// Covers both modes of the colour step, first filling gaps and then overwriting, on the same two
// customised settings.
TEST(StandardUserDefaults, ColoursAreResetOnlyWhenOverwriting)
{
    const QString custom = VLDrawing_ColorsHelper::stringFromPlattformColor(QColor(10, 20, 30));
    defaults()->setInteger(3, QStringLiteral("panesBackgroundColor"));
    defaults()->setObject(custom, QStringLiteral("manColor"));

    // With false, the stored 3 and the custom colour stay, while the absent "womanColor" is still
    // added.
    StandardUserDefaults::setStandardUserDefaultColors(false);
    EXPECT_EQ(defaults()->integerForKey(QStringLiteral("panesBackgroundColor")), 3);
    EXPECT_EQ(defaults()->stringForKey(QStringLiteral("manColor")), custom);
    EXPECT_TRUE(defaults()->hasPersistentValueForKey(QStringLiteral("womanColor")));

    // With true, the same settings are replaced: the 3 goes back to a qint64 0 and the custom
    // colour string disappears.
    StandardUserDefaults::setStandardUserDefaultColors(true);
    EXPECT_TRUE(Testing::sameTypedValue(defaults()->objectForKey(QStringLiteral("panesBackgroundColor")), qint64(0)));
    EXPECT_NE(defaults()->stringForKey(QStringLiteral("manColor")), custom);
    // Drops cached colours so that the comparison below reflects the string just written and not a
    // colour looked up earlier. That comparison then pins the exact standard colour, where the
    // check above shows only that the custom one is gone.
    CommonColorsHelper::resetColorCache();
    EXPECT_EQ(CommonColorsHelper::manColor(), CommonColorsHelper::standardColorForKey(QStringLiteral("manColor")));
}
