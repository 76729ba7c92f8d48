/*
 * Watches the person colour settings for as long as the pane lives and clears the shared colour
 * cache whenever one changes. resetColors therefore only writes the settings; the observers
 * registered in the constructor do the rest.
 */
#include "Classes/Application/PreferencePaneColors.h"

#include "Classes/Application/MyDocumentController.h"
#include "OrvantaCore/Drawing/CommonColorsHelper.h"

PreferencePaneColors::PreferencePaneColors(QObject* parent)
    : VLPreferencePane(parent)
    , observedDefaults_(Platform::UserDefaults::standardUserDefaults())
{
    for (const QString& key : observedColorKeys()) {
        observations_ << observedDefaults_->addObserver(
            this, key, Platform::KeyValueObservingOptionNew,
            [](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                // Views draw with the new colour the next time they draw.
                CommonColorsHelper::resetColorCache();
            });
    }
}

PreferencePaneColors::~PreferencePaneColors()
{
    // The tokens belong to the defaults object they were registered with, so they are removed from
    // the stored one, not from whatever standardUserDefaults() returns now.
    for (quint64 token : observations_) observedDefaults_->removeObserver(token);
}

QStringList PreferencePaneColors::observedColorKeys()
{
    return {QStringLiteral("manColor"), QStringLiteral("womanColor"), QStringLiteral("childColor")};
}

void PreferencePaneColors::resetColors(QObject*)
{
    MyDocumentController::setStandardUserDefaultColors(true);
}

#include "moc_PreferencePaneColors.cpp"
