/*
 * Provides the title, icon and generator class of the hourglass chart's pane, and adds one to the
 * pane's usage counter after the base class has dealt with its being added.
 */
#include "Classes/FunctionPanes/Charts/HourglassDiagramPane.h"

#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString HourglassDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_HourglassDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

// The description is not used: the icon is the same whatever is passed, null included.
QImage HourglassDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("HourglassDiagramMaskIcon"));
}

const DiagramGeneratorClass* HourglassDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

void HourglassDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}
