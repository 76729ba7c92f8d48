/*
 * Keeps a person box and its numbered badges together. The box holds its badges by reference while
 * a badge points back by plain pointer, which the destructor clears so that no badge names a
 * deleted box. A drag first records the badges' frames and then places them from those frames by
 * the whole offset, so editBeginDraggingAtPoint has to run before editObjectDraggedFromPoint.
 */
#include "OrvantaCore/Charts/TreeDiagramBox.h"

#include "OrvantaCore/Charts/TreeDiagramBranchLinkNumberBadge.h"

TreeDiagramBox::TreeDiagramBox() = default;

TreeDiagramBox::~TreeDiagramBox()
{
    // The badges name their box without holding it.
    for (const Platform::Ref<TreeDiagramBranchLinkNumberBadge>& badge : badges_) {
        if (badge->ownerBox() == this) badge->setOwnerBox(nullptr);
    }
}

QList<TreeDiagramBranchLinkNumberBadge*> TreeDiagramBox::separateBranchesLinkNumberBadges() const
{
    QList<TreeDiagramBranchLinkNumberBadge*> out;
    out.reserve(badges_.size());
    for (const Platform::Ref<TreeDiagramBranchLinkNumberBadge>& badge : badges_) out.append(badge.get());
    return out;
}

void TreeDiagramBox::addSeparateBranchesLinkNumberBadge(TreeDiagramBranchLinkNumberBadge* badge)
{
    if (!badge) return;
    for (const Platform::Ref<TreeDiagramBranchLinkNumberBadge>& existing : badges_) {
        if (existing.get() == badge) return;
    }
    badges_.append(Platform::Ref<TreeDiagramBranchLinkNumberBadge>(badge));
    badge->setOwnerBox(this);
}

void TreeDiagramBox::editBeginDraggingAtPoint(const QPointF& point)
{
    DiagramPersonObject::editBeginDraggingAtPoint(point);
    badgeStartFrames_.clear();
    for (const Platform::Ref<TreeDiagramBranchLinkNumberBadge>& badge : badges_) badgeStartFrames_.append(badge->frame());
}

void TreeDiagramBox::editObjectDraggedFromPoint(const QPointF& from, const QPointF& to)
{
    DiagramPersonObject::editObjectDraggedFromPoint(from, to);
    // The two lists match by index; the second bound leaves out a badge added after the drag
    // began, which has no start frame.
    for (qsizetype i = 0; i < badges_.size() && i < badgeStartFrames_.size(); ++i) {
        TreeDiagramBranchLinkNumberBadge* badge = badges_.at(i).get();
        // A badge deleted from the chart stays where it was.
        if (badge->container() && badge->container() == container())
            badge->setFrame(badgeStartFrames_.at(i).translated(to - from));
    }
}
