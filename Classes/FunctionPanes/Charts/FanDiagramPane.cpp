/*
 * Supplies the fan chart's pane with its localized title, its icon and its generator class, which
 * is looked up by name, and counts the pane in the statistics once it has been added.
 */
#include "Classes/FunctionPanes/Charts/FanDiagramPane.h"

#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString FanDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_FanDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QImage FanDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("FanDiagramMaskIcon"));
}

const DiagramGeneratorClass* FanDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

void FanDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // PaneName doubles as the counter's key, so renaming it changes which counter rises.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}
