#pragma once

#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"

#include <QImage>
#include <QString>

// The whole family around the chosen person ("TreeDiagramGenerator"). Where a
// person is drawn twice, numbered badges on both boxes link the two ends: a
// click on a badge moves the view to the box at the other end, and pointing
// at a box lifts its badges above it (z 1001) until the pointer leaves (back
// to 20).
class TreeDiagramPane : public BasePersonSelectDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("TreeDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("TreeDiagramGenerator");
    static constexpr double liftedBadgeZPosition = 1001;
    static constexpr double badgeZPosition = 20;

    using BasePersonSelectDiagramFunctionPaneController::BasePersonSelectDiagramFunctionPaneController;

    static QString displayNameOfChart();
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        return displayNameWithChartName(displayNameOfChart(), description);
    }
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QString handoffFunctionPaneIdentifier() { return PaneName; }

    const DiagramGeneratorClass* generatorClass() const override;
    QString optionsNibName() const override { return DiagramOptionsNibs::Tree; }
    const OptionsPresenterClass* optionsPresenterClass() const override { return diagramOptionsPresenterClassNamed(DiagramOptionsPresenterWithEventSelectionName); }
    void pathPaneContainerControllerDidFinishAddingPane() override;

    void diagramObjectHasBeenClicked(BaseDiagramObject* object) override;
    void mouseHasEnteredDiagramObject(BaseDiagramObject* object) override;
    void mouseHasExitedDiagramObject(BaseDiagramObject* object) override;

private:
    void setBadgesZPositionOfBox(BaseDiagramObject* object, double z);
};
