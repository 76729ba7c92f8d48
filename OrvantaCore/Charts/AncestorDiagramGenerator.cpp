#include "OrvantaCore/Charts/AncestorDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/TidyTreeLayout.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QHash>

namespace AncestorDiagramGeneratorDetail {

const QString kNumberOfGenerations = QStringLiteral("numberOfGenerations");
const QString kShowNumbers = QStringLiteral("showNumbers");

// One box of the chart: a person on one line of descent from the subject.
struct Slot {
    Platform::Ref<Person> person;
    // The family in which the person is a parent on this line (its marriage
    // is shown in the box).
    Platform::Ref<Family> family;
    qint64 number = 1;
    int child = -1;    // the slot below, -1 for the subject
    int depth = 0;     // 0 for the subject
    int firstSlot = -1; // the person's first slot when this one repeats them
    Platform::Ref<DiagramPersonObject> box;
};

// A reference, not a pointer: the context keeps an object read from the
// file only while someone holds it, and a relationship's answer may be the
// only holder.
Platform::Ref<Person> asPerson(const Platform::ManagedObjectRef& object)
{
    return Platform::Ref<Person>(dynamic_cast<Person*>(object.get()));
}

// The family whose partners the chart shows as the person's parents: the
// first in which the person is a biological child, else the first of all
// (an adopted person's only known parents are still their parents here).
FamilyRef parentsFamily(const Person* person)
{
    const QList<FamilyRef> families = PersonRelatives::familiesWithPersonAsChild(person);
    if (families.size() > 1) {
        for (const FamilyRef& family : families) {
            const ChildRelationRef relation = family->childRelationForChild(person);
            if (relation && relation->type() == ChildRelationTypeBiological) return family;
        }
    }
    return families.value(0);
}

} // namespace AncestorDiagramGeneratorDetail

AncestorDiagramGenerator::AncestorDiagramGenerator()
{
    optionValues().insert(AncestorDiagramGeneratorDetail::kNumberOfGenerations, 5);
    optionValues().insert(AncestorDiagramGeneratorDetail::kShowNumbers, true);
}

QStringList AncestorDiagramGenerator::optionKeys() const
{
    using namespace AncestorDiagramGeneratorDetail;
    return BaseDiagramGenerator::optionKeys() + QStringList{kNumberOfGenerations, kShowNumbers};
}

QVariant AncestorDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace AncestorDiagramGeneratorDetail;
    if (key == kNumberOfGenerations) return DiagramGeneratorSupport::integerOption(value, 1, 30);
    if (key == kShowNumbers) return DiagramGeneratorSupport::boolOption(value);
    return BaseDiagramGenerator::validatedOptionValue(key, value);
}

QString AncestorDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Ancestor Chart"));
}

Platform::Error AncestorDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace AncestorDiagramGeneratorDetail;
    setRootObject(nullptr);
    Person* subject = person();
    if (!subject) return DiagramGeneratorSupport::noPersonError(*this);
    if (!container) return {};
    const int generations = optionValues().value(kNumberOfGenerations).toInt();
    const bool showNumbers = optionValues().value(kShowNumbers).toBool();

    // Breadth first, so that a person met on several lines is followed at
    // the lowest generation and number, and each parent's slot comes after
    // its child's (the layout takes parents before children).
    QList<Slot> lineage;
    QHash<const Person*, int> firstSlotOfPerson;
    {
        Slot root;
        root.person = subject;
        root.family = PersonRelatives::familiesWithPersonAsParent(subject).value(0);
        lineage.append(root);
    }
    DiagramGeneratorSupport::TreePrefetcher prefetcher(subject->managedObjectContext());
    for (int i = 0; i < lineage.size(); ++i) {
        prefetcher.walkReached(int(lineage.size()));
        const Person* p = lineage[i].person.get();
        auto seen = firstSlotOfPerson.constFind(p);
        if (seen != firstSlotOfPerson.constEnd()) {
            lineage[i].firstSlot = seen.value();
            continue; // drawn already: its ancestors stand above its first box
        }
        firstSlotOfPerson.insert(p, i);
        if (lineage[i].depth + 1 >= generations) continue;
        const FamilyRef family = parentsFamily(p);
        if (!family) continue;
        const Platform::Ref<Person> parents[] = {asPerson(family->man()), asPerson(family->woman())};
        for (int k = 0; k < 2; ++k) {
            if (!parents[k]) continue;
            Slot parent;
            parent.person = parents[k];
            parent.family = family;
            parent.number = lineage[i].number * 2 + k;
            parent.child = i;
            parent.depth = lineage[i].depth + 1;
            lineage.append(parent);
        }
    }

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
    for (Slot& slot : lineage) {
        QString number;
        if (showNumbers) {
            number = QString::number(slot.number);
            if (slot.firstSlot >= 0) number += QStringLiteral(" = ") + QString::number(lineage[slot.firstSlot].number);
        }
        slot.box = builder.boxForPerson(slot.person.get(), slot.family.get(), number);
        // Slots are in breadth-first order, so a child's index is its layout index.
        layout.addNode(slot.box->frame().width(), slot.box->frame().height(), slot.child);
    }
    layout.layout();

    // Each child joined to each parent by an elbow through the middle of the
    // gap between their rows.
    for (int i = 0; i < lineage.size(); ++i) lineage[i].box->setFrame(layout.frameOfNode(i));
    for (int i = 1; i < lineage.size(); ++i) {
        const QRectF child = lineage[lineage[i].child].box->frame();
        const QRectF parent = lineage[i].box->frame();
        const qreal bus = layout.rowTop(lineage[lineage[i].child].depth) + options.levelGap / 2;
        DiagramGeneratorSupport::addLine(container,
                                         {QPointF(child.center().x(), child.y() + child.height()),
                                          QPointF(child.center().x(), bus), QPointF(parent.center().x(), bus),
                                          QPointF(parent.center().x(), parent.y())}, lineStyle);
    }
    for (Slot& slot : lineage) {
        slot.box->setZPosition(1);
        container->addDiagramObject(slot.box.get());
    }
    setRootObject(lineage.first().box.get());
    return {};
}
