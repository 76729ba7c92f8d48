#pragma once

#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <memory>

// Shows pane as the path's container shows one: a new window (kept in
// window) holding a scroll view whose document view is the pane's container
// view, which makes the sub-views once it is in the window. Answers the
// container view; the window owns it.
inline FunctionPaneContainerView* showPaneInWindow(BaseFunctionPaneController* pane, std::unique_ptr<Platform::Window>& window,
                                                   const QSizeF& size, const QRectF& containerFrame = QRectF(),
                                                   bool containerResizes = true)
{
    window = std::make_unique<Platform::Window>(size);
    auto* content = new Platform::View(QRectF(QPointF(), size));
    window->setContentView(content);
    auto* scrollView = new LayerAwareScrollView(QRectF(QPointF(), size));
    content->addSubview(scrollView);
    auto* container = new FunctionPaneContainerView(containerFrame.isNull() ? QRectF(QPointF(), size) : containerFrame);
    if (containerResizes) container->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    container->setFunctionPaneController(pane);
    scrollView->setDocumentView(container);
    window->makeKeyAndOrderFront();
    return container;
}
