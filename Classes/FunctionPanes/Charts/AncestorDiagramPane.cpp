/*
 * Supplies the ancestor chart's localized name, icon and generator class, and counts each pane of
 * this kind once it has been added.
 */
#include "Classes/FunctionPanes/Charts/AncestorDiagramPane.h"

#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString AncestorDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_AncestorDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QImage AncestorDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("AncestorDiagramMaskIcon"));
}

const DiagramGeneratorClass* AncestorDiagramPane::generatorClass() const
{
    // Looked up by name, so GeneratorName must match the name the generator class goes by.
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

void AncestorDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // PaneName doubles as the statistics key.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}
