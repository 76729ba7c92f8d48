#include "OrvantaCore/Charts/DoubleAncestorDiagramGenerator.h"

#include "OrvantaCore/Charts/AncestorLineage.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/TidyTreeLayout.h"

namespace DoubleAncestorDiagramGeneratorDetail {

// One side of the chart: the person and one parent's ancestry, laid out
// sideways away from the person.
struct Side {
    TidyTreeLayout layout;
    qreal shift = 0;    // added to the layout's x to place it in the chart
};

} // namespace DoubleAncestorDiagramGeneratorDetail

QString DoubleAncestorDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Double Ancestor Chart"));
}

Platform::Error DoubleAncestorDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace DoubleAncestorDiagramGeneratorDetail;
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

    // Each side is a tree rooted at the person: the father's side grows to
    // the left, the mother's to the right. Generations are columns, so boxes
    // of a generation stack with little room between them.
    TidyTreeLayout::Options options;
    options.siblingGap = 10;
    options.subtreeGap = 20;
    options.levelGap = 40;
    Side sides[2];
    QList<int> sideOfSlot(lineage.size(), -1);
    QList<int> nodeOfSlot(lineage.size(), 0);
    for (int s = 0; s < 2; ++s) {
        options.direction = s == 0 ? TidyTreeLayout::Direction::Left : TidyTreeLayout::Direction::Right;
        sides[s].layout.setOptions(options);
        const QRectF root = lineage.first().box->frame();
        sides[s].layout.addNode(root.width(), root.height());
    }
    // Slots are breadth first, so a child's node exists before its parents'.
    for (int i = 1; i < lineage.size(); ++i) {
        const int child = lineage[i].child;
        const int side = child == 0 ? lineage[i].parentIndex : sideOfSlot[child];
        sideOfSlot[i] = side;
        const QRectF frame = lineage[i].box->frame();
        nodeOfSlot[i] = sides[side].layout.addNode(frame.width(), frame.height(), child == 0 ? 0 : nodeOfSlot[child]);
    }
    // The father's side ends with the person's right edge at x = 0 and the
    // mother's starts with the person's left edge there: moving each half the
    // person's width towards the other makes the person's two boxes one,
    // centred on x = 0.
    const qreal rootWidth = lineage.first().box->frame().width();
    sides[0].shift = rootWidth / 2;
    sides[1].shift = -rootWidth / 2;
    for (Side& side : sides) side.layout.layout();
    lineage.first().box->setFrame(sides[0].layout.frameOfNode(0).translated(sides[0].shift, 0));
    for (int i = 1; i < lineage.size(); ++i) {
        const Side& side = sides[sideOfSlot[i]];
        lineage[i].box->setFrame(side.layout.frameOfNode(nodeOfSlot[i]).translated(side.shift, 0));
    }

    // Each child joined to each parent by an elbow through the middle of the
    // gap between their columns: out of the child's side facing the parent,
    // along the gap, into the parent's side facing the child.
    const QVariantMap lineStyle = styleForKind(QStringLiteral("diagramLineObject"));
    for (int i = 1; i < lineage.size(); ++i) {
        const int s = sideOfSlot[i];
        const Side& side = sides[s];
        const AncestorLineage::Slot& childSlot = lineage[lineage[i].child];
        const QRectF child = childSlot.box->frame();
        const QRectF parent = lineage[i].box->frame();
        const int column = childSlot.depth;
        const qreal bus = s == 0 ? side.layout.rowBottom(column) + side.shift - options.levelGap / 2
                                 : side.layout.rowTop(column) + side.shift + options.levelGap / 2;
        const qreal childEdge = s == 0 ? child.x() : child.x() + child.width();
        const qreal parentEdge = s == 0 ? parent.x() + parent.width() : parent.x();
        DiagramGeneratorSupport::addLine(container,
                                         {QPointF(childEdge, child.center().y()), QPointF(bus, child.center().y()),
                                          QPointF(bus, parent.center().y()), QPointF(parentEdge, parent.center().y())},
                                         lineStyle);
    }
    for (AncestorLineage::Slot& slot : lineage) {
        slot.box->setZPosition(1);
        container->addDiagramObject(slot.box.get());
    }
    setRootObject(lineage.first().box.get());
    return {};
}
