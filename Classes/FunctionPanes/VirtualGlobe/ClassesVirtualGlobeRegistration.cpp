/*
 * Enters the folder's pane classes and two sub-view controllers in the shared class registry and
 * then registers the controllers' nibs.
 */
#include "Classes/FunctionPanes/VirtualGlobe/ClassesVirtualGlobeRegistration.h"

#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_MainViewController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_Navigation.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesVirtualGlobeClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // The base class is passed as text, so the compiler does not notice a misspelling here.
    const QString subView = QStringLiteral("BaseFunctionPaneContainerSubViewController");
    VirtualTreeDiagramPane::registerClasses(registry);
    VirtualGlobePane::registerClasses(registry);
    // Each controller type is wrapped in a class-object template and registered under its own
    // SubViewName, so the type and the name in a call must belong together.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<VirtualTreeDiagramPane_MainViewController>>(
        VirtualTreeDiagramPane_MainViewController::SubViewName, subView);
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<VirtualTreeDiagramPane_Navigation>>(
        VirtualTreeDiagramPane_Navigation::SubViewName, subView);
    VirtualTreeDiagramPane_MainViewController::registerNib();
    VirtualTreeDiagramPane_Navigation::registerNib();
}
