/*
 * Fills the shared class registry with the pane framework's classes, so that they can be looked up
 * and made by name. A single function does it in sequence: the edit-pane descriptions, the base
 * controllers, the path container with its nib and background view, and last the sub-view classes.
 * It relies on the model's classes being registered already.
 */
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/BaseOptionsFunctionPaneController.h"
#include "Classes/FunctionPanes/NibLoadingPaneController.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesFunctionPanesClasses()
{
    // After the model's classes: the key is added to their class objects.
    ObjectEditFunctionPaneDescriptions::registerObjectEditFunctionPaneDescriptions();
    registerPaneControllerClasses(Platform::ClassRegistry::shared());
    registerBaseFunctionPaneControllerClass(Platform::ClassRegistry::shared());
    registerOptionsPaneClasses(Platform::ClassRegistry::shared());
    // The first string is the name the class is found under, the second the name of its
    // superclass. The template argument ties the entry to the C++ class.
    Platform::ClassRegistry::shared().registerClass<PreferenceSavingPaneControllerClassOf<PathPaneContainerController>>(
        QStringLiteral("PathPaneContainerController"), QStringLiteral("NibLoadingPaneController"));
    PathPaneContainerController::registerNib();
    // The path bar asks the pane classes whether they go back and forward.
    installPathBarBackForwardLookup();
    Platform::ClassRegistry::shared().registerClass<Platform::QObjectClass<PathPaneBackgroundView>>(
        QStringLiteral("PathPaneBackgroundView"), QStringLiteral("NSView"));
    // Sub-views of multi-view panes, made by name by their container views.
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // Comes before the switchable-content class, which names this one as its superclass.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<BaseFunctionPaneContainerSubViewController>>(
        QStringLiteral("BaseFunctionPaneContainerSubViewController"), QStringLiteral("PreferenceSavingPaneController"));
    registry.registerClass<
        BaseFunctionPaneContainerSubViewControllerClassOf<BaseFunctionPaneContainerSubViewSwitchableContentController>>(
        QStringLiteral("BaseFunctionPaneContainerSubViewSwitchableContentController"),
        QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    // Only names are given here: unlike the entries above, this one ties no C++ class to the name.
    registry.ensureClass(QStringLiteral("BaseSwitchableContentView"), QStringLiteral("NibLoadingView"));
    BaseFunctionPaneContainerSubViewSwitchableContentController::registerNib();
}
