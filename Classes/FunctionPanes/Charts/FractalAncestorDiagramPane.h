#pragma once

#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"

#include <QImage>
#include <QString>

// The ancestors of the chosen person as an H-tree. Its generator is "FractalAncestorDiagramGenerator"; the pane counts its use once added.
class FractalAncestorDiagramPane : public BasePersonSelectDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("FractalAncestorDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("FractalAncestorDiagramGenerator");

    using BasePersonSelectDiagramFunctionPaneController::BasePersonSelectDiagramFunctionPaneController;

    static QString displayNameOfChart();
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        return displayNameWithChartName(displayNameOfChart(), description);
    }
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QString handoffFunctionPaneIdentifier() { return PaneName; }

    const DiagramGeneratorClass* generatorClass() const override;
    QString optionsNibName() const override { return DiagramOptionsNibs::FractalAncestor; }
    const OptionsPresenterClass* optionsPresenterClass() const override { return diagramOptionsPresenterClassNamed(DiagramOptionsPresenterWithEventSelectionName); }
    void pathPaneContainerControllerDidFinishAddingPane() override;
};
