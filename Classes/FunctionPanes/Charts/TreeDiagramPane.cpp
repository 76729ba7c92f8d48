/*
 * Answers clicks and pointer moves on the objects of a tree chart, each time after the base class
 * has handled them. A click on a number badge focuses the box it leads to. Entering and leaving a
 * box raise and lower its badges through one helper, setBadgesZPositionOfBox.
 */
#include "Classes/FunctionPanes/Charts/TreeDiagramPane.h"

#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/TreeDiagramBox.h"
#include "OrvantaCore/Charts/TreeDiagramBranchLinkNumberBadge.h"

void TreeDiagramPane::diagramObjectHasBeenClicked(BaseDiagramObject* object)
{
    BasePersonSelectDiagramFunctionPaneController::diagramObjectHasBeenClicked(object);
    auto* badge = dynamic_cast<TreeDiagramBranchLinkNumberBadge*>(object);
    if (!badge) return;
    // A badge with no next box, or a pane with no view, leaves the click to the base's handling
    // alone.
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
    // Enter and exit arrive for other chart objects too; whatever is not a box is ignored. A badge
    // without a layer for factor 0 is skipped.
    auto* box = dynamic_cast<TreeDiagramBox*>(object);
    if (!box) return;
    // One above the hovered box, which the base lifts to 1000.
    for (TreeDiagramBranchLinkNumberBadge* badge : box->separateBranchesLinkNumberBadges())
        if (BaseDiagramObjectLayer* layer = badge->layerForZoomFactor(0)) layer->setZPosition(z);
}
