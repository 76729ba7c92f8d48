#pragma once

#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"

#include <QImage>
#include <QString>

// The ancestor chart of the chosen person. Its generator is "AncestorDiagramGenerator"; the pane counts its use once added.
class AncestorDiagramPane : public BasePersonSelectDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("AncestorDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("AncestorDiagramGenerator");

    using BasePersonSelectDiagramFunctionPaneController::BasePersonSelectDiagramFunctionPaneController;

    static QString displayNameOfChart();
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        return displayNameWithChartName(displayNameOfChart(), description);
    }
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QString handoffFunctionPaneIdentifier() { return PaneName; }

    const DiagramGeneratorClass* generatorClass() const override;
    QString optionsNibName() const override { return DiagramOptionsNibs::Ancestor; }
    const OptionsPresenterClass* optionsPresenterClass() const override { return diagramOptionsPresenterClassNamed(DiagramOptionsPresenterWithEventSelectionName); }
    void pathPaneContainerControllerDidFinishAddingPane() override;
};
