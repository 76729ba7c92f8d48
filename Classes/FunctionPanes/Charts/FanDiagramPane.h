#pragma once

#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"

#include <QImage>
#include <QString>

// The ancestors of the chosen person as a fan. Its generator is "FanDiagramGenerator"; the pane counts its use once added.
class FanDiagramPane : public BasePersonSelectDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("FanDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("FanDiagramGenerator");

    using BasePersonSelectDiagramFunctionPaneController::BasePersonSelectDiagramFunctionPaneController;

    static QString displayNameOfChart();
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        return displayNameWithChartName(displayNameOfChart(), description);
    }
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QString handoffFunctionPaneIdentifier() { return PaneName; }

    const DiagramGeneratorClass* generatorClass() const override;
    QString optionsNibName() const override { return DiagramOptionsNibs::Fan; }
    const OptionsPresenterClass* optionsPresenterClass() const override { return diagramOptionsPresenterClassNamed(DiagramOptionsPresenterName); }
    void pathPaneContainerControllerDidFinishAddingPane() override;
};
