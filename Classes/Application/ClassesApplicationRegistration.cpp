#include "Classes/Application/ClassesApplicationRegistration.h"

#include "Classes/Application/BaseFunctionPaneController.h"
#include "Classes/Application/NibLoadingPaneController.h"
#include "Classes/Application/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/Application/PathPaneBackgroundView.h"
#include "Classes/Application/PathPaneContainerController.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesApplicationClasses()
{
    // After the model's classes: the key is added to their class objects.
    ObjectEditFunctionPaneDescriptions::registerObjectEditFunctionPaneDescriptions();
    registerPaneControllerClasses(Platform::ClassRegistry::shared());
    registerBaseFunctionPaneControllerClass(Platform::ClassRegistry::shared());
    Platform::ClassRegistry::shared().registerClass<PreferenceSavingPaneControllerClassOf<PathPaneContainerController>>(
        QStringLiteral("PathPaneContainerController"), QStringLiteral("NibLoadingPaneController"));
    PathPaneContainerController::registerNib();
    // The path bar asks the pane classes whether they go back and forward.
    installPathBarBackForwardLookup();
    Platform::ClassRegistry::shared().registerClass<Platform::QObjectClass<PathPaneBackgroundView>>(
        QStringLiteral("PathPaneBackgroundView"), QStringLiteral("NSView"));
}
