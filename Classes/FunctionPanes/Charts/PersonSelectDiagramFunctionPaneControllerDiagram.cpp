/*
 * Puts a chart view inside a resizable content view and connects it to the pane that hosts the
 * sub-view. The hosting pane, reached through the container view, decides the kind of chart view
 * and becomes its delegate and its source of objects. The sub-view keeps only a guarded pointer to
 * the chart view, so that it can cut those links again when it is destroyed.
 */
#include "Classes/FunctionPanes/Charts/PersonSelectDiagramFunctionPaneControllerDiagram.h"

#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Platform/UI/View.h"

PersonSelectDiagramFunctionPaneControllerDiagram::PersonSelectDiagramFunctionPaneControllerDiagram(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

PersonSelectDiagramFunctionPaneControllerDiagram::~PersonSelectDiagramFunctionPaneControllerDiagram()
{
    // The chart view may already be gone together with its content view, in which case the guarded
    // pointer is null. A view that is still alive must not go on using the pane's pointers.
    if (DiagramView* view = diagramView_.data()) {
        view->setDelegate(nullptr);
        view->setObjectsContainer(nullptr);
    }
}

void PersonSelectDiagramFunctionPaneControllerDiagram::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    auto* content = new Platform::View(QRectF(0, 0, 100, 100));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setAutoresizesSubviews(true);
    auto* pane = containerView ? qobject_cast<BaseDiagramFunctionPaneController*>(containerView->functionPaneController()) : nullptr;
    // Without a diagram pane as host a plain DiagramView is made, and it gets neither delegate nor
    // objects here.
    DiagramView* view = pane ? pane->newDiagramView(QRectF(0, 0, 100, 100)) : new DiagramView(QRectF(0, 0, 100, 100));
    view->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->addSubview(view);
    if (pane) {
        view->setDelegate(pane);
        view->setObjectsContainer(pane->objectsContainer());
    }
    diagramView_ = view;
    setContentView(content);
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
}

QVariant PersonSelectDiagramFunctionPaneControllerDiagram::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(200, 200));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}
