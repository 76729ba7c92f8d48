#include "OrvantaCore/Charts/FractalAncestorDiagramGenerator.h"

#include "OrvantaCore/Charts/AncestorLineage.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"

#include <algorithm>

namespace FractalAncestorDiagramGeneratorDetail {

// The least room between a box and the figure of its parents: across
// (left and right, where boxes are wide) and along (above and below).
constexpr qreal kHorizontalGap = 28;
constexpr qreal kVerticalGap = 18;

// How far a figure reaches from its box's centre.
struct Reach {
    qreal left = 0;
    qreal right = 0;
    qreal down = 0;
    qreal up = 0;
};

// A person of an even generation has their parents beside them, of an odd
// one above and below.
bool parentsBeside(int depth)
{
    return depth % 2 == 0;
}

} // namespace FractalAncestorDiagramGeneratorDetail

QString FractalAncestorDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Fractal Ancestor Chart"));
}

Platform::Error FractalAncestorDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace FractalAncestorDiagramGeneratorDetail;
    setRootObject(nullptr);
    Person* subject = person();
    if (!subject) return DiagramGeneratorSupport::noPersonError(*this);
    if (!container) return {};
    const int generations = optionValues().value(NumberOfGenerationsKey).toInt();
    const bool showNumbers = optionValues().value(ShowNumbersKey).toBool();

    DiagramGeneratorSupport::TreePrefetcher prefetcher(subject->managedObjectContext());
    QList<AncestorLineage::Slot> lineage = AncestorLineage::walk(subject, generations, prefetcher);
    prefetcher.boxesWillBeFilled(int(lineage.size()));
    AncestorLineage::makeBoxes(lineage, DiagramPersonBoxBuilder(*this), showNumbers);

    // One box size per generation: the largest box of it.
    int deepest = 0;
    for (const AncestorLineage::Slot& slot : lineage) deepest = std::max(deepest, slot.depth);
    QList<QSizeF> boxSize(deepest + 1, QSizeF(0, 0));
    for (const AncestorLineage::Slot& slot : lineage)
        boxSize[slot.depth] = boxSize[slot.depth].expandedTo(slot.box->frame().size());

    // From the outermost generation in: how far each person's figure (their
    // box and all their ancestors' boxes) reaches from their box's centre to
    // each side, and each generation's stroke to the parents: long enough
    // that every parent's figure of that generation clears the child's box
    // on the parent's side (and so the other parent's figure, on the other
    // side). A generation's strokes are of one length; a branch that ends
    // early takes no room, on the side where it ends.
    QList<QList<int>> parentsOf(lineage.size());
    QList<QList<int>> lineageAtDepth(deepest + 1);
    for (int i = 0; i < lineage.size(); ++i) {
        if (lineage[i].child >= 0) parentsOf[lineage[i].child].append(i);
        lineageAtDepth[lineage[i].depth].append(i);
    }
    QList<Reach> reach(lineage.size());
    QList<qreal> stroke(deepest + 1, 0);
    for (int d = deepest; d >= 0; --d) {
        const qreal w = boxSize[d].width() / 2;
        const qreal h = boxSize[d].height() / 2;
        const bool beside = parentsBeside(d);
        for (int i : lineageAtDepth[d]) {
            for (int p : parentsOf[i]) {
                const Reach& r = reach[p];
                const bool father = lineage[p].parentIndex == 0;
                // The father stands left or above, so what reaches towards
                // the child is his figure's right or lower part.
                const qreal towardsChild = beside ? (father ? r.right : r.left) : (father ? r.down : r.up);
                stroke[d] = std::max(stroke[d], (beside ? w + kHorizontalGap : h + kVerticalGap) + towardsChild);
            }
        }
        for (int i : lineageAtDepth[d]) {
            Reach& r = reach[i];
            r = Reach{w, w, h, h};
            for (int p : parentsOf[i]) {
                const Reach& q = reach[p];
                const bool father = lineage[p].parentIndex == 0;
                if (beside) {
                    (father ? r.left : r.right) = std::max(father ? r.left : r.right, stroke[d] + (father ? q.left : q.right));
                    r.up = std::max(r.up, q.up);
                    r.down = std::max(r.down, q.down);
                } else {
                    (father ? r.up : r.down) = std::max(father ? r.up : r.down, stroke[d] + (father ? q.up : q.down));
                    r.left = std::max(r.left, q.left);
                    r.right = std::max(r.right, q.right);
                }
            }
        }
    }

    // Centres, breadth first: the father left or above, the mother right or below.
    QList<QPointF> centre(lineage.size());
    for (int i = 1; i < lineage.size(); ++i) {
        const AncestorLineage::Slot& slot = lineage[i];
        const int d = slot.depth - 1;
        const qreal sign = slot.parentIndex == 0 ? -1 : 1;
        centre[i] = centre[slot.child]
            + (parentsBeside(d) ? QPointF(sign * stroke[d], 0) : QPointF(0, -sign * stroke[d]));
    }
    for (int i = 0; i < lineage.size(); ++i) {
        const QSizeF size = boxSize[lineage[i].depth];
        lineage[i].box->setFrame(QRectF(centre[i].x() - size.width() / 2, centre[i].y() - size.height() / 2,
                                      size.width(), size.height()));
    }

    // The strokes, from the edge of a box to the facing edge of a parent's.
    const QVariantMap lineStyle = styleForKind(QStringLiteral("diagramLineObject"));
    for (int i = 1; i < lineage.size(); ++i) {
        const QRectF child = lineage[lineage[i].child].box->frame();
        const QRectF parent = lineage[i].box->frame();
        QPointF from;
        QPointF to;
        if (parentsBeside(lineage[i].depth - 1)) {
            const bool left = parent.center().x() < child.center().x();
            from = QPointF(left ? child.x() : child.x() + child.width(), child.center().y());
            to = QPointF(left ? parent.x() + parent.width() : parent.x(), parent.center().y());
        } else {
            const bool above = parent.center().y() > child.center().y();
            from = QPointF(child.center().x(), above ? child.y() + child.height() : child.y());
            to = QPointF(parent.center().x(), above ? parent.y() : parent.y() + parent.height());
        }
        DiagramGeneratorSupport::addLine(container, {from, to}, lineStyle);
    }
    for (AncestorLineage::Slot& slot : lineage) {
        slot.box->setZPosition(1);
        container->addDiagramObject(slot.box.get());
    }
    setRootObject(lineage.first().box.get());
    return {};
}
