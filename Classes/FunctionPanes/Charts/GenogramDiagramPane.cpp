/*
 * Gives the genogram's pane a localized title, an icon and a generator class, and records in the
 * shared statistics that the pane was added.
 */
#include "Classes/FunctionPanes/Charts/GenogramDiagramPane.h"

#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString GenogramDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_GenogramDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QImage GenogramDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("GenogramDiagramMaskIcon"));
}

const DiagramGeneratorClass* GenogramDiagramPane::generatorClass() const
{
    // The class is looked up by name at each call, so GeneratorName must match the name the
    // generator goes by.
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

void GenogramDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}
