#pragma once

#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"

#include <QImage>
#include <QString>

// The chosen person's ancestors above and descendants below. Its generator is "HourglassDiagramGenerator"; the pane counts its use once added.
class HourglassDiagramPane : public BasePersonSelectDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("HourglassDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("HourglassDiagramGenerator");

    using BasePersonSelectDiagramFunctionPaneController::BasePersonSelectDiagramFunctionPaneController;

    static QString displayNameOfChart();
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        return displayNameWithChartName(displayNameOfChart(), description);
    }
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QString handoffFunctionPaneIdentifier() { return PaneName; }

    const DiagramGeneratorClass* generatorClass() const override;
    QString optionsNibName() const override { return DiagramOptionsNibs::Hourglass; }
    const OptionsPresenterClass* optionsPresenterClass() const override { return diagramOptionsPresenterClassNamed(DiagramOptionsPresenterWithEventSelectionName); }
    void pathPaneContainerControllerDidFinishAddingPane() override;
};
