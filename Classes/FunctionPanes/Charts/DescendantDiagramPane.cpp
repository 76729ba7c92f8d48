/*
 * Supplies what sets the descendant chart pane apart, namely its localized name, icon and
 * generator class, and counts its use once the pane has been added.
 */
#include "Classes/FunctionPanes/Charts/DescendantDiagramPane.h"

#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString DescendantDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_DescendantDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QImage DescendantDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("DescendantDiagramMaskIcon"));
}

// Finds the generator by its name, so GeneratorName must match the name the generator class goes
// by.
const DiagramGeneratorClass* DescendantDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

void DescendantDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}
