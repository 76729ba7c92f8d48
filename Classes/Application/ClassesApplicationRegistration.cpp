#include "Classes/Application/ClassesApplicationRegistration.h"

#include "Classes/Application/BackupManagerSheet.h"
#include "Classes/Application/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/Application/BaseFunctionPaneController.h"
#include "Classes/Application/BaseOptionsFunctionPaneController.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/NibLoadingPaneController.h"
#include "Classes/Application/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/Application/PathPaneBackgroundView.h"
#include "Classes/Application/PathPaneContainerController.h"
#include "Classes/Application/PathPaneDeferedWindowController.h"
#include "Classes/Application/PreferencePaneNibs.h"
#include "Classes/Application/PreferencePaneNibs2.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Application/VLPreferenceWindowController.h"
#include "Classes/Application/iCloudConflictsSheet.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesApplicationClasses()
{
    // After the model's classes: the key is added to their class objects.
    ObjectEditFunctionPaneDescriptions::registerObjectEditFunctionPaneDescriptions();
    registerPaneControllerClasses(Platform::ClassRegistry::shared());
    registerBaseFunctionPaneControllerClass(Platform::ClassRegistry::shared());
    registerOptionsPaneClasses(Platform::ClassRegistry::shared());
    Platform::ClassRegistry::shared().registerClass<PreferenceSavingPaneControllerClassOf<PathPaneContainerController>>(
        QStringLiteral("PathPaneContainerController"), QStringLiteral("NibLoadingPaneController"));
    PathPaneContainerController::registerNib();
    // The path bar asks the pane classes whether they go back and forward.
    installPathBarBackForwardLookup();
    Platform::ClassRegistry::shared().registerClass<Platform::QObjectClass<PathPaneBackgroundView>>(
        QStringLiteral("PathPaneBackgroundView"), QStringLiteral("NSView"));
    // Sub-views of multi-view panes, made by name by their container views.
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<BaseFunctionPaneContainerSubViewController>>(
        QStringLiteral("BaseFunctionPaneContainerSubViewController"), QStringLiteral("PreferenceSavingPaneController"));
    registry.registerClass<
        BaseFunctionPaneContainerSubViewControllerClassOf<BaseFunctionPaneContainerSubViewSwitchableContentController>>(
        QStringLiteral("BaseFunctionPaneContainerSubViewSwitchableContentController"),
        QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    registry.ensureClass(QStringLiteral("BaseSwitchableContentView"), QStringLiteral("NibLoadingView"));
    BaseFunctionPaneContainerSubViewSwitchableContentController::registerNib();
    // The document's window, pane windows and the start-up window.
    MainWindow::registerDocumentNib();
    PathPaneDeferedWindowController::registerNib();
    StartupWindowController::registerNib();
    BackupManagerSheet::registerNib();
    iCloudConflictsSheet::registerNib();
    // The preferences window makes its panes by class name.
    VLPreferenceWindowController::registerPreferencePaneClasses();
    registerPreferencePane2Classes();
    registerPreferencePaneNibs();
    registerPreferencePaneNibs2();
}
