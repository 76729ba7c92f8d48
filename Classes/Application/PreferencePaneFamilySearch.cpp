/*
 * Links one check box to the enabled state of a sidebar function: update() reads that state into
 * the box, and the box's action writes it back.
 */
#include "Classes/Application/PreferencePaneFamilySearch.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Platform/Base/NotificationCenter.h"

PreferencePaneFamilySearch::PreferencePaneFamilySearch(QObject* parent) : VLPreferencePane(parent) {}

PreferencePaneFamilySearch::~PreferencePaneFamilySearch() = default;

void PreferencePaneFamilySearch::loadNib()
{
    VLPreferencePane::loadNib();
    update();
}

void PreferencePaneFamilySearch::update()
{
    if (enableFamilySearchIntegrationButton_)
        enableFamilySearchIntegrationButton_->setChecked(
            !MainWindowFunctionsList::isFunctionWithIdentifierDisabled(FunctionIdentifier));
}

void PreferencePaneFamilySearch::disableFamilySearchIntegration(QObject*)
{
    if (!enableFamilySearchIntegrationButton_) return;
    // The action serves both directions, despite its name: the box's current state decides.
    const bool enabled = enableFamilySearchIntegrationButton_->isChecked();
    MainWindowFunctionsList::setIsFunctionEnabled(enabled, FunctionIdentifier);
    // Posted only on switching off, and after the state is stored, so receivers already find the
    // function disabled.
    if (!enabled) Platform::NotificationCenter::defaultCenter().postNotificationName(DidDisableFamilySearchNotification);
}

#include "moc_PreferencePaneFamilySearch.cpp"
