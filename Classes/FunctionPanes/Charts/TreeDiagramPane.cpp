#include "Classes/FunctionPanes/Charts/TreeDiagramPane.h"

#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/TreeDiagramBox.h"
#include "OrvantaCore/Charts/TreeDiagramBranchLinkNumberBadge.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString TreeDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_TreeDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QImage TreeDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("TreeDiagramMaskIcon"));
}

const DiagramGeneratorClass* TreeDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

void TreeDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}

void TreeDiagramPane::diagramObjectHasBeenClicked(BaseDiagramObject* object)
{
    BasePersonSelectDiagramFunctionPaneController::diagramObjectHasBeenClicked(object);
    auto* badge = dynamic_cast<TreeDiagramBranchLinkNumberBadge*>(object);
    if (!badge) return;
    if (TreeDiagramBox* target = badge->nextBoxToFocus())
        if (DiagramView* view = diagramView()) view->focusOnDiagramObject(target);
}

void TreeDiagramPane::mouseHasEnteredDiagramObject(BaseDiagramObject* object)
{
    BasePersonSelectDiagramFunctionPaneController::mouseHasEnteredDiagramObject(object);
    setBadgesZPositionOfBox(object, liftedBadgeZPosition);
}

void TreeDiagramPane::mouseHasExitedDiagramObject(BaseDiagramObject* object)
{
    BasePersonSelectDiagramFunctionPaneController::mouseHasExitedDiagramObject(object);
    setBadgesZPositionOfBox(object, badgeZPosition);
}

void TreeDiagramPane::setBadgesZPositionOfBox(BaseDiagramObject* object, double z)
{
    auto* box = dynamic_cast<TreeDiagramBox*>(object);
    if (!box) return;
    // One above the hovered box, which the base lifts to 1000.
    for (TreeDiagramBranchLinkNumberBadge* badge : box->separateBranchesLinkNumberBadges())
        if (BaseDiagramObjectLayer* layer = badge->layerForZoomFactor(0)) layer->setZPosition(z);
}
