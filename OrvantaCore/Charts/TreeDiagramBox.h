#pragma once

#include "OrvantaCore/Charts/DiagramPersonObject.h"

#include <QList>

class TreeDiagramBranchLinkNumberBadge;

// A person's box in the tree chart. Where the chart draws a person twice
// (a branch that continues elsewhere), each of the two boxes carries a
// numbered badge naming the other; the box keeps its badges so that a pane
// can lift them with the box when the pointer rests on it. The box is a
// person box in every other respect (its kind and archive are those of
// "diagramPersonObject").
class TreeDiagramBox : public DiagramPersonObject {
public:
    TreeDiagramBox();
    ~TreeDiagramBox() override;
    static Platform::Ref<TreeDiagramBox> treeBox() { return Platform::make<TreeDiagramBox>(); }

    QList<TreeDiagramBranchLinkNumberBadge*> separateBranchesLinkNumberBadges() const;
    void addSeparateBranchesLinkNumberBadge(TreeDiagramBranchLinkNumberBadge* badge);

    // A move takes the box's badges still in the chart along (measured from
    // the drag's start, so a badge selected as well lands in the same place).
    void editBeginDraggingAtPoint(const QPointF& point) override;
    void editObjectDraggedFromPoint(const QPointF& from, const QPointF& to) override;

private:
    QList<Platform::Ref<TreeDiagramBranchLinkNumberBadge>> badges_;
    // The badges' frames when the current move began.
    QList<QRectF> badgeStartFrames_;
};
