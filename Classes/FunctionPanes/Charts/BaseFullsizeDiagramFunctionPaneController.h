#pragma once

#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"

#include <QPointer>

// A chart of the whole tree filling the pane: the content view holds only
// the chart view. The chart is built once the pane has been added. Handoff
// carries nothing and is always taken (there is nothing to choose).
class BaseFullsizeDiagramFunctionPaneController : public BaseDiagramFunctionPaneController {
    Q_OBJECT
public:
    explicit BaseFullsizeDiagramFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseFullsizeDiagramFunctionPaneController() override;

    static bool supportsHandoff() { return true; }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap&, QObject*) { return true; }

    void createContentView() override;
    DiagramView* diagramView() const override { return diagramView_.data(); }
    void pathPaneContainerControllerDidFinishAddingPane() override;
    QVariantMap handoffUserInformation() const override { return QVariantMap(); }
    void updateWithHandoffUserInformation(const QVariantMap&) override {}

private:
    QPointer<DiagramView> diagramView_;
};
