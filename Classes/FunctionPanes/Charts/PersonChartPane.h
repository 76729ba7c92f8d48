#pragma once

#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

#include <QImage>
#include <QString>

// What the person chart panes answer alike, from the constants of each pane
// (Pane): PaneName (also its Handoff identifier and usage key),
// GeneratorName, NameKey (table "FunctionPaneNames"), IconName,
// OptionsNibName and OptionsPresenterName. A pane derives from
// PersonChartPane<itself> and adds only what its chart does differently.
template <class Pane>
class PersonChartPane : public BasePersonSelectDiagramFunctionPaneController {
public:
    using BasePersonSelectDiagramFunctionPaneController::BasePersonSelectDiagramFunctionPaneController;

    static QString displayNameOfChart() { return Platform::localizedString(Pane::NameKey, QStringLiteral("FunctionPaneNames")); }
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        return displayNameWithChartName(displayNameOfChart(), description);
    }
    static QImage displayIconWithDescription(FunctionPaneDescription*) { return Platform::Images::imageNamed(Pane::IconName); }
    static QString handoffFunctionPaneIdentifier() { return Pane::PaneName; }

    const DiagramGeneratorClass* generatorClass() const override
    {
        return BaseDiagramGenerator::generatorClassNamed(Pane::GeneratorName);
    }
    QString optionsNibName() const override { return Pane::OptionsNibName; }
    const OptionsPresenterClass* optionsPresenterClass() const override
    {
        return diagramOptionsPresenterClassNamed(Pane::OptionsPresenterName);
    }
    void pathPaneContainerControllerDidFinishAddingPane() override
    {
        BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
        VelmoraStats::sharedStats()->incrementCounterForStatsKey(Pane::PaneName);
    }
};
