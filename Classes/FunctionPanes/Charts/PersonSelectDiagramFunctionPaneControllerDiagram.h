#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"

#include <QPointer>

class DiagramView;

// The chart sub-view of a person chart pane: a content view holding the
// pane's chart view, both following the sub-view's size. It cannot be closed
// and shows no header tab.
class PersonSelectDiagramFunctionPaneControllerDiagram : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("PersonSelectDiagramFunctionPaneControllerDiagram");

    explicit PersonSelectDiagramFunctionPaneControllerDiagram(QObject* parent = nullptr);
    ~PersonSelectDiagramFunctionPaneControllerDiagram() override;

    // Makes the content view and the chart view (of the hosting pane's
    // kind), then builds the sub-view around them.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    // "minFrameSize" {200, 200}; the rest as every sub-view.
    static QVariant classDefaultValueForKey(const QString& key);
    static QString subViewDisplayNameForClass() { return QString(); }
    static bool canBeClosed() { return false; }
    qint64 backgroundMode() const override { return 0; }
    bool showHeaderTab() const override { return false; }

    DiagramView* diagramView() const { return diagramView_.data(); }

private:
    QPointer<DiagramView> diagramView_;
};
