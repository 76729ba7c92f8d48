#include "OrvantaCore/Services/VLAds.h"

VLAds* VLAds::sharedVLAds()
{
    static VLAds* ads = new VLAds; // lives as long as the application
    return ads;
}

bool VLAds::checkAndShowAdsWithDelegate(QObject* delegate)
{
    Q_UNUSED(delegate);
    return false;
}
