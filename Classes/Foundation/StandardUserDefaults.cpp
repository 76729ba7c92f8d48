/*
 * Fills in the application's settings at start-up by writing a default wherever the user defaults
 * hold no value. Small helpers pair the check for a missing value with a typed write, and the main
 * routine runs through the framework's settings, the colours and then the application's own keys.
 * Order matters where one default is copied from another setting. The colour routine can also be
 * called on its own, with overwriting, to put the standard colours back.
 */
#include "Classes/Foundation/StandardUserDefaults.h"

#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/ResearchAssistant.h"
#include "Platform/Base/UserDefaults.h"

#include <QVariant>

using Platform::UserDefaults;

namespace StandardUserDefaultsFile {

const QString kPanesBackgroundColor = QStringLiteral("panesBackgroundColor");

// Tests for a missing value, not for a false one: a stored false or 0 is a valid QVariant and
// counts as present. Reading through boolForKey-style getters instead could not tell the two
// apart.
bool isAbsent(const UserDefaults* defaults, const QString& key)
{
    return !defaults->objectForKey(key).isValid();
}

// The check and the write are two separate steps on the same defaults object. Once written, the
// default is indistinguishable from a user's choice, so changing a number in the list below
// reaches only users who have no value for that key yet.
void setIntegerIfAbsent(UserDefaults* defaults, const QString& key, qint64 value)
{
    if (isAbsent(defaults, key)) defaults->setInteger(value, key);
}

void setBoolIfAbsent(UserDefaults* defaults, const QString& key, bool value)
{
    if (isAbsent(defaults, key)) defaults->setBool(value, key);
}

void setStringIfAbsent(UserDefaults* defaults, const QString& key, const QString& value)
{
    if (isAbsent(defaults, key)) defaults->setObject(value, key);
}

} // namespace StandardUserDefaultsFile

void StandardUserDefaults::setStandardUserDefaults()
{
    using namespace StandardUserDefaultsFile;
    UserDefaults* defaults = UserDefaults::standardUserDefaults();

    // The object store and the date formatters here have no switches to set,
    // so the writing starts with the framework's own defaults.
    EventCatalogue::setStandardEventIcons();
    EventCatalogue::setEventUserDefaults(EventKind::Person, false);
    EventCatalogue::setEventUserDefaults(EventKind::Family, false);
    ResearchAssistant::setStandardPreferences(false);

    // Passing false keeps colours the user already has; true here would reset the pane background
    // at each start.
    setStandardUserDefaultColors(false);

    setIntegerIfAbsent(defaults, QStringLiteral("maxPersonAge"), 100);
    DateParser::setStandardDateFormatsIfNecessary();

    // "panesBackgroundColor", the table's first setting, is written with the colours above.
    setBoolIfAbsent(defaults, QStringLiteral("reduceLargePictureSizesForMedia"), false);
    // The key strings name stored settings. Renaming one leaves the user's saved value behind
    // under the old name and writes the default under the new one.
    setBoolIfAbsent(defaults, QStringLiteral("showHelpTextInEmptyList"), true);
    setBoolIfAbsent(defaults, QStringLiteral("alwaysSizeToFitCharts"), true);
    setBoolIfAbsent(defaults, QStringLiteral("AutoStartSlideShowInMediaPane"), true);
    setStringIfAbsent(defaults, QStringLiteral("adjustDateDateFormat"), QStringLiteral("MM/dd/yyyy"));
    setBoolIfAbsent(defaults, QStringLiteral("AutoCompletitionEnabled"), true);
    setBoolIfAbsent(defaults, QStringLiteral("showCompleteLocationString"), true);
    // The format is worked out on each run but stored only when the key is missing, so the first
    // one written stays.
    setStringIfAbsent(defaults, QStringLiteral("dateFormatForDatePicker"), DateParser::standardSystemDateFormat());
    // Has to come before the sorting format below, which copies this setting. With nothing stored,
    // 0 is written here and then copied.
    setIntegerIfAbsent(defaults, coreDataPackageController_NameFormatUserDefaultsKey, 0);
    if (isAbsent(defaults, coreDataPackageController_NameFormatForSortingUserDefaultsKey)) {
        // Sorting starts out with the user's own name format rather than a fixed default: if that
        // is 3 and no sorting format exists, sorting gets 3 too. After this first copy the two are
        // independent, and a later change to the name format does not carry over.
        const QVariant nameFormat = defaults->objectForKey(coreDataPackageController_NameFormatUserDefaultsKey);
        if (nameFormat.isValid()) defaults->setObject(nameFormat, coreDataPackageController_NameFormatForSortingUserDefaultsKey);
    }
    setBoolIfAbsent(defaults, coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey, true);
    setBoolIfAbsent(defaults, QStringLiteral("reopenStartupWindowOnLastDocumentClose"), true);
    setBoolIfAbsent(defaults, QStringLiteral("imagesViewerReflectionEnabled"), true);
    setBoolIfAbsent(defaults, QStringLiteral("EditSheetView_ShowCounts"), true);
    setBoolIfAbsent(defaults, QStringLiteral("automaticallyAddLastNamesToInsertedChildrenAndParents"), true);
    setBoolIfAbsent(defaults, QStringLiteral("automaticallyAddLastNamesToInsertedPartners"), true);
    setBoolIfAbsent(defaults, QStringLiteral("SharedSubView_SectionedPersonList_UsesSections"), true);
    setBoolIfAbsent(defaults, QStringLiteral("SharedSubView_SectionedFamilyList_UsesSections"), true);
    setBoolIfAbsent(defaults, QStringLiteral("SharedSubView_SectionedPlaceList_UsesSections"), true);
    setBoolIfAbsent(defaults, QStringLiteral("EditSheetView_AnimationsEnabled"), true);
    setIntegerIfAbsent(defaults, QStringLiteral("iCloudLinkExpirationDays"), 14);
    setBoolIfAbsent(defaults, QStringLiteral("useContextSpecificWindowTintColor"), true);
    setBoolIfAbsent(defaults, QStringLiteral("EditSheetViewAutomaticallySetFirstResponder"), true);
    setBoolIfAbsent(defaults, QStringLiteral("familySearchStartBackgroundTaskMatch"), true);
    setBoolIfAbsent(defaults, QStringLiteral("familySearchStartBackgroundTaskCheckUpdate"), true);
    setBoolIfAbsent(defaults, QStringLiteral("familySearchStartBackgroundTaskCheckFurtherInfo"), true);
    setBoolIfAbsent(defaults, QStringLiteral("familySearchBackgroundTaskCheckFurtherInfoParents"), true);
    setBoolIfAbsent(defaults, QStringLiteral("familySearchBackgroundTaskCheckFurtherInfoParters"), true);
    setBoolIfAbsent(defaults, QStringLiteral("familySearchBackgroundTaskCheckFurtherInfoEvents"), true);
    setBoolIfAbsent(defaults, QStringLiteral("familySearchOnlyShowPendingRecordMatchesCount"), false);
    setBoolIfAbsent(defaults, QStringLiteral("AutoSaveActive"), false);
    // Written even though autosaving starts switched off, so an interval is already stored when
    // the user turns it on.
    setIntegerIfAbsent(defaults, QStringLiteral("AutoSaveInterval"), 10);
    setBoolIfAbsent(defaults, QStringLiteral("CreateAutomaticBackups"), true);
}

void StandardUserDefaults::setStandardUserDefaultColors(bool overwrite)
{
    using namespace StandardUserDefaultsFile;
    CommonColorsHelper::setStandardColorsOverwritingExistingColors(overwrite);
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    // With a stored 5, false leaves the 5 and true puts 0 in its place; with nothing stored, both
    // write 0.
    if (overwrite || isAbsent(defaults, kPanesBackgroundColor)) defaults->setInteger(0, kPanesBackgroundColor);
}
