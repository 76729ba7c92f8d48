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
