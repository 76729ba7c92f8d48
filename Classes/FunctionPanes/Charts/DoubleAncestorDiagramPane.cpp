/*
 * Supplies a chart pane's localized name, icon and generator class, and bumps a statistics counter
 * once the pane has been added.
 */
#include "Classes/FunctionPanes/Charts/DoubleAncestorDiagramPane.h"

#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString DoubleAncestorDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_DoubleAncestorDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

// The description is ignored, so every caller gets the same icon.
QImage DoubleAncestorDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("DoubleAncestorDiagramMaskIcon"));
}

const DiagramGeneratorClass* DoubleAncestorDiagramPane::generatorClass() const
{
    // Looked up by string, so a mistyped GeneratorName would still compile.
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

void DoubleAncestorDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // PaneName is the stats key, so changing its text would count under a different key.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}
