#pragma once

#include "Classes/FunctionPanes/Charts/BaseFullsizeDiagramFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/TimelineDiagramView.h"

#include <QImage>
#include <QPointer>
#include <QString>


// The lives of the tree's persons on a grid of years
// ("TimelineDiagramGenerator"), in the pane's own chart view, which opens the
// history list for a clicked year. Size to fit fits the width only; zoom
// runs from 0.1 to 2.0. Scrolling closes the history list when it is the
// topmost floating widget.
class TimelineDiagramPane : public BaseFullsizeDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("TimelineDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("TimelineDiagramGenerator");

    explicit TimelineDiagramPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~TimelineDiagramPane() override;

    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QString handoffFunctionPaneIdentifier() { return PaneName; }

    DiagramView* diagramView() const override;
    TimelineDiagramView* timelineDiagramView() const { return view_.data(); }
    DiagramView* newDiagramView(const QRectF& frame) const override;
    const DiagramGeneratorClass* generatorClass() const override;
    BaseDiagramGenerator* configuredDiagramGenerator() override;
    int zoomFittingMode() const override { return 10; }
    float minimumZoomFactor() override { return 0.1f; }
    float maximumZoomFactor() override { return 2.0f; }
    void diagramViewDidScroll(DiagramView* view) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;

private:
    QPointer<TimelineDiagramView> view_;
};
