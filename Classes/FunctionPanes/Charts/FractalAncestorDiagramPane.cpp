/*
 * Describes the H-tree chart to the pane framework through a title from the FunctionPaneNames
 * table, a mask icon and a generator class found by name, and raises a usage counter when its pane
 * has been added.
 */
#include "Classes/FunctionPanes/Charts/FractalAncestorDiagramPane.h"

#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString FractalAncestorDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_FractalAncestorDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QImage FractalAncestorDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("FractalAncestorDiagramMaskIcon"));
}

const DiagramGeneratorClass* FractalAncestorDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

void FractalAncestorDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    // The base class finishes its own handling first; the counter rises after it.
    BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}
