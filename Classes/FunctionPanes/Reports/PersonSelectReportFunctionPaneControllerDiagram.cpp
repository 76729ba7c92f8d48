#include "Classes/FunctionPanes/Reports/PersonSelectReportFunctionPaneControllerDiagram.h"

#include "Classes/FunctionPanes/Reports/ReportView.h"
#include "Platform/UI/View.h"

PersonSelectReportFunctionPaneControllerDiagram::PersonSelectReportFunctionPaneControllerDiagram(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

PersonSelectReportFunctionPaneControllerDiagram::~PersonSelectReportFunctionPaneControllerDiagram()
{
    // The view may outlive this controller in its widget tree; once the
    // pane can no longer reach it, it must not call the pane.
    if (ReportView* view = reportView()) view->setReportViewDelegate(nullptr);
}

void PersonSelectReportFunctionPaneControllerDiagram::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    // Set before the base builds the wrapper around the content view.
    const QRectF frame = contentView() ? contentView()->bounds() : QRectF();
    auto* container = new ReportViewContainerView(frame);
    container->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    reportViewContainerView_ = container;
    setContentView(container);
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
}

QVariant PersonSelectReportFunctionPaneControllerDiagram::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(200, 200));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

ReportView* PersonSelectReportFunctionPaneControllerDiagram::reportView() const
{
    return reportViewContainerView_ ? reportViewContainerView_->reportView() : nullptr;
}
