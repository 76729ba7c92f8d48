/*
 * Draws a person's ancestors as a tree of boxes growing upwards, joined by elbow lines. The build
 * walks the ancestors into a list of slots, makes a box for each, lets the tidy tree layout place
 * them and adds lines and boxes to the container. The slot list is the shared backbone: a slot's
 * index is also its layout node, and its child field links it to the box below.
 */
#include "OrvantaCore/Charts/AncestorDiagramGenerator.h"

#include "OrvantaCore/Charts/AncestorLineage.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/TidyTreeLayout.h"
#include "OrvantaCore/Model/Person.h"

AncestorDiagramGenerator::AncestorDiagramGenerator()
{
    optionValues().insert(NumberOfGenerationsKey, 5);
    optionValues().insert(ShowNumbersKey, true);
}

QStringList AncestorDiagramGenerator::optionKeys() const
{
    return BaseDiagramGenerator::optionKeys() + QStringList{NumberOfGenerationsKey, ShowNumbersKey};
}

QVariant AncestorDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    // Passes 1 and 30 as the limits for the number of generations.
    if (key == NumberOfGenerationsKey) return DiagramGeneratorSupport::integerOption(value, 1, 30);
    if (key == ShowNumbersKey) return DiagramGeneratorSupport::boolOption(value);
    return BaseDiagramGenerator::validatedOptionValue(key, value);
}

QString AncestorDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Ancestor Chart"));
}

Platform::Error AncestorDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    // Cleared first, so a build that stops early does not leave the root of a previous diagram
    // behind.
    setRootObject(nullptr);
    Person* subject = person();
    if (!subject) return DiagramGeneratorSupport::noPersonError(*this);
    if (!container) return {};
    const int generations = optionValues().value(NumberOfGenerationsKey).toInt();
    const bool showNumbers = optionValues().value(ShowNumbersKey).toBool();

    DiagramGeneratorSupport::TreePrefetcher prefetcher(subject->managedObjectContext());
    QList<AncestorLineage::Slot> lineage = AncestorLineage::walk(subject, generations, prefetcher);
    prefetcher.boxesWillBeFilled(int(lineage.size()));
    const DiagramPersonBoxBuilder builder(*this);
    const QVariantMap lineStyle = styleForKind(QStringLiteral("diagramLineObject"));
    TidyTreeLayout::Options options;
    options.direction = TidyTreeLayout::Direction::Up;
    options.siblingGap = 14;
    options.subtreeGap = 28;
    options.levelGap = 44;
    TidyTreeLayout layout(options);
    layout.reserve(int(lineage.size()));
    // Has to come before the nodes are added, because the layout takes each node's width and
    // height from its finished box.
    AncestorLineage::makeBoxes(lineage, builder, showNumbers);
    // Slots are in breadth-first order, so a child's index is its layout index.
    for (const AncestorLineage::Slot& slot : lineage)
        layout.addNode(slot.box->frame().width(), slot.box->frame().height(), slot.child);
    layout.layout();

    // Each child joined to each parent by an elbow through the middle of the
    // gap between their rows.
    for (int i = 0; i < lineage.size(); ++i) lineage[i].box->setFrame(layout.frameOfNode(i));
    // Starts at 1 because the first slot is the root and has no child to be joined to. The box
    // frames must be final by now, as the line ends are read from them.
    for (int i = 1; i < lineage.size(); ++i) {
        const QRectF child = lineage[lineage[i].child].box->frame();
        const QRectF parent = lineage[i].box->frame();
        // y grows towards the parents. With a child row top at 100 and a gap of 44, the horizontal
        // part runs at 122 and the parents' row begins at 144. Using the row's top rather than the
        // box's keeps it level for children of different heights.
        const qreal bus = layout.rowTop(lineage[lineage[i].child].depth) + options.levelGap / 2;
        DiagramGeneratorSupport::addLine(container,
                                         {QPointF(child.center().x(), child.y() + child.height()),
                                          QPointF(child.center().x(), bus), QPointF(parent.center().x(), bus),
                                          QPointF(parent.center().x(), parent.y())}, lineStyle);
    }
    for (AncestorLineage::Slot& slot : lineage) {
        slot.box->setZPosition(1);
        container->addDiagramObject(slot.box.get());
    }
    // Set only once everything is in the container, so a root object exists only after a completed
    // build.
    setRootObject(lineage.first().box.get());
    return {};
}
