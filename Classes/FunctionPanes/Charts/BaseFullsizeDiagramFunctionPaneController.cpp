/*
 * Puts one resizable chart view into the pane's content view, with the pane as its delegate and
 * source of the objects container. The constructor creates the views, the chart itself waits for
 * the rebuild after the pane is added, and the destructor cuts the links again.
 */
#include "Classes/FunctionPanes/Charts/BaseFullsizeDiagramFunctionPaneController.h"

#include "Platform/UI/View.h"

BaseFullsizeDiagramFunctionPaneController::BaseFullsizeDiagramFunctionPaneController(FunctionPaneDescription* description,
                                                                                     QObject* parent)
    : BaseDiagramFunctionPaneController(description, parent)
{
    // Inside a constructor this virtual call runs this class's version, not a subclass's override.
    createContentView();
}

BaseFullsizeDiagramFunctionPaneController::~BaseFullsizeDiagramFunctionPaneController()
{
    if (DiagramView* view = diagramView_.data()) {
        // The delegate is cleared only if it is still this pane.
        if (view->delegate() == this) view->setDelegate(nullptr);
        view->setObjectsContainer(nullptr);
    }
}

void BaseFullsizeDiagramFunctionPaneController::createContentView()
{
    if (contentView()) return;
    auto* content = new Platform::View(QRectF(0, 0, 400, 400));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setAutoresizesSubviews(true);
    DiagramView* view = newDiagramView(QRectF(0, 0, 400, 400));
    view->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->addSubview(view);
    view->setDelegate(this);
    view->setObjectsContainer(objectsContainer());
    diagramView_ = view;
    setContentView(content);
}

void BaseFullsizeDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    rebuild();
}
