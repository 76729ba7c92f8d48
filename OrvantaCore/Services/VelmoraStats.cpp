/*
 * Keeps named counters and running averages as two maps in the user defaults, so the object itself
 * holds just the delegate and a flag. Both recording methods check the permission first, then read
 * the whole map, change one entry and write the map back. The query methods read the same maps and
 * do not check the permission.
 */
#include "OrvantaCore/Services/VelmoraStats.h"

#include "Platform/Base/UserDefaults.h"

VelmoraStats* VelmoraStats::sharedStats()
{
    static VelmoraStats* stats = new VelmoraStats; // lives as long as the application
    return stats;
}

void VelmoraStats::initWithDelegate(QObject* delegate, bool useAutomaticUserQuests)
{
    delegate_ = delegate;
    useAutomaticUserQuests_ = useAutomaticUserQuests;
}

bool VelmoraStats::collectingStatsAllowed() const
{
    return Platform::UserDefaults::standardUserDefaults()->boolForKey(VelmoraStats_CollectingStatsAllowedKey);
}

// Refusing also removes both maps, so totals start again from zero if collecting is allowed later.
void VelmoraStats::setCollectingStatsAllowed(bool allowed)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    defaults->setBool(allowed, VelmoraStats_CollectingStatsAllowedKey);
    if (!allowed) {
        defaults->removeObjectForKey(VelmoraStats_CountersKey);
        defaults->removeObjectForKey(VelmoraStats_AveragesKey);
    }
}

void VelmoraStats::incrementCounterForStatsKey(const QString& key)
{
    if (key.isEmpty() || !collectingStatsAllowed()) return;
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    QVariantMap counters = defaults->dictionaryForKey(VelmoraStats_CountersKey);
    // A key not seen before reads as 0, so its first call stores 1.
    counters.insert(key, counters.value(key).toLongLong() + 1);
    defaults->setObject(counters, VelmoraStats_CountersKey);
}

void VelmoraStats::addAverageStatisticValue(double value, const QString& key)
{
    // A single NaN or infinity would spoil the stored sum for good, so such values are dropped.
    if (key.isEmpty() || !qIsFinite(value) || !collectingStatsAllowed()) return;
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    QVariantMap averages = defaults->dictionaryForKey(VelmoraStats_AveragesKey);
    QVariantMap entry = averages.value(key).toMap();
    // Stores sum and count instead of the average: adding 4 and then 6 gives 10 and 2, read back
    // as 5.
    entry.insert(QStringLiteral("sum"), entry.value(QStringLiteral("sum")).toDouble() + value);
    entry.insert(QStringLiteral("count"), entry.value(QStringLiteral("count")).toLongLong() + 1);
    averages.insert(key, entry);
    defaults->setObject(averages, VelmoraStats_AveragesKey);
}

qint64 VelmoraStats::counterForStatsKey(const QString& key) const
{
    return Platform::UserDefaults::standardUserDefaults()->dictionaryForKey(VelmoraStats_CountersKey).value(key).toLongLong();
}

double VelmoraStats::averageForStatsKey(const QString& key) const
{
    const QVariantMap entry =
        Platform::UserDefaults::standardUserDefaults()->dictionaryForKey(VelmoraStats_AveragesKey).value(key).toMap();
    const qint64 count = entry.value(QStringLiteral("count")).toLongLong();
    return count > 0 ? entry.value(QStringLiteral("sum")).toDouble() / double(count) : 0.0;
}

qint64 VelmoraStats::averageSampleCountForStatsKey(const QString& key) const
{
    return Platform::UserDefaults::standardUserDefaults()
        ->dictionaryForKey(VelmoraStats_AveragesKey).value(key).toMap().value(QStringLiteral("count")).toLongLong();
}

void VelmoraStats::appWillTerminate()
{
    // Comes before synchronize so that values the delegate records now are written too. A delegate
    // of another type fails the cast and is skipped.
    if (collectingStatsAllowed())
        if (auto* d = dynamic_cast<VelmoraStatsDelegateProtocol*>(delegate_.data()))
            d->updateStatisticValuesBeforeFinishedForStats(this);
    Platform::UserDefaults::standardUserDefaults()->synchronize();
}
