#pragma once

#include <QObject>
#include <QString>

class VLAds;

// What the application tells the ads service about itself. All optional.
class VLAdsDelegateProtocol {
public:
    virtual ~VLAdsDelegateProtocol() = default;
    virtual QString applicationIdentifierForAds(VLAds* ads) { Q_UNUSED(ads); return {}; }
    virtual QString applicationVersionForAds(VLAds* ads) { Q_UNUSED(ads); return {}; }
    virtual QString applicationLanguageIdentifierForAds(VLAds* ads) { Q_UNUSED(ads); return {}; }
};

// The maker's announcements service. This build shows no ads and contacts
// no server: checking does nothing visible.
class VLAds : public QObject {
public:
    static VLAds* sharedVLAds();
    // Shows nothing; returns false (no ad was shown).
    bool checkAndShowAdsWithDelegate(QObject* delegate);

private:
    VLAds() = default;
};
