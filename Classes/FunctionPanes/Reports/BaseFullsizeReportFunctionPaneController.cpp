/*
 * Fills a pane with one report view container and starts the first report once the pane has been
 * added. The container is made during construction and then held by a guarded pointer, which
 * reportView() goes through. The destructor takes the same way to the view to give up its role as
 * delegate.
 */
#include "Classes/FunctionPanes/Reports/BaseFullsizeReportFunctionPaneController.h"

#include "Classes/FunctionPanes/Reports/ReportView.h"

BaseFullsizeReportFunctionPaneController::BaseFullsizeReportFunctionPaneController(FunctionPaneDescription* description,
                                                                                 QObject* parent)
    : BaseReportFunctionPaneController(description, parent)
{
    createContentView();
}

BaseFullsizeReportFunctionPaneController::~BaseFullsizeReportFunctionPaneController()
{
    // The base's destructor can no longer reach the view through reportView().
    if (ReportView* view = reportView(); view && view->reportViewDelegate() == this) view->setReportViewDelegate(nullptr);
}

void BaseFullsizeReportFunctionPaneController::createContentView()
{
    // Repeated calls keep the first container, so the view and the guarded pointer to it stay a
    // pair.
    if (contentView()) return;
    auto* container = new ReportViewContainerView(QRectF(0, 0, 500, 500));
    container->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    reportViewContainerView_ = container;
    setContentView(container);
}

ReportView* BaseFullsizeReportFunctionPaneController::reportView() const
{
    return reportViewContainerView_ ? reportViewContainerView_->reportView() : nullptr;
}

void BaseFullsizeReportFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseReportFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    startRebuild();
}
