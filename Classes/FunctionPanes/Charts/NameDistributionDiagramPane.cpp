/*
 * Gives a full-size chart pane its name, icon and generator, and leaves the rest to the base
 * class, whose configured generator it completes with the managed object context.
 */
#include "Classes/FunctionPanes/Charts/NameDistributionDiagramPane.h"

#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString NameDistributionDiagramPane::displayNameWithDescription(FunctionPaneDescription*)
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_NameDistributionDiagramPaneName"),
                                     QStringLiteral("FunctionPaneNames"));
}

QImage NameDistributionDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("NameDistributionDiagramMaskIcon"));
}

const DiagramGeneratorClass* NameDistributionDiagramPane::generatorClass() const
{
    // The generator is found by its name string, so GeneratorName must match the name it is known
    // by there.
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

BaseDiagramGenerator* NameDistributionDiagramPane::configuredDiagramGenerator()
{
    BaseDiagramGenerator* generator = BaseFullsizeDiagramFunctionPaneController::configuredDiagramGenerator();
    // The base class may return no generator; that null is passed on to the caller.
    if (generator) generator->setContext(managedObjectContext());
    return generator;
}

void NameDistributionDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFullsizeDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // Counted after the base class has finished, under PaneName, so renaming that constant would
    // start a separate count.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}
