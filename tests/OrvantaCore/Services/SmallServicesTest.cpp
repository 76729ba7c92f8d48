/*
 * Checks small services through what a caller can see: return values, stored defaults,
 * notifications and delegate calls. The delegates are plain recorders that count calls or keep
 * values in a map, so a test can tell both that a service called back and how often. The
 * statistics object, the user defaults and the notification center are shared, so what a test
 * leaves in them can reach later code. The coordinators, subscription and options controllers are
 * locals that end with their test.
 */
#include "OrvantaCore/Services/BaseOptionsController.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "OrvantaCore/Services/ResearchAssistant.h"
#include "OrvantaCore/Services/VLAds.h"
#include "OrvantaCore/Services/VLNewsletterSubscription.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/UserDefaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// --- usage statistics

class StatsDelegate : public QObject, public VelmoraStatsDelegateProtocol {
public:
    // Called from appWillTerminate while collecting is allowed. It adds a last sample of 7, which
    // lets a test see that values supplied this late still enter the average.
    void updateStatisticValuesBeforeFinishedForStats(VelmoraStats* stats) override
    {
        ++finishCalls;
        stats->addAverageStatisticValue(7, QStringLiteral("PersonsInDatabase"));
    }
    int finishCalls = 0;
};

TEST(VelmoraStatsTest, OffByDefaultKeepsNothing)
{
    VelmoraStats* stats = VelmoraStats::sharedStats();
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    EXPECT_FALSE(stats->collectingStatsAllowed());
    StatsDelegate delegate;
    // A delegate is set and values are reported although collecting is off, so the empty results
    // below come from the switch and not from a lack of input.
    stats->initWithDelegate(&delegate, true);
    stats->incrementCounterForStatsKey(QStringLiteral("PersonEditPane"));
    stats->addAverageStatisticValue(12, QStringLiteral("PersonsInDatabase"));
    stats->appWillTerminate();
    EXPECT_EQ(delegate.finishCalls, 0);
    // An invalid variant means that the key isn't stored, which is stricter than finding an empty
    // collection under it.
    EXPECT_FALSE(defaults->objectForKey(VelmoraStats_CountersKey).isValid());
    EXPECT_FALSE(defaults->objectForKey(VelmoraStats_AveragesKey).isValid());
    EXPECT_EQ(stats->counterForStatsKey(QStringLiteral("PersonEditPane")), 0);
}

TEST(VelmoraStatsTest, WhenAllowedCountsLocallyAndForgetsWhenSwitchedOff)
{
    VelmoraStats* stats = VelmoraStats::sharedStats();
    StatsDelegate delegate;
    stats->initWithDelegate(&delegate, true);
    stats->setCollectingStatsAllowed(true);
    stats->incrementCounterForStatsKey(QStringLiteral("PersonEditPane"));
    stats->incrementCounterForStatsKey(QStringLiteral("PersonEditPane"));
    stats->incrementCounterForStatsKey(QStringLiteral("FamilyEditPane"));
    stats->addAverageStatisticValue(10, QStringLiteral("PersonsInDatabase"));
    // A NaN would turn the whole average into NaN if it were added to the sum, so it has to be
    // dropped on entry.
    stats->addAverageStatisticValue(qQNaN(), QStringLiteral("PersonsInDatabase"));
    stats->appWillTerminate();
    EXPECT_EQ(delegate.finishCalls, 1);
    EXPECT_EQ(stats->counterForStatsKey(QStringLiteral("PersonEditPane")), 2);
    EXPECT_EQ(stats->counterForStatsKey(QStringLiteral("FamilyEditPane")), 1);
    EXPECT_EQ(stats->averageSampleCountForStatsKey(QStringLiteral("PersonsInDatabase")), 2) << "NaN is not a sample";
    // The samples are the 10 from above and the 7 the delegate adds during appWillTerminate: (10 +
    // 7) / 2 = 8.5.
    EXPECT_DOUBLE_EQ(stats->averageForStatsKey(QStringLiteral("PersonsInDatabase")), 8.5);

    // Switching off also discards what was gathered, both the counters in memory and the stored
    // averages. It leaves the shared object in the state that the test of the default expects at
    // its start.
    stats->setCollectingStatsAllowed(false);
    EXPECT_EQ(stats->counterForStatsKey(QStringLiteral("PersonEditPane")), 0);
    EXPECT_FALSE(Platform::UserDefaults::standardUserDefaults()->objectForKey(VelmoraStats_AveragesKey).isValid());
    // The shared object outlives this test but the delegate is a local, so the pointer is replaced
    // before the delegate is destroyed.
    stats->initWithDelegate(nullptr, false);
}

// --- ads and newsletter

class NewsletterDelegate : public QObject, public VelmoraNewsletterDelegateProtocol {
public:
    void didSubscribeToNewsletter() override { ++subscribed; }
    void didCancelNewsletterSheet() override { ++cancelled; }
    int subscribed = 0, cancelled = 0;
};

TEST(VLServicesTest, AdsShowNothingAndNewsletterReportsCancel)
{
    EXPECT_FALSE(VLAds::sharedVLAds()->checkAndShowAdsWithDelegate(nullptr));
    EXPECT_FALSE(VLNewsletterSubscription::hasAlreadySubscribedToNewsletter());

    NewsletterDelegate delegate;
    VLNewsletterSubscription subscription;
    subscription.setDelegate(&delegate);
    // Opening returns before the delegate hears anything. The cancel arrives once the event loop
    // runs, so a caller can finish its own work after opening the sheet.
    subscription.openAsSheet(nullptr);
    EXPECT_EQ(delegate.cancelled, 0) << "the sheet ends later, as a real one would";
    Testing::runUntilIdle();
    EXPECT_EQ(delegate.cancelled, 1);
    EXPECT_EQ(delegate.subscribed, 0);
    // A cancelled sheet must not be remembered as a subscription.
    EXPECT_FALSE(VLNewsletterSubscription::hasAlreadySubscribedToNewsletter());
}

// --- FamilySearch coordinator

TEST(FamilySearchCoordinatorTest, PostsLogInAndLogOutOnlyOnChange)
{
    FamilySearchCoordinator coordinator(nullptr);
    FamilySearchCoordinator other(nullptr);
    QObject owner;
    QStringList heard;
    auto& center = Platform::NotificationCenter::defaultCenter();
    for (const QString& name : {FamilySearchDidLogInNotificationName, FamilySearchDidLogOutNotificationName})
        center.addObserver(&owner, name, QVariant::fromValue<QObject*>(&coordinator),
                           [&heard](const Platform::Notification& n) { heard.append(n.name); });

    EXPECT_FALSE(coordinator.isLoggedIn());
    EXPECT_EQ(coordinator.totalNumberOfResultsFromBackgroundTasks(), 0);
    coordinator.logout();
    EXPECT_TRUE(heard.isEmpty()) << "logging out while logged out posts nothing";

    // The second login finds the state unchanged and posts nothing, so two calls give one entry.
    coordinator.simulateLoginForTesting();
    coordinator.simulateLoginForTesting();
    other.simulateLoginForTesting();
    EXPECT_TRUE(coordinator.isLoggedIn());
    coordinator.logout();
    EXPECT_FALSE(coordinator.isLoggedIn());
    // Three logins and two logouts were requested in total, yet two notifications are heard: the
    // first login of the observed coordinator and the logout that ended it.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("FamilySearchDidLogIn"), QStringLiteral("FamilySearchDidLogOut")}));
}

// --- research assistant settings

TEST(ResearchAssistantTest, StandardPreferencesKeepStoredValuesUnlessOverwriting)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Stores a value that differs from the standard one, 16 against 14, so that keeping and
    // overwriting can be told apart.
    defaults->setObject(qint64(16), ResearchAssistant_MinimumParentAgeKey);
    ResearchAssistant::setStandardPreferences(false);
    EXPECT_EQ(defaults->integerForKey(ResearchAssistant_MinimumParentAgeKey), 16);
    // Not overwriting still fills in standard values: the keys this test didn't store read back as
    // 604800 and 110.
    EXPECT_DOUBLE_EQ(defaults->doubleForKey(ResearchAssistant_LaterQuestionsTimeoutKey), 604800.0);
    EXPECT_EQ(defaults->integerForKey(ResearchAssistant_MaximumLifeSpanKey), 110);

    ResearchAssistant::setStandardPreferences(true);
    EXPECT_EQ(defaults->integerForKey(ResearchAssistant_MinimumParentAgeKey), 14);
}

// --- options controller

class OptionsPane : public QObject, public OptionsSavingDelegateProtocol {
public:
    void saveValue(const QVariant& value, const QString& key) override { stored.insert(key, value); ++saves; }
    // A key that isn't in the map gives an invalid variant, which the controller passes on for an
    // unknown key.
    QVariant loadValueForKey(const QString& key) override { return stored.value(key); }
    void optionsDidChange() override { ++changes; }
    QVariantMap stored;
    int saves = 0, changes = 0;
};

// An options object with one key of its own, "type", backed by a plain member. Reading and writing
// are overridden as a pair and hand other keys to the base class; a key added to one override
// needs its counterpart in the other.
class ChartOptions : public Platform::Object {
public:
    QVariant valueForKey(const QString& key) const override
    {
        return key == QLatin1String("type") ? QVariant(type) : Platform::Object::valueForKey(key);
    }
    qint64 type = 3;

protected:
    // The write hook behind setValueForKey: a change sent through the controller ends up here,
    // which is how the member gets its new value. The variant is converted to an integer, so a
    // value that can't be converted becomes 0.
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("type")) type = value.toLongLong();
        else Platform::Object::applyValueForKey(value, key);
    }
};

TEST(BaseOptionsControllerTest, SavesAndLoadsThroughTheDelegate)
{
    OptionsPane pane;
    pane.stored.insert(QStringLiteral("disabledQuestionClassNames"), QStringList{QStringLiteral("A")});
    BaseOptionsController controller;
    controller.setOptionsSavingDelegate(&pane);

    // The value was put into the pane before the controller existed, so it can only have come
    // through loadValueForKey.
    EXPECT_EQ(controller.valueForKey(QStringLiteral("disabledQuestionClassNames")).toStringList(), QStringList{QStringLiteral("A")});
    EXPECT_FALSE(controller.valueForKey(QStringLiteral("unknown")).isValid());

    int observed = 0;
    QObject owner;
    controller.addObserver(&owner, QStringLiteral("disabledQuestionClassNames"), 0,
                           [&observed](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { ++observed; });
    // One change must lead to exactly one save, one change message to the delegate and one call of
    // the observer. A second save or message would mean that the value takes two paths.
    controller.setValueForKey(QStringList{QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("disabledQuestionClassNames"));
    EXPECT_EQ(pane.saves, 1);
    EXPECT_EQ(pane.changes, 1);
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(pane.stored.value(QStringLiteral("disabledQuestionClassNames")).toStringList().size(), 2);
    EXPECT_EQ(controller.valueForKey(QStringLiteral("disabledQuestionClassNames")).toStringList().size(), 2);

    // A new controller on the same pane finds the saved value.
    BaseOptionsController again;
    again.setOptionsSavingDelegate(&pane);
    EXPECT_EQ(again.valueForKey(QStringLiteral("disabledQuestionClassNames")).toStringList().size(), 2);
}

TEST(BaseOptionsControllerTest, OptionsObjectFollowsAndPresenterIsOwned)
{
    // The test keeps its own reference, so it can still read the object after the controller has
    // been torn down.
    Platform::Ref<ChartOptions> options = Platform::make<ChartOptions>();
    BaseOptionsController controller(Platform::toVariant(options));
    EXPECT_EQ(controller.valueForKey(QStringLiteral("type")).toLongLong(), 3) << "without a delegate the object answers";
    // With no delegate set, the write goes to the options object: its type turns from 3 into 5.
    controller.setValueForKey(qint64(5), QStringLiteral("type"));
    EXPECT_EQ(options->type, 5);

    // The QPointer becomes null when the presenter is deleted, so the test can watch the lifetime
    // without owning it. The controller takes ownership, so callers must not delete a presenter
    // they have handed over.
    QPointer<BaseOptionsPresenter> first = new BaseOptionsPresenter(&controller);
    controller.setOptionsPresenter(first);
    EXPECT_EQ(controller.optionsPresenter(), first.data());
    EXPECT_EQ(first->optionsController(), &controller);
    QPointer<BaseOptionsPresenter> second = new BaseOptionsPresenter(&controller);
    controller.setOptionsPresenter(second);
    EXPECT_TRUE(first.isNull()) << "the replaced presenter is released";

    OptionsPane pane;
    // The delegate is set right before the teardown, so that the zero saves below show the
    // teardown let go of it.
    controller.setOptionsSavingDelegate(&pane);
    controller.tearDown();
    EXPECT_TRUE(second.isNull());
    controller.setValueForKey(qint64(9), QStringLiteral("type"));
    EXPECT_EQ(pane.saves, 0) << "a torn-down controller saves nowhere";
    // The 9 must not reach the options object either, which keeps the 5 from before.
    EXPECT_EQ(options->type, 5);
}

} // namespace
