/*
 * Turns a person into a flat list of ancestor slots, then gives each slot its number text and box.
 * The walk uses the list it is filling as its own work queue, so a slot's position is fixed once
 * appended, and child and firstSlot can be plain indices into the list. The finished list then
 * goes to makeBoxes, which fills in the boxes in place.
 */
#include "OrvantaCore/Charts/AncestorLineage.h"

#include "OrvantaCore/Charts/DiagramPersonObject.h"

#include <QHash>

namespace AncestorLineageDetail {

// A reference, not a pointer: the context keeps an object read from the
// file only while someone holds it.
Platform::Ref<Person> asPerson(const Platform::ManagedObjectRef& object)
{
    return Platform::Ref<Person>(dynamic_cast<Person*>(object.get()));
}

// The family whose partners are the person's parents: the first in which the
// person is a biological child, else the first of all.
FamilyRef parentsFamily(const Person* person)
{
    const QList<FamilyRef> families = PersonRelatives::familiesWithPersonAsChild(person);
    if (families.size() > 1) {
        for (const FamilyRef& family : families) {
            const ChildRelationRef relation = family->childRelationForChild(person);
            if (relation && relation->type() == ChildRelationTypeBiological) return family;
        }
    }
    // value(0) answers a null family for an empty list; walk takes that as the end of the line.
    return families.value(0);
}

} // namespace AncestorLineageDetail

QList<AncestorLineage::Slot> AncestorLineage::walk(Person* subject, int generations,
                                                   DiagramGeneratorSupport::TreePrefetcher& prefetcher)
{
    using namespace AncestorLineageDetail;
    QList<Slot> lineage;
    if (!subject) return lineage;
    QHash<const Person*, int> firstSlotOfPerson;
    Slot root;
    root.person = subject;
    root.family = PersonRelatives::familiesWithPersonAsParent(subject).value(0);
    lineage.append(root);
    // The size is read again on each pass because the body appends. Parents queue up behind the
    // slots already waiting, so the rows follow each other by depth.
    for (int i = 0; i < lineage.size(); ++i) {
        prefetcher.walkReached(int(lineage.size()));
        const Person* p = lineage[i].person.get();
        auto seen = firstSlotOfPerson.constFind(p);
        if (seen != firstSlotOfPerson.constEnd()) {
            lineage[i].firstSlot = seen.value();
            continue; // its ancestors stand at its first slot
        }
        firstSlotOfPerson.insert(p, i);
        // With generations 3, slots of depth 2 are kept but get no parents. The subject's own slot
        // is there even for 0.
        if (lineage[i].depth + 1 >= generations) continue;
        const FamilyRef family = parentsFamily(p);
        if (!family) continue;
        const Platform::Ref<Person> parents[] = {asPerson(family->man()), asPerson(family->woman())};
        for (int k = 0; k < 2; ++k) {
            // An unknown parent leaves a gap and shifts nobody: without a father, the subject's
            // mother is still number 3.
            if (!parents[k]) continue;
            Slot parent;
            parent.person = parents[k];
            parent.family = family;
            // k is 0 for the man and 1 for the woman, so number 5 leads to 10 and 11.
            parent.number = lineage[i].number * 2 + k;
            parent.child = i;
            parent.depth = lineage[i].depth + 1;
            parent.parentIndex = k;
            lineage.append(parent);
        }
    }
    return lineage;
}

QString AncestorLineage::numberText(const QList<Slot>& lineage, int index, bool showNumbers)
{
    if (!showNumbers) return QString();
    const Slot& slot = lineage[index];
    QString text = QString::number(slot.number);
    // When slot 12 repeats the person first met at slot 9, its text is "12 = 9".
    if (slot.firstSlot >= 0) text += QStringLiteral(" = ") + QString::number(lineage[slot.firstSlot].number);
    return text;
}

void AncestorLineage::makeBoxes(QList<Slot>& lineage, const DiagramPersonBoxBuilder& builder, bool showNumbers)
{
    for (int i = 0; i < lineage.size(); ++i)
        lineage[i].box = builder.boxForPerson(lineage[i].person.get(), lineage[i].family.get(), numberText(lineage, i, showNumbers));
}
