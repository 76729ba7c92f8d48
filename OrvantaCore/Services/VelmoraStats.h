#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QWidget;
class VelmoraStats;

// Answered by the application's document controller. All optional.
class VelmoraStatsDelegateProtocol {
public:
    virtual ~VelmoraStatsDelegateProtocol() = default;
    virtual bool isUserQuestAllowedNow() { return false; }
    virtual QWidget* windowForUserQuestAlert() { return nullptr; }
    virtual void updateStatisticValuesBeforeFinishedForStats(VelmoraStats* stats) { Q_UNUSED(stats); }
};

// Settings of the usage statistics.
inline const QString VelmoraStats_CollectingStatsAllowedKey = QStringLiteral("VelmoraStats_CollectingStatsAllowed");
inline const QString VelmoraStats_CountersKey = QStringLiteral("VelmoraStats_Counters");
inline const QString VelmoraStats_AveragesKey = QStringLiteral("VelmoraStats_Averages");

// Usage statistics, kept on this computer only and never sent anywhere.
// Collecting is opt-in and off by default; while off nothing is kept, and
// switching it off forgets what was kept. Counters and averages live in the
// settings: counters as {key: count}, averages as {key: {"sum", "count"}}.
class VelmoraStats : public QObject {
public:
    static VelmoraStats* sharedStats();

    // At launch: the delegate (a QObject deriving from
    // VelmoraStatsDelegateProtocol; not owned). No user quests are shown: the
    // flag is kept for the callers only.
    void initWithDelegate(QObject* delegate, bool useAutomaticUserQuests);
    QObject* delegate() const { return delegate_; }
    bool usesAutomaticUserQuests() const { return useAutomaticUserQuests_; }

    void incrementCounterForStatsKey(const QString& key);
    void addAverageStatisticValue(double value, const QString& key);
    // At termination: lets the delegate add its last values, then writes the settings.
    void appWillTerminate();

    void setCollectingStatsAllowed(bool allowed);
    bool collectingStatsAllowed() const;

    qint64 counterForStatsKey(const QString& key) const;
    // The average of the values added; 0 when none.
    double averageForStatsKey(const QString& key) const;
    qint64 averageSampleCountForStatsKey(const QString& key) const;

private:
    VelmoraStats() = default;
    QPointer<QObject> delegate_;
    bool useAutomaticUserQuests_ = false;
};
